#pragma once
// The "Search modules" command (Ctrl+K) of the main window's File menu: it
// counts a module-search request in the model and lets the installed
// presentation present the search; with none installed it opens a main
// window, whose content takes the search focus from the counted request.
// Either way the application comes forward.
//
// Owner: the application. Thread: main thread only. Never fails: without a
// handler or main-window content the request is still counted.
#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace Orvanta {

class AppModel;
class AppScenes;

enum class ModuleSearchOutcome {
  presentedByHandler,  // the model's presentation handler showed the search
  openedMainWindow,    // a main window was opened for it
  nothingToShow,       // no handler and no main-window content installed
};

// The command's action.
ModuleSearchOutcome performModuleSearch(AppModel& model, AppScenes& scenes);

// The application's command while one exists, so that other windows (the
// desktop columns) can carry its shortcut; none before it is made.
QAction* moduleSearchAction();

class ModuleSearchCommands : public QObject {
  Q_OBJECT
 public:
  // Adds the command to every main-group window of `scenes`.
  ModuleSearchCommands(AppModel& model, AppScenes& scenes, QObject* parent = nullptr);

  QAction* action() const { return action_; }
  // A "File" menu holding the command, for a window that shows a menu bar.
  QMenu* makeFileMenu(QWidget* parent) const;

 private:
  QAction* action_;
};

}  // namespace Orvanta
