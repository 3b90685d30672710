/*
 * Fakes for the star map, the astronomy workspace and the model viewer keep their state in public
 * fields. A test sets those fields directly, lets a command handler work through the interface,
 * and then reads the fields back. The astronomy fake owns a star map fake and hands it out by
 * reference, so both are reached from one object. Operations with side effects, such as showing a
 * date or clearing a model, change the related fields together, so replies built from them stay
 * consistent.
 */
#pragma once
// Test doubles at the interfaces the information modules install: plain
// state the tests set and read, the operations' effects as their headers
// describe them, and awaits that complete on the next turn of the loop.
#include <QTimer>

#include <cmath>
#include <deque>
#include <functional>
#include <numbers>

#include <QCoro/QCoroTask>

#include "app/interfaces/imaging/ModelViewerAssistantControlling.h"
#include "app/interfaces/imaging/ModelViewerControlling.h"
#include "app/interfaces/info/AstronomyWorkspace.h"
#include "app/interfaces/info/DocumentsAssistant.h"
#include "app/interfaces/info/DocumentsControlling.h"
#include "app/interfaces/info/PodcastCatcher.h"

namespace OrvantaTest {

using KestrelwoodCore::Date;
using KestrelwoodCore::TimeInterval;

// Counts from the Unix epoch, as the reference date further down shows.
inline Date seconds(double value) { return Date(TimeInterval(value)); }

class FakeStarMap final : public Orvanta::StarMapStateControlling {
 public:
  // Null until a sky has been set or loaded. The pointer leads into the optional, so it must not
  // be kept after sky is reset.
  const Orvanta::StarMapSnapshot* snapshot() const override { return sky ? &*sky : nullptr; }
  std::optional<Orvanta::StarMapRequest> loadedRequest() const override { return loaded; }
  std::optional<QString> errorMessage() const override { return loadError; }
  bool showsLines() const override { return lines; }
  void setShowsLines(bool value) override { lines = value; }
  bool showsLabels() const override { return labels; }
  void setShowsLabels(bool value) override { labels = value; }
  std::optional<int> selectedStar() const override { return star; }
  void setSelectedStar(std::optional<int> id) override { star = id; }
  std::optional<QString> selectedConstellation() const override { return constellation; }
  void setSelectedConstellation(std::optional<QString> id) override { constellation = id; }
  QString query() const override { return lastQuery; }
  void setQuery(const QString& value) override { lastQuery = value; }
  double zoom() const override { return mapZoom; }
  void setZoom(double value) override { mapZoom = value; }
  QPointF center() const override { return mapCenter; }
  void setCenter(QPointF value) override { mapCenter = value; }
  // Nothing is awaited here, so the effects are in place once the call returns. With onLoad set,
  // neither loaded nor sky changes unless the callback does it, which lets a test play out a
  // failed or late load.
  QCoro::Task<void> load(Orvanta::StarMapRequest request) override {
    ++loads;
    if (onLoad) {
      onLoad(request);
    } else {
      loaded = request;
      // A sky the test prepared beforehand is kept. An empty one is made only when there is none.
      if (!sky) sky.emplace();
    }
    co_return;
  }
  // A star on or above the horizon is centred and the zoom raised to at least 1.6: 1 becomes 1.6,
  // while 3 stays 3. A star below the horizon cannot be centred, so the view is reset instead.
  // Either way the star replaces a selected constellation.
  void select(const Orvanta::SkyStar& chosen) override {
    star = chosen.catalog.id;
    constellation.reset();
    if (chosen.position.altitude >= 0) {
      mapCenter = chosen.position.point;
      mapZoom = std::max(mapZoom, 1.6);
    } else {
      resetView();
    }
  }

  void resetView() override {
    mapZoom = 1;
    mapCenter = {};
  }

  std::optional<Orvanta::StarMapSnapshot> sky;
  std::optional<Orvanta::StarMapRequest> loaded;
  std::optional<QString> loadError;
  bool lines = true;
  bool labels = true;
  std::optional<int> star;
  std::optional<QString> constellation;
  QString lastQuery;
  double mapZoom = 1;
  QPointF mapCenter;
  int loads = 0;
  // Replaces the default load (which loads what was asked).
  std::function<void(const Orvanta::StarMapRequest&)> onLoad;
};

// One object plays both interfaces, and workspace returns the object itself, so the restart state
// and the workspace can never disagree.
class FakeAstronomy final : public Orvanta::AstronomyRestartControlling,
                            public Orvanta::AstronomyWorkspaceControlling {
 public:
  // Restart side.
  Orvanta::AstronomyRestartState restartState() const override {
    // The values are matched to the fields by position, so this list has to follow the order of
    // the fields in the struct.
    return {reference, follows, offset, speedValue, body, zoomValue, yawValue, tiltValue, playing};
  }
  void restore(const Orvanta::AstronomyRestartState&) override {}
  Orvanta::AstronomyWorkspaceControlling* workspace() override { return this; }

  // Workspace.
  Date referenceDate() const override { return reference; }
  bool followsCurrentDate() const override { return follows; }
  double offsetDays() const override { return offset; }
  bool isPlaying() const override { return playing; }
  Orvanta::AstronomySpeed speed() const override { return speedValue; }
  Orvanta::AstronomyBody selectedBody() const override { return body; }
  double orbitalZoom() const override { return zoomValue; }
  double orbitalYawDegrees() const override { return yawValue; }
  double orbitalTiltDegrees() const override { return tiltValue; }
  Date displayDate() const override {
    // std::clamp returns a reference to one of its arguments, here temporaries, so the result has
    // to be copied within this same statement, as the return by value does.
    return std::clamp(observingDate(), seconds(Orvanta::astronomySupportedFirstSeconds),
                      seconds(Orvanta::astronomySupportedLastSeconds));
  }
  // The offset is in days, so 1.5 adds 129600 seconds. This date is not limited to the supported
  // range; only displayDate is.
  Date observingDate() const override { return reference + TimeInterval(offset * 86400); }
  void play() override { playing = true; }
  void pause() override { playing = false; }
  void showDate(Date date) override {
    reference = date;
    offset = 0;
    follows = false;
    playing = false;
  }
  // showDate turns following off, so the flag has to be set after that call.
  void followCurrentDate(Date now) override {
    showDate(now);
    follows = true;
  }
  // Does nothing once a fixed date has been chosen. While following, it moves the date and drops
  // the offset but leaves playing as it is.
  void syncWithCurrentDate(Date now) override {
    if (!follows) return;
    reference = now;
    offset = 0;
  }
  void setSpeed(Orvanta::AstronomySpeed value) override { speedValue = value; }
  void selectBody(Orvanta::AstronomyBody value) override { body = value; }
  // A value that is not given leaves its part of the view alone. Zoom and tilt are limited, so a
  // zoom of 5 becomes 3, while yaw wraps and keeps its sign: 370 becomes 10 and -370 becomes -10.
  void setView(std::optional<double> zoom, std::optional<double> yaw, std::optional<double> tilt) override {
    if (zoom) zoomValue = std::clamp(*zoom, 0.55, 3.0);
    if (yaw) yawValue = std::fmod(*yaw, 360);
    if (tilt) tiltValue = std::clamp(*tilt, -180.0, 180.0);
  }
  void resetView() override {
    zoomValue = 1;
    yawValue = -18;
    tiltValue = 42;
  }
  // Stops playback but leaves following as it is, unlike showDate.
  void setOffsetDays(double days) override {
    offset = days;
    playing = false;
  }
  bool showsStarMap() const override { return shows; }
  void setShowsStarMap(bool value) override { shows = value; }
  Orvanta::StarMapStateControlling& starMap() override { return map; }
  const Orvanta::StarMapStateControlling& starMap() const override { return map; }

  Date reference = seconds(1767225600);  // 2026-01-01T00:00:00Z
  bool follows = true;
  double offset = 0;
  bool playing = false;
  Orvanta::AstronomySpeed speedValue = Orvanta::AstronomySpeed::day;
  Orvanta::AstronomyBody body = Orvanta::AstronomyBody::earth;
  double zoomValue = 1;
  double yawValue = -18;
  double tiltValue = 42;
  bool shows = false;
  FakeStarMap map;
};

class FakeModelViewer final : public Orvanta::ModelViewerControlling, public Orvanta::ModelViewerAssistantControlling {
 public:
  bool isLoading() const override { return loading; }
  bool hasContent() const override { return mesh.has_value(); }
  void presentOpenPanel() override { ++openPanels; }
  // Also turns wireframe off, which resetView alone does not do. The count of opened panels is
  // kept.
  void clear() override {
    loading = false;
    mesh.reset();
    wire = false;
    resetView();
  }
  void resetView() override {
    yawValue = 0.5;
    pitchValue = 0.25;
    zoomValue = 1.0;
  }
  // Loading a file has no effect here. A test sets mesh itself or uses loadExample.
  void load(const QUrl&) override {}
  Orvanta::ModelViewerAssistantControlling* assistantControls() override { return this; }

  std::optional<Orvanta::ModelViewerContent> content() const override { return mesh; }
  double yaw() const override { return yawValue; }
  double pitch() const override { return pitchValue; }
  double zoom() const override { return zoomValue; }
  bool wireframe() const override { return wire; }
  void rotate(double yawDelta, double pitchDelta) override {
    // One value that is not finite drops the whole rotation, including the valid half.
    if (!std::isfinite(yawDelta) || !std::isfinite(pitchDelta)) return;
    // Yaw wraps to between -pi and pi: 0.5 plus 3 gives 3.5, which becomes about -2.78. Pitch
    // stops at its limits instead.
    yawValue = std::remainder(yawValue + yawDelta, 2 * std::numbers::pi);
    pitchValue = std::clamp(pitchValue + pitchDelta, -1.45, 1.45);
  }
  void zoomBy(double factor) override {
    // A zero, negative or non-finite factor is ignored. Others are limited after multiplying, so
    // 1.0 times 10 gives 8.
    if (std::isfinite(factor) && factor > 0) zoomValue = std::clamp(zoomValue * factor, 0.25, 8.0);
  }
  void setWireframe(bool value) override { wire = value; }
  void loadExample() override {
    mesh = Orvanta::ModelViewerContent{8, 12};
    resetView();
  }

  bool loading = false;
  std::optional<Orvanta::ModelViewerContent> mesh;
  double yawValue = 0.5;
  double pitchValue = 0.25;
  double zoomValue = 1.0;
  bool wire = false;
  int openPanels = 0;
};

}  // namespace OrvantaTest
