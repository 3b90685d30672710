/*
 * Merges the built-in module kinds and the installed created modules into one list of text
 * identifiers, and answers questions about order, section and search from it. The catalog's
 * constructor builds that list and the const methods just read it, so a catalog does not notice
 * later changes to the library. A stored menu order goes through orderedMenuIdentifiers first, and
 * section lists are filtered from the result.
 */
#include "app/model/ModuleMenu.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <array>

#include "app/model/ModuleSearch.h"

namespace Orvanta {

namespace {

const QString createdModulePrefix = QStringLiteral("created:");

QString identifier(DesktopModule module) { return rawValueString(module); }

QString identifier(const CreatedModuleMenuEntry& module) { return createdModuleIdentifier(module.id); }

}  // namespace

QList<CreatedModuleMenuEntry> createdModuleMenuEntries(const ModuleCreatorDocument& document) {
  using enum ModuleComponentKind;
  // One component of these kinds is enough for Apps, whatever else the recipe holds; a recipe
  // without components goes to Dash.
  static constexpr std::array appKinds{nativeEngine, dataExplorer, nativeWorld, terrainCrawler, audio, interactive};
  QList<CreatedModuleMenuEntry> entries;
  for (const auto& module : document.installed) {
    const auto& components = module.recipe.components;
    const bool app = std::any_of(components.cbegin(), components.cend(), [](const auto& component) {
      return std::ranges::find(appKinds, component.kind) != appKinds.end();
    });
    // Filled by position: the last two values are both bool, so swapping them would compile and
    // mix up visibility with the section.
    entries.append({module.id, module.recipe.name, module.recipe.summary, module.visible, app});
  }
  return entries;
}

QString title(ModuleLauncherSection section) {
  switch (section) {
    case ModuleLauncherSection::dash: return QCoreApplication::translate("Orvanta::ModuleLauncherSection", "Dash");
    case ModuleLauncherSection::apps: return QCoreApplication::translate("Orvanta::ModuleLauncherSection", "Apps");
  }
  return {};
}

std::optional<ModuleLauncherSection> launcherSection(DesktopModule module) {
  using enum DesktopModule;
  switch (module) {
    case clock: case temperature: case systemMetrics: case calculator: case audioVisualizer: case weather:
    case moon: case tides: case earthquakes: case flightTracker: case xFeed: case podcasts: case calendar:
    case notepad: case todoList:
      return ModuleLauncherSection::dash;
    case audioRecorder: case synthesizer: case djDeck: case videoEditor: case imageEditor: case modelViewer:
    case divaderaArena: case radaRozev: case moonLander: case aiChat: case vocabularyStudy: case documents:
      return ModuleLauncherSection::apps;
    case rorirEvizar:
      return std::nullopt;
  }
  return std::nullopt;
}

QString createdModuleIdentifier(const QUuid& id) {
  // Just the UUID is upper-cased; the prefix stays lower case, and section() compares the whole
  // text exactly.
  return createdModulePrefix + id.toString(QUuid::WithoutBraces).toUpper();
}

// For example, stored [c, a, c, x] with available [a, b, c] gives [c, a, b]: the second c is
// already placed, x is not available, and b follows because it was not stored.
QStringList orderedMenuIdentifiers(const QStringList& stored, const QStringList& available) {
  const QSet<QString> availableSet(available.begin(), available.end());
  QSet<QString> placed;
  QStringList ordered;
  for (const auto& id : stored) {
    if (!availableSet.contains(id) || placed.contains(id)) continue;
    placed.insert(id);
    ordered.append(id);
  }
  for (const auto& id : available) {
    if (placed.contains(id)) continue;
    placed.insert(id);
    ordered.append(id);
  }
  return ordered;
}

ModuleMenuCatalog::ModuleMenuCatalog(const DesktopModuleOrder& desktopOrder,
                                     QList<CreatedModuleMenuEntry> createdModules)
    : createdModules_(std::move(createdModules)) {
  QStringList desktopIdentifiers;
  for (auto module : desktopOrder) desktopIdentifiers.append(identifier(module));
  desktopOrder_ = sanitizedDesktopModuleOrder(desktopIdentifiers);
  for (auto module : desktopOrder_) available_.append(identifier(module));
  // Reads the member, since the parameter was moved from in the initializer list.
  for (const auto& module : createdModules_) available_.append(identifier(module));
}

QStringList ModuleMenuCatalog::menuIdentifiers(const QStringList& menuOrder) const {
  return orderedMenuIdentifiers(menuOrder, available_);
}

QStringList ModuleMenuCatalog::seededMenuOrder(const std::function<bool(DesktopModule)>& isShown) const {
  QStringList seed;
  // Within the shown and the hidden half, built-in kinds come before created modules. With clock
  // shown, moon hidden, A visible and B invisible, the seed is clock, A, moon, B. isShown is asked
  // twice per kind and must answer the same both times, or a kind is lost or doubled.
  for (const bool firstPass : {true, false}) {
    for (auto module : desktopOrder_) {
      if (isShown(module) == firstPass) seed.append(identifier(module));
    }
    for (const auto& module : createdModules_) {
      if (module.visible == firstPass) seed.append(identifier(module));
    }
  }
  return seed;
}

std::optional<ModuleLauncherSection> ModuleMenuCatalog::section(const QString& id) const {
  if (const auto module = fromRawValue<DesktopModule>(id)) return launcherSection(*module);
  for (const auto& module : createdModules_) {
    if (identifier(module) == id) {
      return module.opensInAppsSection ? ModuleLauncherSection::apps : ModuleLauncherSection::dash;
    }
  }
  return std::nullopt;
}

QStringList ModuleMenuCatalog::sectionIdentifiers(ModuleLauncherSection wanted, const QStringList& menuOrder) const {
  QStringList identifiers = menuIdentifiers(menuOrder);
  // A kind without a section yields an empty optional, which differs from both sections, so
  // rorirEvizar lands in neither list.
  identifiers.removeIf([&](const QString& id) { return section(id) != wanted; });
  return identifiers;
}

QStringList ModuleMenuCatalog::createdModuleMatches(const QString& query) const {
  LocalizedTextMatcher matcher(query);
  QStringList matches;
  if (matcher.query().isEmpty()) return matches;
  for (const auto& module : createdModules_) {
    // The joining space keeps the last word of the name from fusing with the first word of the
    // summary.
    if (matcher.foundIn(module.name + QLatin1Char(' ') + module.summary)) matches.append(identifier(module));
  }
  return matches;
}

}  // namespace Orvanta
