/*
 * Draws one flight record as a card and supplies the texts, colours and times shown by the card
 * and the module around it. The constructor builds the card's widgets once from its own copy of
 * the record, so new data or a new text size needs a new card. After that only the airplane on the
 * route line moves: a timer asks for a repaint every minute, and painting works out the progress
 * again from the model's clock. Values the record lacks give a dash or a general text, or are left
 * out.
 */
#include "app/info/flights/views/FlightCard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"

#include "app/platform/text/LocalDateText.h"

namespace Orvanta {

namespace {

// Rounds down to whole milliseconds, so 1.2345 s becomes 1234 ms. floor also rounds down for times
// before 1970, where a plain cast would round towards zero.
QDateTime instant(KestrelwoodCore::Date at, const QTimeZone& zone) {
  const auto milliseconds = static_cast<qint64>(std::floor(KestrelwoodCore::unixSeconds(at) * 1000));
  return QDateTime::fromMSecsSinceEpoch(milliseconds, zone);
}

// Uses the computer's own time zone, for moments that concern the user, such as the last update.
// Departure and arrival go through displayedTime, which uses the airport's zone.
QString shortTime(KestrelwoodCore::Date at) { return shortTimeText(instant(at, QTimeZone::systemTimeZone())); }

// The progress line, its end marks and the airplane, moved on by the minute.
class RouteProgressTrack : public QWidget {
 public:
  // Keeps its own copy of the flight, but reads the model's clock, colours and text size when
  // painting. The height is fixed here: at scale 1 the airplane needs 9 and the minimum of 12
  // applies, while at 1.5 it needs 13.5 and gets 14.
  RouteProgressTrack(const TrackedFlight& flight, AppModel& model, QWidget* parent)
      : QWidget(parent), flight_(flight), model_(model) {
    setObjectName(QStringLiteral("routeProgress"));
    // Tall enough for the airplane at any text size.
    setFixedHeight(std::max(12, static_cast<int>(std::ceil(airplaneSide()))));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
    const double middle = height() * 0.5;
    // Runs from 2 to width - 2, the centres of the two end marks, which are 4 across. The max
    // covers a widget narrower than that.
    painter.fillRect(QRectF(2, middle - 0.5, std::max(0, width() - 4), 1), withAlpha(ink, 0.18));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(ink, 0.28));
    painter.drawEllipse(QRectF(0, middle - 2, 4, 4));
    painter.drawEllipse(QRectF(width() - 4, middle - 2, 4, 4));
    // Progress is worked out at each paint and not stored, so a call to update is enough to move
    // the airplane. It is drawn last, over the line and marks.
    const double x = trackAirplaneX(flight_.progress(model_.clock()->wallNow()), width());
    const double side = airplaneSide();
    drawSymbol(painter, QStringLiteral("airplane"), QRectF(x - side / 2, middle - side / 2, side, side),
               withAlpha(ink, 0.78), QFont::DemiBold);
  }

 private:
  // 9 points at the text size.
  double airplaneSide() const { return 9 * scale(model_.appFontSize()); }

  TrackedFlight flight_;
  AppModel& model_;
};

}  // namespace

namespace {

// A whole number in the user's locale without group separators: "1050".
QString ungroupedNumber(double value) {
  // With no decimals the value is rounded, so 1049.6 also gives "1050".
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', 0);
}

}  // namespace

// The English text is the lookup key, and translate returns it unchanged when there is no
// translation. Changing the wording in a call therefore cuts it off from its translations.
QString flightText(const char* english) { return QCoreApplication::translate("Orvanta::FlightTracker", english); }

// Gives the time on the airport's own clock: 00:30 UTC reads 09:30 for Asia/Tokyo. A missing or
// unknown zone falls back to the computer's zone, and a missing time gives a dash. The format is
// 24-hour in every locale.
QString displayedTime(const FlightAirportStatus& airport) {
  const auto time = airport.effectiveTime();
  if (!time) return QStringLiteral("—");
  const QByteArray zoneID = airport.timeZoneIdentifier.value_or(QString()).toUtf8();
  const QTimeZone zone = !zoneID.isEmpty() && QTimeZone::isTimeZoneIdAvailable(zoneID) ? QTimeZone(zoneID)
                                                                                       : QTimeZone::systemTimeZone();
  return instant(*time, zone).toString(QStringLiteral("HH:mm"));
}

QStringList endpointDetails(const FlightAirportStatus& airport) {
  QStringList details;
  if (airport.terminal) details << flightText("Terminal %1").arg(*airport.terminal);
  if (airport.gate) details << flightText("Gate %1").arg(*airport.gate);
  // A delay under one minute, zero or negative adds nothing. This entry has to stay last, because
  // the card colours the last text as the delay.
  if (airport.delayMinutes && *airport.delayMinutes >= 1) {
    details << flightText("%1 min late").arg(ungroupedNumber(static_cast<double>(*airport.delayMinutes)));
  }
  return details;
}

// Without an altitude the label still says that the aircraft is flying; the card calls this only
// when it is not on the ground.
QString altitudeText(const std::optional<double>& meters) {
  if (!meters) return flightText("In flight");
  return flightText("%1 m").arg(ungroupedNumber(*meters));
}

QString speedText(double kilometersPerHour) { return flightText("%1 km/h").arg(ungroupedNumber(kilometersPerHour)); }

// Matches in any letter case, so "Active" gives "In flight". A word not in the table comes back as
// it was received, untranslated, so a new status still shows something.
QString statusLabel(const QString& status) {
  static const std::pair<const char*, const char*> labels[] = {
      {"scheduled", "Scheduled"}, {"active", "In flight"}, {"landed", "Landed"},
      {"cancelled", "Cancelled"}, {"diverted", "Diverted"}, {"incident", "Incident"}};
  const QString lowered = status.toLower();
  for (const auto& [word, label] : labels) {
    if (lowered == QLatin1String(word)) return flightText(label);
  }
  return status;
}

// Theme colour for a flight under way or landed, orange for one that went wrong. Scheduled and
// unknown words share the muted ink.
QColor statusColor(const QString& status, const QColor& ink, const QColor& theme) {
  const QString lowered = status.toLower();
  if (lowered == u"active" || lowered == u"landed") return theme;
  if (lowered == u"cancelled" || lowered == u"diverted" || lowered == u"incident") return QColor(255, 149, 0);
  return withAlpha(ink, 0.62);
}

// A refresh error takes the place of the update time. The empty result tells the module to hide
// the label.
QString footerLeftText(const std::optional<TrackedFlight>& flight, const std::optional<QString>& refreshError) {
  if (refreshError) return *refreshError;
  if (flight) return flightText("Updated %1").arg(shortTime(flight->fetchedAt));
  return {};
}

// Gives the airplane's centre, kept 6 in from both ends so that it stays on the track at the usual
// text size. At a width of 112, progress 0 gives 6, 0.5 gives 56 and 1 gives 106. Below a width of
// 12 the centre stays at 6.
double trackAirplaneX(double progress, double width) { return 6 + progress * std::max(0.0, width - 12); }

// The body reads flight_, not the parameter, which has been moved from by then.
FlightCardView::FlightCardView(AppModel& model, TrackedFlight flight, QWidget* parent)
    : QWidget(parent), model_(model), flight_(std::move(flight)) {
  setObjectName(QStringLiteral("flightCard"));
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  // The model's: a card made on a text-size switch may come before its
  // window has taken the new size.
  const double scale = Orvanta::scale(model_.appFontSize());
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);

  // Set by the first call of codeColumn and used further down to find the baseline, so the
  // departure column must be made before the track is placed.
  QLabel* firstCode = nullptr;
  const auto codeColumn = [&](const FlightAirportStatus& airport, Qt::Alignment alignment) {
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* code = moduleTextLabel(airport.iataCode.value_or(QStringLiteral("—")), withAlpha(ink, 0.78), 23, QFont::Bold,
                           scale, this);
    code->setObjectName(QStringLiteral("airportCode"));
    if (!firstCode) firstCode = code;
    column->addWidget(code, 0, alignment);
    // One line of at most 92 points, ending in "…" where the name is longer.
    auto* name = elidedModuleTextLabel(airport.airportName.value_or(flightText("Unknown airport")), withAlpha(ink, 0.44),
                                       8, QFont::Medium, scale, this);
    // The frame stays 92 points at every text size; only the font grows.
    name->setMaximumWidth(92);
    column->addWidget(name, 0, alignment);
    column->addStretch(1);
    return column;
  };
  auto* route = new QHBoxLayout;
  route->setSpacing(8);
  route->addLayout(codeColumn(flight_.departure, Qt::AlignLeft));
  auto* progress = new QVBoxLayout;
  progress->setSpacing(2);
  auto* track = new RouteProgressTrack(flight_, model_, this);
  // The row stands on the codes' baseline: the track, having no text, on
  // its bottom edge.
  const int baseline = firstCode->contentsMargins().top() + QFontMetrics(firstCode->font()).ascent();
  // The margin pushes the track down until its bottom edge meets the baseline: an ascent of 22 and
  // a track 12 high give 10. A track taller than the ascent gets no margin.
  progress->setContentsMargins(0, std::max(0, baseline - track->height()), 0, 0);
  progress->addWidget(track);
  // Falls back from the airline's name to the ICAO flight number, then to the IATA one.
  auto* airline = elidedModuleTextLabel(flight_.airlineName.value_or(flight_.flightICAO.value_or(flight_.flightIATA)),
                                        withAlpha(ink, 0.42), 7.5, QFont::Medium, scale, this);
  airline->setObjectName(QStringLiteral("airline"));
  progress->addWidget(airline, 0, Qt::AlignHCenter);
  progress->addStretch(1);
  route->addLayout(progress, 1);
  // Both codes stand on their column's leading edge.
  route->addLayout(codeColumn(flight_.arrival, Qt::AlignLeft));
  rows->addLayout(route);

  const auto endpointColumn = [&](const char* title, const FlightAirportStatus& airport, Qt::Alignment alignment) {
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = moduleTextLabel(flightText(title), withAlpha(ink, 0.42), 7.5, QFont::DemiBold, scale, this);
    heading->setObjectName(QStringLiteral("endpointTitle"));
    heading->setFont(withTracking(heading->font(), 0.7));
    column->addWidget(heading, 0, alignment);
    auto* time = moduleTextLabel(displayedTime(airport), withAlpha(ink, 0.78), 14, QFont::DemiBold, scale, this);
    time->setObjectName(QStringLiteral("endpointTime"));
    column->addWidget(time, 0, alignment);
    auto* details = new QHBoxLayout;
    details->setSpacing(6);
    const QStringList texts = endpointDetails(airport);
    // The same test as in endpointDetails, and the two must change together. If they differed, a
    // terminal or gate could turn orange or a delay stay plain.
    const bool delayed = airport.delayMinutes && *airport.delayMinutes >= 1;
    // The last entry is found by address, not by text, so two equal texts would not both be
    // coloured. The list is const, so neither the loop nor last() detaches it, and the addresses
    // stay comparable.
    for (const QString& detail : texts) {
      // The delay, always last, is the one coloured part.
      const bool late = delayed && &detail == &texts.last();
      details->addWidget(moduleTextLabel(detail, late ? QColor(255, 149, 0) : withAlpha(ink, 0.48), 8, QFont::Medium,
                                   scale, this));
    }
    column->addLayout(details);
    return column;
  };
  auto* endpoints = new QHBoxLayout;
  endpoints->setSpacing(10);
  endpoints->addLayout(endpointColumn("DEPARTURE", flight_.departure, Qt::AlignLeft));
  endpoints->addStretch(1);
  endpoints->addLayout(endpointColumn("ARRIVAL", flight_.arrival, Qt::AlignRight));
  rows->addLayout(endpoints);

  auto* live = new QHBoxLayout;
  live->setSpacing(9);
  // The notice shown when there is no position is a little fainter than live values.
  const QColor liveInk = withAlpha(ink, flight_.livePosition ? 0.46 : 0.4);
  // A label of the live row: its symbol, then its title.
  // A title that cannot have its whole line (the notice at a large text
  // size in the card) ends in "…".
  const auto liveLabel = [&](const char* symbol, const QString& title, int spacing) {
    auto* label = new QWidget(this);
    label->setObjectName(QStringLiteral("liveLabel"));
    // Keeps the symbol's name readable on the widget, since the icon itself holds only a pixmap.
    label->setProperty("symbol", QString::fromLatin1(symbol));
    auto* line = new QHBoxLayout(label);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    auto* icon = new QLabel(label);
    hideFromAccessibility(*icon);  // the title beside it says it
    // Rounded up to whole pixels: 9 at scale 1, and 12 at 1.25, where the exact value is 11.25.
    const int side = static_cast<int>(std::ceil(9 * scale));
    icon->setPixmap(symbolIcon(QString::fromLatin1(symbol), liveInk, side).pixmap(side, side));
    line->addWidget(icon);
    line->addWidget(elidedModuleTextLabel(title, liveInk, 8.5, QFont::Medium, scale, label), 1);
    return label;
  };
  // A position may come without altitude or speed. On the ground the altitude is not shown; in the
  // air a missing one becomes a general text, while a missing speed leaves its label out.
  if (const auto& position = flight_.livePosition) {
    live->addWidget(position->isOnGround ? liveLabel("airplane.arrival", flightText("On ground"), 3)
                                         : liveLabel("arrow.up.right", altitudeText(position->altitudeMeters), 3));
    if (position->horizontalSpeedKilometersPerHour) {
      live->addWidget(liveLabel(
          "speedometer",
          speedText(*position->horizontalSpeedKilometersPerHour), 3));
    }
    live->addStretch(1);
    // The age of the position matters because the values beside it are a snapshot, and the minute
    // timer does not renew them.
    live->addWidget(moduleTextLabel(flightText("Position %1").arg(shortTime(position->updatedAt)), liveInk, 8.5,
                              QFont::Medium, scale, this));
  } else {
    // The stretch gives the notice the whole row, so it is cut short only when the row itself is
    // too narrow.
    live->addWidget(liveLabel("antenna.radiowaves.left.and.right.slash",
                              flightText("Live aircraft position is not available for this flight."), 6), 1);
  }
  rows->addLayout(live);

  // Only repaints the track; it fetches nothing and rebuilds no labels.
  progressTimer_.setInterval(60'000);
  // Finds the track by the object name set in its constructor, so the two strings must stay the
  // same or the airplane stops moving between other repaints.
  connect(&progressTimer_, &QTimer::timeout, this, [this] {
    for (auto* track : findChildren<QWidget*>(QStringLiteral("routeProgress"))) track->update();
  });
  progressTimer_.start();
}

}  // namespace Orvanta
