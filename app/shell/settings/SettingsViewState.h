#pragma once
// What the settings window keeps for itself while it is open: the chosen tab
// and pages, the search text, the open module cards and assistant sections,
// the display whose modules are edited, the latest scroll request, typed keys
// and their result lines, and the confirmations and sheets that show. Every
// setting lives in the model; nothing here outlives the window except the
// guided-tour version, which is read from the user defaults.
//
// Owner: the settings window. Thread: main thread only. Nothing fails.
#include <QObject>
#include <QString>

#include <optional>
#include <set>

#include <array>

#include "app/common/DesktopModule.h"
#include "app/info/flights/views/FlightTrackerSettings.h"
#include "app/info/podcasts/views/PodcastSettings.h"
#include "app/info/x-feed/views/XFeedSettings.h"
#include "app/model/ObservableProperty.h"
#include "app/model/SettingsNavigation.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"
#include "core/TemperatureSample.h"

namespace Orvanta {

class AppModel;

using SettingsTextSet = std::set<QString>;
using OptionalSettingsText = std::optional<QString>;
using OptionalHelpModule = std::optional<DesktopModule>;

// The stored guided-tour version, 0 when absent.
inline constexpr const char* desktopGuidedTourVersionKey = "desktopGuidedTourVersion";

class SettingsViewState : public QObject {
  Q_OBJECT
  ORVANTA_OBSERVABLE(QString, selectedTab, setSelectedTab)
  ORVANTA_OBSERVABLE(QString, generalPage, setGeneralPage)
  ORVANTA_OBSERVABLE(QString, modulesPage, setModulesPage)
  ORVANTA_OBSERVABLE(QString, aboutPage, setAboutPage)
  ORVANTA_OBSERVABLE(QString, settingsQuery, setSettingsQuery)
  ORVANTA_OBSERVABLE(DesktopModuleSet, expandedModules, setExpandedModules)
  ORVANTA_OBSERVABLE(SettingsTextSet, expandedAISettings, setExpandedAISettings)
  ORVANTA_OBSERVABLE(DesktopDisplayContext, desktopModuleEditingContext, setDesktopModuleEditingContext)
  ORVANTA_OBSERVABLE(OptionalModuleSettingsRequest, settingsScrollTarget, setSettingsScrollTarget)
  ORVANTA_OBSERVABLE(OptionalHelpModule, helpModule, setHelpModule)
  ORVANTA_OBSERVABLE(QString, aiAPIKeyDraft, setAIAPIKeyDraft)
  ORVANTA_OBSERVABLE(OptionalSettingsText, aiKeyFeedback, setAIKeyFeedback)
  ORVANTA_OBSERVABLE(OptionalSettingsText, wallpaperFeedback, setWallpaperFeedback)
  ORVANTA_OBSERVABLE(int, completedTourVersion, setCompletedTourVersion)
  ORVANTA_OBSERVABLE(KestrelwoodCore::SystemThermalState, currentThermalState, setCurrentThermalState)
  ORVANTA_OBSERVABLE(bool, confirmingClearHistory, setConfirmingClearHistory)
  ORVANTA_OBSERVABLE(bool, confirmingResetAIHistory, setConfirmingResetAIHistory)
  ORVANTA_OBSERVABLE(bool, showingAPIUsage, setShowingAPIUsage)
  ORVANTA_OBSERVABLE(bool, showingAIMemoryManager, setShowingAIMemoryManager)

 public:
  // Starts on General → App with an empty query and nothing open; the tour
  // version comes from the model's defaults, the thermal state from
  // `thermalState`.
  SettingsViewState(AppModel& model, KestrelwoodCore::SystemThermalState thermalState, QObject* parent = nullptr);

  AppModel& model() const { return model_; }

  // The Modules tab on its built-in page, the query cleared, the module's
  // card open and a fresh scroll request for it.
  void openModuleSettings(DesktopModule module);
  void openSettingsDestination(SettingsSearchDestination destination);
  // Takes the model's module request, then its destination request, and
  // clears each one it took.
  void handlePendingSettingsRequests();

  // The display whose layout the Modules page edits: the chosen one only
  // while the model runs a separate external layout.
  DesktopDisplayContext effectiveEditingContext() const;
  bool isEditingExternalDisplay() const { return effectiveEditingContext() == DesktopDisplayContext::external; }

  void setModuleExpanded(DesktopModule module, bool expanded);
  bool isModuleExpanded(DesktopModule module) const { return expandedModules_.contains(module); }
  void setAISettingsExpanded(const QString& title, bool expanded);
  bool isAISettingsExpanded(const QString& title) const { return expandedAISettings_.contains(title); }

  // The search: pages whose words the query names, in destination order;
  // the module search's kinds, best first; Return opens the best module,
  // else the first page.
  QList<SettingsSearchDestination> matchingSettingsDestinations() const;
  DesktopModuleOrder matchingModules() const;
  void submitSettingsSearch();

  // Re-reads the tour version (the onboarding writes it while the window is open).
  void reloadCompletedTourVersion();

  // The podcast feed address as typed and the line its add left.
  PodcastSettingsDraft podcastDraft;
  // The X bearer token as typed and the line its save or removal left.
  XFeedSettingsDraft xFeedDraft;
  FlightTrackerSettingsDraft flightTrackerDraft;

 private:
  AppModel& model_;
};

// The searchable pages, in the order they are tried and listed.
const std::array<SettingsSearchDestination, 5>& settingsSearchDestinations();

}  // namespace Orvanta
