/*
 * Shows one created module at a time in a top-level window, with a header, a scrolling preview and
 * a help popover. Opening a module puts a fresh workspace into the window, and closing the window
 * takes down the workspace and then the window, so the next opening starts from nothing. The
 * workspace keeps the module's id rather than the module, and looks it up again when the library,
 * the look or safe mode changes. Changes go to the existing preview where they can, and a full
 * rebuild is left for a module that appears or disappears. While the popover is open, an event
 * filter on the whole application watches for the press or key that closes it.
 */
#include "app/created-modules/creator/views/ModuleCreatorWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/views/CreatedModuleCard.h"
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "app/model/AppModel.h"
#include "app/model/ModuleMenu.h"

namespace Orvanta {

namespace {

constexpr double workspaceInkOpacity = 0.76;
constexpr double translucentSurface = 0.86;
// The width inside the frame with the padding counted in: the texts get 310 - 2 * 20 = 270.
constexpr int helpWidth = 310;
constexpr int helpPadding = 20;
constexpr double helpEdgeOpacity = 0.25;
// The popover's name in the headline style, its summary and button in the body's.
constexpr double helpHeadlinePoints = 13;
constexpr double helpBodyPoints = 13;

// The header's empty space moves the window through the window manager.
class WorkspaceDragArea : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The move needs the native window handle, which exists once the window has been created.
  // Presses of other buttons are accepted too, so they stop here and do not travel on to the
  // workspace.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && window()->windowHandle()) window()->windowHandle()->startSystemMove();
    event->accept();
  }
};

const DesktopDashboardPalette& workspacePalette(const AppModel& app) {
  return DesktopDashboardPalette::forDarkAppearance(app.usesDarkDesktopAppearance());
}

}  // namespace

CreatedModuleWindow::CreatedModuleWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("createdModuleWindow"));
  // Closing hides the window without deleting it; closeEvent hands the deletion to
  // windowWillClose, which also clears the holder's pointer.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Only a compositor shows what lies behind a clear window.
  if (desktopIsComposited()) setAttribute(Qt::WA_TranslucentBackground);
  resize(defaultSize);
  setMinimumSize(minimumWindowSize);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

// The layout makes the new workspace a child of this window; null leaves the window empty. The old
// workspace is hidden first, which runs its hideEvent and so closes its popover and removes its
// application-wide filter. It is deleted later rather than at once because the call may come from
// one of its own buttons, as with Close.
void CreatedModuleWindow::setWorkspace(CreatedModuleWorkspace* workspace) {
  if (workspace_) {
    workspace_->hide();
    workspace_->deleteLater();
  }
  workspace_ = workspace;
  if (workspace_) layout()->addWidget(workspace_);
}

void CreatedModuleWindow::toggleFullScreen() {
  if (isFullScreen())
    showNormal();
  else
    showFullScreen();
}

// The base class decides first, and a refused close leaves window and workspace as they were. The
// holder deletes the window through deleteLater, so this object is still valid when the handler
// returns.
void CreatedModuleWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) ModuleCreatorWindows::shared().windowWillClose();
}

// The workspace learns of full screen from the window's state and not from the button, so a change
// made by the window manager reaches it as well.
void CreatedModuleWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && workspace_) workspace_->setFullDesktop(isFullScreen());
}

ModuleCreatorWindows& ModuleCreatorWindows::shared() {
  // Made on first use and kept as long as the application.
  static QPointer<ModuleCreatorWindows> holder;
  if (!holder) holder = new ModuleCreatorWindows(qApp);
  return *holder;
}

void ModuleCreatorWindows::openCreatedModuleWindow(AppModel& app, const QUuid& id, bool leavingFullScreen) {
  if (app.moduleCreator()) {
    const auto& installed = app.moduleCreator()->document().installed;
    // An id that is not installed is left out of the recent modules, yet the window still opens
    // and shows the notice.
    if (std::any_of(installed.cbegin(), installed.cend(), [&](const auto& module) { return module.id == id; }))
      app.recordRecentModule(createdModuleIdentifier(id));
  }
  if (!window_) {
    window_ = new CreatedModuleWindow;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame(QPoint(), CreatedModuleWindow::defaultSize);
      // On a free area of 1920 × 1080 at the origin the centre is (959, 539), which puts the top
      // left corner of the 620 × 740 frame at (650, 170).
      frame.moveCenter(screen->availableGeometry().center());
      window_->move(frame.topLeft());
    }
  }
  // The toggle is guarded by isFullScreen, since on a normal window it would enter full screen
  // instead.
  if (leavingFullScreen && window_->isFullScreen()) window_->toggleFullScreen();
  window_->setWindowTitle(QStringLiteral("Orvanta Created Module"));
  window_->setWindowOpacity(1);
  // A new workspace is made even when the same module is opened again, so an open popover does not
  // carry over.
  window_->setWorkspace(new CreatedModuleWorkspace(app, id, window_));
  if (!window_->isVisible()) window_->show();
  window_->raise();
  window_->activateWindow();
}

// The workspace goes first so that its hideEvent still runs in a living window. Clearing the
// pointer at once, while the deletion waits for the event loop, lets an opening in between make a
// new window and turns a second call into a no-op.
void ModuleCreatorWindows::windowWillClose() {
  if (!window_) return;
  window_->setWorkspace(nullptr);
  window_->deleteLater();
  window_ = nullptr;
}

QString CreatedModuleWorkspace::removedNotice() { return tr("Module removed"); }

QString CreatedModuleWorkspace::pausedNotice() {
  return tr("Optional modules are paused. Open Settings → Modules to recover.");
}

// The connections have this workspace as their receiver, so they end with it. Without a creator
// the application's own library signal still leads to followLibrary. The first rebuild comes last
// because the notice takes its font from this widget, which followingAppFontSize has set up by
// then.
CreatedModuleWorkspace::CreatedModuleWorkspace(AppModel& app, QUuid id, CreatedModuleWindow* window)
    : QFrame(window), app_(app), id_(id), window_(window), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("createdModuleWorkspace"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Its window is no scene's: the workspace takes the text size itself, for
  // the controls without a font of their own.
  followingAppFontSize(*this, app_);
  layout_->setContentsMargins(0, 0, 0, 0);
  if (auto* creator = createdModuleCreator(app_)) {
    connect(creator, &ModuleCreatorModel::documentChanged, this, &CreatedModuleWorkspace::followLibrary);
    connect(creator, &ModuleCreatorModel::isSafeModeChanged, this, &CreatedModuleWorkspace::rebuild);
    for (auto signal : {&ModuleCreatorModel::isBusyChanged, &ModuleCreatorModel::loadedChanged,
                        &ModuleCreatorModel::loadFailedChanged})
      connect(creator, signal, this, &CreatedModuleWorkspace::followAvailability);
  }
  connect(&app_, &AppModel::createdModuleLibraryChanged, this, &CreatedModuleWorkspace::followLibrary);
  connect(&app_, &AppModel::usesDarkDesktopAppearanceChanged, this, &CreatedModuleWorkspace::restyle);
  connect(&app_, &AppModel::appFontSizeChanged, this, &CreatedModuleWorkspace::restyle);
  connect(&app_, &AppModel::tessarineThemeColorChanged, this, &CreatedModuleWorkspace::restyle);
  rebuild();
}

QString CreatedModuleWorkspace::noticeText() const { return notice_ ? notice_->text() : QString(); }

// Gives null without a creator, in safe mode, or when the id is not installed. The pointer leads
// into the creator's own document, so it is for immediate use: callers look the module up again
// instead of keeping it across a change of the library.
const CreatedModule* CreatedModuleWorkspace::shownModule() const {
  const auto* creator = app_.moduleCreator();
  if (!creator || (createdModuleCreator(app_) && createdModuleCreator(app_)->isSafeMode())) return nullptr;
  const auto& installed = creator->document().installed;
  const auto found = std::find_if(installed.cbegin(), installed.cend(), [&](const auto& m) { return m.id == id_; });
  return found != installed.cend() ? &*found : nullptr;
}

// Module and preview both present means an ordinary revision, which goes in place. If the module
// has gone the notice must replace the preview, and if it has come back there is no preview to
// update, so both cases rebuild.
void CreatedModuleWorkspace::followLibrary() {
  const auto* module = shownModule();
  if (!module || !preview_) {
    rebuild();
    return;
  }
  if (title_) title_->setTitle(module->recipe.name, std::nullopt);
  preview_->setRecipe(module->recipe);
}

void CreatedModuleWorkspace::rebuild() {
  // Read before anything is taken down. The popover is not in layout_, so it outlives the emptying
  // and can be made again at the end.
  const bool keepHelp = showingHelp();
  emptyLayout(layout_);
  // These point at widgets that stood in the emptied layout. They are cleared before the early
  // return below, because showsModule, restyle and setShowingHelp judge by preview_ whether a
  // module is on show.
  header_ = dragArea_ = nullptr;
  title_ = nullptr;
  presentation_ = nullptr;
  preview_ = nullptr;
  notice_ = nullptr;
  const auto& palette = workspacePalette(app_);
  const QColor ink = withAlpha(palette.ink, workspaceInkOpacity);
  const double fontScale = scale(app_.appFontSize());
  const auto* creator = app_.moduleCreator();
  const CreatedModule* module = shownModule();
  const bool safeMode = createdModuleCreator(app_) && createdModuleCreator(app_)->isSafeMode();
  if (!module) {
    if (help_) help_->hide();
    QFont font = this->font();
    setLayoutPointSize(font, 13 * fontScale);
    notice_ = plainTextLabel(safeMode ? pausedNotice() : removedNotice(), font, ink, this);
    notice_->setObjectName(QStringLiteral("workspaceNotice"));
    notice_->setAlignment(Qt::AlignCenter);
    layout_->addWidget(notice_, 1);
    update();
    return;
  }
  layout_->addWidget(header(module->recipe.name));
  auto* scroll = clearScrollArea(this, Qt::ScrollBarAlwaysOn);
  auto* padded = new QWidget(scroll);
  auto* paddedLayout = new QVBoxLayout(padded);
  paddedLayout->setContentsMargins(16, 16, 16, 16);
  ModuleRecipeViewOptions options;
  options.compact = false;
  // A module is on show here, and shownModule finds one only through a creator, so the pointer is
  // not null.
  options.interactive = creator->isAvailable();
  options.accent = createdModuleAccent();
  options.crawlerApp = &app_;
  options.installedModuleID = id_;
  // Captures the application and the id instead of the workspace, so the action does not depend on
  // this widget.
  options.action = [app = &app_, id = id_](const QString& componentID, const std::optional<QString>& itemID,
                                           double value) {
    applyCreatedModulePreviewAction(*app, id, componentID, itemID, value);
  };
  options.fontScale = fontScale;
  options.ink = ink;
  preview_ = new ModuleRecipeView(module->recipe, std::move(options), padded);
  paddedLayout->addWidget(preview_);
  paddedLayout->addStretch(1);
  setClearScrollContent(*scroll, padded);
  layout_->addWidget(scroll, 1);
  // Must follow the making of the preview, as buildHelp takes the name and summary from the
  // preview's recipe.
  if (keepHelp) rebuildOpenHelp();
  update();
}

void CreatedModuleWorkspace::restyle() {
  const auto* module = shownModule();
  // The notice has neither preview nor header, so a new look reaches it through a rebuild.
  if (!module || !preview_ || !header_) {
    rebuild();
    return;
  }
  const bool keepHelp = showingHelp();
  // Kept aside because header() overwrites header_ with the new row.
  QWidget* old = header_;
  dragArea_ = nullptr;
  // replaceWidget hands back the old layout item, which is the caller's to delete; the old widget
  // itself is left alone. That one is deleted later, since this may run inside a click on its
  // presentation button: the click toggles full screen, and the window's changeEvent leads back
  // here.
  delete layout_->replaceWidget(old, header(module->recipe.name));
  old->hide();
  old->deleteLater();
  preview_->setInk(withAlpha(workspacePalette(app_).ink, workspaceInkOpacity));
  preview_->setAccent(createdModuleAccent());
  preview_->appThemeChanged();
  preview_->setFontScale(scale(app_.appFontSize()));
  if (keepHelp) rebuildOpenHelp();
  update();
}

// Needs an existing popover and a preview, which both callers ensure by checking showingHelp and
// by having a module on show. The position is read first because buildHelp deletes the old frame.
// The application's event filter sits on the workspace and so stays in force.
void CreatedModuleWorkspace::rebuildOpenHelp() {
  // An open popover takes the new look as one opened now would, where it stands.
  const QPoint origin = help_->pos();
  buildHelp();
  help_->move(origin);
  help_->show();
}

// Makes the row and also sets header_, dragArea_, title_, presentation_ and helpButton_ to its
// parts; placing it in the layout is up to the caller. Drag area, icon and tooltip depend on
// isFullDesktop_, so a change of that needs a new header.
QWidget* CreatedModuleWorkspace::header(const QString& name) {
  const auto& palette = workspacePalette(app_);
  const bool dark = app_.usesDarkDesktopAppearance();
  const QColor tint = appThemeColor(app_);
  // Windowed, the row's empty space drags the window; in full screen it does not.
  QWidget* row = isFullDesktop_ ? new QWidget(this) : new WorkspaceDragArea(this);
  row->setObjectName(QStringLiteral("workspaceHeader"));
  row->setMinimumHeight(28);
  if (!isFullDesktop_) dragArea_ = row;
  header_ = row;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 10, 12, 6);
  // Goes through the window's close, so the button takes the same path through closeEvent as the
  // window manager's own control.
  auto* close = new DesktopIconButton(QStringLiteral("xmark"), tr("Close"), tint, dark, [this] {
    if (window_) window_->close();
  }, row);
  close->setObjectName(QStringLiteral("workspaceClose"));
  // The module windows' presentation control, as the desktop's modules show it.
  presentation_ = new DesktopIconButton(
      isFullDesktop_ ? QStringLiteral("arrow.down.right.and.arrow.up.left") : QStringLiteral("rectangle.inset.filled"),
      isFullDesktop_ ? tr("Expanded view") : tr("Rado Redozuz"), tint, dark, [this] {
        if (window_) window_->toggleFullScreen();
      }, row);
  presentation_->setObjectName(QStringLiteral("workspacePresentation"));
  auto* settings = new DesktopIconButton(QStringLiteral("gearshape"), tr("Module settings"), tint, dark,
                                         [this] { openModuleSettings(); }, row);
  settings->setObjectName(QStringLiteral("workspaceSettings"));
  auto* help = new DesktopIconButton(QStringLiteral("questionmark.circle"), tr("Getting started"), tint, dark,
                                     [this] { setShowingHelp(!showingHelp()); }, row);
  help->setObjectName(QStringLiteral("workspaceHelp"));
  helpButton_ = help;
  auto* title = title_ = new DesktopModuleTitle(name, QStringLiteral("square.stack.3d.up"), std::nullopt, row);
  title->setAppearance(palette, app_.appFontSize());
  title->setElidesTitle(true);
  // Clicks on the title fall through to the drag area behind it.
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (QWidget* widget : std::initializer_list<QWidget*>{close, presentation_, settings, help}) layout->addWidget(widget);
  // The title takes the width the buttons leave, which makes that whole stretch part of the drag
  // area when windowed.
  layout->addWidget(title, 1);
  return row;
}

// Switches the existing preview instead of rebuilding, so what it holds survives a creator that is
// busy for a moment.
void CreatedModuleWorkspace::followAvailability() {
  if (preview_ && app_.moduleCreator()) preview_->setInteractive(app_.moduleCreator()->isAvailable());
}

void CreatedModuleWorkspace::setFullDesktop(bool fullDesktop) {
  // showEvent and changeEvent may both report the same state; the second report must not make the
  // header again.
  if (isFullDesktop_ == fullDesktop) return;
  isFullDesktop_ = fullDesktop;
  restyle();
}

// Visibility is the one record of the popover's state, so a hidden frame kept in help_ counts as
// closed.
bool CreatedModuleWorkspace::showingHelp() const { return help_ && help_->isVisible(); }

void CreatedModuleWorkspace::setShowingHelp(bool showing) {
  if (showing == showingHelp()) return;
  if (!showing) {
    // help_ is set here: closing gets past the first check only when showingHelp was true.
    help_->hide();
    qApp->removeEventFilter(this);
    return;
  }
  if (!app_.moduleCreator() || !preview_) return;
  buildHelp();
  // Just below the header, 12 to the right of its edge, in line with the header's left margin.
  const QPoint origin = header_ ? header_->mapToGlobal(QPoint(12, header_->height())) : mapToGlobal(QPoint());
  help_->move(origin);
  help_->show();
  // On the application, because presses that should close the popover land on widgets throughout
  // the window. It is taken off on closing, so that events do not pass through here for nothing.
  qApp->installEventFilter(this);
}

// Needs preview_, from which it takes the recipe. The frame is left hidden; the callers place it
// before showing it.
void CreatedModuleWorkspace::buildHelp() {
  const auto& recipe = preview_->recipe();
  const auto& palette = workspacePalette(app_);
  const double fontScale = scale(app_.appFontSize());
  // Gone from help_ before it goes: the event filter looks at help_.
  delete std::exchange(help_, nullptr);
  // Not a Qt popup: that closes as soon as another window takes the focus,
  // and "Open module settings" opens one. A click elsewhere in this window
  // or Escape closes it (eventFilter).
  help_ = new QFrame(this, Qt::Tool | Qt::FramelessWindowHint);
  help_->setObjectName(QStringLiteral("workspaceGettingStarted"));
  // The window's palette: its surface under the workspace's ink, inside a
  // faint edge of the ink, so that it stands apart from the window under it.
  help_->setFrameStyle(QFrame::Box | QFrame::Plain);
  const QColor ink = withAlpha(palette.ink, workspaceInkOpacity);
  QPalette colours = help_->palette();
  colours.setColor(QPalette::Window, palette.surface);
  colours.setColor(QPalette::WindowText, withAlpha(palette.ink, helpEdgeOpacity));
  help_->setPalette(colours);
  help_->setAutoFillBackground(true);
  help_->installEventFilter(this);
  auto* layout = new QVBoxLayout(help_);
  layout->setContentsMargins(helpPadding, helpPadding, helpPadding, helpPadding);
  layout->setSpacing(12);
  QFont headline = font();
  setLayoutPointSize(headline, helpHeadlinePoints * fontScale);
  headline.setWeight(QFont::DemiBold);
  QFont body = font();
  setLayoutPointSize(body, helpBodyPoints * fontScale);
  auto* name = plainTextLabel(recipe.name, headline, ink, help_);
  name->setObjectName(QStringLiteral("gettingStartedName"));
  name->setWordWrap(true);
  layout->addWidget(name);
  auto* summary = plainTextLabel(recipe.summary, body, ink, help_);
  summary->setObjectName(QStringLiteral("gettingStartedSummary"));
  summary->setWordWrap(true);
  layout->addWidget(summary);
  auto* open = new QPushButton(tr("Open module settings"), help_);
  open->setObjectName(QStringLiteral("openModuleSettings"));
  open->setFont(body);
  connect(open, &QPushButton::clicked, this, &CreatedModuleWorkspace::openModuleSettings);
  layout->addWidget(open, 0, Qt::AlignLeft);
  // The summary keeps its whole height, wrapped within the popover's width;
  // the frame stands around those 310 points.
  const int outerWidth = helpWidth + 2 * help_->frameWidth();
  // With a frame 1 wide the outer width is 310 + 2 = 312, and the height is what the layout needs
  // at that width.
  help_->setFixedSize(outerWidth, layout->totalHeightForWidth(outerWidth));
}

void CreatedModuleWorkspace::openModuleSettings() {
  // Set before the window opens, so the request is already in the model by then.
  app_.setSettingsDestinationRequest(SettingsSearchDestination::store);
  openSettingsWindow();
}

// A workspace put into a window that is already full screen gets no state change, so it reads the
// state when it is shown.
void CreatedModuleWorkspace::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  if (window_) setFullDesktop(window_->isFullScreen());
}

// Covers both a replaced workspace and a hidden window: the popover is a window of its own, and
// the filter must leave the application with it.
void CreatedModuleWorkspace::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  setShowingHelp(false);
}

bool CreatedModuleWorkspace::eventFilter(QObject* watched, QEvent* event) {
  // Only presses and keys: other events reach widgets being taken down.
  const bool pressOrKey = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
  if (pressOrKey && help_ && help_->isVisible()) {
    // The application's filter also sees objects that are not widgets, such as the QWindow a press
    // reaches first. For those the target is null and the event passes on.
    auto* target = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
    const bool inHelp = target && target->window() == help_;
    if (event->type() == QEvent::KeyPress && inHelp && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      setShowingHelp(false);
      // The key ends here, so Escape does nothing beyond closing the popover.
      return true;
    }
    // A press elsewhere in this window closes the popover; the help button's
    // own click toggles it, and other windows (Settings) leave it open.
    if (event->type() == QEvent::MouseButtonPress && target && !inHelp) {
      // If a press on the button closed the popover, the click that completes it would find it
      // closed and open it again.
      const bool onButton = helpButton_ && (target == helpButton_ || helpButton_->isAncestorOf(target));
      if (!onButton && target->window() == window()) setShowingHelp(false);
    }
  }
  return QFrame::eventFilter(watched, event);
}

void CreatedModuleWorkspace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), withAlpha(workspacePalette(app_).surface, surfaceOpacity()));
}

// Asks the window for the attribute its constructor set, not the desktop again, so the fill
// matches how the window was made. Without a window the surface is opaque.
double CreatedModuleWorkspace::surfaceOpacity() const {
  return window_ && window_->testAttribute(Qt::WA_TranslucentBackground) ? translucentSurface : 1.0;
}

}  // namespace Orvanta
