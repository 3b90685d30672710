#pragma once
// What a launcher row asks of the popover's content: the model, the row's
// actions and the drag that reorders rows. The content view is the host.
//
// Owner: the content view. Thread: main thread only.
#include <QString>

#include <functional>
#include <optional>

#include "app/common/DesktopModule.h"

namespace Orvanta {

class AppModel;
class MenuLauncherRow;
struct MenuRowItem;

// The drag payload's type: one menu module identifier as UTF-8 text.
inline constexpr const char* menuModuleMimeType = "application/x-com.kestrelwood.menu-module";

class MenuLauncherRowHost {
 public:
  virtual ~MenuLauncherRowHost() = default;

  virtual AppModel& model() const = 0;
  virtual void openLauncherItem(const QString& moduleID) = 0;
  virtual void moveModule(const QString& moduleID, bool down) = 0;
  // Puts the row's module on the main display's desktop or takes it off.
  virtual void toggleDesktop(const MenuRowItem& item) = 0;
  // The drop of `dragged` onto the row `target`; false when refused.
  virtual bool performModuleDrop(const QString& dragged, const QString& target, bool below) = 0;
  // The indicator: the row under the pointer and the edge.
  virtual void setDropTarget(std::optional<QString> target, bool below) = 0;
  virtual const std::optional<QString>& dropTarget() const = 0;
  virtual bool dropBelow() const = 0;
  virtual void beginRowDrag(MenuLauncherRow* row) = 0;
  virtual void endRowDrag(MenuLauncherRow* row) = 0;
  virtual void closeMenuForAction() = 0;

  std::optional<QString> draggedModuleID;
  // "Getting started" of a kind; replaceable for tests.
  std::function<void(DesktopModule)> showGettingStarted;
};

}  // namespace Orvanta
