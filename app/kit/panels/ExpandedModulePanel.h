#pragma once
// The window of a module that left its column: the expanded module window,
// the detached module windows and the Rado Redozuz panel. A press of either
// mouse button anywhere in it makes it the key window and brings it to the
// front before the click reaches the module. applyAppearance() sets its
// level, appearance and sheet whenever its state changes.
//
// The saved frame of the expanded module window ("desktopExpandedModulePanelFrame")
// is the rectangle string "{{x, y}, {w, h}}" in desktop points.
//
// Owner: the controller that made the panel. Thread: main thread only.
#include <QColor>
#include <QEvent>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

#include "app/kit/desktop-panels/DesktopPanel.h"

class QKeyEvent;
class QSizeGrip;

namespace Orvanta {

class UserDefaults;

// Where a panel stands among the windows: on the desktop below every normal
// window, or with the normal windows.
enum class DesktopWindowLevel { desktop = -1, normal = 0 };

class ExpandedModulePanel : public TopEdgeMovableDesktopPanel {
  Q_OBJECT
 public:
  // Made at `level`: a panel made at the desktop level keeps the native
  // window the desktop panels are made with.
  explicit ExpandedModulePanel(const ScreenProvider& screens, DesktopWindowLevel level = DesktopWindowLevel::normal,
                               QWidget* parent = nullptr);
  ~ExpandedModulePanel() override;

  DesktopWindowLevel windowLevel() const { return level_; }

  // Normal level, the dark or light look, a transparent window; with a
  // shadow a rounded, nearly opaque sheet (white 0.1 dark, 0.97 light, alpha
  // 0.96), without one nothing around the module's own drawing.
  void applyAppearance(bool hasShadow, bool usesDarkAppearance);
  bool hasShadow() const { return hasShadow_; }
  bool usesDarkAppearance() const { return usesDarkAppearance_; }
  // The sheet behind the content; none without a shadow.
  std::optional<QColor> sheetColor() const;
  // Whether a compositor shows the window's see-through pixels; the X
  // server's answer when unset. Without one a sheet's window is cut to its
  // rounded shape, whose corners would show black.
  std::function<bool()> isComposited;
  // The corners of the card the content draws where there is no sheet; the
  // window is cut to it as to a sheet. None (the full-desktop panel, which
  // fills the screen) keeps such a window whole.
  void setCardCornerRadius(std::optional<double> radius);

  void makeKeyAndOrderFront();
  // The window's size limits, kept through every move and frame change.
  void setSizeLimits(QSizeF minimum, std::optional<QSizeF> maximum);
  QSizeF minimumFrameSize() const { return minimumSize_; }
  // With `follows` the least size also grows to what the content's layout
  // needs, and follows it as the content changes; the maximum then never
  // stands below it.
  void setFollowsContentMinimum(bool follows);
  std::optional<QSizeF> maximumFrameSize() const { return maximumSize_; }
  // Whether the user may resize it (a grip in the lower right corner).
  void setResizable(bool resizable);

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void didResize();
  // The window system or the user closed it; the panel stays for reuse.
  void willClose();

 protected:
  // Every key press and release in the window is offered here first; true
  // consumes it.
  virtual bool offerKeyEvent(QKeyEvent* event, bool isKeyDown);
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Recreates the native window with the level's flags; a visible panel is
  // shown again.
  void setWindowLevel(DesktopWindowLevel level);
  void applySizeLimits();
  void cutToTheRoundedShape();
  // Keeps the keyboard in the panel when Qt makes its native window anew.
  void followKeyWindow(QEvent::Type type);

  DesktopWindowLevel level_ = DesktopWindowLevel::desktop;
  bool hasShadow_ = false;
  bool usesDarkAppearance_ = false;
  std::optional<double> cardCornerRadius_;
  QSizeF minimumSize_;
  std::optional<QSizeF> maximumSize_;
  bool followsContentMinimum_ = false;
  QSizeGrip* sizeGrip_ = nullptr;
  // The native window while it is the key window; 0 when another is.
  WId keyWindowID_ = 0;
};

// The synthesizer's window: key presses and releases go to
// handleSynthKeyEvent first, and only those it does not consume are
// dispatched as usual.
class SynthDesktopPanel : public ExpandedModulePanel {
  Q_OBJECT
 public:
  using ExpandedModulePanel::ExpandedModulePanel;
  std::function<bool(QKeyEvent*, bool isKeyDown)> handleSynthKeyEvent;

 protected:
  bool offerKeyEvent(QKeyEvent* event, bool isKeyDown) override;
};

inline const QString expandedModulePanelFrameKey = QStringLiteral("desktopExpandedModulePanelFrame");
// How much of the top of a module window drags it.
inline constexpr double expandedModuleDragStripHeight = 26;

// "{{x, y}, {w, h}}"; reading takes the first four numbers in the text and
// counts missing ones as 0, so text that is no rectangle is the zero rectangle.
QString rectString(const QRectF& rect);
QRectF rectFromString(const QString& text);

// The saved frame, at least the panel's minimum size, when it meets the
// visible frame of a screen, moved just as far as it takes to keep the whole
// width of its drag strip on that screen; otherwise (nothing saved, or off
// every screen) the panel is centred on the main screen at its current size.
void restoreExpandedModulePanelFrame(ExpandedModulePanel& panel, const UserDefaults& defaults,
                                     const ScreenProvider& screens);
// The frame a saved rectangle restores to; none means centring.
std::optional<QRectF> restoredExpandedModulePanelFrame(const QString& saved, QSizeF minimumSize,
                                                       const QList<DesktopScreen>& screens);
// The middle of the main screen's visible frame at the current size; the
// middle of the window system's primary screen without one.
void centerOnMainScreen(TopEdgeMovableDesktopPanel& panel, const ScreenProvider& screens);

// A frame that does not cover `kept`: moved beside it, to the right or else
// to the left, as far as `visible` has room; with room on neither side, to
// the edge of the wider one. A frame clear of it stays.
QRectF frameBeside(const QRectF& frame, const QRectF& kept, const QRectF& visible);
// A window opening while the detached chat shows (the assistant asked for it
// from there) steps aside so the answer stays readable: beside the chat,
// narrowed to the window's minimum width if need be, else to another screen,
// else to the edge of the wider side. True when it moved.
bool keepClearOfDetachedChat(TopEdgeMovableDesktopPanel& panel, const ScreenProvider& screens);

}  // namespace Orvanta
