/*
 * Shows the timeline's picture on a whole screen under a fading transport bar, and keeps the
 * window it stands in. Editor signals lead to refresh and layoutPicture, while the buttons and the
 * position bar call back into the editor, so the playback state stays there. Pointer movement,
 * showing and scrubbing restart one hide timer, whose firing fades the bar. The controller builds
 * the window on the first present, reuses it later, and remembers when it hid it for deactivation
 * so that it can show it again. The exit button and Escape come back through onDismiss to the
 * controller's dismiss.
 */
#include "app/media-editor/workbench/VideoEditorFullscreenPreview.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/media-editor/composition/VideoEditorVisualComposition.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/workbench/VideoEditorPreviewTitles.h"
#include "app/media-editor/workbench/VideoEditorProgressBar.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/media/MediaVideoSurface.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/model/AppModel.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

VideoEditorFullscreenPreview::VideoEditorFullscreenPreview(AppModel& model, VideoEditorModel& editor,
                                                           std::shared_ptr<Clock> clock,
                                                           std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor), clock_(std::move(clock)), onDismiss_(std::move(onDismiss)) {
  setObjectName(QStringLiteral("videoEditorFullscreenPreview"));
  // Without tracking, Qt sends moves only while a button is held, and a bare pointer would not
  // bring the controls back.
  setMouseTracking(true);
  surface_ = new MediaVideoSurface(this);
  surface_->setGravity(MediaVideoSurface::Gravity::aspectFill);
  // The pointer over the picture then belongs to this widget, whose mouseMoveEvent reveals the
  // controls.
  surface_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  exit_ = new HoverButton(QString(), this);
  exit_->setLeadingSymbol(QStringLiteral("arrow.down.right.and.arrow.up.left"));
  exit_->setSymbolSize(14);
  exit_->setSymbolWeight(QFont::DemiBold);
  exit_->setCentersContent(true);
  exit_->setObjectName(QStringLiteral("fullscreenPreviewExit"));
  exit_->setToolTip(tr("Exit fullscreen preview"));
  exit_->setAccessibleName(tr("Exit fullscreen preview"));
  exit_->setFixedSize(38, 34);
  exit_->setGround(QColor::fromRgbF(0, 0, 0, 0.56F), 9);
  exit_->setHoverColor(systemBlue());
  connect(exit_, &QAbstractButton::clicked, this, [this] {
    if (onDismiss_) onDismiss_();
  });
  top->addWidget(exit_);
  column->addLayout(top);
  column->addStretch(1);
  // Titles stand over the picture here, but are not picked or moved. Their
  // layer is the picture's rectangle, so a title at its edge is cut there
  // rather than spilling over the black bars.
  titlesLayer_ = new QWidget(this);
  titlesLayer_->setObjectName(QStringLiteral("fullscreenPreviewTitles"));
  titlesLayer_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Children stack in the order they are made, so the layer would cover the exit button made
  // before it. This puts it between the picture and the button; the transport, made later, lies
  // above them.
  titlesLayer_->stackUnder(exit_);
  titles_ = new VideoEditorPreviewTitles(editor_, titlesLayer_, false);

  // The transport's own dark plate: above the picture, and faded with the
  // bar's opacity, so its controls stay readable over any frame.
  transport_ = new QWidget(this);
  paintRoundedBackground(*transport_, QColor::fromRgbF(0, 0, 0, 0.62F), 14);
  transport_->setObjectName(QStringLiteral("fullscreenPreviewTransport"));
  // The plate takes the pointer over its own area, so it has to track as well; a move it does not
  // handle goes on to this view.
  transport_->setMouseTracking(true);
  auto* bar = new QHBoxLayout(transport_);
  bar->setContentsMargins(16, 12, 16, 12);
  bar->setSpacing(14);
  play_ = new HoverButton(QString(), transport_);
  play_->setFixedSize(36, 36);
  play_->setSymbolSize(14);
  play_->setSymbolWeight(QFont::DemiBold);
  play_->setCentersContent(true);
  // No radius: a circle in the square button.
  play_->setGround(QColor::fromRgbF(1, 1, 1, 0.12F));
  connect(play_, &QAbstractButton::clicked, this, [this] { editor_.isPlaying() ? editor_.pause() : editor_.play(); });
  bar->addWidget(play_);
  position_ = new VideoEditorProgressBar(transport_);
  position_->setObjectName(QStringLiteral("fullscreenPreviewPosition"));
  position_->setInk(Qt::white);
  position_->setAccent(videoEditorAccent(model_));
  position_->onSeek = [this](double time) { editor_.seek(time); };
  position_->onEditingChanged = [this](bool editing) { editing ? editor_.beginScrubbing() : editor_.endScrubbing(); };
  bar->addWidget(position_, 1);
  readout_ = new QLabel(transport_);
  readout_->setFixedWidth(100);
  readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  readout_->setFont(fixedFont(11, QFont::DemiBold, FontDesign::monospaced));
  bar->addWidget(readout_);
  column->addWidget(transport_);
  // One effect on the plate fades its child controls along with it.
  auto* opacity = new QGraphicsOpacityEffect(transport_);
  opacity->setOpacity(1);
  transport_->setGraphicsEffect(opacity);
  fade_ = new QPropertyAnimation(opacity, "opacity", this);
  fade_->setDuration(fadeMilliseconds);
  fade_->setEasingCurve(QEasingCurve::OutCubic);

  // These signals can share a slot because refresh reads all it shows from the editor again,
  // whichever of them arrives and in whatever order.
  for (auto signal : {&VideoEditorModel::clipsChanged, &VideoEditorModel::isPlayingChanged,
                      &VideoEditorModel::isRebuildingChanged, &VideoEditorModel::currentTimeChanged,
                      &VideoEditorModel::durationChanged}) {
    connect(&editor_, signal, this, &VideoEditorFullscreenPreview::refresh);
  }
  connect(&editor_, &VideoEditorModel::cropAspectChanged, this, &VideoEditorFullscreenPreview::layoutPicture);
  // The window is kept for the next presentation: a theme chosen meanwhile reaches it.
  connect(&model_, &AppModel::tessarineThemeColorChanged, this,
          [this] { position_->setAccent(videoEditorAccent(model_)); });
  // The hide timer can run out during a long drag without hiding anything, so the end of the scrub
  // has to start a new wait; otherwise the bar would stay until the pointer moved.
  connect(&editor_, &VideoEditorModel::isScrubbingChanged, this, [this] {
    editor_.isScrubbing() ? revealControls() : scheduleHide();
  });
  refresh();
}

VideoEditorFullscreenPreview::~VideoEditorFullscreenPreview() = default;

QRect VideoEditorFullscreenPreview::pictureRect() const {
  const QSizeF fitted = fitPreviewSize(size(), cropAspectRatio(editor_.cropAspect()), 1);
  // Rounding comes before centring, so the picture has whole-pixel sides. If the fit for a 1920 ×
  // 1080 view is 1080 × 1080, the picture starts at x = (1920 - 1080) / 2 = 420 and y = 0. An odd
  // spare pixel falls to the right or the bottom.
  const QSize picture(static_cast<int>(std::round(fitted.width())), static_cast<int>(std::round(fitted.height())));
  return {QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture};
}

void VideoEditorFullscreenPreview::revealControls() {
  // The flag keeps a stream of pointer moves from restarting the fade, while each move does
  // restart the hide delay.
  if (!controlsAreVisible_) setControlsVisible(true);
  scheduleHide();
}

void VideoEditorFullscreenPreview::scheduleHide() {
  hideTimer_.reset();
  // Without a clock no hide is planned, and the bar stays once shown.
  if (!clock_) return;
  hideTimer_ = clock_->startTimer(hideDelaySeconds, [this] {
    hideTimer_.reset();
    // The state is asked when the timer fires, not when it was started, so a drag begun in between
    // keeps the bar.
    if (!editor_.isScrubbing()) setControlsVisible(false);
  });
}

void VideoEditorFullscreenPreview::setControlsVisible(bool visible) {
  controlsAreVisible_ = visible;
  // The flag and the mouse handling change at once, ahead of the opacity. A bar that is fading out
  // already lets clicks through, so a button nobody can see well is not pressed.
  transport_->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
  fade_->stop();
  // No start value is set, so the run begins at the opacity of the moment: a bar revealed halfway
  // through its fade rises from there without a jump.
  fade_->setEndValue(visible ? 1.0 : 0.0);
  fade_->start();
}

void VideoEditorFullscreenPreview::refresh() {
  const bool playing = editor_.isPlaying();
  play_->setLeadingSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
  play_->setAccessibleName(playing ? tr("Pause") : tr("Play"));
  play_->setEnabled(!editor_.isRebuilding() && !editor_.clips().empty());
  const double duration = editor_.duration();
  constexpr auto nearest = RoundingRule::toNearestOrAwayFromZero;
  // Both times are rounded by the same rule, so at the end of the timeline the two labels read
  // alike.
  readout_->setText(MediaTimelineRuler::timeLabel(editor_.currentTime(), nearest) + QStringLiteral(" / ") +
                    MediaTimelineRuler::timeLabel(duration, nearest));
  position_->setDuration(duration);
  position_->setCurrentTime(editor_.currentTime());
  const bool video = editor_.hasVideoClips();
  surface_->setVisible(video);
  // The window outlives its presentation and still gets the editor's signals. The visibility test
  // keeps a hidden view from taking the player's pictures away from the preview on screen;
  // showEvent calls refresh to claim them.
  if (video && isVisible()) editor_.setPreviewSurface(surface_);
}

void VideoEditorFullscreenPreview::layoutPicture() {
  surface_->setGeometry(pictureRect());
  titlesLayer_->setGeometry(pictureRect());
  // The titles live inside the layer, so they get its own rectangle, which starts at 0, 0, and not
  // the picture's place in the view.
  titles_->setPictureRect(titlesLayer_->rect());
}

void VideoEditorFullscreenPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The picture covers its own rectangle; this black is what remains as bars around it.
  painter.fillRect(rect(), Qt::black);
}

void VideoEditorFullscreenPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPicture();
}

void VideoEditorFullscreenPreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The picture has its place before refresh hands the surface to the player. revealControls then
  // starts each showing with the bar visible and a full delay ahead.
  layoutPicture();
  refresh();
  revealControls();
}

void VideoEditorFullscreenPreview::hideEvent(QHideEvent* event) {
  // No fade is left waiting for a window that is gone; showEvent starts the next wait.
  hideTimer_.reset();
  QWidget::hideEvent(event);
}

void VideoEditorFullscreenPreview::mouseMoveEvent(QMouseEvent* event) {
  revealControls();
  QWidget::mouseMoveEvent(event);
}

void VideoEditorFullscreenPreview::leaveEvent(QEvent* event) {
  // No more moves arrive once the pointer is outside, so the delay counts from here.
  scheduleHide();
  QWidget::leaveEvent(event);
}

void VideoEditorFullscreenPreview::keyPressEvent(QKeyEvent* event) {
  // Escape with a modifier held goes to the base class like any other key.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (onDismiss_) onDismiss_();
    return;
  }
  QWidget::keyPressEvent(event);
}

VideoEditorFullscreenPreviewController::VideoEditorFullscreenPreviewController(AppModel& model,
                                                                               VideoEditorModel& editor,
                                                                               std::shared_ptr<Clock> clock,
                                                                               QObject* parent)
    : QObject(parent), model_(&model), editor_(editor), clock_(std::move(clock)) {
  // Another application in front hides the preview; coming back shows it.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (!panel_) return;
    if (state != Qt::ApplicationActive && panel_->isVisible()) {
      // The window is hidden directly rather than through dismiss, so dismissed is not emitted and
      // the presentation counts as still going on.
      hiddenForDeactivation_ = true;
      panel_->hide();
    } else if (state == Qt::ApplicationActive && std::exchange(hiddenForDeactivation_, false)) {
      // The exchange has cleared the flag while reading it, so one deactivation leads to one
      // return. A window closed by dismiss has the flag cleared and stays closed when the
      // application comes back.
      panel_->show();
      panel_->raise();
    }
  });
}

VideoEditorFullscreenPreviewController::~VideoEditorFullscreenPreviewController() = default;

void VideoEditorFullscreenPreviewController::present(QScreen* screen) {
  // The view keeps a plain reference to the model, so none is built once the guarded pointer is
  // empty.
  if (!model_) return;
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect target = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
  if (!panel_) {
    // It has no parent and is a window of its own; the unique_ptr owns it, and the view goes with
    // it as its child.
    auto panel = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("videoEditorFullscreenPanel"));
    panel->setWindowTitle(tr("Video fullscreen preview"));
    panel->setAttribute(Qt::WA_OpaquePaintEvent);
    // Light ink on black, whatever the desktop's appearance.
    QPalette black = panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      black.setColor(role, QColor(235, 235, 235));
    }
    panel->setPalette(black);
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The callback holds a guarded pointer, so it does nothing once the controller is gone.
    QPointer<VideoEditorFullscreenPreviewController> self(this);
    view_ = new VideoEditorFullscreenPreview(*model_, editor_, clock_, [self] {
      if (self) self->dismiss();
    }, panel.get());
    layout->addWidget(view_);
    // The panel is stored once its view is in place, so a panel_ that is set means view_ is valid
    // for the calls below.
    panel_ = std::move(panel);
  }
  hiddenForDeactivation_ = false;
  panel_->setGeometry(target);
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
  // Escape is handled in the view's keyPressEvent, so the focus has to be on the view and not just
  // on its window.
  view_->setFocus();
}

void VideoEditorFullscreenPreviewController::dismiss() {
  hiddenForDeactivation_ = false;
  // A repeated dismiss finds the window hidden and stops here, so the signal is not sent twice for
  // one presentation.
  if (!panel_ || !panel_->isVisible()) return;
  panel_->hide();
  emit dismissed();
}

}  // namespace Orvanta
