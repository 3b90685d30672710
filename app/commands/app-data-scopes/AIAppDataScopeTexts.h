#pragma once
// The texts of the app-data scopes, each read from the application model at
// the capture instant. Lines are joined by single line feeds; no text ends
// with one unless its scope says so. Missing data never fails a scope.
//
// Thread: main thread only (the model and its modules are main-thread state).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

#include "app/common/DesktopModule.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"

namespace Orvanta {

class AppModel;
struct JMARadarFrame;
struct EarthquakeEvent;

QString overviewAppDataText(const AppModel& model);
// "- order N; id (title): visibility, side, layout".
QString moduleLayoutLine(const AppModel& model, int position, DesktopModule module, const DesktopModuleSet& shown);

// Weather zone. Without a cache, a fixed sentence; a cached record is
// described once its area's records and readings exist (until then the
// scope has no section).
std::optional<QString> weatherAppDataText(const AppModel& model, const QDateTime& now, const QTimeZone& zone);
std::optional<QString> radarAppDataText(const AppModel& model, const QTimeZone& zone);

// Local zone.
QString temperatureAppDataText(const AppModel& model, const QTimeZone& zone);
QString systemAppDataText(const AppModel& model);
QString sessionAppDataText(const AppModel& model, const QDateTime& now, const QTimeZone& zone);
QString calculatorAppDataText(const AppModel& model);
QString audioVisualizerAppDataText(const AppModel& model);

QString calendarAppDataText(const AppModel& model, const QTimeZone& zone);
QString noteAppDataText(const AppModel& model);
// In the weather location's zone.
QString todosAppDataText(const AppModel& model);

// None without the astronomy workspace.
std::optional<QString> moonAppDataText(const AppModel& model, const QDateTime& now, const QTimeZone& zone);

QString clocksAppDataText(const AppModel& model, const QDateTime& now);
QString vocabularyAppDataText(const AppModel& model);
// `createdModulesListing` closes the text when the created-module control
// provides one.
QString modulesAppDataText(const AppModel& model, const std::optional<QString>& createdModulesListing);

// The weather service's cached forecast (none without its readings) and
// radar frame.
std::optional<QString> cachedWeatherAppDataText(const AppModel& model, const QDateTime& now, const QTimeZone& zone);
QString cachedRadarAppDataText(const AppModel& model, const JMARadarFrame& frame, const QTimeZone& zone);

// The media and audio modules; none while the model holds no such module.
std::optional<QString> videoEditorAppDataText(const AppModel& model);
std::optional<QString> audioRecorderAppDataText(const AppModel& model);
// Refreshes the synthesizer's published status first.
std::optional<QString> synthesizerAppDataText(const AppModel& model);
std::optional<QString> djDeckAppDataText(const AppModel& model);

QString flightTrackerAppDataText(const AppModel& model, const QTimeZone& zone);
QString xFeedAppDataText(const AppModel& model, const QTimeZone& zone);

// In the weather location's zone. The caution line closes both texts.
QString tidesAppDataText(const AppModel& model, const QTimeZone& zone);
QString earthquakesAppDataText(const AppModel& model, const QTimeZone& zone);
// "- id ...; <time>: M4.3; <place>", depth and JMA intensity when known.
QString earthquakeEventLine(const EarthquakeEvent& event, const QTimeZone& zone);
// In the weather location's zone; none without the podcast catcher.
std::optional<QString> podcastsAppDataText(const AppModel& model);

}  // namespace Orvanta
