// AppModel: the module menu and launcher, the weather location and the
// world-clock list.
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimeZone>

#include "app/model/AppModel.h"

namespace Orvanta {

// Answers menu queries, applies a weather place and edits the world-clock list. Menu queries go
// through a ModuleMenuCatalog built afresh for each call from the desktop order and the installed
// created modules. The weather search and the current-location request share one coroutine, which
// runs a lookup, applies the place and reports through the feedback text;
// isUpdatingWeatherLocation_ keeps a second request out meanwhile. Clock edits copy the zone list,
// change the copy and store it through the setter.
void AppModel::setModuleLauncherFocusRequest(int value) {
  assignObserved(*this, moduleLauncherFocusRequest_, value, &AppModel::moduleLauncherFocusRequestChanged);
}

void AppModel::setWeatherLocationFeedback(OptionalText value) {
  assignObserved(*this, weatherLocationFeedback_, std::move(value), &AppModel::weatherLocationFeedbackChanged);
}

void AppModel::setIsUpdatingWeatherLocation(bool value) {
  assignObserved(*this, isUpdatingWeatherLocation_, value, &AppModel::isUpdatingWeatherLocationChanged);
}

// Module menu and launcher.

ModuleMenuCatalog AppModel::moduleMenuCatalog() const {
  // The created-module library is a main-thread model.
  Q_ASSERT(QThread::currentThread() == thread());
  QList<CreatedModuleMenuEntry> created;
  // Without a source the list stays empty, and the catalog is built from the desktop order alone.
  if (moduleMenuSources.installedCreatedModules) created = moduleMenuSources.installedCreatedModules();
  return ModuleMenuCatalog(desktopModuleOrder_, std::move(created));
}

QStringList AppModel::menuModuleIdentifiers() const { return moduleMenuCatalog().menuIdentifiers(menuModuleOrder_); }

void AppModel::normalizeMenuModuleOrder() {
  const auto catalog = moduleMenuCatalog();
  // An empty order counts as not yet chosen and is seeded using the modules visible now; a filled
  // one is the starting point itself.
  const QStringList candidate =
      menuModuleOrder_.isEmpty()
          ? catalog.seededMenuOrder([this](DesktopModule module) { return isModuleVisible(module); })
          : menuModuleOrder_;
  QStringList normalized = catalog.menuIdentifiers(candidate);
  // An order already in normal form is left alone, without a call to the setter.
  if (normalized != menuModuleOrder_) setMenuModuleOrder(std::move(normalized));
}

std::optional<ModuleLauncherSection> AppModel::launcherSection(const QString& moduleID) const {
  return moduleMenuCatalog().section(moduleID);
}

QStringList AppModel::launcherModuleIdentifiers(ModuleLauncherSection section) const {
  return moduleMenuCatalog().sectionIdentifiers(section, menuModuleOrder_);
}

QStringList AppModel::moduleSearchResults(const QString& text) const {
  QStringList results;
  if (moduleMenuSources.builtInModuleSearch) {
    // Built-in matches come first, in the order the search gives them, and created modules follow.
    for (auto module : moduleMenuSources.builtInModuleSearch(text)) results.append(rawValueString(module));
  }
  results.append(moduleMenuCatalog().createdModuleMatches(text));
  return results;
}

void AppModel::updateModuleDiscovery(const QString& moduleID,
                                     const std::function<void(ModuleDiscoveryPreferences&)>& change) {
  // An identifier that is not in the current menu is ignored, so a module that has gone away does
  // not enter the favorites or recents here.
  if (!menuModuleIdentifiers().contains(moduleID)) return;
  // The change is made on a copy, so the member keeps its old value until setModuleDiscovery takes
  // over.
  ModuleDiscoveryPreferences discovery = moduleDiscovery_;
  change(discovery);
  setModuleDiscovery(std::move(discovery));
}

void AppModel::toggleModuleFavorite(const QString& moduleID) {
  // Capturing by reference works because updateModuleDiscovery runs the change before it returns.
  updateModuleDiscovery(moduleID, [&](ModuleDiscoveryPreferences& discovery) { discovery.toggleFavorite(moduleID); });
}

void AppModel::recordRecentModule(const QString& moduleID) {
  updateModuleDiscovery(moduleID, [&](ModuleDiscoveryPreferences& discovery) { discovery.recordRecent(moduleID); });
}

bool AppModel::requestModuleSearch() {
  // The counter only has to change; it wraps rather than overflows.
  setModuleLauncherFocusRequest(static_cast<int>(static_cast<unsigned>(moduleLauncherFocusRequest_) + 1U));
  // False tells the caller that no handler presented the search; the focus counter has changed by
  // then all the same.
  if (!moduleSearchPresentationHandler) return false;
  moduleSearchPresentationHandler();
  return true;
}

// Weather location.

std::expected<void, WeatherLocationError> AppModel::applyWeatherLocation(const WeatherLocation& location) {
  // Checked before anything is cleared or stored, so a rejected place leaves the old one and its
  // caches intact.
  if (auto valid = validatedWeatherLocation(location); !valid) return valid;
  // What was fetched for the old place no longer applies; the flight and the
  // X feed do not depend on it.
  clearLocationBoundCaches();
  setWeatherLocationName(location.name);
  setWeatherLatitude(location.latitude);
  setWeatherLongitude(location.longitude);
  // A place without a zone takes this computer's zone, and one without a country code stores an
  // empty string, so neither value lingers from the old place.
  setWeatherTimeZoneIdentifier(
      location.timeZoneIdentifier.value_or(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
  setWeatherCountryCode(location.countryCode.value_or(QString()));
  // The place is saved as a whole; the five setters only store.
  persist(QStringLiteral("weatherLocationName"), weatherLocationName_);
  persist(QStringLiteral("weatherLatitude"), weatherLatitude_);
  persist(QStringLiteral("weatherLongitude"), weatherLongitude_);
  persist(QStringLiteral("weatherTimeZoneIdentifier"), weatherTimeZoneIdentifier_);
  persist(QStringLiteral("weatherCountryCode"), weatherCountryCode_);
  // Called once, after all five values are set and saved, so this call does not show the handler a
  // new name with an old latitude.
  callConfigurationHandler();
  setWeatherLocationFeedback(QCoreApplication::translate("Orvanta::AppModel", "Weather set to %1.").arg(location.name));
  return {};
}

QCoro::Task<bool> AppModel::resolveWeatherLocation(std::function<QCoro::Task<WeatherLocationLookup>()> lookUp,
                                                   std::stop_token cancellation) {
  // Raised before the first suspension, so a request made while the lookup runs is turned away by
  // the check at the top of searchWeatherLocation or useCurrentWeatherLocation.
  setIsUpdatingWeatherLocation(true);
  setWeatherLocationFeedback(std::nullopt);
  // The model can be destroyed while the lookup is awaited. The QPointer is then null, and the
  // coroutine ends without touching a member.
  QPointer<AppModel> self(this);
  const auto lookup = co_await lookUp();
  if (!self) co_return false;
  bool applied = false;
  // Tested after the lookup returns, so a cancelled request discards even a place that was found.
  if (cancellation.stop_requested()) {
    // As a failed lookup: the place is left as it was, and the line says why.
    setWeatherLocationFeedback(QCoreApplication::translate("Orvanta::AppModel", "The operation was cancelled."));
  } else if (!lookup) {
    setWeatherLocationFeedback(lookup.error().localizedDescription);
  } else if (auto result = applyWeatherLocation(*lookup); !result) {
    setWeatherLocationFeedback(localizedMessage(result.error()));
  } else {
    applied = true;
  }
  // All four outcomes above reach this line: cancelled, lookup failed, place rejected and place
  // applied. The next request is then let in.
  setIsUpdatingWeatherLocation(false);
  co_return applied;
}

QCoro::Task<bool> AppModel::searchWeatherLocation(QString query, std::stop_token cancellation) {
  // The feedback is left alone here, since it belongs to the request under way.
  if (isUpdatingWeatherLocation_) co_return false;
  const auto trimmed = validatedWeatherLocationQuery(query);
  if (!trimmed) {
    setWeatherLocationFeedback(localizedMessage(trimmed.error()));
    co_return false;
  }
  if (weatherClient == nullptr) {
    setWeatherLocationFeedback(localizedMessage(WeatherLocationError::searchUnavailable));
    co_return false;
  }
  // Named, not a temporary: GCC 12 destroys temporaries of a co_await
  // expression twice.
  std::function<QCoro::Task<WeatherLocationLookup>()> lookUp = [client = weatherClient, place = *trimmed] {
    // The captured client and place live in the function object, which moves into the frame of
    // resolveWeatherLocation and so lasts until the lookup has finished.
    return client->searchLocation(place);
  };
  co_return co_await resolveWeatherLocation(std::move(lookUp), std::move(cancellation));
}

QCoro::Task<bool> AppModel::useCurrentWeatherLocation(std::stop_token cancellation) {
  if (isUpdatingWeatherLocation_) co_return false;
  if (locationProvider == nullptr) {
    setWeatherLocationFeedback(localizedMessage(WeatherLocationError::locationUnavailable));
    co_return false;
  }
  std::function<QCoro::Task<WeatherLocationLookup>()> lookUp = [provider = locationProvider] {
    return provider->requestLocation();
  };
  co_return co_await resolveWeatherLocation(std::move(lookUp), std::move(cancellation));
}

// World clock.

void AppModel::addClockTimeZone() {
  // At the limit the call does nothing; below it, the list grows by one zone.
  if (clockTimeZoneIdentifiers_.size() >= DesktopClockTimeZones::maximumClockCount) return;
  QStringList zones = clockTimeZoneIdentifiers_;
  zones.append(DesktopClockTimeZones::nextSuggestedIdentifier(zones));
  setClockTimeZoneIdentifiers(std::move(zones));
}

void AppModel::removeClockTimeZone(int index) {
  // The last clock cannot be removed: with one zone left, even index 0 is refused.
  if (clockTimeZoneIdentifiers_.size() < 2 || index < 0 || index >= clockTimeZoneIdentifiers_.size()) return;
  QStringList zones = clockTimeZoneIdentifiers_;
  zones.removeAt(index);
  setClockTimeZoneIdentifiers(std::move(zones));
  // The member is read again because zones was moved from. Going from two zones to one resets the
  // converter; going from three to two leaves it as it is.
  if (clockTimeZoneIdentifiers_.size() < 2) {
    // The converter compares zones; with one left it has nothing to do.
    setTimeZoneConverterOffsetMinutes(0);
    setTimeZoneConverterAnchorDate(std::nullopt);
    setIsTimeZoneConverterActive(false);
  }
}

void AppModel::setClockTimeZone(const QString& identifier, int index) {
  if (!DesktopClockTimeZones::isValidIdentifier(identifier)) return;
  // With three zones, indexes 0 to 2 are accepted; anything else changes nothing.
  if (index < 0 || index >= clockTimeZoneIdentifiers_.size()) return;
  QStringList zones = clockTimeZoneIdentifiers_;
  zones[index] = identifier;
  setClockTimeZoneIdentifiers(std::move(zones));
}

}  // namespace Orvanta
