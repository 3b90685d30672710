/*
 * Builds the launch screen and paces its two moving illustrations. One clock asks for frames only
 * while motion is allowed, the view is on screen, the application is active and no suspension
 * reason is held; each frame hands the same time to both cards, which then repaint only their
 * pictures. The view feeds the clock these conditions from window events, the application state
 * and the controller, which also supplies the voice error. Clicks go straight to the controller,
 * so the view holds no setup state of its own.
 */
#include "app/shell/onboarding/OnboardingLaunchView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/onboarding/HolographicSurface.h"
#include "app/shell/onboarding/OnboardingTextAccess.h"

namespace Orvanta {

namespace {

const QColor launchCyan = QColor::fromRgbF(0.2f, 0.78f, 0.92f);

QColor launchCyanAt(double opacity) {
  QColor color = launchCyan;
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

QLabel* launchLabel(const QString& value, int pixelSize, QFont::Weight weight, double opacity, QWidget* parent) {
  auto* result = new QLabel(value, parent);
  result->setTextFormat(Qt::PlainText);
  result->setAlignment(Qt::AlignHCenter);
  auto font = result->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  result->setFont(font);
  // The alpha is written as a whole number and the cast truncates: opacity 0.5 gives 127.5 and so
  // 127.
  result->setStyleSheet(QStringLiteral("color: rgba(255,255,255,%1); background: transparent;")
                            .arg(static_cast<int>(opacity * 255)));
  return result;
}

QPainterPath cardOutline(const QRectF& rect) {
  QPainterPath path;
  // Half a pixel in on each side keeps a 1-pixel pen inside the widget: a card 252 wide is
  // outlined from 0.5 to 251.5. Painting and hit testing share this path, so the clickable shape
  // is the drawn one.
  path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
  return path;
}

constexpr int cardWidth = 14 + 224 + 14;
// Top margin, picture, gap, title, gap, subtitle and bottom margin, 296 in all. surfaceRect() and
// paintEvent() repeat these numbers, so a change here has to be made there too.
constexpr int cardHeight = 20 + 180 + 17 + 24 + 17 + 18 + 20;

}  // namespace

LaunchAnimationClock::LaunchAnimationClock(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

LaunchAnimationClock::~LaunchAnimationClock() = default;

// The timer is dropped before the frame is sent, so that frame reads time 0 and nothing follows
// it. Turning reduced motion off draws through tick() instead, provided no other condition holds
// the clock.
void LaunchAnimationClock::setReducesMotion(bool reduces) {
  if (reducesMotion_ == reduces) return;
  reducesMotion_ = reduces;
  reschedule();
  // The still picture replaces the last frame at once.
  if (reduces) Q_EMIT frame();
}

void LaunchAnimationClock::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  reschedule();
}

void LaunchAnimationClock::setAppActive(bool active) {
  if (appActive_ == active) return;
  appActive_ = active;
  reschedule();
}

// Reasons are held as a set, so a repeated one counts once and the clock resumes only when the
// last is removed. With two reasons held, removing one leaves the set non-empty and nothing is
// rescheduled.
void LaunchAnimationClock::setSessionSuspended(const QString& reason, bool suspended) {
  const bool was = suspended_.isEmpty();
  if (suspended) {
    suspended_.insert(reason);
  } else {
    suspended_.remove(reason);
  }
  if (was != suspended_.isEmpty()) reschedule();
}

bool LaunchAnimationClock::isRunning() const {
  return !reducesMotion_ && visible_ && appActive_ && suspended_.isEmpty();
}

double LaunchAnimationClock::frameTime() const {
  if (reducesMotion_) return 0;
  // The wall clock, not a count of frames, drives the pictures, so after a pause they stand where
  // the present moment puts them.
  return KestrelwoodCore::secondsSinceReferenceDate(clock_->wallNow());
}

void LaunchAnimationClock::reschedule() {
  if (!isRunning()) {
    timer_.reset();
    return;
  }
  // A live timer means the next frame is already due; ticking here would draw an extra one and
  // shift the rhythm.
  if (timer_) return;
  tick();
}

// Each tick arms a single timer for the next one, so late frames cannot pile up. If a frame
// handler pauses the clock, reschedule() drops the timer just armed and the chain ends.
void LaunchAnimationClock::tick() {
  QPointer<LaunchAnimationClock> self(this);
  // Armed before the frame is drawn: a handler may pause the clock.
  timer_ = clock_->startTimer(frameInterval, [self] {
    if (self) self->tick();
  });
  Q_EMIT frame();
}

LaunchChoiceCard::LaunchChoiceCard(bool voice, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), voice_(voice), subtitle_(subtitle) {
  // The button's own text serves as the title paintEvent() draws and as the name assistive
  // technology reads.
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

QSize LaunchChoiceCard::sizeHint() const { return {cardWidth, cardHeight}; }

QRect LaunchChoiceCard::surfaceRect() { return {14, 20, 224, 180}; }

void LaunchChoiceCard::setTime(double time) {
  if (time_ == time) return;
  time_ = time;
  // Only the picture depends on the time, so the title, subtitle and border are left out of the
  // repaint.
  update(surfaceRect());
}

// The corners outside the rounding belong to the widget's rectangle but do not count as the
// button.
bool LaunchChoiceCard::hitButton(const QPoint& position) const { return cardOutline(rect()).contains(position); }

void LaunchChoiceCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  const auto outline = cardOutline(rect());
  // One ground whatever the pointer does: the card is a plain button.
  painter.fillPath(outline, launchCyanAt(0.025));
  painter.strokePath(outline, QPen(launchCyanAt(hasFocus() ? 0.5 : 0.13), 1));
  const QRect surface = surfaceRect();
  // The renderer draws from (0, 0), so the origin moves to the picture's corner and the clip keeps
  // it inside. Restoring brings back card coordinates, which the text below relies on.
  painter.save();
  painter.translate(surface.topLeft());
  painter.setClipRect(QRect(QPoint(), surface.size()));
  HolographicSurface::render(painter, surface.size(), voice_, time_);
  painter.restore();
  QFont titleFont = font();
  titleFont.setPixelSize(17);
  titleFont.setWeight(QFont::Medium);
  painter.setFont(titleFont);
  painter.setPen(Qt::white);
  // QRect::bottom() is the last row inside, 20 + 180 - 1 = 199, hence the 1: the title starts at
  // 217. The subtitle then starts at 258 and ends at 276, leaving the bottom margin of 20.
  const int titleTop = surface.bottom() + 1 + 17;
  painter.drawText(QRect(0, titleTop, width(), 24), Qt::AlignHCenter | Qt::AlignVCenter, text());
  QFont subtitleFont = font();
  subtitleFont.setPixelSize(12);
  painter.setFont(subtitleFont);
  painter.setPen(QColor(255, 255, 255, 128));
  painter.drawText(QRect(0, titleTop + 24 + 17, width(), 18), Qt::AlignHCenter | Qt::AlignVCenter, subtitle_);
}

OnboardingLaunchView::OnboardingLaunchView(DesktopOnboardingController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), animation_(new LaunchAnimationClock(controller.clock(), this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(36, 36, 36, 36);
  column->setSpacing(26);
  auto* product = launchLabel(onboardingText("ORVANTA"), 11, QFont::Medium, 0.5, this);
  product->setFont(withTracking(product->font(), 6));
  // Marked before it has words: assistive technology keeps the first
  // reading of an element it was told about.
  auto* title = launchLabel({}, 36, QFont::Thin, 1.0, this);
  // This replaces the whole font launchLabel() set, so the size and weight are given again.
  title->setFont(fixedFont(36, QFont::Thin, FontDesign::rounded));
  title->setObjectName(QStringLiteral("launchTitle"));
  markAsHeading(*title);
  title->setText(onboardingText("Make this space yours."));
  // The column stands centred in whatever room the view is given.
  column->addStretch(1);
  column->addWidget(product);
  column->addWidget(title);
  column->addWidget(launchLabel(onboardingText("Two ways in. One personal desktop."), 14, QFont::Normal, 0.6, this));
  auto* row = new QHBoxLayout();
  row->setSpacing(28);
  voice_ = new LaunchChoiceCard(true, onboardingText("Voice setup"), onboardingText("Talk, explore, arrange."), this);
  voice_->setObjectName(QStringLiteral("voiceSetup"));
  voice_->setAccessibleDescription(onboardingText("Start an interactive voice orientation using your microphone"));
  graphical_ =
      new LaunchChoiceCard(false, onboardingText("Graphical setup"), onboardingText("Choose, preview, place."), this);
  graphical_->setObjectName(QStringLiteral("graphicalSetup"));
  graphical_->setAccessibleDescription(onboardingText("Configure Orvanta without a microphone"));
  row->addStretch(1);
  row->addWidget(voice_);
  row->addWidget(graphical_);
  row->addStretch(1);
  column->addLayout(row);
  // The caption style's 10 points.
  error_ = launchLabel({}, 10, QFont::Normal, 1.0, this);
  error_->setStyleSheet(QStringLiteral("color: rgb(255,159,10); background: transparent;"));
  column->addWidget(error_);
  column->addStretch(1);
  const auto showError = [this] {
    error_->setText(controller_.voiceError().value_or(QString()));
    error_->setVisible(controller_.voiceError().has_value());
  };
  // Run once by hand, because an error that was set before this view existed sends no change
  // signal.
  showError();
  connect(&controller_, &DesktopOnboardingController::voiceErrorChanged, this, showError);
  connect(voice_, &QAbstractButton::clicked, this, [this] { controller_.startVoiceOrientation(); });
  connect(graphical_, &QAbstractButton::clicked, this, [this] { controller_.switchToGraphicalSetup(); });

  // Connected before the clock gets its conditions, since setReducesMotion(true) emits a frame at
  // once. The clock starts out not visible, so none of the calls below can start it; that waits
  // for the first showEvent().
  connect(animation_, &LaunchAnimationClock::frame, this, [this] {
    const double time = animation_->frameTime();
    voice_->setTime(time);
    graphical_->setTime(time);
  });
  animation_->setReducesMotion(controller_.reducesMotion && controller_.reducesMotion());
  if (controller_.watchReducesMotion) {
    // The watch's callback is held outside this view, so it checks that the clock still exists.
    // The returned watch is kept in motionWatch_ for the view's lifetime.
    QPointer<LaunchAnimationClock> animation(animation_);
    motionWatch_ = controller_.watchReducesMotion([animation](bool reduces) {
      if (animation) animation->setReducesMotion(reduces);
    });
  }
  animation_->setAppActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { animation_->setAppActive(state == Qt::ApplicationActive); });
  // Reasons already in force are copied first; the connection below brings only later changes.
  for (const auto& reason : controller_.suspendedSessionReasons()) animation_->setSessionSuspended(reason, true);
  connect(&controller_, &DesktopOnboardingController::sessionActivityReported, animation_,
          &LaunchAnimationClock::setSessionSuspended);
}

OnboardingLaunchView::~OnboardingLaunchView() = default;

void OnboardingLaunchView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath background;
  background.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 30, 30);
  painter.fillPath(background, QColor::fromRgbF(0.018f, 0.035f, 0.055f));
  painter.strokePath(background, QPen(launchCyanAt(0.12), 1));
}

void OnboardingLaunchView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchWindow();
  refreshVisibility();
}

void OnboardingLaunchView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refreshVisibility();
}

// Runs on each show because a widget may have no native window before it is shown, and may get
// another one when its top level changes. The filter leaves the old window first, so only one
// window is watched.
void OnboardingLaunchView::watchWindow() {
  auto* handle = window()->windowHandle();
  if (handle == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = handle;
  if (handle) handle->installEventFilter(this);
}

// Only observes: the event goes on to the base class and is not consumed here.
bool OnboardingLaunchView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && (event->type() == QEvent::Expose || event->type() == QEvent::Hide ||
                                    event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange)) {
    refreshVisibility();
  }
  return QWidget::eventFilter(watched, event);
}

void OnboardingLaunchView::refreshVisibility() {
  // Read on the next turn: the window's exposure settles after its events.
  QTimer::singleShot(0, this, [this] {
    // The widget's own flag stays true behind a minimised or covered window, so the native window
    // is asked as well; with no window the answer is not visible. Several queued reads do no harm,
    // as setVisible() ignores a repeated value.
    const auto* handle = watchedWindow_.data();
    const bool visible = isVisible() && handle && handle->isExposed() &&
                         handle->visibility() != QWindow::Minimized && handle->visibility() != QWindow::Hidden;
    animation_->setVisible(visible);
  });
}

}  // namespace Orvanta
