#include "app/shell/lifecycle/ApplicationIcon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>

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
  // Off the main thread: a picture read probes every picture plugin, which
  // loads them all (and their libraries), even for a named format.
  QThreadPool::globalInstance()->start([] {
    QImage picture;
    if (!picture.load(QStringLiteral(":/desktop-entry/com.kestrelwood.Tessarine.png"), "PNG")) picture = QImage();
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
