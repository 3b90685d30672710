/*
 * Loads a frame of a clip, lets the user mark a point on it and asks the model to balance the clip
 * on that point. Showing the picker starts load(), whose result is kept in frame_ and handed to
 * the frame view; clicks, Return and the accessible press all arrive at startSampling() through
 * sampleRequested. Loading and sampling each have a stop source, renewed at the start and asked to
 * stop when the popup hides. Both tasks can outlast the popup, so they check a QPointer after
 * waiting before they touch it.
 */
#include "app/media-editor/adjust/VideoEditorWhiteBalancePicker.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/hover/ControlHover.h"
#include "app/media-editor/adjust/VideoEditorPanelInk.h"

namespace Orvanta {

QSizeF whiteBalanceFrameDisplaySize(QSize pixels) {
  // An empty size has no aspect and would divide by zero below.
  if (pixels.isEmpty()) return {};
  const double aspect = double(pixels.width()) / pixels.height();
  // The height limit is applied first, then the width limit. 1920 by 1080 would be 604 wide, so it
  // is cut to 440 by 247.5; 1080 by 1920 stays at 191.25 by 340.
  const double width = std::min(aspect * 340, 440.0);
  return {width, width / aspect};
}

namespace {

// The frame's default action takes the sample at the marked point, as
// Return does, so an assistive reader can apply it.
class FrameViewAccessible final : public QAccessibleWidget {
 public:
  explicit FrameViewAccessible(VideoEditorWhiteBalanceFrameView* view) : QAccessibleWidget(view, QAccessible::Graphic) {}
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // The cast holds because frameViewAccessible() creates this interface for the frame view's
    // class name alone.
    if (name == pressAction()) static_cast<VideoEditorWhiteBalanceFrameView*>(widget())->sampleAtMark();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A ring 12 points across: 3 points of black under 1 point of white.
class SampleMarker final : public QWidget {
 public:
  explicit SampleMarker(QWidget* parent) : QWidget(parent) {
    // The ring lies above the frame, so without this it would swallow clicks on the spot it marks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // The black stroke reaches 7.5 from the centre (radius 6 plus half of 3), which just fits the
    // half side of 8.
    setFixedSize(16, 16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(QPen(Qt::black, 3));
    painter.drawEllipse(centre, 6, 6);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawEllipse(centre, 6, 6);
  }
};

QAccessibleInterface* frameViewAccessible(const QString& className, QObject* object) {
  // The name includes the namespace, as Qt's meta-object reports it. Null for other classes leaves
  // them to the remaining factories.
  if (className != QLatin1String("Orvanta::VideoEditorWhiteBalanceFrameView") || !object) return nullptr;
  return new FrameViewAccessible(static_cast<VideoEditorWhiteBalanceFrameView*>(object));
}

}  // namespace

VideoEditorWhiteBalanceFrameView::VideoEditorWhiteBalanceFrameView(QWidget* parent)
    : QWidget(parent), marker_(new SampleMarker(parent ? parent : this)) {
  // Installed before anything asks for the view's interface: the first
  // answer is cached for the object.
  [[maybe_unused]] static const bool accessibleInstalled = (QAccessible::installFactory(frameViewAccessible), true);
  // Without focus the arrow keys and Return would not reach the view.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  setAccessibleName(tr("Video frame for white balance"));
  setAccessibleDescription(tr("Use arrow keys to move the sample point; press Return to apply."));
}

void VideoEditorWhiteBalanceFrameView::setImage(const QImage& image) {
  image_ = image;
  // The widget takes the image's own aspect, so painting into the whole rectangle does not distort
  // it beyond rounding to whole pixels.
  setFixedSize(whiteBalanceFrameDisplaySize(image.size()).toSize());
  placeMarker();
  update();
}

// Turns the sample point, a fraction of the frame, into a position in the marker's parent. It has
// to run whenever the point, the image, or the view's place or visibility changes, as the marker
// does not follow by itself.
void VideoEditorWhiteBalanceFrameView::placeMarker() {
  const QPointF centre(width() * samplePoint_.x(), height() * samplePoint_.y());
  const QPoint place = mapTo(marker_->parentWidget(), centre.toPoint());
  marker_->move(place - QPoint(marker_->width() / 2, marker_->height() / 2));
  // isVisible() is still false while a hidden view gets its image, so the ring appears through
  // showEvent().
  marker_->setVisible(isVisible() && !image_.isNull());
  marker_->raise();
}

void VideoEditorWhiteBalanceFrameView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  placeMarker();
}

void VideoEditorWhiteBalanceFrameView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeMarker();
}

// The marker is normally a sibling, so hiding the view alone would leave the ring standing.
void VideoEditorWhiteBalanceFrameView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  marker_->hide();
}

void VideoEditorWhiteBalanceFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawImage(QRectF(rect()), image_);
}

void VideoEditorWhiteBalanceFrameView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || image_.isNull()) return QWidget::mouseReleaseEvent(event);
  // Stored as fractions of the view: x = 110 of 440 gives 0.25. The mark moves even when the
  // picker ignores the request because a sampling is running.
  samplePoint_ = {event->position().x() / std::max(width(), 1), event->position().y() / std::max(height(), 1)};
  placeMarker();
  emit sampleRequested(samplePoint_);
}

void VideoEditorWhiteBalanceFrameView::sampleAtMark() {
  if (!image_.isNull()) emit sampleRequested(samplePoint_);
}

void VideoEditorWhiteBalanceFrameView::keyPressEvent(QKeyEvent* event) {
  // Also keeps the divisions below from meeting a zero width or height.
  if (image_.isNull()) return QWidget::keyPressEvent(event);
  // One step is the patch's side in the frame's own pixels.
  const double dx = 7.0 / image_.width(), dy = 7.0 / image_.height();
  // On a frame 1920 wide one press moves the mark by 7/1920, about 0.0036, and the limits stop it
  // at the frame's edges. Return leaves the method early because the mark has not moved.
  switch (event->key()) {
    case Qt::Key_Left: samplePoint_.setX(std::max(samplePoint_.x() - dx, 0.0)); break;
    case Qt::Key_Right: samplePoint_.setX(std::min(samplePoint_.x() + dx, 1.0)); break;
    case Qt::Key_Up: samplePoint_.setY(std::max(samplePoint_.y() - dy, 0.0)); break;
    case Qt::Key_Down: samplePoint_.setY(std::min(samplePoint_.y() + dy, 1.0)); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: sampleAtMark(); return;
    default: return QWidget::keyPressEvent(event);
  }
  placeMarker();
}

VideoEditorWhiteBalancePicker::VideoEditorWhiteBalancePicker(VideoEditorModel& editor, QUuid clipID, QWidget* parent)
    : QWidget(parent, Qt::Popup), editor_(editor), clipID_(clipID) {
  setObjectName(QStringLiteral("whiteBalancePicker"));
  // close() therefore ends the picker's life, whether it comes from Cancel, Escape or a stored
  // balance; nothing may rely on the picker afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  // The widest frame, 440, plus the margin of 14 on both sides.
  setMaximumWidth(468);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(14, 14, 14, 14);
  stack->setSpacing(10);
  auto* header = new QHBoxLayout;
  title_ = new QLabel(tr("White balance"), this);
  title_->setObjectName(QStringLiteral("whiteBalanceTitle"));
  header->addWidget(title_);
  header->addStretch(1);
  cancel_ = new HoverButton(tr("Cancel"), this);
  cancel_->setContentPadding(6, 6);
  connect(cancel_, &QAbstractButton::clicked, this, &QWidget::close);
  header->addWidget(cancel_);
  stack->addLayout(header);
  instruction_ = new QLabel(tr("Click a neutral gray patch in this video frame."), this);
  instruction_->setObjectName(QStringLiteral("whiteBalanceInstruction"));
  stack->addWidget(instruction_);
  loading_ = new QWidget(this);
  // As large as a 16:9 frame will be once rounded, so the popup keeps its size when such a frame
  // replaces the placeholder.
  loading_->setFixedSize(440, 248);
  auto* loadingLayout = new QVBoxLayout(loading_);
  auto* spinner = new QProgressBar(loading_);
  // An empty range makes Qt show a busy indicator instead of a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedWidth(120);
  loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
  stack->addWidget(loading_);
  frameView_ = new VideoEditorWhiteBalanceFrameView(this);
  frameView_->setVisible(false);
  connect(frameView_, &VideoEditorWhiteBalanceFrameView::sampleRequested, this,
          &VideoEditorWhiteBalancePicker::startSampling);
  stack->addWidget(frameView_);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("whiteBalanceError"));
  error_->setWordWrap(true);
  error_->setVisible(false);
  stack->addWidget(error_);
  setAppearance(DesktopDashboardPalette::lightWallpaper().ink, 1);
}

void VideoEditorWhiteBalancePicker::setAppearance(const QColor& ink, double fontScale) {
  // The appearance is read off the ink: light ink means a dark ground.
  const bool dark = ink.lightnessF() > 0.5F;
  const QColor surface = DesktopDashboardPalette::forDarkAppearance(dark).surface;
  QPalette colours = palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    colours.setColor(role, panelInk(ink, 0.82));
  }
  colours.setColor(QPalette::Window, surface);
  colours.setColor(QPalette::Base, surface);
  // The progress bar's track, opaque: a style may drop a translucent one.
  colours.setColor(QPalette::Button, inkOver(surface, ink, 0.1));
  setPalette(colours);
  setAutoFillBackground(true);
  // The platform's headline style: 13 points, semibold; a button's: 13.
  stylePanelText(title_, 13 * fontScale, QFont::DemiBold, panelInk(ink, 0.82));
  cancel_->setFont(fixedFont(13 * fontScale, QFont::Normal));
  cancel_->setLightInk(dark);
  styleCaptionText(instruction_, ink, fontScale);
  styleCaptionText(error_, ink, fontScale);
  // A new text scale changes the labels' sizes, so an open popup has to be fitted again.
  if (isVisible()) adjustSize();
}

void VideoEditorWhiteBalancePicker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Guards against a second load when the popup is shown again with its frame already there.
  if (!loadStarted_) {
    loadStarted_ = true;
    load();
  }
}

void VideoEditorWhiteBalancePicker::hideEvent(QHideEvent* event) {
  // This is only a request: the tasks finish later, by themselves, and may find the picker
  // deleted.
  loadStop_.request_stop();
  // Shown again, a picker without its frame loads it anew.
  if (!frame_) loadStarted_ = false;
  samplingStop_.request_stop();
  QWidget::hideEvent(event);
}

void VideoEditorWhiteBalancePicker::keyPressEvent(QKeyEvent* event) {
  // The focused frame view passes on keys it does not use, so Escape arrives here from there too.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void VideoEditorWhiteBalancePicker::showError(const QString& text) {
  error_->setText(text);
  error_->setVisible(true);
  adjustSize();
}

void VideoEditorWhiteBalancePicker::load() {
  // A stop source that was asked to stop stays that way; without a new one, a load after a hide
  // would be cancelled from the start.
  loadStop_ = std::stop_source{};
  // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
  // its parameters but not the temporary lambda's captures. The model is held by reference and
  // must outlive the task.
  [](QPointer<VideoEditorWhiteBalancePicker> picker, VideoEditorModel& editor, QUuid clipID,
     std::stop_token stop) -> QCoro::Task<void> {
    auto frame = co_await editor.loadWhiteBalanceFrame(clipID, stop);
    // Cancelled by the picker itself: nothing to tell.
    if (!picker || (!frame && frame.error().isCancellation())) co_return;
    picker->loading_->setVisible(false);
    if (!frame) {
      picker->showError(frame.error().text);
      co_return;
    }
    // Kept as well as shown, since startSampling() hands the whole frame back to the model. The
    // image goes in before the view is made visible, so its size is settled when the popup is
    // fitted.
    picker->frame_ = std::move(*frame);
    picker->frameView_->setImage(picker->frame_->image);
    picker->frameView_->setVisible(true);
    picker->adjustSize();
    // Lets the arrows and Return work at once, without a click first.
    picker->frameView_->setFocus();
  }(this, editor_, clipID_, loadStop_.get_token());
}

void VideoEditorWhiteBalancePicker::startSampling(QPointF point) {
  if (sampling_ || !frame_) return;
  sampling_ = true;
  samplingStop_ = std::stop_source{};
  // The frame is passed by value, so the task keeps its own copy if the popup is deleted
  // meanwhile.
  [](QPointer<VideoEditorWhiteBalancePicker> picker, VideoEditorModel& editor, VideoEditorWhiteBalanceFrame frame,
     QPointF point, std::stop_token stop) -> QCoro::Task<void> {
    const auto applied = co_await editor.applyWhiteBalance(std::move(frame), point, stop);
    if (!picker) co_return;
    // Reset before the outcome is looked at, so after a failure the user can try another point.
    picker->sampling_ = false;
    if (applied) {
      picker->close();
      co_return;
    }
    picker->showError(applied.error().text);
  }(this, editor_, *frame_, point, samplingStop_.get_token());
}

}  // namespace Orvanta
