/*
 * Holds the settings window's navigation, search and short-lived input state, and turns requests
 * into changes of that state. Requests from the model and submitted searches both end in
 * openModuleSettings or openSettingsDestination, which set the tab, page and query through the
 * observed setters. The search asks modules first and pages second, so a module that matches wins
 * over a page. Open cards and sections are kept as sets that are copied, changed and set again as
 * a whole.
 */
#include "app/shell/settings/SettingsViewState.h"

#include "app/platform/settings/UserDefaults.h"
#include "app/kit/cards/DesktopModuleSearch.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/model/AppModel.h"
#include "app/model/ModuleSearch.h"
#include "app/shell/settings/AISettingsSection.h"
#include "app/shell/settings/SettingsRows.h"

#include <algorithm>

namespace Orvanta {

// Supplies the class name, so that a line below gives just type, property and setter. The lines
// run parallel to the ORVANTA_OBSERVABLE list in the class, and a property added there needs its
// line here with the same type and names.
#define ORVANTA_SETTINGS_STATE_SETTER(Type, name, setter) ORVANTA_OBSERVED_SETTER(SettingsViewState, Type, name, setter)

ORVANTA_SETTINGS_STATE_SETTER(QString, selectedTab, setSelectedTab)
ORVANTA_SETTINGS_STATE_SETTER(QString, generalPage, setGeneralPage)
ORVANTA_SETTINGS_STATE_SETTER(QString, modulesPage, setModulesPage)
ORVANTA_SETTINGS_STATE_SETTER(QString, aboutPage, setAboutPage)
ORVANTA_SETTINGS_STATE_SETTER(QString, settingsQuery, setSettingsQuery)
ORVANTA_SETTINGS_STATE_SETTER(DesktopModuleSet, expandedModules, setExpandedModules)
ORVANTA_SETTINGS_STATE_SETTER(SettingsTextSet, expandedAISettings, setExpandedAISettings)
ORVANTA_SETTINGS_STATE_SETTER(DesktopDisplayContext, desktopModuleEditingContext, setDesktopModuleEditingContext)
ORVANTA_SETTINGS_STATE_SETTER(OptionalModuleSettingsRequest, settingsScrollTarget, setSettingsScrollTarget)
ORVANTA_SETTINGS_STATE_SETTER(OptionalHelpModule, helpModule, setHelpModule)
ORVANTA_SETTINGS_STATE_SETTER(QString, aiAPIKeyDraft, setAIAPIKeyDraft)
ORVANTA_SETTINGS_STATE_SETTER(OptionalSettingsText, aiKeyFeedback, setAIKeyFeedback)
ORVANTA_SETTINGS_STATE_SETTER(OptionalSettingsText, wallpaperFeedback, setWallpaperFeedback)
ORVANTA_SETTINGS_STATE_SETTER(int, completedTourVersion, setCompletedTourVersion)
ORVANTA_SETTINGS_STATE_SETTER(KestrelwoodCore::SystemThermalState, currentThermalState, setCurrentThermalState)
ORVANTA_SETTINGS_STATE_SETTER(bool, confirmingClearHistory, setConfirmingClearHistory)
ORVANTA_SETTINGS_STATE_SETTER(bool, confirmingResetAIHistory, setConfirmingResetAIHistory)
ORVANTA_SETTINGS_STATE_SETTER(bool, showingAPIUsage, setShowingAPIUsage)
ORVANTA_SETTINGS_STATE_SETTER(bool, showingAIMemoryManager, setShowingAIMemoryManager)

#undef ORVANTA_SETTINGS_STATE_SETTER

const std::array<SettingsSearchDestination, 5>& settingsSearchDestinations() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The order matters: submitSettingsSearch opens the first page that matches.
  static const std::array<SettingsSearchDestination, 5> destinations{
      SettingsSearchDestination::app, SettingsSearchDestination::layout, SettingsSearchDestination::thermal,
      SettingsSearchDestination::documentation, SettingsSearchDestination::store};
  return destinations;
}

SettingsViewState::SettingsViewState(AppModel& model, KestrelwoodCore::SystemThermalState thermalState,
                                     QObject* parent)
    : QObject(parent), model_(model) {
  // The starting values go straight into the fields, not through the setters, as nothing can be
  // listening yet.
  selectedTab_ = QStringLiteral("general");
  generalPage_ = QStringLiteral("app");
  modulesPage_ = QStringLiteral("builtIn");
  aboutPage_ = QStringLiteral("about");
  desktopModuleEditingContext_ = DesktopDisplayContext::primary;
  currentThermalState_ = thermalState;
  reloadCompletedTourVersion();
  // A key typed for one provider is never saved under another.
  connect(&model, &AppModel::aiProviderChanged, this, [this] {
    // The result line goes with the draft, since it speaks of a key for the provider just left.
    setAIAPIKeyDraft({});
    setAIKeyFeedback(std::nullopt);
  });
}

void SettingsViewState::reloadCompletedTourVersion() {
  const auto stored = model_.defaults().integer(QString::fromLatin1(desktopGuidedTourVersionKey));
  // The defaults hold 64 bits and the property an int. A stored 5000000000 becomes 2147483647
  // here, where a plain cast would give an unrelated number.
  setCompletedTourVersion(static_cast<int>(std::clamp<std::int64_t>(stored, INT_MIN, INT_MAX)));
}

void SettingsViewState::openModuleSettings(DesktopModule module) {
  setSelectedTab(QStringLiteral("modules"));
  setModulesPage(QStringLiteral("builtIn"));
  setSettingsQuery({});
  setModuleExpanded(module, true);
  // Set last, so that by the time the scroll request changes, the tab, the page, the cleared query
  // and the open card are already in place.
  setSettingsScrollTarget(ModuleSettingsRequest::make(module));
}

void SettingsViewState::openSettingsDestination(SettingsSearchDestination destination) {
  setSettingsQuery({});
  switch (destination) {
    case SettingsSearchDestination::app:
    case SettingsSearchDestination::layout:
    case SettingsSearchDestination::thermal:
      // The three General pages are named by the raw values of their destinations, so those
      // strings and the page names must stay equal. The page is set before the tab, so the tab
      // comes up on the right one.
      setGeneralPage(rawValueString(destination));
      setSelectedTab(QStringLiteral("general"));
      return;
    case SettingsSearchDestination::documentation:
      setAboutPage(QStringLiteral("documentation"));
      setSelectedTab(QStringLiteral("about"));
      return;
    case SettingsSearchDestination::store:
      setModulesPage(QStringLiteral("store"));
      setSelectedTab(QStringLiteral("modules"));
      return;
  }
}

// With both requests pending, the destination is handled second and decides what shows. A module
// request together with thermal ends on General at the thermal page, while the module's card stays
// open and its scroll request stays set.
void SettingsViewState::handlePendingSettingsRequests() {
  if (const auto request = model_.moduleSettingsRequest()) {
    openModuleSettings(request->module);
    model_.setModuleSettingsRequest(std::nullopt);
  }
  if (const auto destination = model_.settingsDestinationRequest()) {
    openSettingsDestination(*destination);
    model_.setSettingsDestinationRequest(std::nullopt);
  }
}

// The chosen display is not overwritten outside separate mode, only passed over, so the choice is
// back when that mode returns.
DesktopDisplayContext SettingsViewState::effectiveEditingContext() const {
  return model_.desktopDisplayMode() == DesktopDisplayMode::separate ? desktopModuleEditingContext_
                                                                     : DesktopDisplayContext::primary;
}

void SettingsViewState::setModuleExpanded(DesktopModule module, bool expanded) {
  if (expanded == isModuleExpanded(module)) return;
  auto modules = expandedModules_;
  // The set is changed as a copy and handed to the setter, because a change made in place would
  // bypass the observed property. The casts to void give both branches one type, as insert and
  // erase return different ones.
  expanded ? void(modules.insert(module)) : void(modules.erase(module));
  setExpandedModules(std::move(modules));
}

void SettingsViewState::setAISettingsExpanded(const QString& title, bool expanded) {
  if (expanded == isAISettingsExpanded(title)) return;
  auto titles = expandedAISettings_;
  expanded ? void(titles.insert(title)) : void(titles.erase(title));
  setExpandedAISettings(std::move(titles));
}

QList<SettingsSearchDestination> SettingsViewState::matchingSettingsDestinations() const {
  QList<SettingsSearchDestination> found;
  // A query of blanks counts as none and lists no page.
  if (settingsQuery_.trimmed().isEmpty()) return found;
  for (const auto destination : settingsSearchDestinations()) {
    if (matches(destination, settingsQuery_)) found.append(destination);
  }
  return found;
}

namespace {

// The titles a module's settings show that its name and keywords do not
// hold, so that a query for one ("API key") finds the module that has it.
QStringList moduleSettingsTitles(DesktopModule module) {
  QStringList titles;
  if (module == DesktopModule::aiChat) {
    for (const char* title : {AISettingsTitle::service, AISettingsTitle::assistants, AISettingsTitle::voice,
                              AISettingsTitle::memory, AISettingsTitle::chatLayout, AISettingsTitle::moduleCreator,
                              AISettingsTitle::keys, "Use personal API keys", "Personal API key"}) {
      titles.append(settingsText(title));
    }
  }
  return titles;
}

}  // namespace

DesktopModuleOrder SettingsViewState::matchingModules() const {
  DesktopModuleOrder modules = desktopModuleSearchResults(settingsQuery_);
  QStringList words = whitespaceSeparatedWords(settingsQuery_);
  words.removeIf([](const QString& word) { return settingsSearchStopWords().contains(word.toLower()); });
  // A query made up of stop words alone ends here. Without this, all_of over an empty list would
  // be true and add each module that has titles.
  if (words.isEmpty()) return modules;
  for (const auto module : desktopModuleAllCases()) {
    const QString titles = moduleSettingsTitles(module).join(QLatin1Char(' '));
    if (titles.isEmpty() || modules.contains(module)) continue;
    // The titles are joined first, so the words may come in any order and from different titles:
    // "keys personal" finds "Use personal API keys". Modules found this way go to the end, behind
    // those the module search ranked.
    if (std::ranges::all_of(words, [&](const QString& word) { return localizedStandardContains(titles, word); })) {
      modules.append(module);
    }
  }
  return modules;
}

// Does nothing when neither a module nor a page matches, and the query then stays as typed.
void SettingsViewState::submitSettingsSearch() {
  if (const auto modules = matchingModules(); !modules.isEmpty()) {
    openModuleSettings(modules.front());
    return;
  }
  if (const auto destinations = matchingSettingsDestinations(); !destinations.isEmpty()) {
    openSettingsDestination(destinations.front());
  }
}

}  // namespace Orvanta
