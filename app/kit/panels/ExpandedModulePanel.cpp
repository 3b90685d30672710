#include "app/kit/panels/ExpandedModulePanel.h"

#include <QApplication>
#include <QLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <QSizeGrip>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/desktop-panels/DesktopWindowType.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

constexpr double sheetCornerRadius = 18;

Qt::WindowFlags flagsFor(DesktopWindowLevel level) {
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (level == DesktopWindowLevel::desktop) flags |= Qt::WindowStaysOnBottomHint | Qt::Tool;
  return flags;
}

QString number(double value) { return QString::fromStdString(KestrelwoodCore::jsonNumber(value)); }

}  // namespace

ExpandedModulePanel::ExpandedModulePanel(const ScreenProvider& screens, DesktopWindowLevel level, QWidget* parent)
    : TopEdgeMovableDesktopPanel(screens, Input::receivesMouse, parent) {
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  setWindowLevel(level);
  // Key and mouse events reach the focused child first; the application's
  // filter sees them before it does.
  qApp->installEventFilter(this);
  // Programmatic frames fix the size; the limits come back after each one.
  connect(this, &TopEdgeMovableDesktopPanel::didMove, this, &ExpandedModulePanel::applySizeLimits);
}

ExpandedModulePanel::~ExpandedModulePanel() {
  if (qApp) qApp->removeEventFilter(this);
}

void ExpandedModulePanel::setWindowLevel(DesktopWindowLevel level) {
  if (level == level_ && windowHandle()) return;
  const bool wasVisible = isVisible();
  level_ = level;
  const QRect geometry = this->geometry();
  setWindowFlags(flagsFor(level));
  setGeometry(geometry);
  winId();
  if (level == DesktopWindowLevel::desktop) markAsDesktopWindow(*this);
  if (wasVisible) show();
}

void ExpandedModulePanel::applyAppearance(bool hasShadow, bool usesDarkAppearance) {
  if (level_ != DesktopWindowLevel::normal) setWindowLevel(DesktopWindowLevel::normal);
  usesDarkAppearance_ = usesDarkAppearance;
  hasShadow_ = hasShadow;
  setWindowOpacity(1.0);
  cutToTheRoundedShape();
  update();
}

void ExpandedModulePanel::setCardCornerRadius(std::optional<double> radius) {
  if (radius == cardCornerRadius_) return;
  cardCornerRadius_ = radius;
  cutToTheRoundedShape();
}

void ExpandedModulePanel::cutToTheRoundedShape() {
  const std::optional<double> radius = sheetColor() ? std::optional(sheetCornerRadius) : cardCornerRadius_;
  if (!radius || compositorAnswer(isComposited)) {
    if (!mask().isEmpty()) clearMask();
    return;
  }
  setMask(roundedWindowShape(QRectF(rect()), *radius));
}

std::optional<QColor> ExpandedModulePanel::sheetColor() const {
  if (!hasShadow_) return std::nullopt;
  return QColor::fromRgbF(usesDarkAppearance_ ? 0.1f : 0.97f, usesDarkAppearance_ ? 0.1f : 0.97f,
                          usesDarkAppearance_ ? 0.1f : 0.97f, 0.96f);
}

void ExpandedModulePanel::makeKeyAndOrderFront() {
  orderFront();
  activateWindow();
  // Asked for, not yet granted: a window made anew before the window system
  // answers is asked again.
  keyWindowID_ = internalWinId();
}

void ExpandedModulePanel::setSizeLimits(QSizeF minimum, std::optional<QSizeF> maximum) {
  minimumSize_ = minimum;
  maximumSize_ = maximum;
  applySizeLimits();
}

void ExpandedModulePanel::setFollowsContentMinimum(bool follows) {
  followsContentMinimum_ = follows;
  applySizeLimits();
}

void ExpandedModulePanel::applySizeLimits() {
  // A panel without limits keeps the size its frame gave it.
  if (!minimumSize_.isValid()) return;
  QSize minimum(static_cast<int>(std::ceil(minimumSize_.width())), static_cast<int>(std::ceil(minimumSize_.height())));
  if (followsContentMinimum_ && layout()) minimum = minimum.expandedTo(layout()->totalMinimumSize());
  setMinimumSize(minimum);
  if (maximumSize_) {
    setMaximumSize(QSize(static_cast<int>(std::floor(maximumSize_->width())),
                         static_cast<int>(std::floor(maximumSize_->height())))
                       .expandedTo(followsContentMinimum_ ? minimum : QSize()));
  } else {
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void ExpandedModulePanel::setResizable(bool resizable) {
  if (resizable && !sizeGrip_) {
    sizeGrip_ = new QSizeGrip(this);
    sizeGrip_->resize(16, 16);
    // The window's edge resizes it; the grip is only its mark.
    hideFromAccessibility(*sizeGrip_);
  }
  if (sizeGrip_) sizeGrip_->setVisible(resizable);
}

bool ExpandedModulePanel::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  // The first GL view the panel shows makes Qt create its window anew; the
  // new one must be a desktop window too before it is mapped.
  if (watched == this) followKeyWindow(type);
  if (type == QEvent::WinIdChange && watched == this && level_ == DesktopWindowLevel::desktop) {
    markAsDesktopWindow(*this);
    return false;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  if (type == QEvent::MouseButtonPress) {
    const auto button = static_cast<QMouseEvent*>(event)->button();
    // The press goes on to the module; only its first delivery counts.
    if ((button == Qt::LeftButton || button == Qt::RightButton) && !isActiveWindow()) makeKeyAndOrderFront();
    return false;
  }
  // A key event travels up from the focused widget; offer it once, at its
  // first receiver.
  QWidget* first = QApplication::focusWidget();
  if (!first || first->window() != this) first = this;
  if (widget != first) return false;
  return offerKeyEvent(static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
}

void ExpandedModulePanel::followKeyWindow(QEvent::Type type) {
  switch (type) {
    case QEvent::WindowActivate: keyWindowID_ = internalWinId(); break;
    case QEvent::Hide: keyWindowID_ = 0; break;
    case QEvent::WindowDeactivate:
      // Qt deactivates a window it is about to make anew; only a window that
      // is still the same one after this turn lost the keyboard for good.
      QTimer::singleShot(0, this, [this, window = internalWinId()] {
        if (internalWinId() == window && !isActiveWindow()) keyWindowID_ = 0;
      });
      break;
    case QEvent::WinIdChange:
      // The first GL view shown makes Qt create the window anew, after it
      // was shown and made key; the new one takes the keyboard back.
      if (keyWindowID_ != 0 && internalWinId() != 0 && internalWinId() != keyWindowID_) {
        keyWindowID_ = 0;
        QTimer::singleShot(0, this, [this] {
          if (isVisible()) activateWindow();
        });
      }
      break;
    default: break;
  }
}

bool ExpandedModulePanel::offerKeyEvent(QKeyEvent*, bool) { return false; }

bool ExpandedModulePanel::event(QEvent* event) {
  const bool handled = TopEdgeMovableDesktopPanel::event(event);
  // The layout has just taken the content's new needs.
  if (event->type() == QEvent::LayoutRequest && followsContentMinimum_) applySizeLimits();
  return handled;
}

void ExpandedModulePanel::closeEvent(QCloseEvent* event) {
  emit willClose();
  // Hidden, never destroyed: the window is shown again later.
  event->accept();
}

void ExpandedModulePanel::resizeEvent(QResizeEvent* event) {
  TopEdgeMovableDesktopPanel::resizeEvent(event);
  if (sizeGrip_) sizeGrip_->move(width() - sizeGrip_->width(), height() - sizeGrip_->height());
  cutToTheRoundedShape();
  emit didResize();
}

void ExpandedModulePanel::paintEvent(QPaintEvent* event) {
  TopEdgeMovableDesktopPanel::paintEvent(event);
  const auto sheet = sheetColor();
  if (!sheet) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), sheetCornerRadius, sheetCornerRadius);
  painter.fillPath(path, *sheet);
}

bool SynthDesktopPanel::offerKeyEvent(QKeyEvent* event, bool isKeyDown) {
  return handleSynthKeyEvent && handleSynthKeyEvent(event, isKeyDown);
}

QString rectString(const QRectF& rect) {
  return QStringLiteral("{{%1, %2}, {%3, %4}}")
      .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

QRectF rectFromString(const QString& text) {
  static const QRegularExpression numberPattern(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
  double values[4] = {0, 0, 0, 0};
  int count = 0;
  for (auto it = numberPattern.globalMatch(text); it.hasNext() && count < 4;) {
    const auto parsed = KestrelwoodCore::parseDouble(it.next().captured().toStdString());
    values[count++] = parsed && std::isfinite(*parsed) ? *parsed : 0;
  }
  return QRectF(values[0], values[1], values[2], values[3]);
}

std::optional<QRectF> restoredExpandedModulePanelFrame(const QString& saved, QSizeF minimumSize,
                                                       const QList<DesktopScreen>& screens) {
  QRectF frame = rectFromString(saved);
  frame.setWidth(std::max(frame.width(), minimumSize.width()));
  frame.setHeight(std::max(frame.height(), minimumSize.height()));
  for (const auto& screen : screens) {
    const QRectF& visible = screen.visibleFrame;
    if (!visible.intersects(frame)) continue;
    // Touching a screen is not enough to reach the window again: its drag
    // strip has to lie on the screen across the whole width it can.
    const double x = std::clamp(frame.x(), visible.left(), std::max(visible.right() - frame.width(), visible.left()));
    const double top = std::clamp(frame.bottom(), std::min(visible.top() + expandedModuleDragStripHeight,
                                                           visible.bottom()),
                                  visible.bottom());
    frame.moveTo(x, top - frame.height());
    return frame;
  }
  return std::nullopt;
}

void restoreExpandedModulePanelFrame(ExpandedModulePanel& panel, const UserDefaults& defaults,
                                     const ScreenProvider& screens) {
  if (const auto saved = defaults.string(expandedModulePanelFrameKey)) {
    if (const auto frame = restoredExpandedModulePanelFrame(*saved, panel.minimumFrameSize(), screens.screens())) {
      panel.setFrame(*frame);
      return;
    }
  }
  centerOnMainScreen(panel, screens);
}

void centerOnMainScreen(TopEdgeMovableDesktopPanel& panel, const ScreenProvider& screens) {
  const QSizeF size = panel.frame().size();
  if (const auto main = screens.mainScreen()) {
    const QPointF middle = main->visibleFrame.center();
    panel.setFrame(QRectF(QPointF(middle.x() - size.width() / 2, middle.y() - size.height() / 2), size));
    return;
  }
  if (auto* primary = QGuiApplication::primaryScreen()) {
    const QRect available = primary->availableGeometry();
    QRect rect = panel.geometry();
    rect.moveCenter(available.center());
    panel.move(rect.topLeft());
  }
}

QRectF frameBeside(const QRectF& frame, const QRectF& kept, const QRectF& visible) {
  if (!frame.intersects(kept)) return frame;
  constexpr double gap = 12;
  const double width = frame.width();
  const double roomRight = visible.right() - (kept.right() + gap);
  const double roomLeft = (kept.left() - gap) - visible.left();
  double x = 0;
  if (roomRight >= width) {
    x = kept.right() + gap;
  } else if (roomLeft >= width) {
    x = kept.left() - gap - width;
  } else if (roomRight >= roomLeft) {
    x = std::max(visible.right() - width, visible.left());
  } else {
    x = visible.left();
  }
  QRectF moved = frame;
  moved.moveLeft(x);
  return moved;
}

namespace {

// The frame beside `kept` within `visible` that leaves it uncovered, narrowed
// down to `minimumWidth` where the whole width has no room; none when even
// that does not fit on either side.
std::optional<QRectF> uncoveringFrame(const QRectF& frame, const QRectF& kept, const QRectF& visible,
                                      double minimumWidth) {
  const QRectF beside = frameBeside(frame, kept, visible);
  if (!beside.intersects(kept)) return beside;
  constexpr double gap = 12;
  const double roomRight = visible.right() - (kept.right() + gap);
  const double roomLeft = (kept.left() - gap) - visible.left();
  const double room = std::max(roomRight, roomLeft);
  if (room < minimumWidth) return std::nullopt;
  QRectF narrowed = frame;
  narrowed.setWidth(room);
  narrowed.moveLeft(roomRight >= roomLeft ? kept.right() + gap : visible.left());
  return narrowed;
}

}  // namespace

bool keepClearOfDetachedChat(TopEdgeMovableDesktopPanel& panel, const ScreenProvider& screens) {
  const QWidget* chat = nullptr;
  for (const auto* window : QApplication::topLevelWidgets()) {
    if (window != &panel && window->isVisible() && window->objectName() == QLatin1String("detachedChatPanel")) {
      chat = window;
    }
  }
  if (!chat) return false;
  const auto* kept = qobject_cast<const TopEdgeMovableDesktopPanel*>(chat);
  if (!kept) return false;
  const QRectF chatFrame = kept->frame();
  const QRectF frame = panel.frame();
  if (!frame.intersects(chatFrame)) return false;
  const auto all = screens.screens();
  const auto chatScreen = std::find_if(all.begin(), all.end(), [&chatFrame](const DesktopScreen& screen) {
    return screen.visibleFrame.contains(chatFrame.center());
  });
  if (chatScreen == all.end()) return false;
  // What the content's own layout needs too: a window not shown yet has not
  // grown to it, so its first showing would be narrowed below it.
  double minimumWidth = std::max<double>(panel.minimumWidth(), 1);
  if (const auto* layout = panel.layout()) {
    for (int at = 0; at < layout->count(); ++at) {
      if (const auto* content = layout->itemAt(at)->widget()) {
        const QMargins margins = layout->contentsMargins();
        minimumWidth = std::max<double>(minimumWidth, content->minimumSizeHint().width() + margins.left() + margins.right());
      }
    }
  }
  if (const auto beside = uncoveringFrame(frame, chatFrame, chatScreen->visibleFrame, minimumWidth)) {
    panel.setFrame(*beside);
    return true;
  }
  // No room beside the chat on its screen: the middle of another screen.
  for (const auto& screen : all) {
    if (screen.visibleFrame == chatScreen->visibleFrame) continue;
    const QRectF visible = screen.visibleFrame;
    QRectF moved(QPointF(0, 0), frame.size().boundedTo(visible.size()));
    moved.moveCenter(visible.center());
    panel.setFrame(moved);
    return true;
  }
  const QRectF edge = frameBeside(frame, chatFrame, chatScreen->visibleFrame);
  if (edge == frame) return false;
  panel.setFrame(edge);
  return true;
}

}  // namespace Orvanta
