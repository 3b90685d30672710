#pragma once
// The recipe preview's sections of the kinds that host a live object of
// another area: programs, worlds and the terrain crawler (drawn here), and
// connections, trackers, data explorers and native engines, whose areas sit
// above the creator views and register their view makers. A draft (no
// installed module, no application) never reaches a shared runtime and never
// saves. Each hosted view is identified: the preview keeps it across its
// rebuilds while the identity stays, and replaces it when it changes.
//
// Thread: main thread; registration happens once at start.
#include <QColor>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/platform/desktop/DesktopContrast.h"

namespace Orvanta {

class AppModel;
class ModuleCreatorModel;

struct HostedComponentContext {
  const ModuleRecipe::Component& component;
  bool compact = false;
  bool interactive = false;
  QColor accent;
  QColor ink;
  // The desktop's contrast preference.
  ColorSchemeContrast contrast = ColorSchemeContrast::standard;
  double fontScale = 1.0;
  // Both only for an installed module (the card and the workspace window).
  AppModel* app = nullptr;
  std::optional<QUuid> installedModuleID;
  // The application's creator, when `app` has one.
  ModuleCreatorModel* creator = nullptr;

  bool installed() const { return installedModuleID.has_value(); }
};

struct HostedComponentView {
  // The hosted view stays while this text stays the same.
  std::function<QString(const HostedComponentContext&)> identity;
  // None: the section shows its title alone.
  std::function<QWidget*(const HostedComponentContext&, QWidget* parent)> make;
  // Brings a kept view to what its identity leaves out (whether it may be
  // used); none: nothing to bring.
  std::function<void(const HostedComponentContext&, QWidget* made)> update;
};

// Installs the view of a kind another area draws; a later call replaces it.
void registerHostedComponentView(ModuleComponentKind kind, HostedComponentView view);

// The view of a hosted kind (registered, or drawn here); none for the kinds
// the preview draws itself, and for a hosted kind nobody registered.
std::optional<HostedComponentView> hostedComponentView(ModuleComponentKind kind);

// What a hosted section shows in place of a view: the tracker's and the
// crawler's notes, the compact world's line; null when nothing. The note is
// drawn in one ink and text size, which hostedFallbackLook names (and the
// note carries as its `hostedFallbackLook` property): a preview whose look
// changes makes it anew.
QWidget* hostedComponentFallback(const HostedComponentContext& context, QWidget* parent);
QString hostedFallbackLook(const HostedComponentContext& context);

// The identity of a connection view: its kind and its connection.
QString connectionViewIdentity(const ModuleRecipe::Component& component);

}  // namespace Orvanta
