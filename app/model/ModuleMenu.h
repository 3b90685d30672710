#pragma once
// The module menu and launcher over one snapshot of the modules that exist:
// built-in kinds in desktop order, then the installed created modules in
// library order. Every entry is named by its module identifier: a built-in
// kind's raw value ("clock") or "created:" followed by the created module's
// UUID in upper case. The user's menu order is applied to what exists; an
// identifier that names no module is dropped, never reported.
//
// Owner: a value; build one per question, it copies what it is given.
// Thread: any (the model builds and asks it on the main thread).
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

#include "app/common/DesktopModule.h"
#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class ModuleLauncherSection { dash, apps };

template <>
struct RawValues<ModuleLauncherSection> {
  static constexpr std::array<std::string_view, 2> values{"dash", "apps"};
};

// "Dash", "Apps", localized.
QString title(ModuleLauncherSection section);

// The fixed section of a built-in kind; none for rorirEvizar.
std::optional<ModuleLauncherSection> launcherSection(DesktopModule module);

// "created:" followed by the UUID in upper-case 8-4-4-4-12 form.
QString createdModuleIdentifier(const QUuid& id);

// One installed created module as the menu needs it. The library decides
// `opensInAppsSection` from the recipe's components.
struct CreatedModuleMenuEntry {
  QUuid id;
  QString name;
  QString summary;
  bool visible = true;
  bool opensInAppsSection = false;
};

// The library's installed modules as the menu lists them: a module whose
// recipe has an engine, a data explorer, a world, a crawler, audio or an
// interactive program opens in Apps; any other in Dash.
QList<CreatedModuleMenuEntry> createdModuleMenuEntries(const ModuleCreatorDocument& document);

// What the menu needs of the created-module library and of the desktop
// host's search while neither is part of the model. An absent source adds
// nothing: no created modules, no built-in matches.
struct ModuleMenuSources {
  // The installed created modules, in library order.
  std::function<QList<CreatedModuleMenuEntry>()> installedCreatedModules;
  // The built-in kinds matching a search text, best match first; none for a
  // blank text.
  std::function<DesktopModuleOrder(const QString& text)> builtInModuleSearch;
};

// Each stored identifier that is available, at its first occurrence and in
// stored order, then every available identifier not stored, in available
// order.
QStringList orderedMenuIdentifiers(const QStringList& stored, const QStringList& available);

class ModuleMenuCatalog {
 public:
  // `desktopOrder` is normalised here, so any stored order will do.
  ModuleMenuCatalog(const DesktopModuleOrder& desktopOrder, QList<CreatedModuleMenuEntry> createdModules);

  // The built-in part followed by the created part.
  const QStringList& availableIdentifiers() const { return available_; }

  // `menuOrder` applied to what is available.
  QStringList menuIdentifiers(const QStringList& menuOrder) const;

  // A first menu order: the shown built-in kinds and the visible created
  // modules, then the hidden kinds and the invisible created modules.
  QStringList seededMenuOrder(const std::function<bool(DesktopModule)>& isShown) const;

  // None for an identifier that names no module (the comparison is exact,
  // so a created module's identifier in lower case names none).
  std::optional<ModuleLauncherSection> section(const QString& identifier) const;

  // The identifiers of one section, in menu order.
  QStringList sectionIdentifiers(ModuleLauncherSection section, const QStringList& menuOrder) const;

  // The created modules whose name and summary, joined by a space, contain
  // `query` by the locale's folding (case and diacritics ignored), in
  // library order; none for a blank query.
  QStringList createdModuleMatches(const QString& query) const;

 private:
  DesktopModuleOrder desktopOrder_;
  QList<CreatedModuleMenuEntry> createdModules_;
  QStringList available_;
};

}  // namespace Orvanta
