/*
 * Draws the dashed lane and opens its menu on a press. setAppearance(), setTargeted() and the
 * hover tracking in event() store what they are told and ask for a repaint; paintEvent() then
 * derives the colours and sizes from those fields. Being targeted changes the look alone: no drop
 * is handled here.
 */
#include "app/shell/desktop/DesktopStackLane.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "app/model/settings-store/AppFontScale.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/symbols/SymbolIcons.h"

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
  // Rebuilt at each opening, so the entries fit the moment. Clearing first keeps them from piling
  // up, and without a populateMenu the menu stays empty.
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
  // A repeated value costs no repaint.
  if (targeted_ == targeted) return;
  targeted_ = targeted;
  update();
}

bool DesktopStackLane::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Hide:
      // A lane hidden under the pointer does not come back hovered.
      hovered_ = event->type() == QEvent::Enter;
      update();
      break;
    default: break;
  }
  // The base class still needs the event for its own button state.
  return QToolButton::event(event);
}

QColor DesktopStackLane::labelColor() const {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(darkWallpaper_);
  QColor ink = palette.ink;
  // Being targeted raises the ink from 0.54 to 0.8 opacity before the hover rule is applied to it.
  ink.setAlphaF(targeted_ ? 0.8 : 0.54);
  return hoverForegroundColor(ink, true, hovered_, isEnabled(), palette.isForDarkWallpaper);
}

void DesktopStackLane::paintEvent(QPaintEvent*) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(darkWallpaper_);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintDashedGround(painter, rect(), 8, withAlpha(palette.ink, targeted_ ? 0.12 : 0.025),
                    withAlpha(palette.ink, targeted_ ? 0.72 : 0.24));

  const QColor ink = labelColor();
  // The label row, centred: the "plus" symbol at size 8, bold, then 6
  // points, then the text at size 8, semibold, tracked 0.8; both scaled.
  const double factor = scale(fontSize_);
  const QFont font = moduleTextFont(8, QFont::DemiBold, factor, 0.8);
  const QString label = tr("ADD MODULE");
  const QFontMetricsF metrics(font);
  const double symbolSide = 8 * factor;
  const double gap = 6;
  const double width = symbolSide + gap + metrics.horizontalAdvance(label);
  // Symbol, gap and text are centred as one row: in a lane 200 wide, a row of 80 starts at 60. The
  // gap stays 6 at every font scale.
  const double left = (this->width() - width) / 2;
  drawSymbol(painter, QStringLiteral("plus"),
             QRectF(left, (height() - symbolSide) / 2, symbolSide, symbolSide), ink, QFont::Bold);
  painter.setPen(ink);
  painter.setFont(font);
  // The extra point of width keeps rounding in the text measure from cutting the last letter.
  painter.drawText(QRectF(left + symbolSide + gap, 0, width - symbolSide - gap + 1, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace Orvanta
