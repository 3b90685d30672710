#pragma once
// The status item's popover content: the header, a scrolling area of cards
// (update notice, AI Chat, the module launcher with its search, Favorites,
// Recent tools, Dash and Apps, the keep-awake card with the thermal rows)
// and the footer, 390 wide. The scrolling area is as tall as its content,
// at most the screen's available height less a reserve (floor 240).
// Every action calls the model's commands; refusals come back through the
// model's errorMessage (an alert while the content is shown) and
// safetyMessage (the warning row).
//
// Owner: the popover window. Thread: main thread only.
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/common/DesktopModule.h"
#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/model/ModuleMenu.h"
#include "app/shell/status-item/MenuLauncherRowHost.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class AppScenes;
class DesktopAIChatModuleView;
class ModuleSearchCommands;
class MenuDisclosureGroup;
class MenuKeepAwakeSection;
class MenuLauncherRow;
struct MenuRowItem;

// Brings the application forward and opens the settings window.
void openSettingsWindowFromMenu();

// The main window's content: a File menu holding the search command over
// this view, with nothing to close.
void installMainWindowContent(AppScenes& scenes, const ModuleSearchCommands& commands);

class MenuBarContentView : public QWidget, public MenuLauncherRowHost {
  Q_OBJECT
 public:
  MenuBarContentView(AppModel& model, std::function<void()> closeMenu, QWidget* parent = nullptr);
  ~MenuBarContentView() override;

  AppModel& model() const override { return model_; }

  // The launcher's results for the query: the model's matches, Dash before
  // Apps, identifiers without a section dropped.
  QStringList launcherSearchResults() const;
  void submitModuleSearch();
  void openLauncherItem(const QString& moduleID) override;
  void openAIChat();
  void moveModule(const QString& moduleID, bool down) override;
  // Puts the row's module on the main display's desktop or takes it off; a
  // created module through its library, whose change rebuilds the rows.
  void toggleDesktop(const MenuRowItem& item) override;
  // The drop of `dragged` onto the row `target`; false when refused.
  bool performModuleDrop(const QString& dragged, const QString& target, bool below) override;
  // The indicator: the row under the pointer and the edge.
  void setDropTarget(std::optional<QString> target, bool below) override;
  const std::optional<QString>& dropTarget() const override { return moduleDropTarget_; }
  bool dropBelow() const override { return moduleDropBelow_; }
  // The row whose drag runs: QDrag::exec spins an event loop in which a drop
  // rebuilds the lists, and the row owns the drag, so a rebuild then only
  // takes it out of the lists; it goes once its drag has ended.
  void beginRowDrag(MenuLauncherRow* row) override;
  void endRowDrag(MenuLauncherRow* row) override;

  // The "Search tools or tasks" field; focus requests from the model put
  // the keyboard here.
  QLineEdit* searchField() const { return searchField_; }
  MenuKeepAwakeSection* keepAwakeSection() const { return keepAwake_; }
  DesktopAIChatModuleView* chatComposer() const { return composer_; }
  MenuDisclosureGroup* dashGroup() const { return dashGroup_; }
  MenuDisclosureGroup* appsGroup() const { return appsGroup_; }
  QPushButton* monitorButton() const { return monitorButton_; }
  QScrollArea* scrollArea() const { return scrollArea_; }
  QMessageBox* errorAlert() const { return errorAlert_; }
  // The kind whose getting-started popover shows, anchored to the launcher
  // card; none once it closed.
  std::optional<DesktopModule> helpModule() const { return helpModule_; }
  QWidget* gettingStartedPopover() const { return helpPopover_; }
  // The rows shown now, in order, with the list they are in ("Favorites",
  // "Recent tools", "Dash", "Apps" or "Results").
  QList<QPair<QString, QString>> shownRows() const;
  MenuLauncherRow* row(const QString& list, const QString& moduleID) const;

  // Where the popover sits: the scrolling area's height follows it.
  void setScreenAvailableHeight(std::optional<double> height);
  double scrollAreaHeight() const;
  // In a resizable window the scrolling area takes the height the window
  // leaves it, up to the height it has in the popover, and scrolls the rest.
  void fillWindowHeight();
  // Where "Quit" goes; absent: the event loop ends.
  std::function<void()> quitHandler;

  // Called by the popover each time it is shown.
  void popoverDidShow();
  // Closes the popover (the controller's close action).
  void closeMenuForAction() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void scheduleLauncherRebuild();

 private:
  QWidget* makeHeader();
  QWidget* makeCard(QVBoxLayout*& inner, int spacing);
  QWidget* makeFooter();
  void rebuildLauncher();
  void refreshHeader();
  void refreshUpdateNotice();
  void refreshFooter();
  void updateScrollHeight();
  void presentErrorIfNeeded();
  void presentGettingStarted(DesktopModule module);
  void focusSearchField();
  // The text size scales every font of the popover; explicit ones by the
  // ratio of the new factor to the old.
  void applyTextSize();
  // The theme colour tints the selection, the length picker and the switches.
  void applyTint();
  QWidget* makeRow(const QString& moduleID, bool reorder, const QString& list, QWidget* parent);
  // The installed created module of a menu identifier, in library order.
  const CreatedModule* createdModule(const QString& moduleID) const;

  AppModel& model_;
  std::function<void()> closeMenu_;
  std::optional<QString> moduleDropTarget_;
  bool moduleDropBelow_ = false;
  std::optional<double> screenAvailableHeight_;
  bool launcherRebuildPending_ = false;
  bool scrollHeightPending_ = false;
  bool fillsWindow_ = false;
  std::optional<double> textScale_;
  // The palette the widgets were last given, whose colours a change replaces.
  QPalette appliedPalette_;

  QLabel* headerStatus_ = nullptr;
  QWidget* headerDot_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QWidget* scrollContent_ = nullptr;
  QWidget* updateSlot_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QLabel* shortcutHint_ = nullptr;
  QWidget* clearButton_ = nullptr;
  QWidget* launcherBody_ = nullptr;
  MenuDisclosureGroup* dashGroup_ = nullptr;
  MenuDisclosureGroup* appsGroup_ = nullptr;
  MenuKeepAwakeSection* keepAwake_ = nullptr;
  DesktopAIChatModuleView* composer_ = nullptr;
  QPushButton* monitorButton_ = nullptr;
  QPointer<QMessageBox> errorAlert_;
  QWidget* launcherCard_ = nullptr;
  std::optional<DesktopModule> helpModule_;
  QPointer<QWidget> helpPopover_;
  QList<MenuLauncherRow*> rows_;
  QPointer<MenuLauncherRow> dragSource_;
  bool dragSourceReleased_ = false;
};

}  // namespace Orvanta
