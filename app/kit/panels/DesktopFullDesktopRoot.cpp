/*
 * Chooses and hosts the view that fills the screen for one module. fullDesktopModuleView tries the
 * maker registered for the module first, then the built-in cases, and ends at the generic view, so
 * a caller always gets a widget. DesktopFullDesktopRoot holds one such view at a time and swaps it
 * in reload, which runs at construction, on the model's change signal and when called from
 * outside. Colours come from the model: the framed views paint their own ground, while the generic
 * view draws its texts over the desktop and picks its ink for that.
 */
#include "app/kit/panels/DesktopFullDesktopRoot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <map>

#include "app/model/AppModel.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/common/usage/UsageAnalytics.h"

namespace Orvanta {

namespace {

// The map is created on first use, so an area can register its maker at any point of startup,
// whatever the order of initialization.
std::map<DesktopModule, FullDesktopViewMaker>& fullDesktopViewMakers() {
  static std::map<DesktopModule, FullDesktopViewMaker> makers;
  return makers;
}

// The window ground of the appearance under a module view: the panel
// itself is clear and would show the wallpaper.
class FullDesktopModuleFrame final : public QWidget {
 public:
  FullDesktopModuleFrame(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("fullDesktopModuleFrame"));
    // A repaint is enough for an appearance switch, because paintEvent looks the palette up each
    // time and no colour is stored.
    connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(),
                            DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).surface);
  }

 private:
  AppModel& model_;
};

// The image editor and the model viewer fill the screen with their module
// view under the module's controls.
QWidget* moduleViewUnderControls(DesktopModule module, AppModel& model, QWidget* parent) {
  auto* view = new FullDesktopModuleFrame(model, parent);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(14);
  auto* row = new QHBoxLayout;
  row->addWidget(new ModulePresentationControls(model, module, false, view));
  row->addStretch(1);
  layout->addLayout(row);
  // The stretch of 1 gives the module view all the height left under the controls row.
  layout->addWidget(moduleView(module, model, view), 1);
  return view;
}

}  // namespace

void registerFullDesktopModuleView(DesktopModule module, FullDesktopViewMaker maker) {
  fullDesktopViewMakers()[module] = std::move(maker);
}

QWidget* fullDesktopModuleView(DesktopModule module, AppModel& model, QWidget* parent) {
  const auto& makers = fullDesktopViewMakers();
  // A registered maker wins even for the kinds handled below. An empty maker, or one that returns
  // null, falls through to the built-in choice.
  if (const auto found = makers.find(module); found != makers.end() && found->second) {
    if (QWidget* view = found->second(model, parent)) return view;
  }
  // A kind no longer shown: Rado Redozuz draws nothing for it.
  if (module == DesktopModule::rorirEvizar) return new QWidget(parent);
  if (module == DesktopModule::imageEditor || module == DesktopModule::modelViewer) {
    return moduleViewUnderControls(module, model, parent);
  }
  return new GenericFullDesktopModuleView(model, module, parent);
}

GenericFullDesktopModuleView::GenericFullDesktopModuleView(AppModel& model, DesktopModule module, QWidget* parent)
    : QWidget(parent), model_(model), module_(module) {
  setObjectName(QStringLiteral("genericFullDesktop.") + rawValueString(module));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(14);
  auto* row = new QHBoxLayout;
  // Drawn straight over the desktop, as the view's texts are.
  auto* controls = new ModulePresentationControls(model, module, false, this);
  controls->setScheme(ControlScheme::desktopChrome);
  row->addWidget(controls);
  row->addStretch(1);
  layout->addLayout(row);
  // This stretch and the equal one at the end share the spare height, so the symbol and the
  // identifier sit in the middle of the space under the controls.
  layout->addStretch(1);
  symbol_ = new QLabel(this);
  symbol_->setAlignment(Qt::AlignCenter);
  // Decoration above the module's identifier, which names the view.
  hideFromAccessibility(*symbol_);
  layout->addWidget(symbol_, 0, Qt::AlignHCenter);
  // Plain text: the identifier is the module's raw value.
  identifier_ = new QLabel(rawValueString(module).toUpper(), this);
  identifier_->setTextFormat(Qt::PlainText);
  identifier_->setAlignment(Qt::AlignCenter);
  layout->addWidget(identifier_, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  // Ink, symbol and font size are all set in applyAppearance, so each of these changes runs the
  // whole of it; the call below gives the labels their first look.
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &GenericFullDesktopModuleView::applyAppearance);
  connect(&model, &AppModel::desktopBackdropIsDarkChanged, this, &GenericFullDesktopModuleView::applyAppearance);
  connect(&model, &AppModel::appFontSizeChanged, this, &GenericFullDesktopModuleView::applyAppearance);
  applyAppearance();
}

void GenericFullDesktopModuleView::applyAppearance() {
  // Drawn straight over the desktop, as the columns' header is.
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.desktopChromeIsOnDark());
  // The ink is drawn into the pixmap, so the symbol has to be made anew for a new colour, while
  // the label below only needs its palette changed.
  symbol_->setPixmap(symbolIcon(QStringLiteral("rectangle.inset.filled"), palette.ink, 36).pixmap(36, 36));
  identifier_->setFont(moduleTextFont(13, QFont::DemiBold, scale(model_.appFontSize()), 1.4));
  QPalette colors = identifier_->palette();
  colors.setColor(QPalette::WindowText, palette.ink);
  identifier_->setPalette(colors);
}

void GenericFullDesktopModuleView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A black wash at 8 percent opacity, an alpha of about 20 out of 255, so the desktop stays
  // visible behind the texts.
  painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.08f));
}

DesktopFullDesktopRoot::DesktopFullDesktopRoot(AppModel& model, QWidget* parent)
    : VideoEditorFileDropHostingView(parent), model_(model) {
  setObjectName(QStringLiteral("fullDesktopRoot"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  connect(&model, &AppModel::fullDesktopModuleChanged, this, &DesktopFullDesktopRoot::reload);
  connect(&model, &AppModel::appFontSizeChanged, this, [this] { applyingAppFontSize(*this, model_.appFontSize()); });
  // The size is applied before the first reload, so the root already carries it when the first
  // view is built.
  applyingAppFontSize(*this, model.appFontSize());
  reload();
}

void DesktopFullDesktopRoot::reload() {
  const auto module = model_.fullDesktopModule();
  // Repeated calls are cheap: the model's signal and the panel controller can both ask for the
  // same switch, and the second finds nothing to do. content_ clears itself when its widget is
  // destroyed elsewhere, so the same module is then built again instead of leaving the root empty.
  if (module == shownModule_ && (content_ || !module)) return;
  if (content_) {
    layout_->removeWidget(content_);
    // The switch may come from a control inside the old view, so deletion waits for the event
    // loop. Until then the view still exists, which is why it leaves the layout and content_ is
    // cleared at once.
    content_->deleteLater();
    content_ = nullptr;
  }
  shownModule_ = module;
  if (module) {
    content_ = fullDesktopModuleView(*module, model_, this);
    attachUsageProbe(model_.usageRecorder(), *module, content_);
    layout_->addWidget(content_);
  }
}

}  // namespace Orvanta
