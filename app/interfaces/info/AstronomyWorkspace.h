#pragma once
// What module control and the app data ask of the astronomy module: the
// orbital atlas's date, playback and camera, and the star map it shows in
// place of the moon view. The astronomy module implements both and hands the
// workspace out through its restart handle (`workspace()`); until then the
// model holds none and the moon and star map commands are refused.
//
// Owner: the astronomy module. Thread: main thread only. No call fails; the
// star map's load reports a failure in `errorMessage()`.
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/interfaces/info/AstronomyRestartState.h"
#include "core/Date.h"

namespace Orvanta {

struct CatalogStar {
  int id = 0;  // Hipparcos number
  double ra = 0;
  double dec = 0;
  double magnitude = 0;
  double colorIndex = 0;
  QString name;  // may be empty
  QString constellation;
};

// The star's name, or "HIP " and its number when it has none.
inline QString displayName(const CatalogStar& star) {
  return star.name.isEmpty() ? QStringLiteral("HIP %1").arg(star.id) : star.name;
}

struct SkyPosition {
  double altitude = 0;  // degrees
  double azimuth = 0;   // degrees
  QPointF point;        // on the map
};

struct SkyStar {
  CatalogStar catalog;
  SkyPosition position;
};

struct CatalogConstellation {
  QString id;
  QString name;
  QString label;
};

struct SkyConstellation {
  CatalogConstellation catalog;
  SkyPosition position;
  std::vector<std::vector<QPointF>> paths;  // what is drawn of it; empty when nothing
};

struct StarMapSnapshot {
  std::vector<SkyStar> stars;
  std::vector<SkyConstellation> constellations;
  double sunAltitude = 0;
};

// The sky of one instant at one place; equal only when all three are.
struct StarMapRequest {
  KestrelwoodCore::Date date{};
  double latitude = 0;
  double longitude = 0;
  friend bool operator==(const StarMapRequest&, const StarMapRequest&) = default;
};

class StarMapStateControlling {
 public:
  virtual ~StarMapStateControlling() = default;
  // Null until a sky is computed.
  virtual const StarMapSnapshot* snapshot() const = 0;
  // The request `snapshot()` was computed for.
  virtual std::optional<StarMapRequest> loadedRequest() const = 0;
  virtual std::optional<QString> errorMessage() const = 0;
  // The setters notify only on change.
  virtual bool showsLines() const = 0;
  virtual void setShowsLines(bool shows) = 0;
  virtual bool showsLabels() const = 0;
  virtual void setShowsLabels(bool shows) = 0;
  virtual std::optional<int> selectedStar() const = 0;
  virtual void setSelectedStar(std::optional<int> id) = 0;
  virtual std::optional<QString> selectedConstellation() const = 0;
  virtual void setSelectedConstellation(std::optional<QString> id) = 0;
  virtual QString query() const = 0;
  virtual void setQuery(const QString& query) = 0;
  virtual double zoom() const = 0;
  virtual void setZoom(double zoom) = 0;
  virtual QPointF center() const = 0;
  virtual void setCenter(QPointF center) = 0;
  // At once when that request is loaded; joins a load of the same request;
  // otherwise cancels any other load and computes the sky off the main
  // thread.
  virtual QCoro::Task<void> load(StarMapRequest request) = 0;
  // Zoom 1, centre (0, 0).
  virtual void resetView() = 0;
  // Selects the star; above the horizon the view centres on it with a zoom
  // of at least 1.6, below it the view is reset.
  virtual void select(const SkyStar& star) = 0;
};

class AstronomyWorkspaceControlling {
 public:
  virtual ~AstronomyWorkspaceControlling() = default;

  virtual KestrelwoodCore::Date referenceDate() const = 0;
  virtual bool followsCurrentDate() const = 0;
  virtual double offsetDays() const = 0;
  virtual bool isPlaying() const = 0;
  virtual AstronomySpeed speed() const = 0;
  virtual AstronomyBody selectedBody() const = 0;
  virtual double orbitalZoom() const = 0;
  virtual double orbitalYawDegrees() const = 0;
  virtual double orbitalTiltDegrees() const = 0;
  // The reference date moved by the offset, kept inside the supported dates.
  virtual KestrelwoodCore::Date displayDate() const = 0;
  // The same without that limit: the instant the views show.
  virtual KestrelwoodCore::Date observingDate() const = 0;

  // Starts playback when paused (a new playback task on the main thread).
  virtual void play() = 0;
  // Stops playback and cancels its task.
  virtual void pause() = 0;
  // The date shown, offset 0, no longer following the current date; pauses.
  virtual void showDate(KestrelwoodCore::Date date) = 0;
  // As showDate from `now`, then following the current date.
  virtual void followCurrentDate(KestrelwoodCore::Date now) = 0;
  // Moves to `now` only while following the current date; playback goes on.
  virtual void syncWithCurrentDate(KestrelwoodCore::Date now) = 0;
  virtual void setSpeed(AstronomySpeed speed) = 0;
  virtual void selectBody(AstronomyBody body) = 0;
  // Each given value: zoom clamped to 0.55...3, yaw modulo 360 (sign kept),
  // tilt clamped to -180...180.
  virtual void setView(std::optional<double> zoom, std::optional<double> yaw, std::optional<double> tilt) = 0;
  // Zoom 1, yaw -18 degrees, tilt 42 degrees.
  virtual void resetView() = 0;
  // Clamped to the offsets that keep the shown date supported; then pauses.
  virtual void setOffsetDays(double days) = 0;

  virtual bool showsStarMap() const = 0;
  // Notifies only on change.
  virtual void setShowsStarMap(bool shows) = 0;
  virtual StarMapStateControlling& starMap() = 0;
  virtual const StarMapStateControlling& starMap() const = 0;
};

// 1800-01-01T00:00:00Z ... 2050-12-31T23:59:59Z, both included.
inline constexpr double astronomySupportedFirstSeconds = -5364662400.0;
inline constexpr double astronomySupportedLastSeconds = 2556143999.0;

}  // namespace Orvanta
