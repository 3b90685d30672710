/*
 * Paints the program's entities from the runtime's machine and decides when its play may go on.
 * Play and Pause arrive as a change of the runtime's running flag and lead to updateTimer, which
 * starts or drops the ticking; each tick passes that gate again before the program moves forward.
 * The canvas keeps no play state of its own: stopping means clearing the runtime's flag, which its
 * other users see too.
 */
#include "app/created-modules/programs/views/ModuleProgramCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/created-modules/programs/ModuleWireframe.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

namespace {

bool isSolidShape(const std::string& shape) { return !ModuleWireframe::edges(shape).empty(); }

// Any name other than the two curves and corners known here falls back to the full rectangle.
QPainterPath shapePath(const std::string& shape, const QRectF& r) {
  QPainterPath path;
  if (shape == "ellipse") {
    path.addEllipse(r);
  } else if (shape == "triangle") {
    path.moveTo(r.center().x(), r.top());
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
  } else {
    path.addRect(r);
  }
  return path;
}

}  // namespace

ModuleProgramCanvas::ModuleProgramCanvas(ModuleProgramRuntime* runtime, QWidget* parent,
                                         std::shared_ptr<ModuleSceneEnvironment> environment,
                                         std::shared_ptr<const Clock> clock)
    : ModuleSceneCanvas(parent, std::move(environment), std::move(clock)), runtime_(runtime) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // The constructor's parameter has been moved from by now, so the base's member is used.
  connect(environment_.get(), &ModuleSceneEnvironment::thermalStateChanged, this,
          &ModuleProgramCanvas::thermalNotification);
  connect(environment_.get(), &ModuleSceneEnvironment::suspended, this, &ModuleProgramCanvas::suspendNotification);
  // Wire solids stand still or turn with the preference.
  connect(environment_.get(), &ModuleSceneEnvironment::reducesMotionChanged, this, qOverload<>(&QWidget::update));
  if (runtime_) {
    // Play and Pause arrive through the runtime; publications redraw.
    connect(runtime_, &ModuleProgramRuntime::runningChanged, this, &ModuleProgramCanvas::updateTimer);
    connect(runtime_, &ModuleProgramRuntime::revisionChanged, this, qOverload<>(&QWidget::update));
  }
}

ModuleProgramCanvas::~ModuleProgramCanvas() {
  // Disconnected first, so that clearing the running flag below cannot call back into a canvas
  // that is being destroyed.
  if (runtime_) disconnect(runtime_, nullptr, this, nullptr);
  stopTimer();
  stopPlay();
}

void ModuleProgramCanvas::stopPlay() {
  if (runtime_) runtime_->setRunning(false);
}

bool ModuleProgramCanvas::readsKey(std::string_view name) const {
  // A program reads the arrows and Space only.
  static constexpr std::array<std::string_view, 5> programKeys{"left", "right", "up", "down", "space"};
  return std::ranges::find(programKeys, name) != programKeys.end();
}

void ModuleProgramCanvas::updateTimer() {
  if (!runtime_) return;
  // A closed gate clears the running flag as well as the timer, so play does not resume by itself
  // when the scene becomes usable again.
  if (!mayPlay()) {
    stopPlay();
    stopTimer();
    return;
  }
  if (runtime_->running() && runtime_->machine().program.mode == "game") {
    startTicking([this] { timerFired(); });
  } else {
    stopTimer();
  }
}

void ModuleProgramCanvas::stopTimer() { dropTimer(); }

void ModuleProgramCanvas::timerFired() {
  // The gate may end play here, which is why running() is asked again before the tick.
  updateTimer();
  if (runtime_ && runtime_->running()) {
    runtime_->tick(keys());
    update();
  }
}

void ModuleProgramCanvas::thermalNotification() {
  // Pressure that eases also arrives here and changes nothing: play that was stopped stays
  // stopped.
  if (!environment_->isUnderThermalPressure() || !runtime_) return;
  runtime_->setNotice(thermalPlayNotice);
  stopPlay();
  stopTimer();
}

void ModuleProgramCanvas::suspendNotification() {
  stopPlay();
  stopTimer();
}

void ModuleProgramCanvas::paintEvent(QPaintEvent*) {
  if (!runtime_) return;
  QPainter painter(this);
  if (!painter.isActive()) return;
  const double started = clock_->uptime();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.save();
  painter.setClipRect(rect());
  painter.fillRect(rect(), withAlpha(ink_, 0.045));

  // Fits the scene square into the shorter side and centres it. A canvas of 560 x 280 gives s =
  // 0.28, a square of 280 and a left margin of 140; from the scale on, drawing is in scene units.
  const double s = std::min(width(), height()) / 1000.0;
  painter.translate((width() - 1000 * s) / 2, (height() - 1000 * s) / 2);
  painter.scale(s, s);
  painter.setClipRect(QRectF(0, 0, 1000, 1000), Qt::IntersectClip);

  const auto& machine = runtime_->machine();
  const bool threeD = machine.program.camera.has_value();
  const QColor fill = withAlpha(ink_, 0.8);
  const bool still = !runtime_->running() || environment_->reducesMotion();
  for (const auto& entity : machine.program.entities) {
    // Written as a negated comparison so that NaN hides the entity too.
    if (!(machine.resolve(entity.visible) > 0)) continue;
    // Keeps runaway positions within bounds for the painter: x = 5000 becomes 2000, still to the
    // right of the visible square.
    const double x = std::clamp(machine.resolve(entity.x), -1000.0, 2000.0);
    const double y = std::clamp(machine.resolve(entity.y), -1000.0, 2000.0);
    const QRectF box(x, y, entity.width, entity.height);
    if (!entity.isWireSolid()) {
      if (threeD) {
        painter.setPen(QPen(withAlpha(ink_, 0.8), 3));
        painter.setBrush(withAlpha(ink_, 0.07));
      } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
      }
      painter.drawPath(shapePath(entity.shape, box));
    } else if (isSolidShape(entity.shape)) {
      // Drawing the solid changes the painter's opacity, which would otherwise carry over to the
      // entities after it.
      painter.save();
      painter.setPen(QPen(ink_, 3, Qt::SolidLine, Qt::RoundCap));
      ModuleWireframe::draw(entity, machine, still ? 0 : runtime_->tickCount(), still, painter);
      painter.restore();
    } else {
      // A wire solid without an edge list still shows, as a filled box.
      painter.fillRect(box, fill);
    }
  }
  painter.restore();
  // Reported before the check below, so that if recording the frame ends play, the timer is
  // dropped at once.
  runtime_->recordFrame(clock_->uptime() - started);
  if (!runtime_->running()) stopTimer();
}

}  // namespace Orvanta
