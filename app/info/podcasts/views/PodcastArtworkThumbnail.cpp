/*
 * Paints a decorative square picture, cropped to rounded corners, with a microphone symbol in its
 * place until one is available. Setting a URL cancels the previous load and clears the old
 * picture, then either takes the cached image at once or starts a coroutine that delivers it
 * later. That delivery stores the image and starts a fade, whose ticks trigger repaints. Painting
 * works out what to draw from the stored image and whether the fade is running.
 */
#include "app/info/podcasts/views/PodcastArtworkThumbnail.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "app/info/support/RemoteImageLoader.h"
#include "app/info/support/RemoteImageWebFetch.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

QCoro::Task<void> loadArtwork(QPointer<PodcastArtworkThumbnail> view, QUrl url, std::stop_token stop,
                              std::function<void(QImage)> show) {
  auto image = co_await sharedRemoteImageLoader().image(url, stop);
  // The wait may outlast the widget or its current URL, so both are checked before the callback,
  // which holds a bare pointer to the widget. A failed load leaves the placeholder up.
  if (!view || stop.stop_requested() || !image) co_return;
  show(std::move(*image));
}

}  // namespace

PodcastArtworkThumbnail::PodcastArtworkThumbnail(double size, DesktopDashboardPalette palette, QWidget* parent)
    : QWidget(parent), size_(size), palette_(std::move(palette)) {
  setFixedSize(static_cast<int>(size_), static_cast<int>(size_));
  // A picture that only decorates: the title beside it says what it shows.
  hideFromAccessibility(*this);
  fade_.setDuration(180);
  fade_.setEasingCurve(QEasingCurve::OutQuad);
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  connect(&fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void PodcastArtworkThumbnail::setFontScale(double scale) {
  if (scale == fontScale_) return;
  fontScale_ = scale;
  update();
}

void PodcastArtworkThumbnail::followWindowColours(double cornerRadius) {
  windowCornerRadius_ = cornerRadius;
  update();
}

int PodcastArtworkThumbnail::placeholderSymbolSize() const {
  // The floor of 7 applies before the font scale: size 20 gives 6, raised to 7, while size 48 at
  // scale 1.25 gives 14.4 × 1.25 = 18.
  return static_cast<int>(std::lround(std::max(size_ * 0.3, 7.0) * fontScale_));
}

PodcastArtworkThumbnail::~PodcastArtworkThumbnail() { loading_.request_stop(); }

void PodcastArtworkThumbnail::setPalette(const DesktopDashboardPalette& palette) {
  palette_ = palette;
  update();
}

void PodcastArtworkThumbnail::setURL(std::optional<QUrl> url) {
  // Setting the same URL again neither restarts a running load nor retries a failed one.
  if (url == url_) return;
  url_ = std::move(url);
  loading_.request_stop();
  // A stopped source stays stopped, so the next load needs a fresh one or its picture would be
  // dropped.
  loading_ = std::stop_source();
  fade_.stop();
  image_ = QImage();
  // Artwork comes from the web alone: the loader refuses a local path (it
  // could name a FIFO or a device) and every other scheme before a request.
  if (url_) {
    if (auto cached = sharedRemoteImageLoader().cachedImage(*url_)) {
      image_ = *cached;
    } else {
      [[maybe_unused]] auto loading = loadArtwork(this, *url_, loading_.get_token(), [this](QImage image) {
        image_ = std::move(image);
        fade_.start();
        update();
      });
    }
  }
  update();
}

void PodcastArtworkThumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF bounds = rect();
  QPainterPath clip;
  const double radius = windowCornerRadius_.value_or(std::max(size_ * 0.16, 4.0));
  clip.addRoundedRect(bounds, radius, radius);
  painter.setClipPath(clip);
  const bool fading = fade_.state() == QAbstractAnimation::Running;
  // The placeholder stays underneath during the fade, so the picture blends in over it.
  if (image_.isNull() || fading) {
    const bool windowLook = windowCornerRadius_.has_value();
    const QPalette& colours = palette();
    painter.fillRect(bounds, windowLook ? quaternaryFill(colours.color(QPalette::Window).lightnessF() < 0.5)
                                        : withAlpha(palette_.ink, 0.07));
    const int symbolSize = placeholderSymbolSize();
    const QColor symbolInk =
        windowLook ? colours.color(QPalette::Active, QPalette::PlaceholderText) : withAlpha(palette_.ink, 0.42);
    const QIcon icon = symbolIcon(QStringLiteral("mic.fill"), symbolInk, symbolSize);
    const QRect symbol(static_cast<int>(bounds.center().x()) - symbolSize / 2,
                       static_cast<int>(bounds.center().y()) - symbolSize / 2, symbolSize, symbolSize);
    icon.paint(&painter, symbol);
  }
  if (!image_.isNull()) {
    // Fills the square and lets the clip cut the overflow: a 200×100 image in a 50-pixel square
    // becomes 100×50, losing 25 on each side.
    const QSizeF filled = QSizeF(image_.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(bounds.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
    painter.setOpacity(fading ? fade_.currentValue().toDouble() : 1.0);
    painter.drawImage(target, image_);
  }
}

}  // namespace Orvanta
