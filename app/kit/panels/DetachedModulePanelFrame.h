#pragma once
// What the detached module windows (the visualizer's, the DJ deck's) share:
// closing the window or Escape collapses the module; the frame is saved as
// "{{x, y}, {w, h}}" (desktop points) under one key after every move and
// resize and restored once at creation; a window on no screen comes back to
// the main one; and the window shows while its module is out of its card
// and either was opened from the menu or the dashboard shows with the module
// on the desktop.
//
// Owner: the window's controller, beside the panel it attached. Thread: main
// thread only. Nothing fails: before attach() every operation does nothing.
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

#include "app/common/DesktopModule.h"

namespace Orvanta {

class AppModel;
class ExpandedModulePanel;
class ScreenProvider;
class UserDefaults;

// Whether a detached module window is wanted on screen.
bool detachedModulePanelIsWanted(bool menuLaunch, bool dashboardIsVisible, bool moduleShown, bool detached);

class DetachedModulePanelFrame {
 public:
  // The frame a saved text restores to; none centres on the main screen.
  using Restore = std::function<std::optional<QRectF>(const std::optional<QString>& saved)>;

  DetachedModulePanelFrame(UserDefaults& defaults, const ScreenProvider& screens, QString key);

  // Once, with the panel just made: its frame becomes `initialSize` at the
  // origin, then what `restore` answers for the saved text.
  void attach(ExpandedModulePanel& panel, AppModel& model, DesktopModule module, QSizeF initialSize,
              const Restore& restore);
  void keepOnScreen() const;
  void save() const;
  // Hides the panel or brings it to the front on every desktop; answers
  // whether it is wanted.
  bool present(bool menuLaunch, bool dashboardIsVisible, bool moduleShown, bool detached, bool darkAppearance) const;

 private:
  UserDefaults& defaults_;
  const ScreenProvider& screens_;
  QString key_;
  QPointer<ExpandedModulePanel> panel_;
  bool isRestoring_ = false;
};

}  // namespace Orvanta
