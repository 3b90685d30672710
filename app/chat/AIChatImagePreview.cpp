/*
 * Keeps the label's pixmap untouched and derives size hints, height for width and painting from
 * its aspect ratio. heightForWidth() and paintEvent() share fittedRect(), so the layout reserves
 * the height that is drawn; without a pixmap QLabel's own behaviour applies.
 */
#include "app/chat/AIChatImagePreview.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Orvanta {

AIChatImagePreview::AIChatImagePreview(int maximumHeight, QWidget* parent)
    : QLabel(parent), maximumHeight_(maximumHeight) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts ask for heightForWidth() only when the policy says so.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QRectF AIChatImagePreview::fittedRect(int width) const {
  const QSizeF image = pixmap().deviceIndependentSize();
  if (image.isEmpty() || width <= 0) return {};
  // The tighter limit wins: 600 × 400 in a width of 300 with a maximum height of 300 gives
  // min(0.5, 0.75), so 300 × 200. Small images are enlarged.
  const double scale = std::min(width / image.width(), maximumHeight_ / image.height());
  return {0, 0, image.width() * scale, image.height() * scale};
}

bool AIChatImagePreview::hasHeightForWidth() const { return !pixmap().isNull(); }

int AIChatImagePreview::heightForWidth(int width) const {
  if (pixmap().isNull()) return QLabel::heightForWidth(width);
  // Rounded up so that a fractional last row is not cut off.
  return static_cast<int>(std::ceil(fittedRect(width).height()));
}

QSize AIChatImagePreview::sizeHint() const {
  const QSizeF image = pixmap().deviceIndependentSize();
  if (image.isEmpty()) return QLabel::sizeHint();
  return QSizeF(image.width() * maximumHeight_ / image.height(), maximumHeight_).toSize();
}

// Narrower than the image when the bubble is: the drawing shrinks to fit.
QSize AIChatImagePreview::minimumSizeHint() const { return pixmap().isNull() ? QLabel::minimumSizeHint() : QSize(1, 1); }

void AIChatImagePreview::paintEvent(QPaintEvent* event) {
  if (pixmap().isNull()) return QLabel::paintEvent(event);
  const QRectF target = fittedRect(contentsRect().width()).translated(contentsRect().topLeft());
  if (target.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(target, cornerRadius, cornerRadius);
  painter.setClipPath(clip);
  painter.drawPixmap(target, pixmap(), QRectF(pixmap().rect()));
}

}  // namespace Orvanta
