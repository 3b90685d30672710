#pragma once
// The Flight card's pieces: the route with its progress track, both
// airports' times (each in its own zone), terminals, gates and delays, the
// live row, the footer's left part, and the status words' labels and
// colours. Read-only; it shows the record handed in.
//
// Owner: the flight module. Thread: main thread.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "app/interfaces/info/TrackedFlight.h"

namespace Orvanta {

class AppModel;

QString flightText(const char* english);
// "HH:mm" of the effective time in the airport's zone (the system's
// without a known one); "—" without any time.
QString displayedTime(const FlightAirportStatus& airport);
// "Terminal 1", "Gate 52", "5 min late" (a delay of at least a minute).
QStringList endpointDetails(const FlightAirportStatus& airport);
// "10200 m" and "1050 km/h": whole numbers without group separators.
QString altitudeText(const std::optional<double>& meters);
QString speedText(double kilometersPerHour);
// The known words' labels ("In flight" for active); any other word as is.
QString statusLabel(const QString& status);
// The theme colour for active and landed, orange for cancelled, diverted
// and incident, else the ink at 62 %.
QColor statusColor(const QString& status, const QColor& ink, const QColor& theme);
// The footer's left part: the refresh error, else "Updated …" of a loaded
// flight, else nothing.
QString footerLeftText(const std::optional<TrackedFlight>& flight, const std::optional<QString>& refreshError);
// The airplane's centre along a track `width` wide.
double trackAirplaneX(double progress, double width);

class FlightCardView : public QWidget {
  Q_OBJECT
 public:
  FlightCardView(AppModel& model, TrackedFlight flight, QWidget* parent = nullptr);

 private:
  AppModel& model_;
  TrackedFlight flight_;
  QTimer progressTimer_;
};

}  // namespace Orvanta
