#pragma once
// The astronomy workspace: the instant the solar system is shown for (a
// reference date plus an offset in days), whether it follows the clock, the
// timelapse, the selected planet, the star map tab and the orbit camera.
// One instance for the process, made by the lifecycle; it owns the star map
// state. It is also the workspace's part of the update restart snapshot.
//
// Thread: main thread only. Nothing fails: values out of range are clamped.
#include <QObject>
#include <QTimer>

#include "app/interfaces/info/AstronomyRestartState.h"
#include "app/interfaces/info/AstronomyWorkspace.h"
#include "app/info/astronomy/StarMapState.h"

namespace Orvanta {

// Days of sky one step of the timelapse controls covers.
double stepDays(AstronomySpeed speed);
QString speedLabel(AstronomySpeed speed);

struct OffsetDaysRange {
  double lower = 0;
  double upper = 0;
};

class AstronomyWorkspaceModel final : public QObject,
                                      public AstronomyWorkspaceControlling,
                                      public AstronomyRestartControlling {
  Q_OBJECT
 public:
  static constexpr double tickSeconds = 0.05;

  explicit AstronomyWorkspaceModel(KestrelwoodCore::Date now, StarMapState::Computation sky = {},
                                   QObject* parent = nullptr);

  static KestrelwoodCore::Date clampedToSupportedRange(KestrelwoodCore::Date date);

  KestrelwoodCore::Date referenceDate() const override { return referenceDate_; }
  bool followsCurrentDate() const override { return followsCurrentDate_; }
  double offsetDays() const override { return offsetDays_; }
  bool isPlaying() const override { return playback_.isActive(); }
  AstronomySpeed speed() const override { return speed_; }
  AstronomyBody selectedBody() const override { return selectedBody_; }
  double orbitalZoom() const override { return orbitalZoom_; }
  double orbitalYawDegrees() const override { return orbitalYawDegrees_; }
  double orbitalTiltDegrees() const override { return orbitalTiltDegrees_; }
  KestrelwoodCore::Date displayDate() const override;
  KestrelwoodCore::Date observingDate() const override;
  OffsetDaysRange offsetDaysRange() const;

  void play() override;
  void pause() override;
  void showDate(KestrelwoodCore::Date date) override;
  void followCurrentDate(KestrelwoodCore::Date now) override;
  void syncWithCurrentDate(KestrelwoodCore::Date now) override;
  void setSpeed(AstronomySpeed speed) override;
  void selectBody(AstronomyBody body) override;
  void setView(std::optional<double> zoom, std::optional<double> yaw, std::optional<double> tilt) override;
  // Stored as given (a pinch keeps its own limits).
  void setOrbitalZoom(double zoom);
  void resetView() override;
  void setOffsetDays(double days) override { setOffsetDays(days, PlaybackOnStep::pause); }
  enum class PlaybackOnStep { pause, keep };
  void setOffsetDays(double days, PlaybackOnStep playback);

  bool showsStarMap() const override { return showsStarMap_; }
  void setShowsStarMap(bool shows) override;
  StarMapState& starMap() override { return starMap_; }
  const StarMapState& starMap() const override { return starMap_; }

  AstronomyRestartState restartState() const override;
  void restore(const AstronomyRestartState& state) override;
  AstronomyWorkspaceControlling* workspace() override { return this; }

 signals:
  void referenceDateChanged();
  void followsCurrentDateChanged();
  void offsetDaysChanged();
  void isPlayingChanged();
  void speedChanged();
  void selectedBodyChanged();
  void showsStarMapChanged();
  void orbitalZoomChanged();
  void orbitalYawDegreesChanged();
  void orbitalTiltDegreesChanged();
  // Whenever displayDate() may have moved (reference or offset).
  void displayDateChanged();

 private:
  void tick();
  void setReferenceDate(KestrelwoodCore::Date date);
  void setFollowsCurrentDate(bool follows);
  void storeOffsetDays(double days);

  KestrelwoodCore::Date referenceDate_;
  bool followsCurrentDate_ = true;
  double offsetDays_ = 0;
  AstronomySpeed speed_ = AstronomySpeed::month;
  AstronomyBody selectedBody_ = AstronomyBody::earth;
  bool showsStarMap_ = false;
  StarMapState starMap_;
  double orbitalZoom_ = 1.0;
  double orbitalYawDegrees_ = -18;
  double orbitalTiltDegrees_ = 42;
  QTimer playback_;
};

}  // namespace Orvanta
