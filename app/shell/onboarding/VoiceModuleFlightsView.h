#pragma once
// The click-through panel over the setup screen on which a chosen module's
// name flies from the chooser to the top of its card along a curve with a
// glowing trail, then lands: an outline and a light band grow down the card
// while the card is revealed. The panel is shown and its timer runs (30
// frames a second at most) only while a flight exists.
//
// Owner: the onboarding controller (its flight panel). Thread: main thread.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <memory>

#include "app/platform/clocks/Clock.h"
#include "app/shell/onboarding/DesktopOnboardingTypes.h"

class QPainter;

namespace Orvanta {

class DesktopOnboardingController;

// One flight at one moment, in the panel's coordinates (origin at the
// screen's top-left corner, y down).
struct FlightFrame {
  QPointF start, control1, control2, end;
  double eased = 0;          // progress along the curve, 0...1
  double opacity = 0;        // of the whole flight
  double labelOpacity = 0;   // of the name, times opacity
  double labelPointSize = 15;
  bool drawsTrail = false;
  double landingPulse = 0;   // of the outline and band, 0 before landing
  QRectF landing;            // the destination, its height grown by the landing
  QRectF destination;

  QPointF at(double u) const;  // the curve at parameter u
};

inline constexpr double flightDuration = 0.85;
inline constexpr double landingDuration = 1.07;

// `elapsed`: seconds since the flight started; `screen` in the same
// coordinates as the flight's frames.
FlightFrame flightFrame(const VoiceModuleFlight& flight, const QRectF& screen, double elapsed);
// Draws `frame` with the module's name in `foreground`.
void paintFlight(QPainter& painter, const FlightFrame& frame, const QString& name, const QColor& foreground);

class VoiceModuleFlightsView final : public QWidget {
  Q_OBJECT
 public:
  explicit VoiceModuleFlightsView(DesktopOnboardingController& controller, QWidget* parent = nullptr);
  ~VoiceModuleFlightsView() override;

  bool isTicking() const { return timer_ != nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();
  void tick();

  DesktopOnboardingController& controller_;
  std::unique_ptr<ClockTimer> timer_;
  QRegion painted_;
};

}  // namespace Orvanta
