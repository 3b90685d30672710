/*
 * Paints one selectable planet row from values pushed in by its owner. Presenting stores them and
 * requests a repaint; painting then combines them with the button's live checked, hover and
 * enabled states, so those are not stored a second time here.
 */
#include "app/info/astronomy/views/PlanetRow.h"

#include <QPainter>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

PlanetRow::PlanetRow(QColor dot, QWidget* parent) : HoverButton({}, parent), dot_(dot) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(29);
}

void PlanetRow::present(const QString& name, const QString& longitude, bool selected, QColor ink, AppFontSize size) {
  // Selection is compared with the button's own checked state, because a checkable button toggles
  // itself on a click; the next call then brings it back to what the owner says.
  if (name == name_ && longitude == longitude_ && selected == isChecked() && ink == ink_ && size == size_) return;
  name_ = name;
  longitude_ = longitude;
  ink_ = ink;
  size_ = size;
  // Must follow the ink, as both text colours pass this flag on.
  setLightInk(ink.lightnessF() > 0.5);
  setChecked(selected);
  setAccessibleName(name + QStringLiteral(", ") + longitude);
  update();
}

QColor PlanetRow::nameColor() const {
  return hoverForegroundColor(withAlpha(ink_, 0.82), true, isHovered(), isEnabled(), lightInk());
}

QColor PlanetRow::longitudeColor() const {
  return hoverForegroundColor(withAlpha(ink_, 0.42), true, isHovered(), isEnabled(), lightInk());
}

void PlanetRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isChecked()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(ink_, 0.08));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  const QRectF inner = QRectF(rect()).adjusted(10, 0, -10, 0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(dot_);
  painter.drawEllipse(QRectF(inner.left(), inner.center().y() - 3.5, 7, 7));
  const QFont::Weight weight = isChecked() ? QFont::Bold : QFont::Medium;
  painter.setFont(scaledFont(9, size_, weight));
  painter.setPen(nameColor());
  // The name starts after the 7-point dot and a 9-point gap.
  painter.drawText(inner.adjusted(7 + 9, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name_);
  painter.setFont(scaledFont(9, size_, weight, FontDesign::standard, true));
  painter.setPen(longitudeColor());
  painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, longitude_);
}

QFont atlasTextFont(double points, QFont::Weight weight, double tracking, AppFontSize size) {
  // Only the point size goes through the scaling; tracking is passed on as given.
  QFont font = scaledFont(points, size, weight);
  font = withTracking(font, tracking);
  return font;
}

QFont planetHeadingFont(AppFontSize size) { return atlasTextFont(8, QFont::Bold, 1.1, size); }

}  // namespace Orvanta
