/*
 * Swaps one place in a card between the live weather view and a compact row of two buttons,
 * following two properties of the model. The slot listens to both; refresh() compares what they
 * ask for with what is shown, discards the old content and builds the new. The row's buttons
 * change only the model, and the swap comes back through the model's signals, so a row can be
 * replaced while its own click handler is still running. For that reason old widgets are hidden at
 * once and deleted later by the event loop.
 */
#include "app/kit/module-views/WeatherWorkspaceRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

WeatherWorkspaceRow::WeatherWorkspaceRow(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), returnButton_(new HoverButton(tr("Weather"), this)) {
  setObjectName(QStringLiteral("weatherWorkspaceRow"));
  auto* row = new QHBoxLayout(this);
  // The card's title row stands aside for it: the row is the card's title,
  // as tall as that row.
  row->setContentsMargins(12, 5, 6, 5);
  returnButton_->setLeadingSymbol(QStringLiteral("cloud.sun"));
  returnButton_->setTrailingSymbol(QStringLiteral("arrow.up.left.and.arrow.down.right"));
  returnButton_->setHoverColor(systemBlue());
  returnButton_->setSymbolWeight(QFont::DemiBold);
  returnButton_->setSpacing(7);
  returnButton_->setToolTip(tr("Weather is open in a larger workspace"));
  returnButton_->setAccessibleName(tr("Weather is open in a larger workspace"));
  returnButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(returnButton_, &HoverButton::clicked, this, [this] {
    // Full desktop is left before the module is expanded. If this first call already makes the
    // slot replace the row, the deferred deletion keeps `this` valid for the second.
    model_.exitFullDesktop();
    model_.expandModule(DesktopModule::weather, false);
  });
  // The invalid colour is a placeholder: applyAppearance() at the end of this constructor sets the
  // real tint.
  fullDesktopButton_ = new DesktopIconButton(QStringLiteral("rectangle.inset.filled"), tr("Open weather in Rado Redozuz"),
                                             QColor(), model.usesDarkDesktopAppearance(),
                                             [this] { model_.showFullDesktop(DesktopModule::weather); }, this);
  fullDesktopButton_->setFixedSize(18, 18);
  row->addWidget(returnButton_, 1);
  row->addWidget(fullDesktopButton_);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &WeatherWorkspaceRow::applyAppearance);
  connect(&model, &AppModel::appFontSizeChanged, this, &WeatherWorkspaceRow::applyAppearance);
  applyAppearance();
}

// Sets again everything that depends on the wallpaper's brightness or the text size. It runs once
// at construction and then on either change, so a new look-dependent setting belongs here and not
// in the constructor.
void WeatherWorkspaceRow::applyAppearance() {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  QColor titleInk = palette.ink;
  titleInk.setAlphaF(0.56);
  returnButton_->setLightInk(palette.isForDarkWallpaper);
  returnButton_->setTitleColor(titleInk);
  returnButton_->setFont(withTracking(scaledFont(11, model_.appFontSize(), QFont::DemiBold), 0.7));
  // The title's symbol at the title's font, as a module title draws it.
  returnButton_->setSymbolSize(scaledSymbolSide(11, scale(model_.appFontSize())));
  QColor tint = palette.ink;
  tint.setAlphaF(0.56);
  fullDesktopButton_->update(QStringLiteral("rectangle.inset.filled"), tr("Open weather in Rado Redozuz"), tint,
                             palette.isForDarkWallpaper);
}

WeatherModuleSlot::WeatherModuleSlot(AppModel& model, std::function<QWidget*(QWidget*)> makeView, QWidget* parent)
    : QWidget(parent), model_(model), makeView_(std::move(makeView)) {
  setObjectName(QStringLiteral("moduleSlot.weather"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The card takes its title-row accessory once; the weather view's own
  // (its header's controls) comes and goes inside this one, and so do its
  // claims on the title's size and the card's presentation buttons.
  accessoryHost_ = new QWidget(this);
  accessoryHost_->setObjectName(QStringLiteral("weatherSlotTitleAccessory"));
  accessoryHost_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* accessoryRow = new QHBoxLayout(accessoryHost_);
  accessoryRow->setContentsMargins(0, 0, 0, 0);
  setModuleTitleAccessory(this, accessoryHost_);
  connect(&model, &AppModel::expandedDesktopModuleChanged, this, &WeatherModuleSlot::refresh);
  connect(&model, &AppModel::fullDesktopModuleChanged, this, &WeatherModuleSlot::refresh);
  // With no content yet, this call always builds some. Unless weather is already open larger it
  // calls makeView_, which must therefore hold a callable.
  refresh();
}

bool WeatherModuleSlot::showsWorkspaceRow() const {
  // Either property is enough: with weather expanded and another module in full desktop, the row
  // still shows.
  return model_.expandedDesktopModule() == DesktopModule::weather ||
         model_.fullDesktopModule() == DesktopModule::weather;
}

void WeatherModuleSlot::refresh() {
  const bool row = showsWorkspaceRow();
  // Both signals lead here, so one click can call this twice, and other modules' changes arrive
  // too. Content that is already right is kept, with whatever state it has.
  if (content_ && row == showingRow_) return;
  if (content_) {
    // The old content may be the sender of the change (the row's buttons).
    content_->hide();
    layout()->removeWidget(content_);
    // The accessory was moved into accessoryHost_ by its layout, so it is no longer a child of the
    // content and would outlive it there. It has to be removed separately.
    if (QWidget* accessory = moduleTitleAccessory(content_)) {
      accessory->hide();
      accessory->deleteLater();
    }
    content_->deleteLater();
  }
  showingRow_ = row;
  content_ = row ? new WeatherWorkspaceRow(model_, this) : makeView_(this);
  layout()->addWidget(content_);
  if (const auto scale = moduleTitleMinimumScale(content_)) setModuleTitleMinimumScale(this, *scale);
  if (moduleTitleAccessoryHoldsPresentation(content_)) setModuleTitleAccessoryHoldsPresentation(this);
  if (QWidget* accessory = moduleTitleAccessory(content_)) accessoryHost_->layout()->addWidget(accessory);
  // Set on every swap, in both directions, so that the title row returns when the row goes.
  setModuleViewHidesTitleRow(this, row);
  updateGeometry();
}

}  // namespace Orvanta
