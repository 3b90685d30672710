// AppModel: module visibility, sides, order and expansion on either display,
// and the desktop layout presets.
#include <QCoreApplication>
#include <QThread>
#include <QDateTime>
#include <QLocale>

#include <array>
#include <utility>

#include "app/model/AppModel.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/settings/SettingsList.h"
#include "app/model/settings-store/SettingsStore.h"

namespace Orvanta {

using namespace Qt::StringLiterals;

namespace {

const QString presetsKey = QStringLiteral("desktopLayoutPresets");

// The five modules that open into a panel of their own through a flag;
// every other module is expanded by naming it in expandedDesktopModule.
struct ExpansionFlag {
  DesktopModule module;
  // Member pointers let one loop or lookup serve all the flags, each through its own getter and
  // setter, so whatever a setter does besides assigning still happens.
  const bool& (AppModel::*isSet)() const;
  void (AppModel::*set)(bool);
  AppModel::ChangeSignal changed;
};

constexpr std::array<ExpansionFlag, 5> expansionFlags{{
    {DesktopModule::audioVisualizer, &AppModel::audioVisualizerIsDetached, &AppModel::setAudioVisualizerIsDetached,
     &AppModel::audioVisualizerIsDetachedChanged},
    {DesktopModule::synthesizer, &AppModel::synthesizerIsExpanded, &AppModel::setSynthesizerIsExpanded,
     &AppModel::synthesizerIsExpandedChanged},
    {DesktopModule::djDeck, &AppModel::djDeckIsExpanded, &AppModel::setDJDeckIsExpanded,
     &AppModel::djDeckIsExpandedChanged},
    {DesktopModule::videoEditor, &AppModel::videoEditorIsExpanded, &AppModel::setVideoEditorIsExpanded,
     &AppModel::videoEditorIsExpandedChanged},
    {DesktopModule::aiChat, &AppModel::aiChatIsDetached, &AppModel::setAIChatIsDetached,
     &AppModel::aiChatIsDetachedChanged},
}};

// Null means that the module is expanded through expandedDesktopModule_. Otherwise the pointer
// leads into the constant table and stays valid.
const ExpansionFlag* expansionFlag(DesktopModule module) {
  for (const auto& flag : expansionFlags) {
    if (flag.module == module) return &flag;
  }
  return nullptr;
}

// An index outside the range is moved to its nearest end rather than refused, so callers always
// get a slot number within the range.
int clampedPresetIndex(int index) { return Settings::clamped(index, Settings::desktopPresetIndexRange); }

// Counted as "module.<raw value>.<kind>".
void recordModuleUsage(UsageRecording* recorder, DesktopModule module, QLatin1StringView kind) {
  if (!recorder) return;
  recorder->record(UsageEvent::module(module, kind), QDateTime::currentDateTimeUtc());
}

}  // namespace

void AppModel::setDesktopLayoutPresets(DesktopLayoutPresets value) {
  assignObserved(*this, desktopLayoutPresets_, std::move(value), &AppModel::desktopLayoutPresetsChanged,
                 [this](const DesktopLayoutPresets&) { saveDesktopLayoutPresets(); });
}

void AppModel::setDesktopReorderingControlSide(OptionalDesktopSide value) {
  assignObserved(*this, desktopReorderingControlSide_, value, &AppModel::desktopReorderingControlSideChanged);
}

// Layouts and presets.

DesktopLayoutPreset AppModel::currentDesktopLayout() const {
  // A snapshot of the live arrangement, which only the main thread changes.
  Q_ASSERT(QThread::currentThread() == thread());
  DesktopLayoutPreset layout;
  for (auto module : desktopModuleAllCases()) {
    if (isModuleVisible(module)) layout.visibleModules.insert(module);
    layout.moduleSides[module] = side(module);
  }
  // The order is sanitized on the way out, so a snapshot does not hand on irregularities of the
  // live list.
  layout.moduleOrder = sanitizedDesktopModuleOrder(desktopModuleOrder_);
  return layout;
}

void AppModel::loadDesktopLayoutPresets() {
  // A preset that does not read takes the current layout; the others keep
  // their places.
  std::vector<std::optional<DesktopLayoutPreset>> stored;
  readSettingsElements(defaults_, presetsKey, SettingsListShape::array,
                       [&](const std::string&, const nlohmann::json& element) {
                         auto preset = decodeDesktopLayoutPreset(element);
                         // An unreadable entry is stored as an empty place instead of being
                         // skipped; otherwise all later presets would move down one slot.
                         stored.push_back(preset ? std::optional(std::move(*preset)) : std::nullopt);
                         return preset.has_value();
                       });
  const auto current = currentDesktopLayout();
  DesktopLayoutPresets presets;
  // Any other number of entries, including none at all, discards the stored list and fills every
  // slot with the current layout.
  if (stored.size() == static_cast<std::size_t>(Settings::desktopPresetCount)) {
    for (const auto& preset : stored) presets.append(preset ? preset->sanitized() : current);
    // The live arrangement wins over the stored copy of the active slot. The active index and the
    // module settings must therefore be loaded before this runs.
    presets[activeDesktopPresetIndex_] = current;
  } else {
    presets = DesktopLayoutPresets(Settings::desktopPresetCount, current);
  }
  // Assigned directly and not through the setter, so its callback does not run and the save has to
  // be explicit.
  desktopLayoutPresets_ = std::move(presets);
  saveDesktopLayoutPresets();
}

void AppModel::saveDesktopLayoutPresets() {
  // An unencodable list leaves the stored one in place.
  if (auto data = encodedData(encodeJSON(desktopLayoutPresets_))) persist(presetsKey, *data);
}

// The list may still be empty before the presets are loaded, so even a clamped index needs this
// check.
bool AppModel::isStoredPresetIndex(int index) const { return index >= 0 && index < desktopLayoutPresets_.size(); }

void AppModel::captureActiveDesktopPreset() {
  // During an application the live arrangement is a mixture of old and new, and storing it would
  // spoil the active slot. applyDesktopLayout() captures once the change is complete.
  if (isApplyingDesktopPreset || !isStoredPresetIndex(activeDesktopPresetIndex_)) return;
  auto presets = desktopLayoutPresets_;
  presets[activeDesktopPresetIndex_] = currentDesktopLayout();
  setDesktopLayoutPresets(std::move(presets));
}

bool AppModel::hasOwnLayout(DesktopDisplayContext display) const {
  // Only the external display in separate mode has a layout of its own; in every other case both
  // displays share the live one.
  return display == DesktopDisplayContext::external && desktopDisplayMode_ == DesktopDisplayMode::separate;
}

int AppModel::desktopPresetIndex(DesktopDisplayContext display) const {
  return hasOwnLayout(display) ? externalDesktopPresetIndex_ : activeDesktopPresetIndex_;
}

DesktopLayoutPreset AppModel::desktopLayout(DesktopDisplayContext display) const {
  // Without a stored slot the external display falls back on the live layout.
  if (hasOwnLayout(display) && isStoredPresetIndex(externalDesktopPresetIndex_)) {
    return desktopLayoutPresets_[externalDesktopPresetIndex_].sanitized();
  }
  return currentDesktopLayout();
}

// The preset is taken by value because callers pass an element of desktopLayoutPresets_, a list
// that the capture at the end replaces.
void AppModel::applyDesktopLayout(DesktopLayoutPreset preset) {
  const auto layout = preset.sanitized();
  {
    // Restores the caller's state, so an application nested in a handler
    // never ends the outer one's hold.
    const bool wasApplying = std::exchange(isApplyingDesktopPreset, true);
    for (auto module : desktopModuleAllCases()) {
      // Only differences are applied, which spares unchanged modules a setter call. The result of
      // setModule() is ignored, so a module it refuses does not stop the rest.
      if (isModuleVisible(module) != layout.isVisible(module)) setModule(module, layout.isVisible(module));
      if (side(module) != layout.side(module)) setSide(layout.side(module), module);
    }
    if (desktopModuleOrder_ != layout.moduleOrder) setDesktopModuleOrder(layout.moduleOrder);
    isApplyingDesktopPreset = wasApplying;
  }
  // Must follow the release of the hold, or it would return at once. In a nested application the
  // outer hold is still on, so the capture is left to the outer call.
  captureActiveDesktopPreset();
  callConfigurationHandler();
}

void AppModel::selectDesktopPreset(int index, DesktopDisplayContext display) {
  if (hasOwnLayout(display)) {
    selectExternalDesktopPreset(index);
  } else {
    selectPrimaryDesktopPreset(index);
  }
}

void AppModel::selectPrimaryDesktopPreset(int index) {
  const int slot = clampedPresetIndex(index);
  if (slot == activeDesktopPresetIndex_ || !isStoredPresetIndex(slot)) return;
  // The layout being left stays in its slot.
  captureActiveDesktopPreset();
  // The index changes between two captures. Going from slot 0 to slot 2, the first capture writes
  // slot 0, the index becomes 2, and the capture inside applyDesktopLayout() writes slot 2.
  // Changing it earlier would overwrite the new preset with the old layout.
  setActiveDesktopPresetIndex(slot);
  persist(QStringLiteral("activeDesktopPresetIndex"), slot);
  applyDesktopLayout(desktopLayoutPresets_[slot]);
}

void AppModel::selectExternalDesktopPreset(int index) {
  const int slot = clampedPresetIndex(index);
  if (slot == externalDesktopPresetIndex_ || !isStoredPresetIndex(slot)) return;
  // No module is switched here: desktopLayout() reads the external arrangement straight from the
  // chosen slot, so a new index and the configuration call are enough.
  setExternalDesktopPresetIndex(slot);
  persist(QStringLiteral("externalDesktopPresetIndex"), slot);
  callConfigurationHandler();
}

QString AppModel::storedDesktopPresetName(int index) const {
  const int slot = clampedPresetIndex(index);
  // The list of names may be shorter than the range of slots; a missing name reads as empty.
  return slot < desktopPresetNames_.size() ? desktopPresetNames_[slot] : QString();
}

QString AppModel::desktopPresetName(int index) const {
  const QString name = storedDesktopPresetName(index).trimmed();
  if (!name.isEmpty()) return name;
  QString format = QCoreApplication::translate("Orvanta::AppModel", "Preset %d");
  // Slots count from 0 but are shown from 1, so an unnamed slot 2 reads "Preset 3". The number is
  // put in by hand in the locale's digits, since %d is not a QString::arg() placeholder.
  return format.replace(QStringLiteral("%d"), QLocale().toString(clampedPresetIndex(index) + 1));
}

QString AppModel::desktopPresetTitle(DesktopDisplayContext display) const {
  const QString name = storedDesktopPresetName(desktopPresetIndex(display)).trimmed();
  return name.isEmpty() ? QCoreApplication::translate("Orvanta::AppModel", "ORVANTA") : name;
}

void AppModel::renameDesktopPreset(int index, const QString& name) {
  const int slot = clampedPresetIndex(index);
  if (slot >= desktopPresetNames_.size()) return;
  // Cut, not trimmed: a blank name is kept and shows the default name.
  const QString cut = graphemePrefix(name, Settings::desktopPresetNameLength);
  // Compared after the cut, so typing beyond the limit does not cause another save.
  if (settingsEqual(desktopPresetNames_[slot], cut)) return;
  auto names = desktopPresetNames_;
  names[slot] = cut;
  setDesktopPresetNames(std::move(names));
  // The field is written out after the setter has run, so what is stored is what the model now
  // holds.
  persist(QStringLiteral("desktopPresetNames"), desktopPresetNames_);
}

// Visibility and placement.

bool AppModel::isModuleExpanded(DesktopModule module) const {
  if (const auto* flag = expansionFlag(module)) return (this->*flag->isSet)();
  return expandedDesktopModule_ == module;
}

AppModel::ChangeSignal AppModel::moduleExpansionChangedSignal(DesktopModule module) const {
  if (const auto* flag = expansionFlag(module)) return flag->changed;
  // Modules without a flag share this signal, so an observer of one is also notified when another
  // takes its place.
  return &AppModel::expandedDesktopModuleChanged;
}

bool AppModel::setModule(DesktopModule module, bool visible) {
  // This module cannot be switched through here, and it is the only case answered with false; a
  // module already in the wanted state counts as success.
  if (module == DesktopModule::rorirEvizar) return false;
  if (isModuleVisible(module) == visible) return true;
  // Collapsed first, so that a hidden module does not remain marked as expanded.
  if (!visible && isModuleExpanded(module)) collapseModule(module);
  (this->*moduleFields(module).setVisible)(visible);
  return true;
}

bool AppModel::setModule(DesktopModule module, bool visible, DesktopDisplayContext display) {
  if (!hasOwnLayout(display)) return setModule(module, visible);
  const bool shown = module != DesktopModule::rorirEvizar && desktopLayout(display).isVisible(module);
  // An unchanged visibility skips the edit, and with it a save and a configuration call.
  if (shown != visible) setExternalPresetModule(module, visible);
  return true;
}

bool AppModel::moveModule(DesktopModule module, OptionalDesktopModule before, DesktopSide side) {
  auto order = sanitizedDesktopModuleOrder(desktopModuleOrder_);
  // Removed before the index is worked out, so that the index fits the shortened list. For A, B, C
  // with A going before C, the full list would give 2, which in B, C lies behind C.
  order.removeAll(module);
  // The side must be set before placementIndex() runs, because its callback reads the live sides
  // of the modules.
  if (this->side(module) != side) setSide(side, module);
  order.insert(placementIndex(order, before, side, [this](DesktopModule other) { return this->side(other); }),
               module);
  setDesktopModuleOrder(std::move(order));
  return true;
}

bool AppModel::moveModule(DesktopModule module, OptionalDesktopModule before, DesktopSide side,
                          DesktopDisplayContext display) {
  if (hasOwnLayout(display)) {
    moveExternalPresetModule(module, before, side);
  } else {
    moveModule(module, before, side);
  }
  return true;
}

void AppModel::editExternalPreset(const std::function<void(DesktopLayoutPreset&)>& edit) {
  const int slot = externalDesktopPresetIndex_;
  if (!isStoredPresetIndex(slot)) return;
  // When both displays use the same slot, editing only the stored copy would leave the live layout
  // behind, and the next capture would overwrite the edit. applyDesktopLayout() writes the slot
  // and calls the configuration handler itself.
  if (slot == activeDesktopPresetIndex_) {
    // The external display shows the live layout: edit that.
    auto layout = currentDesktopLayout();
    edit(layout);
    applyDesktopLayout(layout.sanitized());
    return;
  }
  // Another slot is edited in a copy of the list, sanitized and then set as a whole, so that the
  // setter sees the change and saves it.
  auto presets = desktopLayoutPresets_;
  edit(presets[slot]);
  presets[slot] = presets[slot].sanitized();
  setDesktopLayoutPresets(std::move(presets));
  callConfigurationHandler();
}

void AppModel::setExternalPresetModule(DesktopModule module, bool visible) {
  editExternalPreset([=](DesktopLayoutPreset& preset) { preset.setVisible(module, visible); });
}

void AppModel::moveExternalPresetModule(DesktopModule module, OptionalDesktopModule before, DesktopSide side) {
  editExternalPreset([=](DesktopLayoutPreset& preset) { preset.move(module, before, side); });
}

void AppModel::setExternalDesktopLayout(const DesktopLayoutPreset& layout) {
  // Capturing by reference is enough, since editExternalPreset() runs the edit before it returns.
  editExternalPreset([&layout](DesktopLayoutPreset& preset) { preset = layout; });
}

void AppModel::showLayout(const DesktopLayoutPreset& layout, DesktopDisplayContext display) {
  if (hasOwnLayout(display)) {
    setExternalDesktopLayout(layout);
  } else {
    applyDesktopLayout(layout);
  }
}

bool AppModel::placeModule(DesktopModule module, DesktopSide side, DesktopDisplayContext display) {
  auto placed = placingModule(desktopLayout(display), module, side);
  // A placement that cannot be made leaves the layout untouched; the new one is computed in full
  // before anything is shown.
  if (!placed) return false;
  showLayout(*placed, display);
  return true;
}

bool AppModel::arrangeDesktopColumns(const DesktopColumnArrangement& columns, DesktopDisplayContext display) {
  auto arranged = arrangingColumns(desktopLayout(display), columns);
  if (!arranged) return false;
  showLayout(*arranged, display);
  return true;
}

bool AppModel::showDesktopModules(const DesktopModuleSet& modules, const std::optional<DesktopLayoutPreset>& basedOn) {
  // Acts on the live layout whatever the display mode. Without a base the current arrangement is
  // used, so sides and order start from what is on screen.
  applyDesktopLayout(showingModules(basedOn.value_or(currentDesktopLayout()), modules));
  return true;
}

// Expansion and Rado Redozuz.

void AppModel::expandModule(DesktopModule module, bool keepingOthers) {
  if (module == DesktopModule::rorirEvizar) return;
  recordRecentModule(rawValueString(module));
  // Counted only when the module goes from closed to open. The test has to come before the
  // collapse below, which would make every module look closed.
  if (!isModuleExpanded(module)) recordModuleUsage(services_.usageRecorder.get(), module, "expanded"_L1);
  if (!keepingOthers) collapseModule(std::nullopt);
  if (const auto* flag = expansionFlag(module)) {
    (this->*flag->set)(true);
  } else {
    setExpandedDesktopModule(module);
  }
}

void AppModel::collapseModule(OptionalDesktopModule module) {
  if (!module) {
    // Every assignment is made, so each flag's post-set action runs.
    setMenuLaunchedModule(std::nullopt);
    for (const auto& flag : expansionFlags) (this->*flag.set)(false);
    // The menu's mark, the flags and the named module are three separate states, and all are
    // cleared here.
    setExpandedDesktopModule(std::nullopt);
    return;
  }
  if (menuLaunchedModule_ == module) setMenuLaunchedModule(std::nullopt);
  if (const auto* flag = expansionFlag(*module)) (this->*flag->set)(false);
  // Another module may be the named one, and collapsing this module must not close it.
  if (expandedDesktopModule_ == module) setExpandedDesktopModule(std::nullopt);
}

void AppModel::openModuleFromMenu(DesktopModule module) {
  if (module == DesktopModule::rorirEvizar) return;
  exitFullDesktop();
  // Everything is closed first, which also clears the menu's mark, so the mark is set only
  // afterwards. An open module counts as opened anew.
  collapseModule(std::nullopt);
  setMenuLaunchedModule(module);
  // The true keeps expandModule() from collapsing everything again, which would wipe the mark just
  // set.
  expandModule(module, true);
}

void AppModel::showFullDesktop(DesktopModule module) {
  if (module == DesktopModule::rorirEvizar) return;
  // Repeating the request for the module already shown is not counted again.
  if (fullDesktopModule_ != module) recordModuleUsage(services_.usageRecorder.get(), module, "full_desktop"_L1);
  setFullDesktopModule(module);
}

}  // namespace Orvanta
