#include "app/shell/desktop/DesktopStackLane.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "app/model/settings-store/AppFontScale.h"
#include "app/kit/DesktopDashboardPalette.h"

namespace Orvanta {

DesktopStackLane::DesktopStackLane(QWidget* parent) : QToolButton(parent), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("addModuleLane"));
  setFixedHeight(laneHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  setToolTip(tr("Add a module to this stack"));
  setAccessibleName(tr("Add module"));
  setPopupMode(QToolButton::InstantPopup);
  setMenu(menu_);
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    menu_->clear();
    if (populateMenu) populateMenu(*menu_);
  });
}

void DesktopStackLane::setAppearance(bool darkWallpaper, AppFontSize fontSize) {
  darkWallpaper_ = darkWallpaper;
  fontSize_ = fontSize;
  update();
}

void DesktopStackLane::setTargeted(bool targeted) {
  if (targeted_ == targeted) return;
  targeted_ = targeted;
  update();
}

void DesktopStackLane::paintEvent(QPaintEvent*) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(darkWallpaper_);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  QColor fill = palette.ink;
  fill.setAlphaF(targeted_ ? 0.12 : 0.025);
  painter.fillPath(shape, fill);
  QColor outline = palette.ink;
  outline.setAlphaF(targeted_ ? 0.72 : 0.24);
  QPen pen(outline, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setDashPattern({4, 4});
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.drawPath(shape);

  QColor ink = palette.ink;
  ink.setAlphaF(targeted_ ? 0.8 : 0.54);
  painter.setPen(ink);
  QFont font = this->font();
  font.setPointSizeF(8 * scale(fontSize_));
  font.setWeight(QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  painter.setFont(font);
  const QString label = QStringLiteral("+  ") + tr("ADD MODULE");
  painter.drawText(rect(), Qt::AlignCenter, label);
}

}  // namespace Orvanta
