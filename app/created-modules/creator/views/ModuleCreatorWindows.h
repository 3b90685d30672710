#pragma once
// The one workspace window for created modules. `ModuleCreatorWindows`
// holds at most one window; opening a module shows it there in place of the
// module shown before. The window's content, `CreatedModuleWorkspace`,
// looks its module up on every change of the library, so it follows
// revisions and turns into a one-line notice when the module is removed or
// safe mode pauses optional modules.
// Owner: the holder lives until the application ends and owns the window.
// Thread: main thread only.
#include <QFrame>
#include <QPointer>
#include <QUuid>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
struct CreatedModule;
class CreatedModuleWorkspace;
class DesktopModuleTitle;
class DesktopIconButton;
class ModuleRecipeView;

class CreatedModuleWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize defaultSize{620, 740};
  static constexpr QSize minimumWindowSize{420, 400};

  explicit CreatedModuleWindow(QWidget* parent = nullptr);
  CreatedModuleWorkspace* workspace() const { return workspace_; }
  void setWorkspace(CreatedModuleWorkspace* workspace);
  void toggleFullScreen();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  CreatedModuleWorkspace* workspace_ = nullptr;
};

class ModuleCreatorWindows : public QObject {
  Q_OBJECT
 public:
  static ModuleCreatorWindows& shared();

  // Records the module as recently used when it is installed, makes the
  // window when there is none (620 × 740, centred), leaves full screen when
  // asked and shows a new workspace for `id`.
  void openCreatedModuleWindow(AppModel& app, const QUuid& id, bool leavingFullScreen);
  CreatedModuleWindow* window() const { return window_; }
  // The window is closing: its workspace goes, then the window.
  void windowWillClose();

 private:
  using QObject::QObject;
  QPointer<CreatedModuleWindow> window_;
};

class CreatedModuleWorkspace : public QFrame {
  Q_OBJECT
 public:
  static QString removedNotice();
  static QString pausedNotice();

  CreatedModuleWorkspace(AppModel& app, QUuid id, CreatedModuleWindow* window);
  const QUuid& moduleID() const { return id_; }
  // The header and preview, or the one-line notice.
  bool showsModule() const { return preview_ != nullptr; }
  QString noticeText() const;
  ModuleRecipeView* preview() const { return preview_; }
  bool isFullDesktop() const { return isFullDesktop_; }
  void setFullDesktop(bool fullDesktop);
  bool showingHelp() const;
  void setShowingHelp(bool showing);
  void openModuleSettings();
  // The palette's surface at 0.86 where a compositor shows what lies behind
  // the window, else opaque.
  double surfaceOpacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  // The full-screen state, the appearance, the text size or the theme
  // colour changed: the header is made anew and the preview takes the new
  // look in place, so a running game or engine in it carries on.
  void restyle();
  // A library change: the shown module's newer recipe goes to the preview in
  // place; only a module that comes or goes rebuilds.
  void followLibrary();
  const CreatedModule* shownModule() const;
  void followAvailability();
  QWidget* header(const QString& name);
  // The help popover made anew in the current look (hidden until shown).
  void buildHelp();
  void rebuildOpenHelp();

  AppModel& app_;
  QUuid id_;
  QPointer<CreatedModuleWindow> window_;
  bool isFullDesktop_ = false;
  QVBoxLayout* layout_;
  QWidget* header_ = nullptr;
  DesktopModuleTitle* title_ = nullptr;
  QWidget* dragArea_ = nullptr;
  DesktopIconButton* presentation_ = nullptr;
  ModuleRecipeView* preview_ = nullptr;
  QLabel* notice_ = nullptr;
  QFrame* help_ = nullptr;
  QPointer<QWidget> helpButton_;
};

}  // namespace Orvanta
