/*
 * Drives a race session from a widget: a timer aiming at 30 ticks a second steps the session with
 * the held keys and asks a frame thread for a picture, which a later paint scales to the widget.
 * Several canvases may show one session, so a shared map names the one that drives it; an enabled
 * canvas takes keys and can displace a preview. updateRunState() weighs visibility, ownership and
 * race state, and a set timer_ marks a canvas as driving. renderFrame() hands the frame thread a
 * copy of the engine, so the session can step on while a picture is drawn.
 */
#include "app/games/rally-views/RallyCanvas.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>
#include <map>

#include "app/kit/windows/FirstPictureHold.h"
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyScene.h"
#include "app/games/rally-session/RallySession.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/desktop/PositionalKeys.h"
#include "app/platform/scene/SceneFrameThread.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"

namespace Orvanta {

// Made once OpenGL is loaded, then used only inside the jobs given to the frame thread. Each job
// shares ownership, so a job still held after the canvas lets go keeps its scene and course alive.
struct RallyCanvas::FrameWork {
  std::unique_ptr<Rally::RallyScene> scene;
  // An engine of the drawn race's course: its terrain caches fill on every
  // lookup, so the thread asks its own, never the session's.
  std::optional<Rally::RallyEngine> course;
};

namespace {

constexpr double tickSeconds = 1.0 / 30;
constexpr double maximumInternalWidth = 960;

// The canvas that drives each session now (the session's render owner).
std::map<const RallySession*, const RallyCanvas*>& renderOwners() {
  // A session without an entry has no driver; entries are erased, not set to null.
  static std::map<const RallySession*, const RallyCanvas*> owners;
  return owners;
}

const RallyCanvas* renderOwner(const RallySession& session) {
  const auto it = renderOwners().find(&session);
  return it == renderOwners().end() ? nullptr : it->second;
}

// The map and the session's drivenByView flag change together here, so writing to the map directly
// would let them disagree.
void setRenderOwner(RallySession& session, const RallyCanvas* canvas) {
  if (canvas) renderOwners()[&session] = canvas;
  else renderOwners().erase(&session);
  session.drivenByView = canvas != nullptr;
}

// Keys that act once per press and go straight to the session; auto-repeats are dropped in
// keyPressEvent().
bool isPressKey(std::uint16_t key) {
  using namespace MacKey;
  return key == space || key == h || key == j || key == f5 || key == f6 || key == f8;
}

// Keys whose state counts: they stay in keys_ from press to release, and each step reads the whole
// set.
bool isHeldKey(std::uint16_t key) {
  using namespace MacKey;
  return key == w || key == a || key == s || key == d || key == b || key == f7 || key == left || key == right ||
         key == down || key == up;
}

// Adds the two keys the canvas handles itself: c switches the hood view and p stops the session.
bool isCanvasKey(std::uint16_t key) {
  return isPressKey(key) || isHeldKey(key) || key == MacKey::c || key == MacKey::p;
}

std::optional<std::uint16_t> keyCode(const QKeyEvent& event) {
  return macVirtualKeyCode(event.nativeScanCode(), event.key());
}

// Keeps the order of the profiles, so an index into one list fits the other.
std::vector<Rally::RallyBadge> badges(const std::vector<Rally::RallyProfile>& profiles) {
  std::vector<Rally::RallyBadge> result;
  result.reserve(profiles.size());
  for (const auto& profile : profiles) result.push_back({profile.name, profile.thumbnail});
  return result;
}

}  // namespace

RallyCanvas::RallyCanvas(RallySession& session, std::shared_ptr<Clock> clock,
                         std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent)
    : QWidget(parent),
      session_(&session),
      clock_(std::move(clock)),
      environment_(environment ? std::move(environment) : systemSceneEnvironment()) {
  setObjectName(QStringLiteral("rallyCanvas"));
  setAccessibleName(QStringLiteral("Race view"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Covered in a column's launch reveal until the first picture is drawn.
  firstPicture_ = FirstPictureHold::attach(*this);
  setFocusPolicy(Qt::NoFocus);
  // Taken before the connections below, so a session already running is not mistaken for one that
  // has just started.
  wasRunning_ = session.running();
  renderFrame();
  // A null window counts as a change for everyone; otherwise only a change of this canvas's own
  // window matters.
  connect(environment_.get(), &ModuleSceneEnvironment::keyWindowChanged, this, [this](QWidget* window) {
    if (!window || window == this->window()) updateRunState();
  });
  connect(environment_.get(), &ModuleSceneEnvironment::thermalStateChanged, this,
          [this] { halt(RallyStopCause::thermalPressure); });
  connect(environment_.get(), &ModuleSceneEnvironment::suspended, this, [this] { halt(RallyStopCause::systemPause); });
  connect(&session, &RallySession::changed, this, &RallyCanvas::sessionChanged);
}

RallyCanvas::~RallyCanvas() {
  // What the halt below sets off must not reach a canvas being destroyed.
  disconnect(environment_.get(), nullptr, this, nullptr);
  if (session_) disconnect(session_, nullptr, this, nullptr);
  halt();
  if (session_ && renderOwner(*session_) == this) setRenderOwner(*session_, nullptr);
  if (frames_) {
    // Disconnected before the thread object goes, so a late picture cannot call into a
    // half-destroyed canvas.
    disconnect(frames_.get(), nullptr, this, nullptr);
    frames_.reset();
  }
}

bool RallyCanvas::ownsSession() const { return session_ && renderOwner(*session_) == this; }

void RallyCanvas::setRaceEnabled(bool enabled) {
  enabled_ = enabled;
  setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
  renderFrame();
  updateRunState();
}

bool RallyCanvas::isActive() const { return moduleSceneMayPlay(*this, true, *environment_); }

// True only while the clock is at zero, the countdown still at its full 3 and the session idle.
// The orbit camera, dragging and the wheel all depend on it.
bool RallyCanvas::inPreRace() const {
  const auto& engine = session_->engine();
  return engine.elapsed == 0 && engine.countdown == 3 && !session_->running();
}

// The engine's time stands still after the finish, so clock time since renderFrame() first saw the
// finish is added. With elapsed at 90, a fall at 89 and one second gone by, time is 91 and the
// burst is active only if burstLength exceeds 2. Before that first renderFrame() the answer is
// false.
bool RallyCanvas::finishEffectActive() const {
  const auto& engine = session_->engine();
  if (!engine.finished || !finishEffectClock_) return false;
  const double time = engine.elapsed + (clock_->uptime() - *finishEffectClock_);
  return std::ranges::any_of(engine.bodies, [time](const Rally::RallyBody& body) {
    return body.fall && body.fall->time > time - Rally::RallyFallRenderer::burstLength;
  });
}

void RallyCanvas::setDrivesUnowned(bool drives) {
  drivesUnowned_ = drives;
  updateRunState();
}

// Starts, keeps or ends this canvas's driving to suit the present state. It may be called at any
// moment: a canvas that already drives and still may do so is left as it is.
void RallyCanvas::updateRunState() {
  if (!session_) return;
  const RallyCanvas* owner = renderOwner(*session_);
  if (!enabled_) {
    // A preview watches: seen is enough, it takes no keys.
    if (!drivesUnowned_ || (!session_->running() && !finishEffectActive()) ||
        !moduleSceneIsSeen(*this, *environment_) || (owner && owner != this)) {
      // The last picture is requested before ownership is given up, because renderFrame() reads
      // ownership to decide whether the race counts as moving.
      if (timer_ && ownsSession()) renderFrame();
      timer_.reset();
      if (ownsSession()) setRenderOwner(*session_, nullptr);
      return;
    }
    if (!timer_) {
      setRenderOwner(*session_, this);
      nextDue_ = clock_->uptime();
      schedule();
    }
    return;
  }
  if (!isActive()) {
    const QWidget* shown = window();
    // The first matching cause wins: heat, then a window that is not the key window, then simply
    // being out of view.
    halt(environment_->isUnderThermalPressure()          ? RallyStopCause::thermalPressure
         : shown && !environment_->isKeyWindow(*shown) ? RallyStopCause::inactiveWindow
                                                        : RallyStopCause::notInView);
    return;
  }
  if (!session_->running() && !finishEffectActive()) {
    if (timer_) renderFrame();
    timer_.reset();
    // A key still held at the end must not steer the next race.
    keys_.clear();
    if (ownsSession()) setRenderOwner(*session_, nullptr);
    return;
  }
  // A playing canvas takes the race over from a preview.
  if ((owner == nullptr || owner == this || !owner->enabled_) && !timer_) {
    // A preview that loses the session here notices on its next tick: updateRunState() finds
    // another owner and drops its timer without stopping the race.
    setRenderOwner(*session_, this);
    setFocus(Qt::OtherFocusReason);
    nextDue_ = clock_->uptime();
    schedule();
  }
}

void RallyCanvas::schedule() {
  // One-shot timers on the model's clock, re-armed each tick at a steady
  // pace; a canvas that fell behind skips the frames it missed.
  const double now = clock_->uptime();
  // Counting from the due time, not from now, keeps lateness from adding up: due at 10.033 but run
  // at 10.040, the next tick is due at 10.067, 0.027 away. Run at 10.5 instead, it is due at once,
  // and the missed ticks are not made up.
  nextDue_ = std::max(nextDue_ + tickSeconds, now);
  timer_ = clock_->startTimer(nextDue_ - now, [this] { tick(); });
}

// An enabled canvas stops the session only if it drives it or nobody does, so a race driven by
// another canvas goes on. A preview merely gives up ownership and leaves the race running.
void RallyCanvas::halt(RallyStopCause cause) {
  if (session_ && enabled_) {
    const RallyCanvas* owner = renderOwner(*session_);
    if (owner == nullptr || owner == this) {
      session_->stop(cause);
      setRenderOwner(*session_, nullptr);
    }
  } else if (ownsSession()) {
    setRenderOwner(*session_, nullptr);
  }
  timer_.reset();
  keys_.clear();
}

void RallyCanvas::tick() {
  // This timer has fired; a new one is armed only while the canvas drives.
  timer_.reset();
  if (!session_) return;
  // Armed before updateRunState(), which takes an empty timer_ to mean the canvas is not driving
  // and would claim the session, take the focus and restart the pacing on each tick.
  schedule();
  updateRunState();
  // updateRunState() has ended the driving, so neither step nor draw.
  if (!timer_) return;
  // Ticks go on after the race for the finish effect; those only draw.
  if (session_->running()) session_->step(keys_);
  renderFrame();
}

void RallyCanvas::sessionChanged() {
  if (!session_) return;
  const bool running = session_->running();
  const bool started = running && !wasRunning_;
  const bool stopped = !running && wasRunning_;
  // Stored before the calls below, so a change signalled from within them is not taken for the
  // same start or stop again.
  wasRunning_ = running;
  // The driving canvas draws on its ticks; the others follow changes
  // outside races, and a race's start and stop.
  if (!timer_ && (!running || started || stopped)) renderFrame();
  if (started || stopped || running) updateRunState();
}

void RallyCanvas::renderFrame() {
  if (!session_) return;
  RallySession& session = *session_;
  const auto& engine = session.engine();
  double extra = 0;
  if (engine.finished) {
    // Starts at the first call that sees the finish and is kept until an unfinished engine clears
    // it, ready for the next race.
    if (!finishEffectClock_) finishEffectClock_ = clock_->uptime();
    extra = std::max(clock_->uptime() - *finishEffectClock_, 0.0);
  } else {
    finishEffectClock_.reset();
  }
  std::optional<Rally::RallyScene::Pose> pose;
  const int local = session.localRacerIndex();
  if (enabled_ && inPreRace() && local >= 0 && std::size_t(local) < engine.bodies.size())
    pose = Rally::rallyOrbitPose(engine, local, session.mode() == RallyMode::local, orbit_);
  // The hood view waits for the race to begin, leaving the view before the start to the orbit
  // camera.
  const bool begun = engine.elapsed != 0 || engine.countdown != 3 || session.running();
  const bool hood = session.hoodView() && session.hasSingleDriver() && begun;
  const bool spectating = session.isSpectating();
  const std::uint64_t hidden =
      session.mode() == RallyMode::local ? 3U : (local < 64 ? std::uint64_t(1) << local : 0U);
  // wasRacing_ still holds the previous call's state, so the first picture after a start is not
  // yet racing; the second is.
  const bool racing = (enabled_ || ownsSession()) && session.running() && wasRacing_;
  wasRacing_ = session.running();
  // The finish clock and wasRacing_ above are kept up to date even when nothing can be drawn, so
  // this return must stay below them.
  if (!frames_ || !isVisible()) return;
  // A large view draws at a reduced internal size (the course is soft) and
  // is scaled up: the software renderers' cost grows with the pixels.
  const qreal ratio = devicePixelRatioF();
  // Never enlarges. A view 1200 wide at ratio 2 has 2400 pixels, giving a scale of 0.4 and a
  // picture 960 wide; the inner maximum avoids dividing by zero.
  const qreal scale = std::min(1.0, maximumInternalWidth / std::max(1.0, width() * ratio));
  const QSize size = (QSizeF(this->size()) * ratio * scale).toSize();
  if (size.isEmpty()) return;
  const double aspect = double(std::max(width(), 1)) / double(std::max(height(), 1));
  const double effectClock = engine.elapsed + extra;
  std::vector<QRectF> covered;
  covered.reserve(covered_.size());
  const double w = std::max(width(), 1), h = std::max(height(), 1);
  // Turned into fractions of the view, which hold at any internal size: x 100 in a view 400 wide
  // becomes 0.25.
  for (const QRectF& area : covered_) covered.emplace_back(area.x() / w, area.y() / h, area.width() / w, area.height() / h);
  // The engine is copied here, on the calling thread. Holding the copy by pointer also lets the
  // job replace its terrain and canyon, which a plain captured value would not allow in a
  // non-mutable lambda.
  frames_->request(
      [work = work_, engine = std::make_shared<Rally::RallyEngine>(engine), focus = session.viewedRacerIndex(),
       bodies = session.displayedBodies(), racing, profiles = badges(session.profiles()),
       shared = session.mode() == RallyMode::local && !spectating, spectating, hidden, effectClock,
       hood, pose, aspect, covered = std::move(covered)] {
        // Rebuilt only for another seed or stage, so the filled terrain caches carry over from
        // picture to picture.
        if (!work->course || work->course->seed != engine->seed || work->course->stage != engine->stage)
          work->course.emplace(engine->seed, engine->setups, engine->stage, engine->distance);
        engine->terrain = work->course->terrain;
        engine->canyon = work->course->canyon;
        if (!work->scene) work->scene = std::make_unique<Rally::RallyScene>();
        work->scene->render(*engine, focus, bodies, racing, profiles, shared, spectating, hidden, effectClock, false, hood,
                            pose, aspect, covered);
        return SceneFrameThread::View{work->scene->scene().get(), work->scene->camera().get()};
      },
      size);
}

void RallyCanvas::startFrames() {
  // The offscreen platform has no OpenGL: there the canvas runs without
  // drawing its scene.
  if (framesAsked_ || QGuiApplication::platformName() == QStringLiteral("offscreen")) return;
  // Set at the first request, since each paint comes through here and OpenGL may not be loaded by
  // the next one.
  framesAsked_ = true;
  whenOpenGLIsLoaded(this, [this] {
    work_ = std::make_shared<FrameWork>();
    frames_ = std::make_unique<SceneFrameThread>();
    connect(frames_.get(), &SceneFrameThread::frameDrawn, this, [this](const QImage& picture) {
      picture_ = picture;
      update();
    });
    // Earlier calls returned without a frame thread, so the first picture has to be asked for
    // here.
    renderFrame();
  });
}

// Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press. With a modifier
// held, the key is left to the shortcuts.
bool RallyCanvas::event(QEvent* event) {
  // The race's keys are the canvas's while it has the focus, not shortcuts'.
  if (event->type() == QEvent::ShortcutOverride && enabled_) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (const auto code = keyCode(*key); code && isCanvasKey(*code) && key->modifiers() == Qt::NoModifier) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void RallyCanvas::keyPressEvent(QKeyEvent* event) {
  const auto code = keyCode(*event);
  if (!enabled_ || !code || !session_) return QWidget::keyPressEvent(event);
  RallySession& session = *session_;
  const bool repeat = event->isAutoRepeat();
  // Tested first because left and right are also held keys; while spectating they change the
  // viewed racer instead of steering.
  if (session.isSpectating() && (*code == MacKey::left || *code == MacKey::right)) {
    if (!repeat) {
      session.cycleSpectator(*code == MacKey::left ? -1 : 1);
      renderFrame();
    }
  } else if (isPressKey(*code)) {
    if (!repeat) session.pressKey(*code);
  } else if (*code == MacKey::c) {
    if (!repeat && session.hasSingleDriver() && !session.isSpectating()) {
      session.setHoodView(!session.hoodView());
      renderFrame();
    }
  } else if (*code == MacKey::p) {
    session.stop();
    updateRunState();
  } else if (isHeldKey(*code)) {
    keys_.insert(*code);
  } else {
    return QWidget::keyPressEvent(event);
  }
  event->accept();
}

// Works without checking enabled_, so a key held while the canvas is disabled is still let go.
void RallyCanvas::keyReleaseEvent(QKeyEvent* event) {
  const auto code = keyCode(*event);
  if (!code) return QWidget::keyReleaseEvent(event);
  // Under X a held key repeats as release and press pairs marked as repeats.
  if (!event->isAutoRepeat()) keys_.erase(*code);
  event->accept();
}

void RallyCanvas::focusOutEvent(QFocusEvent* event) {
  // The releases will go to another widget, so keys left in the set would seem held down.
  keys_.clear();
  QWidget::focusOutEvent(event);
}

void RallyCanvas::mousePressEvent(QMouseEvent* event) {
  if (enabled_) setFocus(Qt::MouseFocusReason);
  lastDrag_ = event->position();
  event->accept();
}

void RallyCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  orbit_ = {};
  renderFrame();
  event->accept();
}

void RallyCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF delta = event->position() - lastDrag_;
  // Updated before the early return, so a drag that begins to count midway does not jump by the
  // distance already covered.
  lastDrag_ = event->position();
  if (!(event->buttons() & Qt::LeftButton) || !enabled_ || !session_ || !inPreRace()) return;
  orbit_.yaw += delta.x() * -0.012;
  // Dragging 50 points down adds 0.5 to the pitch, and the clamp holds it between 0.08 and 1.25.
  orbit_.pitch = std::clamp(orbit_.pitch + delta.y() * 0.01, 0.08, 1.25);
  renderFrame();
  event->accept();
}

void RallyCanvas::wheelEvent(QWheelEvent* event) {
  if (!enabled_ || !session_ || !inPreRace()) return QWidget::wheelEvent(event);
  // A notch counts as 15 points, as the platform's wheels scroll.
  const double deltaY = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 15;
  orbit_.distance = std::clamp(orbit_.distance + deltaY * 0.08, 5.0, 35.0);
  renderFrame();
  event->accept();
}

void RallyCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateRunState();
  renderFrame();
}

void RallyCanvas::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateRunState();
}

void RallyCanvas::setCoveredAreas(std::vector<QRectF> areas) {
  if (areas == covered_) return;
  covered_ = std::move(areas);
  // A driving canvas picks the new areas up on its next tick.
  if (!timer_) renderFrame();
}

void RallyCanvas::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

// Leaves the painter clipped for the caller's drawing. The corners are filled before the clip is
// set, since an opaque-painting widget gets no background from Qt and the clip would keep the fill
// out of them.
void clipRallyScenePaint(QPainter& painter, const QWidget& widget, double cornerRadius) {
  painter.setRenderHint(QPainter::Antialiasing);
  if (cornerRadius > 0) {
    // What lies behind the rounded corners.
    painter.fillRect(widget.rect(), widget.palette().color(QPalette::Window));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(widget.rect()), cornerRadius, cornerRadius);
    painter.setClipPath(rounded);
  }
}

void RallyCanvas::paintEvent(QPaintEvent*) {
  // The frame thread and its driver context are made at the first paint,
  // when part of the canvas is on screen: a card below the end of a long
  // column makes none.
  startFrames();
  QPainter painter(this);
  clipRallyScenePaint(painter, *this, cornerRadius_);
  // Until a picture arrives a plain colour stands in, and the first-picture hold is not released.
  if (picture_.isNull()) {
    painter.fillRect(rect(), QColor(21, 47, 56));
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Stretched to the widget, as the picture may have the reduced internal size or predate a
  // resize.
  painter.drawImage(QRectF(rect()), picture_);
  ++framesPainted_;
  if (firstPicture_) firstPicture_->release();
}

void RallyCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The driving canvas draws the new size on its next tick.
  if (!timer_) renderFrame();
}

void RallyCanvas::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) updateRunState();
}

}  // namespace Orvanta
