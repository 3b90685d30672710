#pragma once
// The installed created modules as the desktop sees them: the library
// document's ordered list and, per module, its identity, name, visibility
// and place on the desktop. The module creator's own area fills in the rest
// of these records (the recipe's components, versions, state) when it is
// built; the desktop relies only on the fields here.
// Values; any thread.
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

#include "app/common/DesktopModule.h"
#include "app/common/DesktopTypes.h"

namespace Orvanta {

struct ModuleRecipe {
  // One building block of a created module; here only what the desktop
  // reads of it.
  struct Component {
    QString kind;  // the component kind's raw value, e.g. "terrainCrawler"
    double maximum = 0;  // a terrain crawler's speed cap, metres per second

    friend bool operator==(const Component&, const Component&) = default;
  };

  QString name;
  QList<Component> components;

  friend bool operator==(const ModuleRecipe&, const ModuleRecipe&) = default;
};

struct CreatedModule {
  QUuid id;
  ModuleRecipe recipe;
  bool visible = true;
  // None stands on the right.
  std::optional<DesktopSide> desktopSide;
  // The built-in kind this module stands directly before; none: at the end.
  std::optional<DesktopModule> desktopBefore;

  friend bool operator==(const CreatedModule&, const CreatedModule&) = default;
};

struct ModuleCreatorDocument {
  // Library order: the order of ties on the desktop.
  QList<CreatedModule> installed;

  friend bool operator==(const ModuleCreatorDocument&, const ModuleCreatorDocument&) = default;
};

}  // namespace Orvanta
