/*
 * Builds the module buttons and the getting-started card, and the observer that tells a view when
 * a desktop layout may have changed. Clicks act on the model: the settings button stores a request
 * and opens the settings window, while the desktop button changes the module's visibility on its
 * display. The click handlers redraw nothing themselves; the model's signals lead to refresh or
 * applyAppearance, which read the model anew. A settings button is made in two steps, an empty
 * shell and then adopt, which gives it its one inner button. The card reuses that button and
 * follows the app font size.
 */
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/symbols/PaletteSymbols.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <mutex>

#include "app/model/AppModel.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

// Looks a text up under one fixed context, so the classes here share their translations. The
// result is a QString of its own, which is why callers may pass the bytes of a temporary toUtf8().
// Without a matching translation the English text itself comes back.
QString discoveryText(const char* text) { return QCoreApplication::translate("Orvanta::ModuleDiscoveryViews", text); }

QColor discoveryInk(bool dark) { return DesktopDashboardPalette::forDarkAppearance(dark).ink; }

using Signal = void (AppModel::*)();

}  // namespace

// Connects one callback to every listed signal without a filter: a visibility change of another
// module runs it too, so the callback has to read the state it needs again. Calling this twice for
// one receiver runs the callback twice per change. The connections end when the receiver or the
// model is destroyed.
void observeDesktopLayout(AppModel& model, QObject* receiver, const std::function<void()>& changed) {
  // 28 visibility signals and 4 for presets and display mode make 32. The size must match the
  // list, since a larger one would leave null pointers at its end to be connected. A further
  // module needs its signal here, or the observers miss its changes.
  static const std::array<Signal, 32> signals_{
      &AppModel::showsClockModuleChanged,          &AppModel::showsTemperatureModuleChanged,
      &AppModel::showsSystemMetricsModuleChanged,  &AppModel::showsCalculatorModuleChanged,
      &AppModel::showsAudioVisualizerModuleChanged, &AppModel::showsAudioRecorderModuleChanged,
      &AppModel::showsSynthesizerModuleChanged,    &AppModel::showsDJDeckModuleChanged,
      &AppModel::showsVideoEditorModuleChanged,    &AppModel::showsImageEditorModuleChanged,
      &AppModel::showsModelViewerModuleChanged,    &AppModel::showsRorirEvizarModuleChanged,
      &AppModel::showsDivaderaArenaModuleChanged,  &AppModel::showsRadaRozevModuleChanged,
      &AppModel::showsMoonLanderModuleChanged,     &AppModel::showsWeatherModuleChanged,
      &AppModel::showsMoonModuleChanged,           &AppModel::showsTidesModuleChanged,
      &AppModel::showsEarthquakesModuleChanged,    &AppModel::showsFlightTrackerModuleChanged,
      &AppModel::showsXFeedModuleChanged,          &AppModel::showsPodcastsModuleChanged,
      &AppModel::showsCalendarModuleChanged,       &AppModel::showsNotepadModuleChanged,
      &AppModel::showsTodoListModuleChanged,       &AppModel::showsAIChatModuleChanged,
      &AppModel::showsVocabularyStudyModuleChanged, &AppModel::showsDocumentsModuleChanged,
      &AppModel::desktopLayoutPresetsChanged,      &AppModel::externalDesktopPresetIndexChanged,
      &AppModel::activeDesktopPresetIndexChanged,  &AppModel::desktopDisplayModeChanged,
  };
  for (auto signal : signals_) QObject::connect(&model, signal, receiver, changed);
}

// The shared first step: a layout without margins, so the widget is as large as its button, and no
// button yet. Whoever uses this constructor has to call adopt next, because button_ stays null
// until then.
ModuleSettingsButton::ModuleSettingsButton(AppModel& model, DesktopModule module, Unmade, QWidget* parent)
    : QWidget(parent), model_(model), module_(module) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

// Stores nothing, so a caller that paints with the result has to ask again when the appearance or
// the backdrop changes. The return after the switch covers a value outside the three enumerators
// and answers as appearance does.
bool isDarkScheme(const AppModel& model, ControlScheme scheme) {
  switch (scheme) {
    case ControlScheme::appearance: return model.usesDarkDesktopAppearance();
    case ControlScheme::desktopChrome: return model.desktopChromeIsOnDark();
    case ControlScheme::dark: return true;
  }
  return model.usesDarkDesktopAppearance();
}

// The delegated constructor has finished before this body runs, so helpText and isDark can already
// read module_ and the default scheme_. Without showsTitle the title is not used at all: the
// icon's tooltip and accessible name come from helpText.
ModuleSettingsButton::ModuleSettingsButton(AppModel& model, DesktopModule module, const QString& title,
                                           bool showsTitle, QWidget* parent)
    : ModuleSettingsButton(model, module, Unmade{}, parent) {
  if (showsTitle) {
    // The plain button: gear and title in the text colour around it, no
    // frame or panel under the pointer, where they take the hover colour.
    auto* button = new HoverButton(discoveryText(title.toUtf8().constData()), this);
    button->setLeadingSymbol(QStringLiteral("gearshape"));
    button->setSymbolSize(16);
    adopt(button);
    // followTextColour returns early without an adopted button or without this flag, so both have
    // to be set before the first call.
    followsTextColour_ = true;
    followTextColour();
  } else {
    adopt(new DesktopIconButton(QStringLiteral("gearshape"), helpText(), discoveryInk(isDark()), isDark(),
                                [this] { activate(); }, this));
    // Both signals are connected whatever the scheme is now, because setScheme can later switch to
    // one that depends on the other.
    for (auto look : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::desktopBackdropIsDarkChanged})
      connect(&model, look, this, &ModuleSettingsButton::applyAppearance);
  }
}

// Leaves followsTextColour_ false, so a palette change does not replace `base` with the
// surrounding text colour. The caller has to set new colours itself if the ground changes. The
// result belongs to `parent`.
ModuleSettingsButton* ModuleSettingsButton::withHoverTitle(AppModel& model, DesktopModule module, const QString& title,
                                                           const QColor& base, bool lightInk, QWidget* parent) {
  auto* made = new ModuleSettingsButton(model, module, Unmade{}, parent);
  auto* button = new HoverButton(discoveryText(title.toUtf8().constData()), made);
  button->setLeadingSymbol(QStringLiteral("gearshape"));
  button->setSymbolSize(16);
  button->setLightInk(lightInk);
  button->setTitleColor(base);
  made->adopt(button);
  return made;
}

// Connecting an icon button here as well would run activate twice for one click, as its
// constructor was already given that action.
void ModuleSettingsButton::adopt(QAbstractButton* button) {
  button_ = button;
  // An icon button's action is its own; the others press through here.
  if (!qobject_cast<DesktopIconButton*>(button)) {
    connect(button, &QAbstractButton::clicked, this, &ModuleSettingsButton::activate);
  }
  button_->setToolTip(helpText());
  button_->setAccessibleName(helpText());
  layout()->addWidget(button_);
}

QString ModuleSettingsButton::helpText() const { return discoveryText("Settings for %1").arg(title(module_)); }

void ModuleSettingsButton::setScheme(ControlScheme scheme) {
  scheme_ = scheme;
  applyAppearance();
}

// The ink is called light when the text's lightness is above one half: white text (1.0) gives
// light ink, black text (0.0) does not.
void ModuleSettingsButton::followTextColour() {
  auto* button = qobject_cast<HoverButton*>(button_);
  if (!button || !followsTextColour_) return;
  const QColor text = palette().color(QPalette::WindowText);
  button->setLightInk(text.lightnessF() > 0.5);
  button->setTitleColor(text);
}

// The title colour is set explicitly on the inner button, so it has to be set again whenever this
// widget's palette changes.
void ModuleSettingsButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) followTextColour();
}

bool ModuleSettingsButton::isDark() const { return isDarkScheme(model_, scheme_); }

// Does nothing for the titled forms, whose colours come from the palette or from `base`; setScheme
// therefore changes only the icon form's look.
void ModuleSettingsButton::applyAppearance() {
  if (auto* icon = qobject_cast<DesktopIconButton*>(button_)) {
    icon->update(QStringLiteral("gearshape"), helpText(), discoveryInk(isDark()), isDark());
  }
}

// The request is stored before the window is opened, so it is already in the model when the window
// comes up.
void ModuleSettingsButton::activate() {
  // Rado Redozuz has no section: the window opens at its start.
  if (module_ != DesktopModule::rorirEvizar) model_.setModuleSettingsRequest(ModuleSettingsRequest::make(module_));
  openSettingsWindow();
}

ModuleDesktopButton::ModuleDesktopButton(AppModel& model, DesktopModule module, DesktopDisplayContext context,
                                         ModuleButtonLabel label, QWidget* parent)
    : QWidget(parent), model_(model), module_(module), context_(context), label_(label), menu_(new QMenu(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (label_ == ModuleButtonLabel::iconOnly) {
    // The tooltip is empty and the plus provisional: refresh at the end of the constructor sets
    // the symbol and texts that fit the layout.
    button_ = new DesktopIconButton(QStringLiteral("plus"), {}, discoveryInk(isDark()), isDark(),
                                    [this] { press(); }, this);
    for (auto look : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::desktopBackdropIsDarkChanged})
      connect(&model, look, this, &ModuleDesktopButton::refresh);
  } else {
    auto* button = new QToolButton(this);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, &ModuleDesktopButton::press);
    button_ = button;
    // Its symbol is drawn in the window's button text, of either appearance.
    followPalette(*button, [this] {
      if (button_) refresh();
    });
  }
  layout->addWidget(button_);
  menu_->addAction(discoveryText("Remove from desktop"), this, &ModuleDesktopButton::removeFromDesktop);
  // This is what turns the button from plus to checkmark after a click, and also when the layout
  // is changed from elsewhere, such as by another preset.
  observeDesktopLayout(model, this, [this] { refresh(); });
  refresh();
}

// Asks the layout of the button's own display, so the same module can be on the desktop for one
// button and not for another. For rorirEvizar the answer is false without asking, which keeps its
// button in the add form.
bool ModuleDesktopButton::isOnDesktop() const {
  return module_ != DesktopModule::rorirEvizar && model_.desktopLayout(context_).isVisible(module_);
}

QString ModuleDesktopButton::labelText() const {
  return isOnDesktop() ? discoveryText("On desktop") : discoveryText("Add to desktop");
}

// Names what a press leads to, whereas labelText names the present state once the module is on the
// desktop: "On desktop" is shown with the tooltip "Remove from desktop".
QString ModuleDesktopButton::helpText() const {
  return isOnDesktop() ? discoveryText("Remove from desktop") : discoveryText("Add to desktop");
}

QString ModuleDesktopButton::accessibilityLabel() const {
  return (isOnDesktop() ? discoveryText("%1 is on the desktop") : discoveryText("Add %1 to desktop")).arg(title(module_));
}

void ModuleDesktopButton::setScheme(ControlScheme scheme) {
  scheme_ = scheme;
  refresh();
}

bool ModuleDesktopButton::isDark() const { return isDarkScheme(model_, scheme_); }

// Derives the whole look from the model and the scheme, so it can be called at any time and any
// number of times. Only the text form shows labelText; the icon form has the symbol and tooltip
// alone.
void ModuleDesktopButton::refresh() {
  const QString symbol = isOnDesktop() ? QStringLiteral("checkmark") : QStringLiteral("plus");
  if (auto* icon = qobject_cast<DesktopIconButton*>(button_)) {
    icon->update(symbol, helpText(), discoveryInk(isDark()), isDark());
  } else {
    button_->setText(labelText());
    // The icon is drawn in the colour the palette has at this moment and does not change with it
    // later, hence the refresh on palette changes.
    button_->setIcon(symbolIcon(symbol, palette().color(QPalette::ButtonText), 16));
    button_->setToolTip(helpText());
  }
  // Includes the module's title, since the visible text is the same on the buttons of different
  // modules.
  button_->setAccessibleName(accessibilityLabel());
}

// Decides from the layout at the moment of the press, not from the symbol shown. Adding takes one
// click; removing takes a second one in the menu.
void ModuleDesktopButton::press() {
  if (!isOnDesktop()) {
    addToDesktop();
    return;
  }
  // Opens at the button's lower left corner. popup returns at once, so the removal runs later from
  // the menu's action.
  menu_->popup(button_->mapToGlobal(QPoint(0, button_->height())));
}

void ModuleDesktopButton::addToDesktop() { model_.setModule(module_, true, context_); }

void ModuleDesktopButton::removeFromDesktop() { model_.setModule(module_, false, context_); }

// For tides the settings button is built for weather, so its tooltip, accessible name and settings
// request are those of weather, while the title and body stay those of tides.
ModuleGettingStartedView::ModuleGettingStartedView(AppModel& model, DesktopModule module, QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), body_(new QLabel(this)) {
  // The fixed width gives the wrapped texts a known line length: 310 less two margins of 20 leaves
  // 270. Longer texts or larger fonts make the card taller, not wider.
  setFixedWidth(310);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(14);
  // Module titles and texts are shown as they are, never as markup.
  for (auto* label : {title_, body_}) label->setTextFormat(Qt::PlainText);
  title_->setText(title(module));
  // Headline and caption styles against the body text of the text size.
  QFont headline = title_->font();
  headline.setBold(true);
  title_->setFont(headline);
  setRelativeTextSize(*title_, 1.1);
  body_->setText(gettingStartedText(module));
  body_->setWordWrap(true);
  // The tide station comes from the weather location.
  const bool usesWeather = module == DesktopModule::tides;
  // The titles are translation keys.
  settingsButton_ = new ModuleSettingsButton(
      model, usesWeather ? DesktopModule::weather : module,
      usesWeather ? QStringLiteral("Choose a location") : QStringLiteral("Open module settings"), true, this);
  auto* hint = new QLabel(discoveryText("Open a tool to use it once. Add it to the desktop to keep it in your layout."),
                          this);
  hint->setTextFormat(Qt::PlainText);
  hint->setWordWrap(true);
  setRelativeTextSize(*hint, 0.85);
  hint->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(title_);
  layout->addWidget(body_);
  layout->addWidget(settingsButton_, 0, Qt::AlignLeft);
  layout->addWidget(hint);
  // It shows in a popup window of its own, which takes no font from the
  // window that opens it: it takes the text size itself.
  applyingAppFontSize(*this, model.appFontSize());
  // The connection ends with the view or the model, whichever goes first, so the captured
  // reference is not used after either is gone. A card that is itself the top-level window is not
  // resized here.
  connect(&model, &AppModel::appFontSizeChanged, this, [this, &model] {
    applyingAppFontSize(*this, model.appFontSize());
    // The popup takes the height its wrapped texts now need.
    if (QWidget* popup = window(); popup != this) popup->adjustSize();
  });
}

QString ModuleGettingStartedView::titleText() const { return title_->text(); }

QString ModuleGettingStartedView::bodyText() const { return body_->text(); }

}  // namespace Orvanta
