/*
 * Animates flights as functions of elapsed time: flightFrame turns a flight and a time into
 * positions and opacities, paintFlight draws that frame, and paintGlowingFlight puts a glow
 * beneath it. When the controller's flights change, follow shows the panel and starts the ticking,
 * or hides it and stops. Each tick asks for a repaint of the touched region, and paintEvent works
 * the frames out again from the same clock, so a late tick skips ahead instead of slowing the
 * flight. The view never removes a flight: the controller's list becoming empty is what ends the
 * animation.
 */
#include "app/shell/onboarding/VoiceModuleFlightsView.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/wallpapers/views/WindowOcclusion.h"

namespace Orvanta {

namespace {

double flightClamp(double x) { return std::clamp(x, 0.0, 1.0); }
// Eases in and out with no slope at either end: 0.25 gives about 0.16, 0.5 gives 0.5. The input
// must be clamped first, as 2 would give -4.
double flightSmooth(double x) { return x * x * (3 - 2 * x); }

const QColor flightCyan = QColor::fromRgbF(0.2f, 0.78f, 1.0f);

QColor flightCyanAt(double opacity) {
  QColor color = flightCyan;
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

// What a frame may paint, with room for the trail's width and the name.
QRectF paintedArea(const FlightFrame& frame) {
  // A cubic curve stays within the bounding box of its four points, so this area holds for the
  // whole flight without sampling the curve. The margins of 160 and 30 cover the name's box, which
  // reaches 150 and 15 from its centre.
  const auto [left, right] = std::minmax({frame.start.x(), frame.control1.x(), frame.control2.x(), frame.end.x()});
  const auto [top, bottom] = std::minmax({frame.start.y(), frame.control1.y(), frame.control2.y(), frame.end.y()});
  return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-160, -30, 160, 30) | frame.destination.adjusted(-2, -22, 2, 22);
}

// The flight drawn with its cyan glow (0.55, about 8 points, no offset)
// beneath it: the layer's coverage averaged down and smoothed back up, which
// costs a few small scalings per frame instead of a blur filter.
void paintGlowingFlight(QPainter& painter, const FlightFrame& frame, const QString& name, const QColor& foreground,
                        qreal pixelRatio) {
  // The extra 10 points leave room for the glow to spread; tick grows its region by the same
  // amount, and the two must stay equal or the glow's edge is cut.
  const QRect area = paintedArea(frame).adjusted(-10, -10, 10, 10).toAlignedRect();
  if (area.isEmpty() || frame.opacity <= 0) return;
  // The layer is sized in device pixels but painted in points: an area of 400 by 200 at a ratio of
  // 2 becomes 800 by 400 pixels.
  QImage layer(area.size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(pixelRatio);
  layer.fill(Qt::transparent);
  {
    QPainter flight(&layer);
    flight.translate(-area.topLeft());
    paintFlight(flight, frame, name, foreground);
  }
  constexpr int spread = 6;
  // Rounding up keeps even a tiny layer at one pixel or more, as an empty size would give no
  // image. A width of 800 becomes 134.
  const QSize small((layer.width() + spread - 1) / spread, (layer.height() + spread - 1) / spread);
  QImage glow = layer.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(layer.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  {
    QPainter tint(&glow);
    // This mode keeps the blurred coverage and replaces its colour, so the name and the white of
    // the band glow cyan too.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(glow.rect(), flightCyan);
  }
  glow.setDevicePixelRatio(pixelRatio);
  painter.save();
  painter.setOpacity(painter.opacity() * 0.55);
  painter.drawImage(area.topLeft(), glow);
  painter.restore();
  painter.drawImage(area.topLeft(), layer);
}

}  // namespace

// Cubic Bézier: u = 0 gives start and u = 1 gives end. Halfway, the points weigh 1/8, 3/8, 3/8 and
// 1/8.
QPointF FlightFrame::at(double u) const {
  const double v = 1 - u;
  return v * v * v * start + 3 * v * v * u * control1 + 3 * v * u * u * control2 + u * u * u * end;
}

FlightFrame flightFrame(const VoiceModuleFlight& flight, const QRectF& screen, double elapsed) {
  FlightFrame frame;
  const double t = elapsed;
  frame.eased = flightSmooth(flightClamp(t / flightDuration));
  const double landing = std::max(t - flightDuration, 0.0);
  // The outline starts to grow on arrival. At 1.21 s, 0.36 s have passed since then, half of 0.72,
  // so a card 200 high is outlined down to 100.
  const double grown = t < flightDuration ? 0 : flightSmooth(flightClamp((t - flightDuration) / 0.72));
  const QPointF origin = screen.topLeft();
  frame.start = flight.source.center() - origin;
  frame.end = QPointF(flight.destination.center().x(), flight.destination.top() + 16) - origin;
  const double dx = frame.end.x() - frame.start.x();
  // The bend is 30% of the horizontal distance, at most 110, and keeps its direction: a dx of 200
  // gives 60, one of -500 gives -110. The vertical offsets are negative, which lifts both control
  // points since y runs down.
  const double bulge = std::copysign(std::min(0.3 * std::abs(dx), 110.0), dx < 0 ? -1.0 : 1.0);
  frame.control1 = frame.start + QPointF(bulge, -24);
  frame.control2 = frame.end + QPointF(-bulge, -32);
  // Fades in over the first 0.16 s and out from 0.72 s to 1.07 s after arrival. The fade therefore
  // ends together with landingDuration, 1.92 s after the start.
  frame.opacity = flightSmooth(flightClamp(t / 0.16)) * (1 - flightSmooth(flightClamp((landing - 0.72) / 0.35)));
  frame.drawsTrail = frame.eased < 1;
  frame.labelOpacity = 1 - flightSmooth(flightClamp(landing / 0.35));
  frame.labelPointSize = 15 - frame.eased;
  frame.destination = flight.destination.translated(-origin);
  if (landing > 0) {
    // Half a sine wave: 0 on arrival, 1 at 0.535 s and back to 0 at landingDuration, where min
    // holds it.
    frame.landingPulse = std::sin(std::numbers::pi * std::min(landing / landingDuration, 1.0));
    frame.landing = frame.destination;
    frame.landing.setHeight(frame.destination.height() * grown);
  }
  return frame;
}

void paintFlight(QPainter& painter, const FlightFrame& frame, const QString& name, const QColor& foreground) {
  if (frame.opacity <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // setOpacity replaces the value instead of multiplying it, so the caller's opacity is folded in
  // here and each part below starts from this base.
  const double base = painter.opacity() * frame.opacity;
  if (frame.drawsTrail) {
    // The trail covers the last 0.24 of the curve parameter: with the head at 0.5 it runs from
    // 0.26. Near the start it is shorter, as it cannot begin before 0.
    const double from = std::max(frame.eased - 0.24, 0.0);
    QPainterPath trail(frame.at(from));
    for (int k = 1; k <= 20; ++k) trail.lineTo(frame.at(from + (frame.eased - from) * k / 20));
    QLinearGradient shading(frame.at(from), frame.at(frame.eased));
    shading.setColorAt(0, Qt::transparent);
    shading.setColorAt(1, flightCyanAt(0.7));
    painter.setBrush(Qt::NoBrush);
    for (const auto& [opacity, width] : {std::pair{0.25, 5.0}, std::pair{1.0, 0.8}}) {
      painter.setOpacity(base * opacity);
      QPen pen(QBrush(shading), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
      pen.setMiterLimit(10);
      painter.setPen(pen);
      painter.drawPath(trail);
    }
  }
  if (frame.labelOpacity > 0) {
    painter.setOpacity(base * frame.labelOpacity);
    QFont font = painter.font();
    // Qt takes whole pixel sizes above zero only, hence the rounding and the floor of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(frame.labelPointSize))));
    font.setWeight(QFont::Light);
    painter.setFont(font);
    painter.setPen(foreground);
    const QPointF center = frame.at(frame.eased);
    painter.drawText(QRectF(center.x() - 150, center.y() - 15, 300, 30), Qt::AlignCenter, name);
  }
  if (frame.landingPulse > 0) {
    painter.setOpacity(base * frame.landingPulse);
    QPainterPath grown;
    grown.addRoundedRect(frame.landing, 10, 10);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(flightCyanAt(0.65), 0.7));
    painter.drawPath(grown);
    QPainterPath card;
    card.addRoundedRect(frame.destination, 10, 10);
    // The clip comes after the outline, whose stroke would otherwise lose its outer half at the
    // card's edge. It keeps the band, which reaches 20 points past the growing edge, inside the
    // card until restore lifts it.
    painter.setClipPath(card);
    const QRectF band(frame.landing.left(), frame.landing.bottom() - 20, frame.landing.width(), 40);
    QLinearGradient light(band.center().x(), band.top(), band.center().x(), band.bottom());
    // Four stops spread evenly over the band.
    light.setColorAt(0, Qt::transparent);
    light.setColorAt(1.0 / 3, flightCyanAt(0.16));
    light.setColorAt(2.0 / 3, QColor(255, 255, 255, 82));
    light.setColorAt(1, Qt::transparent);
    painter.fillRect(band, light);
  }
  painter.restore();
}

VoiceModuleFlightsView::VoiceModuleFlightsView(DesktopOnboardingController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(&controller_, &DesktopOnboardingController::voiceFlightsChanged, this, [this] { follow(); });
}

VoiceModuleFlightsView::~VoiceModuleFlightsView() = default;

void VoiceModuleFlightsView::follow() {
  if (controller_.voiceFlights().isEmpty()) {
    timer_.reset();
    painted_ = {};
    hide();
    return;
  }
  if (!isVisible()) {
    show();
    // Nothing stacks an unmanaged window: it goes over the chooser itself.
    raise();
    // The terrain keeps moving behind the flights.
    if (auto* handle = windowHandle()) handle->setProperty(seeThroughWindowProperty, true);
  }
  // A running timer picks up a changed list on its next tick, so only the first flight has to
  // start one.
  if (!timer_) tick();
}

void VoiceModuleFlightsView::tick() {
  // Each tick arms the next. The guarded pointer turns a callback that outlives the view into a
  // no-op.
  QPointer<VoiceModuleFlightsView> self(this);
  timer_ = controller_.clock()->startTimer(1.0 / 30, [self] {
    if (self) self->tick();
  });
  // Only where flights are (and were a frame ago) is drawn again.
  const QRectF screen(geometry());
  const double now = controller_.clock()->uptime();
  QRegion dirty;
  for (const auto& flight : controller_.voiceFlights()) {
    dirty += paintedArea(flightFrame(flight, screen, now - flight.startedAt)).adjusted(-10, -10, 10, 10).toAlignedRect();
  }
  // The previous region is included so that a flight that has just left the list is wiped too.
  update(dirty | painted_);
  painted_ = dirty;
}

void VoiceModuleFlightsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode writes the transparency itself and so erases the last frame; blending transparent
  // over it would change nothing. SourceOver then lets several flights overlap.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QRectF screen(geometry());
  const double now = controller_.clock()->uptime();
  const QColor foreground = controller_.chooserForegroundColor();
  for (const auto& flight : controller_.voiceFlights()) {
    paintGlowingFlight(painter, flightFrame(flight, screen, now - flight.startedAt), title(flight.module), foreground,
                       devicePixelRatioF());
  }
}

}  // namespace Orvanta
