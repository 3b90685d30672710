/*
 * Builds the detached visualizer window and turns mouse, pinch, model and service signals into its
 * frame, stacking and capture controls. The controller creates the panel and its root once in
 * install() and plugs two callbacks into the drag surface. For a resize the surface only reports a
 * wanted rectangle or magnification; the controller applies the size limits and moves the panel.
 * Service and model signals reach the canvas through the content widget, and the START or RETRY
 * block through refreshCapture(). Edge drags work in window-system rectangles with y growing
 * downwards, pinches in desktop points with y growing upwards.
 */
#include "app/common/usage/UsageAnalytics.h"
#include "app/audio/visualizer/views/DesktopAudioVisualizerPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/audio/visualizer/views/AudioVisualizerCanvas.h"
#include "app/created-modules/programs/views/ModuleVisualResources.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/controls/ContentShadow.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/ExpandedModulePanel.h"

namespace Orvanta {

namespace {

// The canvas under the window's controls, following the service and the
// model's settings.
class ExpandedAudioVisualizerContent : public QWidget {
 public:
  // Without a SystemAudioVisualizerService behind the model the cast gives null: the canvas still
  // gets its colours and preset, but no levels and no live state.
  ExpandedAudioVisualizerContent(AppModel& model, QWidget* parent) : QWidget(parent), canvas(new AudioVisualizerCanvas(this)) {
    setObjectName(QStringLiteral("expandedAudioVisualizerContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas);
    auto* service = dynamic_cast<SystemAudioVisualizerService*>(model.systemAudioVisualizer());
    // One function sets everything again on any of the signals below, so a new setting needs a
    // line here and its signal in the list. It keeps the model by reference; the connections have
    // this widget as context and end with it.
    const auto follow = [this, &model, service] {
      const auto& palette = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
      const auto& theme = model.tessarineThemeColor();
      canvas->setColor(withAlpha(palette.ink, 0.72));
      // The panel's content casts its shadow, the moving canvas included.
      canvas->setContentShadow(palette.shadow);
      canvas->setThemeColor(QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                             static_cast<float>(theme.blue), 1.0F));
      canvas->setPreset(model.audioVisualizerPreset());
      canvas->setColorMode(model.audioVisualizerColorMode());
      // Requesting permission, idle and failed all count as not live.
      if (service) canvas->setLive(service->state().phase == SystemAudioVisualizerState::Phase::capturing);
    };
    for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::tessarineThemeColorChanged,
                        &AppModel::audioVisualizerPresetChanged, &AppModel::audioVisualizerColorModeChanged}) {
      connect(&model, signal, this, follow);
    }
    if (service) {
      connect(service, &SystemAudioVisualizerService::stateChanged, this, follow);
      connect(service, &SystemAudioVisualizerService::levelsChanged, this,
              [this, service] { canvas->setLevels(service->levels()); });
      // The content can be built in the middle of a capture, so it takes the current levels now
      // instead of waiting for the next levelsChanged.
      canvas->setLevels(service->levels());
    }
    follow();
  }

  AudioVisualizerCanvas* canvas;
};

}  // namespace

// The frame is widened before it is tested, so the test sees the frame that will be used: a saved
// 200 × 150 with a minimum of 360 × 220 is checked and returned as 360 × 220 at its old origin.
// Touching one screen is enough; the frame is not moved further in.
std::optional<QRectF> restoredAudioVisualizerPanelFrame(const std::optional<QString>& saved, QSizeF minimumSize,
                                                        const QList<DesktopScreen>& screens) {
  if (!saved) return std::nullopt;
  QRectF frame = rectFromString(*saved);
  frame.setWidth(std::max(frame.width(), minimumSize.width()));
  frame.setHeight(std::max(frame.height(), minimumSize.height()));
  for (const auto& screen : screens) {
    if (screen.visibleFrame.intersects(frame)) return frame;
  }
  return std::nullopt;
}

// One scale serves both sides, so the aspect ratio holds even at a limit. A 400 × 240 frame
// pinched by -0.5 asks for 0.5 and is clamped to 0.72, but a minimum of 360 × 220 allows no less
// than max(0.9, 0.917), so the result is about 366.7 × 220.
QRectF audioVisualizerPinchFrame(const QRectF& frame, double magnification, const QRectF& bounds, QSizeF minimumSize,
                                 QSizeF maximumSize) {
  const double width = frame.width(), height = frame.height();
  // Guards the divisions below; written as a negation, it also catches NaN.
  if (!(width > 0) || !(height > 0)) return frame;
  const double factor = std::clamp(1 + magnification, 0.72, 1.28);
  const double minScale = std::max(minimumSize.width() / width, minimumSize.height() / height);
  const double maxScale = std::min(maximumSize.width() / width, maximumSize.height() / height);
  // The minimum is applied last and therefore wins when the two limits contradict each other.
  const double scale = std::max(minScale, std::min(factor, maxScale));
  const QSizeF size(width * scale, height * scale);
  const QPointF centred = frame.center() - QPointF(size.width() / 2, size.height() / 2);
  // Desktop points grow upwards, so bounds.top() is the lowest y.
  const double minX = bounds.left(), maxX = bounds.left() + bounds.width();
  const double minY = bounds.top(), maxY = bounds.top() + bounds.height();
  // The inner max() calls make the left edge win. With bounds from 0 to 1000, a width of 600 and a
  // centred x of 500, x becomes 400; a width of 1200 cannot fit, so x becomes 0 and the excess
  // goes off the right side. The next line does the same for y.
  const double x = std::min(std::max(maxX - size.width(), minX), std::max(centred.x(), minX));
  const double y = std::min(std::max(maxY - size.height(), minY), std::max(centred.y(), minY));
  return {QPointF(x, y), size};
}

AudioVisualizerPanelSurface::AudioVisualizerPanelSurface(QWidget* parent) : WindowDragArea(parent) {
  setAccessibleName(tr("Move expanded visualizer"));
  // Without tracking, moves arrive only while a button is down, and the cursor could not follow
  // the edges on hover.
  setMouseTracking(true);
}

// Takes a position in the widget's own coordinates. At a width of 600, x below 6 is the left band
// and x from 594 the right one; in a corner two edges are set together, and in the middle the
// result is empty.
Qt::Edges AudioVisualizerPanelSurface::edgesAt(QPointF position) const {
  Qt::Edges edges;
  if (position.x() < edgeBand) edges |= Qt::LeftEdge;
  if (position.x() >= width() - edgeBand) edges |= Qt::RightEdge;
  if (position.y() < edgeBand) edges |= Qt::TopEdge;
  if (position.y() >= height() - edgeBand) edges |= Qt::BottomEdge;
  return edges;
}

// A zoom is consumed only when a magnify callback is set; other gestures and events stay with the
// base class.
bool AudioVisualizerPanelSurface::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture && magnify) {
      magnify(gesture->value());
      return true;
    }
  }
  return WindowDragArea::event(event);
}

void AudioVisualizerPanelSurface::mousePressEvent(QMouseEvent* event) {
  const Qt::Edges edges = edgesAt(event->position());
  // Anything but a left press in the edge band, with a resize callback set, goes to the base
  // class, which moves the window.
  if (event->button() != Qt::LeftButton || !edges || !resizeWindowTo) return WindowDragArea::mousePressEvent(event);
  resizing_ = edges;
  // Global positions are needed because the widget itself shifts under the pointer when the left
  // or top edge moves.
  pressGlobal_ = event->globalPosition();
  pressGeometry_ = window()->geometry();
  event->accept();
}

// A non-empty resizing_ means an edge drag is under way. Otherwise the move only updates the
// cursor and goes on to the base class, whose drag keeps its own cursor.
void AudioVisualizerPanelSurface::mouseMoveEvent(QMouseEvent* event) {
  if (!resizing_) {
    const Qt::Edges edges = edgesAt(event->position());
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (!isDragging()) {
      setCursor(horizontal && vertical ? ((edges & Qt::LeftEdge) == (edges & Qt::TopEdge) ? Qt::SizeFDiagCursor
                                                                                          : Qt::SizeBDiagCursor)
                : horizontal ? Qt::SizeHorCursor
                : vertical   ? Qt::SizeVerCursor
                             : Qt::OpenHandCursor);
    }
    return WindowDragArea::mouseMoveEvent(event);
  }
  // Measured from the press and applied to the geometry of the press, so rounding does not add up
  // from move to move.
  const QPoint delta = (event->globalPosition() - pressGlobal_).toPoint();
  QRect geometry = pressGeometry_;
  // Each setter moves one edge of the copy and changes its size: with left 100 and width 400, a
  // delta of -30 gives left 70 and width 430. Size limits are left to the callback.
  if (resizing_ & Qt::LeftEdge) geometry.setLeft(pressGeometry_.left() + delta.x());
  if (resizing_ & Qt::RightEdge) geometry.setRight(pressGeometry_.right() + delta.x());
  if (resizing_ & Qt::TopEdge) geometry.setTop(pressGeometry_.top() + delta.y());
  if (resizing_ & Qt::BottomEdge) geometry.setBottom(pressGeometry_.bottom() + delta.y());
  resizeWindowTo(geometry);
  event->accept();
}

void AudioVisualizerPanelSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (!resizing_) return WindowDragArea::mouseReleaseEvent(event);
  resizing_ = {};
  event->accept();
}

// Creates the layers as siblings without a common layout; resizeEvent() and placeCapture()
// position them. The model is kept by reference and has to outlive this widget.
ExpandedAudioVisualizerRoot::ExpandedAudioVisualizerRoot(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("expandedAudioVisualizerRoot"));
  setAccessibleName(tr("Expanded system audio visualizer"));
  // A panel of its own, no scene's window: it takes the text size itself.
  followingAppFontSize(*this, model);
  // The content comes from a factory handed to ModuleVisualResources, so canvas() looks it up on
  // each call instead of keeping a pointer.
  auto* resources = new ModuleVisualResources(
      isModuleVisualResourceActive(model, DesktopModule::audioVisualizer),
      [&model](QWidget* parent) -> QWidget* { return new ExpandedAudioVisualizerContent(model, parent); }, this);
  resources->follow(model, DesktopModule::audioVisualizer);
  resources_ = resources;
  surface_ = new AudioVisualizerPanelSurface(this);
  // Between its controls the header drags the window too.
  auto* header = header_ = new WindowDragArea(this);
  header->setObjectName(QStringLiteral("expandedAudioVisualizerHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(10, 10, 10, 0);
  row->addWidget(new ModulePresentationControls(model, DesktopModule::audioVisualizer, false, header));
  row->addStretch(1);
  header->setMinimumHeight(28);
  header->setAttribute(Qt::WA_TranslucentBackground);
  // Above the drag surface, so that the button takes its clicks.
  capture_ = new QWidget(this);
  capture_->setObjectName(QStringLiteral("expandedAudioVisualizerCapture"));
  auto* captureColumn = new QVBoxLayout(capture_);
  captureColumn->setAlignment(Qt::AlignCenter);
  auto* captureText = new QLabel(capture_);
  captureText->setObjectName(QStringLiteral("captureText"));
  captureText->setTextFormat(Qt::PlainText);
  captureText->setAlignment(Qt::AlignCenter);
  captureText->setWordWrap(true);
  // A text button in the hover style, as the card's START.
  auto* start = new HoverButton(QString(), capture_);
  start->setObjectName(QStringLiteral("captureButton"));
  connect(start, &QAbstractButton::clicked, this,
          [this] { [[maybe_unused]] auto starting = model_.startSystemAudioVisualizer(); });
  captureColumn->addWidget(captureText);
  captureColumn->addWidget(start, 0, Qt::AlignCenter);
  if (auto* service = dynamic_cast<SystemAudioVisualizerService*>(model.systemAudioVisualizer())) {
    connect(service, &SystemAudioVisualizerService::stateChanged, this, &ExpandedAudioVisualizerRoot::refreshCapture);
  }
  // A new text size re-measures the message, after the panel took the size.
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged})
    connect(&model, signal, this, &ExpandedAudioVisualizerRoot::refreshCapture);
  // Lowering the surface first and the resources second leaves the canvas at the bottom, the drag
  // surface over it, then the capture block, with the header on top. In another order the surface
  // would take clicks meant for the controls, or the canvas would cover the surface.
  surface_->lower();
  resources_->lower();
  capture_->raise();
  header->raise();
  // The same values as the controller's minimumSize; change both together.
  setMinimumSize(360, 220);
  connect(resources, &ModuleVisualResources::activeChanged, this, &ExpandedAudioVisualizerRoot::refreshCapture);
  // Has to come after all the layers exist, since it styles, shows and hides each of them.
  refreshCapture();
}

QAbstractButton* ExpandedAudioVisualizerRoot::captureButton() const {
  return capture_->findChild<HoverButton*>(QStringLiteral("captureButton"));
}

// Derives message and action from the service's phase, then hides whatever is empty. Idle gives
// START without text, a failure gives RETRY with its text, and a missing service gives text
// without a button, as there is nothing to start.
void ExpandedAudioVisualizerRoot::refreshCapture() {
  using Phase = SystemAudioVisualizerState::Phase;
  const auto* service = model_.systemAudioVisualizer();
  auto* text = capture_->findChild<QLabel*>(QStringLiteral("captureText"));
  auto* button = static_cast<HoverButton*>(captureButton());
  QString message;
  QString action;
  if (!service) {
    message = tr("System audio capture is unavailable.");
  } else {
    const auto state = service->state();
    switch (state.phase) {
      // Both strings stay empty, which hides the whole block further down, also while the
      // permission is being asked for.
      case Phase::capturing:
      case Phase::requestingPermission: break;
      case Phase::idle: action = tr("START"); break;
      case Phase::failed:
      case Phase::permissionDenied:
        message = state.message.isEmpty() ? tr("System audio capture is unavailable.") : state.message;
        action = tr("RETRY");
        break;
    }
  }
  text->setText(message);
  text->setHidden(message.isEmpty());
  button->setText(action);
  button->setHidden(action.isEmpty());
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  QPalette colours = text->palette();
  colours.setColor(QPalette::WindowText, withAlpha(palette.ink, 0.7));
  text->setPalette(colours);
  button->setLightInk(palette.isForDarkWallpaper);
  button->setFont(scaledFont(10, model_.appFontSize(), QFont::DemiBold));
  // The header's controls stand still; the canvas under them paints its
  // own, as an effect there would draw it twice on every frame.
  setContentShadow(*header_, palette.shadow);
  // Inactive, the window is empty and clear: no header, drag area or capture.
  const bool active = static_cast<const ModuleVisualResources*>(resources_)->isActive();
  header_->setVisible(active);
  surface_->setVisible(active);
  capture_->setHidden(!active || (message.isEmpty() && action.isEmpty()));
  // Last, because the size hint depends on the text, font and visibility set above.
  placeCapture();
}

void ExpandedAudioVisualizerRoot::placeCapture() {
  // Centred at its own size: the rest of the window still drags and pinches.
  capture_->setMaximumWidth(std::max(0, width() - 40));
  QSize size = capture_->sizeHint();
  // The wrapped message as tall as it needs at that width.
  if (capture_->hasHeightForWidth()) size.setHeight(std::max(size.height(), capture_->heightForWidth(size.width())));
  size = size.boundedTo(this->size());
  capture_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

AudioVisualizerCanvas* ExpandedAudioVisualizerRoot::canvas() const {
  // The content class has no Q_OBJECT, so findChild cannot search for its type. The object name
  // picks it out, and the static_cast is valid only while no other widget here bears that name.
  // Null is returned when no content exists.
  const auto* content = resources_->findChild<QWidget*>(QStringLiteral("expandedAudioVisualizerContent"));
  return content ? static_cast<const ExpandedAudioVisualizerContent*>(content)->canvas : nullptr;
}

void ExpandedAudioVisualizerRoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  resources_->setGeometry(rect());
  surface_->setGeometry(rect());
  placeCapture();
  if (auto* header = findChild<QWidget*>(QStringLiteral("expandedAudioVisualizerHeader"), Qt::FindDirectChildrenOnly)) {
    // The header spans the full width and is at least 38 high, or higher when its size hint asks
    // for more.
    header->setGeometry(0, 0, width(), std::max(38, header->sizeHint().height()));
  }
}

DesktopAudioVisualizerPanelController::DesktopAudioVisualizerPanelController(UserDefaults& frameDefaults,
                                                                             const ScreenProvider& screens,
                                                                             QObject* parent)
    : QObject(parent), screens_(screens), frame_(frameDefaults, screens, audioVisualizerPanelFrameKey) {}

// Defined here because the header only forward-declares ExpandedModulePanel, and deleting it
// through the unique_ptr needs the complete type.
DesktopAudioVisualizerPanelController::~DesktopAudioVisualizerPanelController() = default;

// The panel is assembled in a local pointer and moved into panel_ before the frame is attached;
// the sizing and visibility calls at the end return early while panel_ is null.
void DesktopAudioVisualizerPanelController::install(AppModel& model) {
  if (panel_) return;
  model_ = &model;
  auto panel = std::make_unique<ExpandedModulePanel>(screens_, DesktopWindowLevel::normal);
  panel->setWindowTitle(tr("Orvanta system audio visualizer"));
  panel->setObjectName(QStringLiteral("audioVisualizerPanel"));
  panel->setResizable(true);
  // The canvas floats on the desktop: without a compositor the panel paints
  // the backdrop under it, or the picture and its ink would stand on black.
  panel->setPaintsUnderlay(true);
  auto* layout = new QVBoxLayout(panel.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* root = new ExpandedAudioVisualizerRoot(model, panel.get());
  // Behind the root: interaction in the panel counts for the module.
  attachUsageProbe(model.usageRecorder(), DesktopModule::audioVisualizer, root);
  layout->addWidget(root);
  root_ = root;
  root->surface()->magnify = [this](double magnification) { resizeWindow(magnification); };
  root->surface()->resizeWindowTo = [this](QRect geometry) {
    if (!panel_) return;
    // With no screen to measure, 1e6 stands for no upper limit. std::clamp needs its low bound not
    // above the high one, which holds because maximumSize() never goes below minimumSize.
    const QSizeF largest = maximumSize().value_or(QSizeF(1e6, 1e6));
    geometry.setWidth(std::clamp<int>(geometry.width(), static_cast<int>(minimumSize.width()),
                                      static_cast<int>(largest.width())));
    geometry.setHeight(std::clamp<int>(geometry.height(), static_cast<int>(minimumSize.height()),
                                       static_cast<int>(largest.height())));
    // The surface reports window-system coordinates, while the panel's frame is in desktop points.
    panel_->setFrame(screens_.desktopFrame(geometry));
    // Set anew after the move, since the window may now be on another screen with another maximum.
    panel_->setSizeLimits(minimumSize, maximumSize());
  };
  panel_ = std::move(panel);
  frame_.attach(*panel_, model, DesktopModule::audioVisualizer, initialSize,
                [this](const std::optional<QString>& saved) {
                  return restoredAudioVisualizerPanelFrame(saved, minimumSize, screens_.screens());
                });
  clampMaxSizeToScreen();
  updatePanelVisibility();
}

// Leaves 48 points of the visible frame free in each direction, but never goes below the minimum:
// 1920 × 1080 gives 1872 × 1032, while a screen 380 wide gives 360 instead of 332. None is
// returned only when there is no main screen either.
std::optional<QSizeF> DesktopAudioVisualizerPanelController::maximumSize() const {
  std::optional<DesktopScreen> screen = panel_ ? panel_->desktopScreen() : std::nullopt;
  if (!screen) screen = screens_.mainScreen();
  if (!screen) return std::nullopt;
  return QSizeF(std::max(minimumSize.width(), screen->visibleFrame.width() - 48),
                std::max(minimumSize.height(), screen->visibleFrame.height() - 48));
}

void DesktopAudioVisualizerPanelController::clampMaxSizeToScreen() {
  if (!panel_) return;
  const auto maximum = maximumSize();
  // Neither a screen for the window nor a main one: the limit stays.
  if (!maximum && panel_->maximumFrameSize()) return;
  panel_->setSizeLimits(minimumSize, maximum);
}

void DesktopAudioVisualizerPanelController::keepPanelOnScreen() {
  if (!panel_) return;
  clampMaxSizeToScreen();
  frame_.keepOnScreen();
}

// With no screen under the window its own frame serves as the bounds. If there is no main screen
// either, its own size is the maximum too, so a pinch cannot enlarge it.
void DesktopAudioVisualizerPanelController::resizeWindow(double magnification) {
  if (!panel_) return;
  const auto screen = panel_->desktopScreen();
  const QRectF bounds = screen ? screen->visibleFrame : panel_->frame();
  const QRectF frame = audioVisualizerPinchFrame(panel_->frame(), magnification, bounds, minimumSize,
                                                 maximumSize().value_or(panel_->frame().size()));
  panel_->setFrame(frame);
  panel_->setSizeLimits(minimumSize, maximumSize());
  frame_.save();
}

void DesktopAudioVisualizerPanelController::updatePanelVisibility() {
  // model_ is a QPointer and turns null when the model is destroyed, so a late call leaves the
  // panel as it is.
  if (!model_ || !panel_) return;
  frame_.present(model_->menuLaunchedModule() == DesktopModule::audioVisualizer, dashboardIsVisible,
                 model_->showsAudioVisualizerModule(), model_->audioVisualizerIsDetached(),
                 model_->usesDarkDesktopAppearance());
}

// Only hides: panel and root stay built for a later updatePanelVisibility().
void DesktopAudioVisualizerPanelController::orderOut() {
  if (panel_) panel_->hide();
}

}  // namespace Orvanta
