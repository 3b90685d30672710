/*
 * Builds the app, layout and thermal pages of the settings window, each a scrolling column of
 * titled sections. Controls write through setters of the model, the update controller or the
 * settings state, and change signals run follow handlers that read the values again into the
 * widgets, so the widgets are never the store. The handlers recompute all they show, whichever of
 * their signals arrived. The lambdas hold the model and the state by reference, so both must
 * outlive the pages. A built-in wallpaper runs as a coroutine and reports back through the state,
 * which the layout page follows. The small text functions turn model values into the wording of
 * the rows.
 */
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/shell/settings/GeneralSettingsPages.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/dialogs/SheetOpening.h"
#include "app/kit/hover/ControlHover.h"

#include <cmath>

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include "app/platform/settings/SettingsJSON.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/shell/desktop/DesktopUpdateButton.h"
#include "app/model/AppModel.h"
#include "app/shell/settings/AnimatedWallpaperSettings.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/shell/updates/AppUpdateController.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/common/usage/UsagePrivacySettings.h"
#include "app/common/usage/UsageUpload.h"
#include "app/system/DesktopThermalPressureRow.h"
#include "app/system/DisplaySleepNotice.h"
#include "app/system/ProcessThermalState.h"
#include "app/system/thermal/FanBoostController.h"
#include "app/system/thermal/FanBoostSettingsSection.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/controls/TourAnchor.h"

namespace Orvanta {

namespace {

// The prominent button of a form: filled with the window's tint (its
// highlight, which the window keeps on the theme colour) and titled in the
// desktop's hover ink, so it answers the pointer as the other buttons do;
// both are taken again when the window's colours change.
class ProminentButton final : public HoverButton {
 public:
  // Starts with no title; whoever creates the button sets one. The colours are applied here once,
  // because the handler below restyles only on a later palette change.
  explicit ProminentButton(QWidget* parent) : HoverButton({}, parent) {
    setContentPadding(16, 5);
    setCentersContent(true);
    restyle();
  }

 protected:
  // The base class sees the event first, so its own reaction to the new palette is done before the
  // ink and the ground are set over it.
  void changeEvent(QEvent* event) override {
    HoverButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
  }

 private:
  // The ink follows the lightness of the window colour, not that of the fill: a window of #202020
  // has lightness 0.125 and gets the light ink, one of #F0F0F0 has about 0.94 and does not. The
  // fill is read from the palette each time and never kept, so a changed highlight needs no
  // further bookkeeping.
  void restyle() {
    setLightInk(palette().color(QPalette::Window).lightnessF() < 0.5);
    setGround(palette().color(QPalette::Highlight), 6);
  }
};

// The tint opacity slider's positions per unit of opacity.
constexpr int tintOpacitySteps = 10000;

// Hands back three things: the scrolling page as the result, and through the two references the
// widget inside it and that widget's column. Callers pass null pointers and use them only after
// the call. Sections take the content widget as parent and are added to the column; the page
// itself is what the caller returns.
QWidget* pageContent(QWidget*& content, QVBoxLayout*& column, QWidget* parent) {
  content = new QWidget;
  column = pageColumn(content);
  return scrollingPage(content, parent);
}

// Each option's tag is the enumerator's integer value, and the choice is cast back the same way.
// Code that selects an option must therefore pass the same cast to setCurrent, as the layout page
// does. Callers name the enum explicitly, since it cannot be deduced from a nested braced list or
// from a lambda.
template <typename Enum>
SegmentedPicker* enumPicker(const QString& name, QWidget* parent, std::initializer_list<std::pair<Enum, QString>> options,
                            std::function<void(Enum)> choose) {
  auto* picker = new SegmentedPicker(name, parent);
  for (const auto& [value, text] : options) picker->addOption(text, static_cast<int>(value));
  picker->chosen = [choose = std::move(choose)](int tag) { choose(static_cast<Enum>(tag)); };
  return picker;
}

// The locale's own percent sign, written as the English "22%".

QCoro::Task<void> applyBuiltInWallpaper(QPointer<SettingsViewState> state, DesktopWallpaperAppearance appearance) {
  // The state can be used unchecked here: the caller passes a live object, and a QCoro task runs
  // at once up to its first suspension. The pointer is taken by value because the coroutine's
  // frame outlives the call that started it; after the wait it may have become null.
  auto applying = state->model().applyBuiltInWallpaper(appearance, BuiltInWallpaperChoice::user);
  auto applied = co_await applying;
  // The window may have closed meanwhile; the wallpaper is set either way.
  if (!state) co_return;
  // Stays empty on success, which is how the text function tells the two outcomes apart. The error
  // may be read only when there is no result.
  std::optional<QString> failure;
  if (!applied) failure = applied.error().message;
  state->setWallpaperFeedback(wallpaperFeedbackText(appearance, failure));
}

}  // namespace

// Starts the change and returns without waiting. Dropping the task does not cancel it: a QCoro
// coroutine runs on after its task object is gone. The outcome shows up later as the state's
// wallpaper feedback, so callers have nothing to check.
void startBuiltInWallpaper(SettingsViewState& state, DesktopWallpaperAppearance appearance) {
  [[maybe_unused]] auto running = applyBuiltInWallpaper(QPointer<SettingsViewState>(&state), appearance);
}

// An application that has set no version gives an empty string; the line then reads "Current
// version: —" instead of ending after the colon.
QString currentVersionText() {
  const QString version = QCoreApplication::applicationVersion();
  return settingsText("Current version: %1").arg(version.isEmpty() ? QStringLiteral("—") : version);
}

// The switch has no default, so a compiler that checks enum switches can point out a mode added
// without a title. A value outside the enumerators gives an empty string. The display picker on
// the layout page takes its entries from here.
QString title(DesktopDisplayMode mode) {
  switch (mode) {
    case DesktopDisplayMode::builtInOnly: return settingsText("Built-in display only");
    case DesktopDisplayMode::mirror: return settingsText("Mirror on external displays");
    case DesktopDisplayMode::externalOnly: return settingsText("External display only");
    case DesktopDisplayMode::separate: return settingsText("Different layout on external displays");
  }
  return {};
}

// Zero and one have sentences of their own, because the counted form is worded in the plural. From
// two on, the number is written with the locale's digits and grouping.
QString connectedDisplaysText(int count) {
  if (count == 0) return settingsText("No external display connected");
  if (count == 1) return settingsText("1 external display connected");
  return settingsText("%1 external displays connected").arg(QLocale().toString(count));
}

// The fraction is cut off, not rounded: 45.9 gives "45 °C". The cutoff slider is set with the same
// kind of cast, so the badge and the slider agree for values within the slider's range.
QString temperatureCutoffBadgeText(double celsius) {
  return QString::number(static_cast<qint64>(celsius)) + QStringLiteral(" °C");
}

// The bound itself does not count as raised: 45, which the scale below the slider names as
// recommended, gives false and 46 gives true. The result picks the colour of the cutoff badge.
bool temperatureCutoffIsRaised(double celsius) { return celsius > 45; }

// A failure takes precedence, and then the appearance plays no part. What counts is whether there
// is a failure, not its text, so an empty message still gives the failure sentence. On success
// dark gives "Orvanta applied the Dark Gray wallpaper."; any other appearance is named Light Gray.
QString wallpaperFeedbackText(DesktopWallpaperAppearance appearance, const std::optional<QString>& failure) {
  if (failure) return settingsText("Orvanta could not change the desktop wallpaper: %1").arg(*failure);
  const QString name =
      appearance == DesktopWallpaperAppearance::dark ? settingsText("Dark Gray") : settingsText("Light Gray");
  return settingsText("Orvanta applied the %1 wallpaper.").arg(name);
}

// Edits the name of one preset, with index counted from 0. The state serves only to reach the
// model, which both handlers keep by reference; the field holds no name of its own beyond the text
// on show.
ClickToEditPresetNameField::ClickToEditPresetNameField(SettingsViewState& state, int index, QWidget* parent)
    : QLineEdit(parent) {
  AppModel& model = state.model();
  // Focus comes by mouse click only, so the Tab key passes over the field.
  setFocusPolicy(Qt::ClickFocus);
  setPlaceholderText(settingsText("Optional name"));
  setAccessibleName(settingsText("Optional name"));
  setFixedWidth(220);
  // textEdited is sent for the user's edits and not for setText, so putting the stored name back
  // into the field does not rename the preset a second time.
  QObject::connect(this, &QLineEdit::textEdited, this, [this, &model, index](const QString& typed) {
    model.renameDesktopPreset(index, typed);
    // A cut name equal to the stored one changes nothing in the model: show it here.
    if (text() != model.storedDesktopPresetName(index)) setText(model.storedDesktopPresetName(index));
  });
  // Brings in names that change elsewhere. It also covers the field's own edits: the rename above
  // can raise this signal while the user is still typing, which is why the comparison matters.
  follow(&model, this, [this, &model, index] {
    // Left alone while equal, so the cursor survives typing.
    if (text() != model.storedDesktopPresetName(index)) setText(model.storedDesktopPresetName(index));
  }, &AppModel::desktopPresetNamesChanged);
}

// Takes two optional parts: without a usage object the privacy section is left out, and without an
// onboarding controller the tour section is. The order of the calls that add to the column is the
// order of the sections on the page.
QWidget* appSettingsPage(SettingsViewState& state, UsageAnalytics* usage, QWidget* parent) {
  AppModel& model = state.model();
  auto& updates = AppUpdateController::shared();
  QWidget* content = nullptr;
  QVBoxLayout* column = nullptr;
  auto* page = pageContent(content, column, parent);
  page->setObjectName(QStringLiteral("appSettingsPage"));

  auto* updatesSection = new SettingsSection(settingsText("App updates"), QStringLiteral("arrow.down.circle"), content);
  auto* automatic = boundCheckBox(
      settingsText("Automatically check for updates"), updatesSection, &updates,
      [&updates] { return updates.automaticallyChecksForUpdates(); },
      [&updates](bool on) { updates.setAutomaticallyChecksForUpdates(on); },
      &AppUpdateController::automaticallyChecksForUpdatesChanged);
  updatesSection->add(automatic);
  auto* statusRow = new QWidget(updatesSection);
  auto* status = new QHBoxLayout(statusRow);
  status->setContentsMargins(0, 0, 0, 0);
  auto* versionLines = new QVBoxLayout;
  versionLines->setSpacing(3);
  auto* version = plainLabel(currentVersionText(), statusRow);
  version->setObjectName(QStringLiteral("currentVersion"));
  QFont medium = version->font();
  medium.setWeight(QFont::Medium);
  version->setFont(medium);
  setRelativeTextSize(*version, settingsCalloutScale);
  versionLines->addWidget(version);
  auto* statusText = captionLabel({}, statusRow);
  versionLines->addWidget(statusText);
  status->addLayout(versionLines, 1);
  auto* check = new QPushButton(settingsText("Check for Updates…"), statusRow);
  QObject::connect(check, &QPushButton::clicked, &updates, &AppUpdateController::checkForUpdates);
  status->addWidget(check);
  auto* badge = new DesktopUpdateButton(updates, model.tessarineThemeColor(), QStringLiteral("UPDATE"), statusRow);
  badge->setFixedWidth(110);
  // The button gets its first colour through the constructor; this keeps it in step when the theme
  // colour is changed on the layout page while both exist.
  follow(&model, badge, [&model, badge] { badge->setThemeColor(model.tessarineThemeColor()); },
         &AppModel::tessarineThemeColorChanged);
  status->addWidget(badge);
  updatesSection->add(statusRow);
  // One handler for the whole section, since its parts depend on each other. The check button and
  // the update badge exclude one another: with no version available the check button shows, and
  // once there is one the badge takes its place. The check button also needs a configured updater
  // that can check at the moment, while the automatic check box needs only the configuration.
  follow(&updates, updatesSection, [&updates, automatic, statusText, check, badge] {
    automatic->setEnabled(updates.isConfigured());
    statusText->setText(updates.statusText());
    check->setVisible(!updates.availableVersion());
    check->setEnabled(updates.isConfigured() && updates.canCheckForUpdates());
    badge->setVisible(updates.availableVersion().has_value());
  }, &AppUpdateController::isConfiguredChanged, &AppUpdateController::canCheckForUpdatesChanged,
         &AppUpdateController::availableVersionChanged, &AppUpdateController::statusTextChanged);
  column->addWidget(updatesSection);

  // The tour comes with the onboarding; without its controller there is no section.
  if (auto* onboarding = sharedDesktopOnboardingController()) {
    auto* tour = new SettingsSection(settingsText("Getting started"), QStringLiteral("sparkle.magnifyingglass"), content);
    // Across the section, each control centred at its own width.
    auto* controls = new QWidget(tour);
    auto* stack = new QVBoxLayout(controls);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto* primary = new ProminentButton(controls);
    primary->setObjectName(QStringLiteral("tourPrimaryButton"));
    auto* replay = new QPushButton(settingsText("Take the Orvanta tour"), controls);
    replay->setObjectName(QStringLiteral("tourReplayButton"));
    // The two buttons differ only in the flag they pass: the main one passes false, even after the
    // tour was completed and its title has changed, and the replay button passes true. The section
    // is the connection's context, so the handlers end with it.
    QObject::connect(primary, &QAbstractButton::clicked, tour, [&model, onboarding] { onboarding->begin(model, false); });
    QObject::connect(replay, &QPushButton::clicked, tour, [&model, onboarding] { onboarding->begin(model, true); });
    stack->addWidget(primary, 0, Qt::AlignHCenter);
    stack->addWidget(replay, 0, Qt::AlignHCenter);
    auto* discover = captionLabel(settingsText("Discover layouts, wallpapers, expanded workspaces, AI, and dictation."), controls);
    discover->setAlignment(Qt::AlignHCenter);
    stack->addWidget(discover);
    tour->add(controls);
    // Keeps the two titles from appearing twice. With completed version 0 the main button reads
    // "Take the Orvanta tour" and the replay button, which has that fixed title, is hidden. From
    // version 1 on the main button becomes "Show me the controls" and the replay button appears
    // under it.
    follow(&state, tour, [&state, primary, replay] {
      const bool completed = state.completedTourVersion() >= 1;
      primary->setText(completed ? settingsText("Show me the controls") : settingsText("Take the Orvanta tour"));
      replay->setVisible(completed);
    }, &SettingsViewState::completedTourVersionChanged);
    column->addWidget(tour);
  }

  auto* appearance = new SettingsSection(settingsText("App appearance"), QStringLiteral("textformat.size"), content);
  auto* sizes = new SegmentedPicker(settingsText("Text size"), appearance);
  sizes->setObjectName(QStringLiteral("textSizePicker"));
  // The enumerator's integer value is the tag in all three places: here, in the choice handler and
  // in the follow handler that selects the current size. They have to change together.
  for (const auto size : declaredCases<AppFontSize>()) sizes->addOption(title(size), static_cast<int>(size));
  sizes->chosen = [&model](int tag) { model.setAppFontSize(static_cast<AppFontSize>(tag)); };
  follow(&model, sizes, [&model, sizes] { sizes->setCurrent(static_cast<int>(model.appFontSize())); },
         &AppModel::appFontSizeChanged);
  appearance->add(labelledRow(settingsText("Text size"), {}, sizes, appearance));
  appearance->add(captionLabel(settingsText("Changes text size throughout Orvanta, including every desktop module."),
                               appearance));
  column->addWidget(appearance);

  auto* startup = new SettingsSection(settingsText("Startup"), QStringLiteral("power"), content);
  auto* launchAtLoginToggle = boundCheckBox(
      settingsText("Launch Orvanta at login"), startup, &model, [&model] { return model.isLaunchAtLoginEnabled(); },
      [&model](bool on) { model.setLaunchAtLogin(on); }, &AppModel::isLaunchAtLoginEnabledChanged);
  launchAtLoginToggle->setObjectName(QStringLiteral("launchAtLoginToggle"));
  startup->add(launchAtLoginToggle);
  column->addWidget(startup);

  auto* keepAwake = new SettingsSection(settingsText("Keep-Awake defaults"), QStringLiteral("moon.zzz"), content);
  keepAwake->add(boundCheckBox(
      settingsText("Keep running when the lid is closed"), keepAwake, &model,
      [&model] { return model.closedLidByDefault(); }, [&model](bool on) { model.setClosedLidByDefault(on); },
      &AppModel::closedLidByDefaultChanged));
  // The notice receives the real binding to the model and a function that builds the check box. It
  // calls that function with a binding of its own, so it stands between the box and the model.
  keepAwake->add(new DisplaySleepNotice(
      BoolBinding{[&model] { return model.allowsDisplaySleepByDefault(); },
                  [&model](bool on) { model.setAllowsDisplaySleepByDefault(on); }},
      [&model](BoolBinding proxy, QWidget* parent) -> QWidget* {
        // The box must read and write through the proxy. Using the model's getter and setter here
        // would carry a click straight past the notice. The model is named only as the source of
        // the change signal.
        return boundCheckBox(settingsText("Allow the display to sleep"), parent, &model, proxy.get, proxy.set,
                             &AppModel::allowsDisplaySleepByDefaultChanged);
      },
      keepAwake));
  column->addWidget(keepAwake);

  if (usage) {
    // The address of the privacy page is derived from the billing client's base URL and may be
    // absent; the section then gets an empty QUrl. The sizing function is passed in as a pointer,
    // so the section can scale its text with the same function as these pages.
    const auto privacyPage = usagePrivacyPage(model.billingClient().configuration.baseURL);
    column->addWidget(new UsagePrivacySettings(*usage, privacyPage.value_or(QUrl()), content, &setRelativeTextSize));
  }
  // Takes up the spare height, so on a tall window the sections stay together at the top instead
  // of being spread out.
  column->addStretch(1);
  return page;
}

// Nearly everything here goes to the model directly. The state is needed for the preset name
// fields, for starting a solid wallpaper and for the feedback line about it.
QWidget* layoutSettingsPage(SettingsViewState& state, QWidget* parent) {
  AppModel& model = state.model();
  QWidget* content = nullptr;
  QVBoxLayout* column = nullptr;
  auto* page = pageContent(content, column, parent);
  page->setObjectName(QStringLiteral("layoutSettingsPage"));

  auto* dashboard = new SettingsSection(settingsText("Dashboard"), QStringLiteral("rectangle.3.group"), content);
  auto* shown = boundCheckBox(
      settingsText("Show Orvanta on the desktop"), dashboard, &model,
      [&model] { return model.showsDesktopTemperaturePanel(); },
      [&model](bool on) { model.setShowsDesktopTemperaturePanel(on); }, &AppModel::showsDesktopTemperaturePanelChanged);
  shown->setObjectName(QStringLiteral("showsDashboard"));
  showTextSizedSymbol(*shown, QStringLiteral("eye"));
  dashboard->add(shown);
  auto* vertical = new SegmentedPicker(settingsText("Vertical position"), dashboard);
  vertical->setObjectName(QStringLiteral("verticalPositionPicker"));
  // The tags serve as truth values, 1 for top and 0 for bottom: the choice handler tests the tag
  // directly, and the follow handler selects by the same numbers.
  vertical->addOption(settingsText("Top"), 1);
  vertical->addOption(settingsText("Bottom"), 0);
  // Only the height changes; the side stays.
  vertical->chosen = [&model](int top) {
    // The model stores one corner, not a height and a side, so the side is read from the current
    // corner and combined with the chosen height. From bottomRight, choosing Top finds right true
    // and sets topRight; from bottomLeft it sets topLeft.
    const auto corner = model.desktopCorner();
    const bool right = corner == DesktopCorner::topRight || corner == DesktopCorner::bottomRight;
    model.setDesktopCorner(top ? (right ? DesktopCorner::topRight : DesktopCorner::topLeft)
                               : (right ? DesktopCorner::bottomRight : DesktopCorner::bottomLeft));
  };
  follow(&model, vertical, [&model, vertical] {
    // Both top corners select 1 and both bottom corners 0, so moving the dashboard to the other
    // side leaves this picker as it is.
    const auto corner = model.desktopCorner();
    vertical->setCurrent(corner == DesktopCorner::topLeft || corner == DesktopCorner::topRight ? 1 : 0);
  }, &AppModel::desktopCornerChanged);
  dashboard->add(labelledRow(settingsText("Vertical position"), QStringLiteral("arrow.up.and.down"), vertical, dashboard));
  auto* snaps = boundCheckBox(
      settingsText("Snap columns to grid"), dashboard, &model, [&model] { return model.snapsDesktopColumnsToGrid(); },
      [&model](bool on) { model.setSnapsDesktopColumnsToGrid(on); }, &AppModel::snapsDesktopColumnsToGridChanged);
  snaps->setObjectName(QStringLiteral("snapsToGrid"));
  showTextSizedSymbol(*snaps, QStringLiteral("grid"));
  dashboard->add(snaps);
  dashboard->addFooter(settingsText("Orvanta stays on the desktop behind normal app windows. Drag either column by its "
                                    "header to position it; the alignment grid appears while dragging."));
  column->addWidget(dashboard);

  auto* displays = new SettingsSection(settingsText("Displays & Presets"), QStringLiteral("rectangle.on.rectangle.angled"),
                                       content);
  auto* mode = new QComboBox(displays);
  keepWheelForScrolling(mode);
  mode->setObjectName(QStringLiteral("displayModePicker"));
  for (const auto option : declaredCases<DesktopDisplayMode>()) mode->addItem(title(option), static_cast<int>(option));
  // activated is sent only when the user picks an entry, not when the follow handler sets the
  // index. The mode is read from the entry's data, so the position in the list need not equal the
  // enumerator's value.
  QObject::connect(mode, &QComboBox::activated, displays,
          [&model, mode](int index) { model.setDesktopDisplayMode(static_cast<DesktopDisplayMode>(mode->itemData(index).toInt())); });
  displays->add(labelledRow(settingsText("Dashboard displays"), QStringLiteral("display.2"), mode, displays));
  // This picker and the external one below are created empty. Their options are the preset names,
  // which can change, so the follow handler at the end of the section fills them.
  auto* active = new SegmentedPicker(settingsText("Active preset"), displays);
  active->setObjectName(QStringLiteral("activePresetPicker"));
  active->chosen = [&model](int index) { model.selectPrimaryDesktopPreset(index); };
  displays->add(labelledRow(settingsText("Active preset"), QStringLiteral("circle.grid.2x2"), active, displays));
  auto* external = new SegmentedPicker(settingsText("External display preset"), displays);
  external->setObjectName(QStringLiteral("externalPresetPicker"));
  external->chosen = [&model](int index) { model.selectExternalDesktopPreset(index); };
  // The row is kept in a variable because it is hidden as a whole, label included, when the
  // external displays have no layout of their own.
  auto* externalRow = labelledRow(settingsText("External display preset"), QStringLiteral("display"), external, displays);
  displays->add(externalRow);
  // Presets are counted from 0 in the model and from 1 on screen: index 0 is "Preset 1". The loop
  // that fills the two pickers uses the same count of three, so the two must change together.
  for (int index = 0; index < 3; ++index) {
    displays->add(labelledRow(settingsText("Preset %1").arg(QLocale().toString(index + 1)), {},
                              new ClickToEditPresetNameField(state, index), displays));
  }
  // An empty holder for the line about connected displays. The line is made anew at each refresh,
  // and the holder keeps its place among the rows.
  auto* connectedRow = new QWidget(displays);
  auto* connected = new QHBoxLayout(connectedRow);
  connected->setContentsMargins(0, 0, 0, 0);
  displays->add(connectedRow);
  displays->addFooters({settingsText("Preset names appear at the top of the right desktop column. An unnamed preset "
                                     "keeps the ORVANTA title."),
                        settingsText("Each preset remembers which modules are visible, their side, and their order. "
                                     "Mirror uses the active preset everywhere. Different layout lets the external "
                                     "display use another preset; External only safely falls back to the built-in "
                                     "display when no external display is connected.")},
                       6);
  // Refreshes all that depends on the display mode, the preset names, the two selections and the
  // number of displays. The name fields are not touched here; they follow the model themselves.
  follow(&model, displays, [&model, mode, active, external, externalRow, connected, connectedRow] {
    {
      // The index is set without signals, so no listener can take a refresh for a choice. The
      // braces end the block before the other widgets are updated. A mode missing from the list
      // gives index -1, which shows no entry.
      const QSignalBlocker blocker(mode);
      mode->setCurrentIndex(mode->findData(static_cast<int>(model.desktopDisplayMode())));
    }
    externalRow->setVisible(model.desktopDisplayMode() == DesktopDisplayMode::separate);
    for (auto* picker : {active, external}) {
      // Options carry their text from when they were added, so a renamed preset needs the list
      // rebuilt. The selection must be set after the loop, once the options it refers to exist
      // again.
      picker->clearOptions();
      for (int index = 0; index < 3; ++index) picker->addOption(model.desktopPresetName(index), index);
    }
    active->setCurrent(model.activeDesktopPresetIndex());
    external->setCurrent(model.externalDesktopPresetIndex());
    // takeAt gives up the layout item, and deleting that item does not delete its widget, so both
    // are deleted, the widget first because it is reached through the item. Immediate deletion
    // also means that only one label named connectedDisplays exists after the refresh. On the
    // first run the layout is empty and the loop does nothing.
    while (auto* item = connected->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    const int count = model.connectedExternalDisplayCount();
    auto* line = captionSymbolLabel(connectedDisplaysText(count),
                                    count > 0 ? QStringLiteral("display.and.arrow.down")
                                              : QStringLiteral("display.trianglebadge.exclamationmark"),
                                    connectedRow, QPalette::PlaceholderText);
    line->setObjectName(QStringLiteral("connectedDisplays"));
    connected->addWidget(line);
  }, &AppModel::desktopDisplayModeChanged, &AppModel::desktopPresetNamesChanged,
         &AppModel::activeDesktopPresetIndexChanged, &AppModel::externalDesktopPresetIndexChanged,
         &AppModel::connectedExternalDisplayCountChanged);
  column->addWidget(displays);

  auto* appearance = new SettingsSection(settingsText("Appearance"), QStringLiteral("paintbrush"), content);
  auto* colour = new QPushButton(appearance);
  colour->setObjectName(QStringLiteral("themeColorButton"));
  colour->setFixedSize(44, 22);
  colour->setAccessibleName(settingsText("Orvanta theme color"));
  QObject::connect(colour, &QPushButton::clicked, appearance, [&model, colour] {
    chooseColor(tintColor(model.tessarineThemeColor()), colour->window(), settingsText("Orvanta theme color"), colour,
                [&model](const QColor& picked) {
                  // Converted to RGB first, since a colour may come in another model such as HSV.
                  // The model takes the channels as fractions from 0 to 1: #FF8000 becomes 1.0,
                  // about 0.502 and 0. Alpha is not passed on.
                  const QColor srgb = picked.toRgb();
                  model.setTessarineThemeColor({srgb.redF(), srgb.greenF(), srgb.blueF()});
                });
  });
  // The swatch shows the colour only as its background. The same "#rrggbb" text is therefore set
  // as its accessible value, so the colour can also be read without seeing it.
  follow(&model, colour, [&model, colour] {
    const QString shown = tintColor(model.tessarineThemeColor()).name();
    colour->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 4px;").arg(shown));
    setAccessibleValue(*colour, shown);
  }, &AppModel::tessarineThemeColorChanged);
  appearance->add(labelledRow(settingsText("Orvanta theme color"), QStringLiteral("paintpalette"), colour, appearance));
  auto* follows = new QWidget(appearance);
  auto* followsRow = new QHBoxLayout(follows);
  followsRow->setContentsMargins(0, 0, 0, 0);
  followsRow->setSpacing(8);
  auto* followsBox = boundCheckBox(
      settingsText("Follow Linux appearance"), follows, &model,
      [&model] { return model.automaticallyMatchesSystemWallpaperAppearance(); },
      [&model](bool on) { model.setAutomaticallyMatchesSystemWallpaperAppearance(on); },
      &AppModel::automaticallyMatchesSystemWallpaperAppearanceChanged);
  followsBox->setObjectName(QStringLiteral("followsSystemAppearance"));
  showTextSizedSymbol(*followsBox, QStringLiteral("circle.lefthalf.filled"));
  followsRow->addWidget(followsBox);
  auto* autoBadge = new CapsuleBadge(QStringLiteral("AUTO"), QMargins(6, 2, 6, 2), follows);
  autoBadge->setObjectName(QStringLiteral("autoBadge"));
  // The second caption style at semibold.
  QFont badgeFont = autoBadge->font();
  badgeFont.setWeight(QFont::DemiBold);
  autoBadge->setFont(badgeFont);
  styleAsSecondCaption(*autoBadge);
  followsRow->addWidget(autoBadge);
  followsRow->addStretch(1);
  appearance->add(follows);

  // Groups the controls for a manual look in one widget, so that a single setEnabled call can
  // switch them all while the automatic appearance is in force. The feedback line lies outside and
  // is not greyed out with them.
  auto* manual = new QWidget(appearance);
  manual->setObjectName(QStringLiteral("wallpaperControls"));
  auto* manualRows = new QVBoxLayout(manual);
  manualRows->setContentsMargins(0, 0, 0, 0);
  auto* darkBox = boundCheckBox(
      settingsText("Dark wallpaper mode"), manual, &model, [&model] { return model.usesDarkDesktopAppearance(); },
      [&model](bool on) {
        // Always through both setters: a manual choice ends automatic matching.
        model.setAutomaticallyMatchesSystemWallpaperAppearance(false);
        // This second call carries the actual choice. The handler needs no update of its own for
        // the box, which is bound to usesDarkDesktopAppearanceChanged.
        model.setUsesDarkDesktopAppearance(on);
      },
      &AppModel::usesDarkDesktopAppearanceChanged);
  darkBox->setObjectName(QStringLiteral("darkWallpaperMode"));
  showTextSizedSymbol(*darkBox, QStringLiteral("moon.fill"));
  manualRows->addWidget(darkBox);
  auto* solid = new QWidget(manual);
  auto* solidRow = new QHBoxLayout(solid);
  solidRow->setContentsMargins(0, 0, 0, 0);
  solidRow->setSpacing(8);
  // The order of the list is the order of the buttons: light on the left, dark on the right in a
  // left-to-right layout.
  for (const auto appearanceChoice : {DesktopWallpaperAppearance::light, DesktopWallpaperAppearance::dark}) {
    auto* button = new QPushButton(appearanceChoice == DesktopWallpaperAppearance::dark ? settingsText("Dark Gray")
                                                                                        : settingsText("Light Gray"),
                                   solid);
    button->setObjectName(appearanceChoice == DesktopWallpaperAppearance::dark ? QStringLiteral("darkGrayButton")
                                                                               : QStringLiteral("lightGrayButton"));
    // The click only starts the change. Success or failure comes back through the state's
    // wallpaper feedback and appears in the line below these controls.
    QObject::connect(button, &QPushButton::clicked, manual, [&state, appearanceChoice] { startBuiltInWallpaper(state, appearanceChoice); });
    solidRow->addWidget(button);
  }
  auto* solidLabelled = labelledRow(settingsText("Solid wallpaper"), QStringLiteral("photo"), solid, manual);
  solidLabelled->setObjectName(QStringLiteral("solidWallpaperRow"));
  new TourAnchor(DesktopTourStep::wallpaper, *solidLabelled);
  manualRows->addWidget(solidLabelled);
  auto* weather = enumPicker<DesktopWeatherWallpaperMode>(
      settingsText("Weather wallpaper"), manual,
      {{DesktopWeatherWallpaperMode::off, settingsText("Off")},
       {DesktopWeatherWallpaperMode::fullScreen, settingsText("Full screen")},
       {DesktopWeatherWallpaperMode::centered, settingsText("Centered")}},
      [&model](DesktopWeatherWallpaperMode value) { model.setDesktopWeatherWallpaper(value); });
  manualRows->addWidget(labelledRow(settingsText("Weather wallpaper"), QStringLiteral("cloud.sun"), weather, manual));
  auto* tint = enumPicker<DesktopWallpaperTintStyle>(
      settingsText("Wallpaper tint"), manual,
      {{DesktopWallpaperTintStyle::off, settingsText("Off")},
       {DesktopWallpaperTintStyle::dark, settingsText("Dark")},
       {DesktopWallpaperTintStyle::white, settingsText("White")}},
      [&model](DesktopWallpaperTintStyle value) { model.setDesktopWallpaperTintStyle(value); });
  manualRows->addWidget(labelledRow(settingsText("Wallpaper tint"), QStringLiteral("circle.righthalf.filled"), tint, manual));
  auto* scope = enumPicker<DesktopWallpaperTintScope>(
      settingsText("Tint area"), manual,
      {{DesktopWallpaperTintScope::fullScreen, settingsText("Full screen")},
       {DesktopWallpaperTintScope::moduleStacks, settingsText("Behind stacks")}},
      [&model](DesktopWallpaperTintScope value) { model.setDesktopWallpaperTintScope(value); });
  auto* scopeRow = labelledRow(settingsText("Tint area"), QStringLiteral("rectangle.inset.filled"), scope, manual);
  manualRows->addWidget(scopeRow);
  auto* opacity = new QWidget(manual);
  auto* opacityRow = new QHBoxLayout(opacity);
  opacityRow->setContentsMargins(0, 0, 0, 0);
  opacityRow->setSpacing(10);
  auto* slider = new QSlider(Qt::Horizontal, opacity);
  keepWheelForScrolling(slider);
  slider->setObjectName(QStringLiteral("tintOpacitySlider"));
  // Continuous over 0.05...0.8: a slider's integer steps are made fine
  // enough that the opacity takes no whole-percent steps.
  slider->setRange(static_cast<int>(std::lround(0.05 * tintOpacitySteps)),
                   static_cast<int>(std::lround(0.8 * tintOpacitySteps)));
  // Positions are ten-thousandths: the range runs from 500 to 8000, a single step of 100 moves the
  // opacity by 0.01 and a page step of 1000 by 0.1. Dragging can still stop at any position
  // between.
  slider->setSingleStep(tintOpacitySteps / 100);
  slider->setPageStep(tintOpacitySteps / 10);
  slider->setFixedWidth(180);
  auto* percent = percentLabel(opacity);
  percent->setObjectName(QStringLiteral("tintOpacityPercent"));
  opacityRow->addWidget(slider);
  opacityRow->addWidget(percent);
  // Connected only after the range is set. A new slider stands at 0, so setting the range moves it
  // to 500 and sends valueChanged; connected earlier, that would overwrite the stored opacity with
  // 0.05. Later moves are converted back: position 2250 gives 0.225.
  QObject::connect(slider, &QSlider::valueChanged, opacity,
          [&model](int value) { model.setDesktopWallpaperTintOpacity(double(value) / tintOpacitySteps); });
  auto* opacityLabelled = labelledRow(settingsText("Tint opacity"), QStringLiteral("slider.horizontal.3"), opacity, manual);
  manualRows->addWidget(opacityLabelled);
  appearance->add(manual);
  // One symbol for success and failure alike.
  auto* feedback = captionSymbolLabel({}, QStringLiteral("checkmark.circle"), appearance, QPalette::PlaceholderText);
  feedback->setObjectName(QStringLiteral("wallpaperFeedback"));
  // The label inside the composed row is found by its object name, "text". The handler below uses
  // the pointer without a check, so that name must stay the same on both sides.
  auto* feedbackText = feedback->findChild<QLabel*>(QStringLiteral("text"));
  appearance->add(feedback);
  // The whole row, symbol included, is hidden as long as there is no feedback. The empty fallback
  // also clears an earlier message once the feedback is taken back.
  follow(&state, feedback, [&state, feedback, feedbackText] {
    feedback->setVisible(state.wallpaperFeedback().has_value());
    feedbackText->setText(state.wallpaperFeedback().value_or(QString()));
  }, &SettingsViewState::wallpaperFeedbackChanged);
  // The pickers and the slider hold no state of their own; this handler puts the stored values
  // into them. The dark wallpaper box is absent from the list because it is bound to its own
  // signal.
  follow(&model, manual, [&model, manual, weather, tint, scope, scopeRow, slider, percent, opacityLabelled] {
    manual->setEnabled(!model.automaticallyMatchesSystemWallpaperAppearance());
    weather->setCurrent(static_cast<int>(model.desktopWeatherWallpaper()));
    tint->setCurrent(static_cast<int>(model.desktopWallpaperTintStyle()));
    scope->setCurrent(static_cast<int>(model.desktopWallpaperTintScope()));
    // Tint area and opacity mean something only with a tint, so both rows go when the style is
    // off. Their stored values are kept and show again when a tint is chosen.
    const bool tinted = model.desktopWallpaperTintStyle() != DesktopWallpaperTintStyle::off;
    scopeRow->setVisible(tinted);
    opacityLabelled->setVisible(tinted);
    // Without the block, setValue would send valueChanged and the handler above would write the
    // opacity back, rounded to a ten-thousandth or limited to the slider's range. The stored value
    // must not change just because it is shown.
    const QSignalBlocker blocker(slider);
    // lround instead of a bare cast, so that a product falling just short of a whole position is
    // not cut to the one below. The percentage beside it is taken from the model, not from the
    // slider's position.
    slider->setValue(static_cast<int>(std::lround(model.desktopWallpaperTintOpacity() * tintOpacitySteps)));
    percent->setText(wholePercentText(model.desktopWallpaperTintOpacity()));
  }, &AppModel::automaticallyMatchesSystemWallpaperAppearanceChanged, &AppModel::desktopWeatherWallpaperChanged,
         &AppModel::desktopWallpaperTintStyleChanged, &AppModel::desktopWallpaperTintScopeChanged,
         &AppModel::desktopWallpaperTintOpacityChanged);
  appearance->addFooter(settingsText(
      "AUTO follows the computer’s scheduled Light and Dark appearance. The theme color controls Orvanta accents and "
      "the visualizer’s monochrome mode. Solid wallpapers apply to every display. Full-screen tint covers the desktop; "
      "Behind Stacks creates a soft tint that gradually fades into the wallpaper around each module column."));
  column->addWidget(appearance);
  column->addWidget(animatedWallpaperSection(model, content));
  column->addStretch(1);
  return page;
}

// Shows readings and edits the limits. Readings come from the model's latest sample and chip
// temperatures; the thermal pressure alone takes a path through the shared thermal state and the
// settings state.
QWidget* thermalSettingsPage(SettingsViewState& state, QWidget* parent) {
  AppModel& model = state.model();
  QWidget* content = nullptr;
  QVBoxLayout* column = nullptr;
  auto* page = pageContent(content, column, parent);
  page->setObjectName(QStringLiteral("thermalSettingsPage"));
  auto* fanBoost = new SettingsSection(settingsText("Fan Boost"), QStringLiteral("fan"), content);
  fanBoost->add(new FanBoostSettingsSection(FanBoostController::shared(model.defaults()), fanBoost));
  fanBoost->addFooter(FanBoostSettingsSection::footerText());
  column->addWidget(fanBoost);

  auto* readings = new SettingsSection(settingsText("Current readings"), QStringLiteral("thermometer.medium"), content);
  const auto unavailable = settingsText("Unavailable");
  auto* battery = valueLabel(readings);
  battery->setObjectName(QStringLiteral("batteryTemperature"));
  readings->add(labelledRow(settingsText("Battery temperature"), {}, battery, readings));
  auto* pressure = valueLabel(readings);
  pressure->setObjectName(QStringLiteral("thermalPressure"));
  readings->add(labelledRow(settingsText("Thermal pressure"), {}, pressure, readings));
  auto* cpu = valueLabel(readings);
  cpu->setObjectName(QStringLiteral("cpuTemperature"));
  readings->add(labelledRow(settingsText("CPU temperature"), {}, cpu, readings));
  auto* gpu = valueLabel(readings);
  gpu->setObjectName(QStringLiteral("gpuTemperature"));
  readings->add(labelledRow(settingsText("GPU temperature"), {}, gpu, readings));
  auto* chipTime = valueLabel(readings);
  auto* chipRow = labelledRow(settingsText("CPU/GPU last updated"), {}, chipTime, readings);
  chipRow->setObjectName(QStringLiteral("chipLastUpdated"));
  readings->add(chipRow);
  auto* sampleTime = valueLabel(readings);
  auto* sampleRow = labelledRow(settingsText("Last updated"), {}, sampleTime, readings);
  sampleRow->setObjectName(QStringLiteral("lastUpdated"));
  readings->add(sampleRow);
  // Formats a chip reading with one decimal, so 61.27 becomes "61.3 °C", and gives the fallback
  // text when there is none. The fallback is captured by value, and the lambda itself is copied
  // into the handler below, because both are used long after this function has returned.
  const auto chip = [unavailable](std::optional<double> celsius) {
    return celsius ? QString::asprintf("%.1f °C", *celsius) : unavailable;
  };
  // nowChanged is among the signals, so the rows are also read again as the clock moves on,
  // without waiting for a new sample.
  follow(&model, readings, [&model, battery, cpu, gpu, chipRow, chipTime, sampleRow, sampleTime, chip, unavailable] {
    const auto& sample = model.latestSample();
    // Two things can be missing: the sample as a whole, or the battery value within it. Either
    // gives "Unavailable"; the order of the test keeps an empty sample from being read.
    battery->setText(sample && sample->batteryCelsius
                         ? settingsText("%1 °C").arg(QLocale().toString(*sample->batteryCelsius, 'f', 1))
                         : unavailable);
    cpu->setText(chip(model.currentCPUCelsius()));
    gpu->setText(chip(model.currentGPUCelsius()));
    // One chip reading is enough to show the time they share. The time's text is set even while
    // the row is hidden, which does no harm as nobody sees it.
    chipRow->setVisible(model.currentCPUCelsius() || model.currentGPUCelsius());
    chipTime->setText(QLocale().toString(qtDateTime(model.latestChipTemperatures().recordedAt).time(), QLocale::ShortFormat));
    // Unlike the chip time, this one is read only when a sample exists, since the time is part of
    // the sample.
    sampleRow->setVisible(sample.has_value());
    if (sample) sampleTime->setText(QLocale().toString(qtDateTime(sample->recordedAt).time(), QLocale::ShortFormat));
  }, &AppModel::latestSampleChanged, &AppModel::latestChipTemperaturesChanged, &AppModel::nowChanged);
  auto& thermal = ProcessThermalState::shared();
  // The pressure reaches the label in two steps: the first handler copies it into the settings
  // state, the second writes the state's value as text. Keeping them in this order means the state
  // already has the current value when the label's handler is set up.
  follow(&thermal, pressure, [&state, &thermal] { state.setCurrentThermalState(thermal.thermalState()); },
         &ProcessThermalState::thermalStateDidChange);
  follow(&state, pressure, [&state, pressure] { pressure->setText(thermalStateDisplayName(state.currentThermalState())); },
         &SettingsViewState::currentThermalStateChanged);
  column->addWidget(readings);

  auto* guidance = new SettingsSection(settingsText("Temperature guidance"), QStringLiteral("info.circle"), content);
  guidance->add(plainLabel(settingsText("CPU/GPU readings show the hottest available mapped hwmon sensor. Linux reports "
                                        "no thermal pressure, so the pressure stays Nominal; exact safe chip limits are "
                                        "not published by the chip makers."),
                           guidance));
  guidance->add(plainLabel(settingsText("Laptop makers specify about 10–35 °C for the surrounding air, not for CPU/GPU "
                                        "sensors. Serious pressure calls for reducing work; Critical pressure calls for "
                                        "immediate action."),
                           guidance));
  // The 100 °C and the reading interval are fixed words in this text, not values taken from the
  // model. If the limits change elsewhere, the paragraph has to be changed by hand.
  guidance->add(plainLabel(settingsText("Keep-Awake ends when a CPU or GPU reading exceeds 100 °C, including closed-lid "
                                        "sessions. This app cutoff applies regardless of the battery setting. Chip "
                                        "readings normally update once per minute."),
                           guidance));
  column->addWidget(guidance);

  auto* safety = new SettingsSection(settingsText("Thermal Safety"), QStringLiteral("thermometer.high"), content);
  safety->add(boundCheckBox(
      settingsText("End active sessions at the cutoff"), safety, &model, [&model] { return model.stopAtHighTemperature(); },
      [&model](bool on) { model.setStopAtHighTemperature(on); }, &AppModel::stopAtHighTemperatureChanged));
  // The cut-off's label and badge, its slider and its scale, as one stack.
  QVBoxLayout* cutoffRows = nullptr;
  // rowsColumn fills in the layout pointer, which is null until this call; the rows below are
  // added through it. The stack joins the section only at the end, once it is complete.
  auto* cutoffStack = rowsColumn(safety, cutoffRows);
  cutoffRows->setContentsMargins(0, 4, 0, 4);
  cutoffRows->setSpacing(10);
  // Created without text. The follow handler below gives it both the temperature and its colour,
  // as both depend on the threshold.
  auto* badge = new CapsuleBadge({}, QMargins(10, 5, 10, 5), cutoffStack);
  badge->setObjectName(QStringLiteral("cutoffBadge"));
  // The headline style: the body text's size, semibold.
  QFont headline = badge->font();
  headline.setWeight(QFont::DemiBold);
  badge->setFont(headline);
  setRelativeTextSize(*badge, 1.0);
  auto* badgeRow = labelledRow(settingsText("Battery temperature cutoff"), QStringLiteral("thermometer.high"), badge,
                               cutoffStack);
  badgeRow->layout()->setSpacing(10);
  cutoffRows->addWidget(badgeRow);
  auto* cutoff = new QSlider(Qt::Horizontal, cutoffStack);
  markGivesAccessibleValue(*cutoff);
  keepWheelForScrolling(cutoff);
  cutoff->setObjectName(QStringLiteral("cutoffSlider"));
  // Whole degrees from 35 to 50; the scale under the slider spells out the same two ends as fixed
  // text, so they change together. The range must be set before the handler is connected: it moves
  // a new slider from 0 to 35, which would otherwise be stored as the user's threshold.
  cutoff->setRange(35, 50);
  cutoff->setAccessibleName(settingsText("Battery temperature cutoff"));
  QObject::connect(cutoff, &QSlider::valueChanged, safety, [&model](int value) { model.setHighTemperatureThreshold(value); });
  cutoffRows->addWidget(cutoff);
  auto* scale = new QWidget(cutoffStack);
  scale->setObjectName(QStringLiteral("cutoffScale"));
  auto* scaleRow = new QHBoxLayout(scale);
  scaleRow->setContentsMargins(0, 0, 0, 0);
  for (const auto& text : {QStringLiteral("35 °C"), settingsText("Recommended: 45 °C"), QStringLiteral("50 °C")}) {
    // A stretch goes before every mark but the first, which puts the three at the left, in the
    // middle and at the right with equal gaps between them.
    if (scaleRow->count() > 0) scaleRow->addStretch(1);
    auto* mark = plainLabel(text, scale);
    mark->setWordWrap(false);
    styleAsSecondCaption(*mark);
    scaleRow->addWidget(mark);
  }
  cutoffRows->addWidget(scale);
  safety->add(cutoffStack);
  follow(&model, safety, [&model, cutoff, badge] {
    const double celsius = model.highTemperatureThreshold();
    // The model holds a double, the slider whole degrees. A stored 42.5 puts the slider on 42;
    // without the block that move would be reported as a choice and the model would lose the half
    // degree.
    const QSignalBlocker blocker(cutoff);
    cutoff->setValue(static_cast<int>(celsius));
    // Gives the value in words with its unit, for example "45 degrees Celsius", instead of a bare
    // position. It is cut to whole degrees just like the badge.
    setAccessibleValue(*cutoff, QString::number(static_cast<qint64>(celsius)) + settingsText(" degrees Celsius"));
    badge->setText(temperatureCutoffBadgeText(celsius));
    // Orange above the recommended value, the theme colour otherwise: 45 keeps the theme colour,
    // 46 turns orange. This is why the handler also listens for a change of the theme colour.
    badge->setInk(temperatureCutoffIsRaised(celsius) ? QColor(255, 149, 0) : tintColor(model.tessarineThemeColor()));
  }, &AppModel::highTemperatureThresholdChanged, &AppModel::tessarineThemeColorChanged);
  safety->addFooters(
      {settingsText("The session toggle applies to keep-awake sessions."),
       settingsText("Keep-Awake allows up to 30 seconds of Serious or Critical thermal pressure while battery "
                    "temperature is below 35 °C. It stops if pressure persists, the battery reaches 35 °C, or the "
                    "reading is unavailable, regardless of this setting. Test load retains its immediate thermal stop.")},
      4);
  column->addWidget(safety);

  auto* history = new SettingsSection(settingsText("Temperature History"), QStringLiteral("clock"), content);
  auto* retention = new QComboBox(history);
  keepWheelForScrolling(retention);
  retention->setObjectName(QStringLiteral("retentionPicker"));
  // The number of days is stored as the entry's data, so the handlers work with 7, 30 or 90 and
  // never with the position or the translated text.
  for (const int days : {7, 30, 90}) retention->addItem(settingsText("%1 days").arg(QLocale().toString(days)), days);
  QObject::connect(retention, &QComboBox::activated, history,
          [&model, retention](int index) { model.setRetentionDays(retention->itemData(index).toInt()); });
  follow(&model, retention, [&model, retention] {
    // Showing the stored period must not look like a choice, so the box sends nothing while its
    // index is set.
    const QSignalBlocker blocker(retention);
    // A stored value of another version stays and shows no choice.
    retention->setCurrentIndex(retention->findData(model.retentionDays()));
  }, &AppModel::retentionDaysChanged);
  history->add(labelledRow(settingsText("Keep history for"), {}, retention, history));
  auto* clear = new QPushButton(settingsText("Clear Temperature History…"), history);
  clear->setObjectName(QStringLiteral("clearHistoryButton"));
  markDestructive(*clear);
  // The click deletes nothing. It only sets the state's confirming flag, and the history stays as
  // it is until something acts on that flag.
  QObject::connect(clear, &QPushButton::clicked, history, [&state] { state.setConfirmingClearHistory(true); });
  history->add(clear);
  column->addWidget(history);

  auto* note = new SettingsSection(content);
  note->add(captionLabel(settingsText("Orvanta records the built-in battery sensor once per minute and stores it only "
                                      "in your user data folder."),
                         note));
  column->addWidget(note);
  column->addStretch(1);
  return page;
}

}  // namespace Orvanta
