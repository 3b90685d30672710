#pragma once
// Owns the one expanded module window: made by the first start(), shown
// while the model names an expanded module (and the columns are shown, or
// the module was opened from the menu) and no module is in Rado Redozuz,
// hidden otherwise. Its frame is saved on every move and resize and
// restored at the next launch; closing it or pressing Escape collapses
// every module through the model.
//
// Owner: the application delegate, for the life of the process; the model
// is held weakly. Thread: main thread only. Nothing fails: a gone model
// makes every operation do nothing.
#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

#include "app/common/DesktopModule.h"
#include "app/kit/panels/ExpandedModulePanel.h"

class QWidget;

namespace Orvanta {

class AppModel;
class ExpandedModulePanel;
class ScreenProvider;
class UserDefaults;

// Builds the window's content (the expanded module root) for the model.
using ExpandedModuleContentMaker = std::function<QWidget*(AppModel& model, QWidget* parent)>;

class DesktopExpandedModulePanelController : public QObject {
  Q_OBJECT
 public:
  static constexpr QSizeF initialSize{720, 520};
  static constexpr QSizeF minimumSize{520, 320};

  // `frameDefaults` keeps the window's frame (the standard suite).
  DesktopExpandedModulePanelController(UserDefaults& frameDefaults, const ScreenProvider& screens,
                                       ExpandedModuleContentMaker makeContent, QObject* parent = nullptr);
  ~DesktopExpandedModulePanelController() override;

  // Once: later calls change nothing.
  void start(AppModel& model);
  // Set by the delegate before each updatePresentation().
  bool dashboardIsVisible = false;
  void updatePresentation();
  // Takes the window off screen (termination); the window stays.
  void orderOut();

  ExpandedModulePanel* panel() const { return panel_.get(); }
  std::optional<DesktopModule> presentedModule() const { return presentedModule_; }

 private:
  // The module the window shows: the expanded one, unless it has a window of its own.
  std::optional<DesktopModule> shownModule() const;
  bool isLaunchedFromMenu(const std::optional<DesktopModule>& shown) const;
  // The sheet for the current launch and appearance; orders nothing in or out.
  void applyPanelAppearance();
  void saveFrame();
  void windowWillClose();

  UserDefaults& frameDefaults_;
  const ScreenProvider& screens_;
  ExpandedModuleContentMaker makeContent_;
  QPointer<AppModel> model_;
  std::unique_ptr<ExpandedModulePanel> panel_;
  std::optional<DesktopModule> presentedModule_;
  bool isRestoringFrame_ = false;
};

// The largest the window may grow: the main screen's visible size less 48,
// at least the initial size.
QSizeF expandedModulePanelMaximumSize(QSizeF mainVisibleSize);

}  // namespace Orvanta
