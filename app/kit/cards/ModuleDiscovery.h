#pragma once
// How a user finds modules and settings, as plain values: the order in which
// lists offer the kinds, the extra task phrases a kind is found under, its one-sentence getting-started help, the
// starter desktops of the first-run setup, the settings search's pages and
// whether a created module's recipe belongs in the launcher's apps section.
// Pure; any thread (the localized texts need the translator installed, if
// any, before they are read).
#include <QLocale>
#include <QString>
#include <QStringList>

#include "app/platform/settings/RawValueEnum.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"
#include "app/common/DesktopModule.h"
#include "app/model/SettingsNavigation.h"

namespace Orvanta {

// The offered kinds in the order lists show them (27; never the retired
// game): not the declaration order.
const DesktopModuleOrder& desktopModulePresentationOrder();

// Phrases of what a user wants to do ("trim video"), searched beside the
// kind's title, identifier and keywords; empty for most kinds.
const QStringList& taskKeywords(DesktopModule module);

// One localized sentence telling how to start using the kind.
QString gettingStartedText(DesktopModule module);

enum class StarterDesktop { everyday, focus, create };

template <>
struct RawValues<StarterDesktop> {
  static constexpr std::array<std::string_view, 3> values{"everyday", "focus", "create"};
};

// The left and right stacks, top to bottom.
const DesktopModuleOrder& leftModules(StarterDesktop starter);
const DesktopModuleOrder& rightModules(StarterDesktop starter);

// Exactly the starter's modules shown, on their sides and first in the
// order; every other module keeps its side and its place after them.
DesktopLayoutPreset applied(StarterDesktop starter, const DesktopLayoutPreset& current);

// "General → App" and the like, localized.
QString label(SettingsSearchDestination destination);
// Fixed words, English first, then Japanese, separated by single blanks.
QString searchKeywords(SettingsSearchDestination destination);
// Query words ignored by the settings search (compared in lower case).
const QStringList& settingsSearchStopWords();
// Every query word that is not a stop word occurs in the label or the
// keywords, by the locale's folding (case and diacritics ignored); a query
// left without words matches nothing.
bool matches(SettingsSearchDestination destination, const QString& query, const QLocale& locale = QLocale());

// Whether a created module with components of these kinds opens in the
// launcher's apps section: when any is an engine, explorer, world, crawler,
// audio or interactive component.
bool belongsInApps(const QStringList& componentKinds);

}  // namespace Orvanta
