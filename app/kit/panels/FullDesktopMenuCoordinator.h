#pragma once
// The menu bar of Rado Redozuz: while a module fills the screen the
// application is a regular application with a menu bar made for that
// module (the application menu, the module's own menus, the View menu).
// install() puts it in place of the menu bar before Rado Redozuz, restore()
// puts that one and the activation policy back. The coordinator answers the
// items' actions and enables, retitles and checks them (validateMenuItem,
// run whenever a menu opens and before an item's action).
//
// Linux has no global menu bar: the host shows the menu bar along the top
// of the Rado Redozuz panel, and keeps the activation policy only so that
// restore() can put back what was there.
//
// Owner: the Rado Redozuz panel controller; the model is held weakly.
// Thread: main thread only. Nothing fails: without the model every item is
// disabled and does nothing; a module area that does not exist yet leaves
// its items disabled.
#include <QList>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/common/DesktopModule.h"

class QAction;
class QKeyEvent;
class QMenu;
class QVBoxLayout;

namespace Orvanta {

class AppModel;

enum class ApplicationActivationPolicy { regular, accessory, prohibited };

// Where the application's menu bar lives and how the application presents itself.
class ApplicationMenuHost {
 public:
  virtual ~ApplicationMenuHost() = default;
  virtual QMenuBar* mainMenu() const = 0;
  // Not taken over: the caller keeps the menu bar alive while it is set.
  virtual void setMainMenu(QMenuBar* menu) = 0;
  virtual ApplicationActivationPolicy activationPolicy() const = 0;
  virtual void setActivationPolicy(ApplicationActivationPolicy policy) = 0;
  virtual void activateIgnoringOtherApps() = 0;
};

// The menu bar along the top of a panel's layout.
class FullDesktopPanelMenuHost : public ApplicationMenuHost {
 public:
  FullDesktopPanelMenuHost(QWidget& panel, QVBoxLayout& layout) : panel_(panel), layout_(layout) {}
  QMenuBar* mainMenu() const override { return menu_.data(); }
  void setMainMenu(QMenuBar* menu) override;
  ApplicationActivationPolicy activationPolicy() const override { return policy_; }
  void setActivationPolicy(ApplicationActivationPolicy policy) override { policy_ = policy; }
  void activateIgnoringOtherApps() override;

 private:
  QWidget& panel_;
  QVBoxLayout& layout_;
  QPointer<QMenuBar> menu_;
  ApplicationActivationPolicy policy_ = ApplicationActivationPolicy::regular;
};

// What an item does; every item carries one.
enum class FullDesktopMenuAction {
  showAbout, exitFullDesktop, quitTessarine, searchModules,
  selectSynthInstrument, synthOctaveUp, synthOctaveDown, allSynthNotesOff,
  openImage, exportImage, undoImage, redoImage, pasteImage, cut, copy, selectAll,
  openModel, resetModelView, clearModel,
  newVideoProject, duplicateVideoProject, addVideoMedia, exportVideo, toggleVideoPlayback, undoVideo, redoVideo,
  selectAllVideo, rippleDeleteVideo, copySelectedVideoClip, pasteVideoClip, splitVideoAtCursor,
  removeSelectedVideoClip, selectVideoTool, resetVideoCrop, selectVideoCropAspect
};

class FullDesktopMenuCoordinator : public QObject {
  Q_OBJECT
 public:
  // `focusedResponder` answers the widget that text-editing items consult;
  // by default the focus widget of the active window.
  FullDesktopMenuCoordinator(AppModel& model, ApplicationMenuHost& host,
                             std::function<QWidget*()> focusedResponder = {}, QObject* parent = nullptr);
  ~FullDesktopMenuCoordinator() override;

  void install(DesktopModule module);
  void restore();

  // Enables, retitles and checks `item`; answers whether it is enabled.
  bool validateMenuItem(QAction* item);
  // The item's action, when it validates.
  void perform(QAction* item);

  std::optional<DesktopModule> activeModule() const { return activeModule_; }
  std::optional<ApplicationActivationPolicy> previousActivationPolicy() const { return previousActivationPolicy_; }
  QMenuBar* installedMenu() const { return installedMenu_.data(); }
  // The item of that title (the first one) in the installed menu bar.
  QAction* item(const QString& title) const;

  // The dialogs and application calls behind some items; tests replace them.
  std::function<QCoro::Task<QList<QUrl>>(bool audioOnly)> runOpenMediaPanel;
  std::function<QCoro::Task<std::optional<QUrl>>()> runMovieSavePanel;
  std::function<void()> showAboutPanel;
  std::function<void()> quitApplication;

 protected:
  // Ctrl+K and Escape pressed anywhere in the menu bar's window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMenuBar* buildMainMenu(DesktopModule module);
  // The item a press of `key` performs in the installed bar's window; none
  // for every other key.
  QAction* panelKeyItem(const QKeyEvent& key) const;
  // Whether `receiver` lies in the installed bar's window, or is one of its menus.
  bool inPanel(const QObject* receiver, bool& inMenu) const;
  QMenu* addMenu(QMenuBar& bar, const QString& title);
  QAction* addItem(QMenu& menu, const QString& title, FullDesktopMenuAction action, const QKeySequence& key = {},
                   const QString& represented = {});
  void addSynthesizerMenus(QMenuBar& bar);
  void addImageEditorMenus(QMenuBar& bar);
  void addModelViewerMenus(QMenuBar& bar);
  void addVideoEditorMenus(QMenuBar& bar);
  void validateMenu(QMenu* menu);
  bool validateVideoItem(QAction* item, FullDesktopMenuAction action, QWidget* responder);
  void performVideoAction(QAction* item, FullDesktopMenuAction action, QWidget* responder);
  void exitFullDesktop();
  QCoro::Task<> addVideoMedia(bool audioOnly);
  QCoro::Task<> exportVideo(QString represented);

  QPointer<AppModel> model_;
  ApplicationMenuHost& host_;
  std::function<QWidget*()> focusedResponder_;
  std::optional<DesktopModule> activeModule_;
  std::optional<ApplicationActivationPolicy> previousActivationPolicy_;
  QPointer<QMenuBar> previousMainMenu_;
  QPointer<QMenuBar> installedMenu_;
};

}  // namespace Orvanta
