#include "app/shell/lifecycle/ApplicationIcon.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>

#include <png.h>

#include <utility>
#include <vector>

namespace Orvanta {

namespace {

struct IconState {
  bool settled = false;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

IconState& iconState() {
  static IconState state;
  return state;
}

// libpng itself: the toolkit's reader loads every picture plugin (and their
// libraries) to ask whether one claims the format, even for a named one.
QImage decodedPNG(const QByteArray& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.constData(), static_cast<png_size_t>(bytes.size())) == 0) {
    return {};
  }
  image.format = PNG_FORMAT_RGBA;
  QImage picture(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGBA8888);
  // One byte a component: the row stride in components is the line's bytes.
  if (picture.isNull() ||
      png_image_finish_read(&image, nullptr, picture.bits(), static_cast<png_int_32>(picture.bytesPerLine()),
                            nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  return picture;
}

void settle(const QImage& picture) {
  if (!picture.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
  auto& state = iconState();
  state.settled = true;
  for (auto& [context, then] : std::exchange(state.waiting, {})) {
    if (context) then();
  }
}

}  // namespace

void installApplicationIcon() {
  QThreadPool::globalInstance()->start([] {
    QFile file(QStringLiteral(":/desktop-entry/com.kestrelwood.Tessarine.png"));
    QImage picture = file.open(QIODevice::ReadOnly) ? decodedPNG(file.readAll()) : QImage();
    QMetaObject::invokeMethod(qApp, [picture = std::move(picture)] { settle(picture); }, Qt::QueuedConnection);
  });
}

void afterApplicationIcon(QObject* context, std::function<void()> then) {
  auto& state = iconState();
  if (state.settled) {
    then();
    return;
  }
  state.waiting.emplace_back(context, std::move(then));
}

}  // namespace Orvanta
