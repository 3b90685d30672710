/*
 * Keeps the shown instant as a clamped reference date plus an offset in days, and moves the offset
 * by a timer during the timelapse. Setters store through assignObserved, which signals real
 * changes only; a new reference or offset also signals the display date. Picking a date or
 * returning to the current one resets the offset and pauses, while stepping the offset ends
 * following the clock. The restart snapshot is read from the same fields and put back through the
 * same setters.
 */
#include "app/info/astronomy/AstronomyWorkspaceModel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "core/PlanetaryMath.h"

namespace Orvanta {

namespace {

constexpr double secondsPerDay = 86400;
// Ten years of 365.25 days, to either side of the reference date.
constexpr double maximumOffsetDays = 3652.5;

double seconds(KestrelwoodCore::Date date) { return KestrelwoodCore::unixSeconds(date); }

// Stores before emitting, so a slot reads the new value. An equal value emits nothing and returns
// false, which lets callers chain displayDateChanged onto a real change.
template <typename T, typename Signal>
bool assignObserved(AstronomyWorkspaceModel* model, T& field, T value, Signal signal) {
  if (field == value) return false;
  field = value;
  emit(model->*signal)();
  return true;
}

}  // namespace

// Days covered by one second of play: tick multiplies this by tickSeconds. The last return serves
// a value outside the enumerators.
double stepDays(AstronomySpeed speed) {
  switch (speed) {
    case AstronomySpeed::day:
      return 1;
    case AstronomySpeed::month:
      return 30;
    case AstronomySpeed::year:
      return 365.25;
  }
  return 30;
}

QString speedLabel(AstronomySpeed speed) {
  switch (speed) {
    case AstronomySpeed::day:
      return QCoreApplication::translate("Astronomy", "DAY");
    case AstronomySpeed::month:
      return QCoreApplication::translate("Astronomy", "MONTH");
    case AstronomySpeed::year:
      return QCoreApplication::translate("Astronomy", "YEAR");
  }
  return {};
}

AstronomyWorkspaceModel::AstronomyWorkspaceModel(KestrelwoodCore::Date now, StarMapState::Computation sky,
                                                 QObject* parent)
    : QObject(parent), referenceDate_(clampedToSupportedRange(now)), starMap_(std::move(sky)) {
  playback_.setTimerType(Qt::PreciseTimer);
  // 0.05 seconds makes 50 milliseconds. Each tick adds a fixed amount, not the time elapsed, so
  // the timer's precision sets the pace; play starts it.
  playback_.setInterval(static_cast<int>(tickSeconds * 1000));
  connect(&playback_, &QTimer::timeout, this, &AstronomyWorkspaceModel::tick);
}

KestrelwoodCore::Date AstronomyWorkspaceModel::clampedToSupportedRange(KestrelwoodCore::Date date) {
  const double s = std::min(std::max(seconds(date), astronomySupportedFirstSeconds), astronomySupportedLastSeconds);
  return KestrelwoodCore::dateFromUnixSeconds(s);
}

// Not clamped, so a restored offset can take it past the supported range; displayDate is the
// clamped form.
KestrelwoodCore::Date AstronomyWorkspaceModel::observingDate() const {
  return KestrelwoodCore::addingSeconds(referenceDate_, offsetDays_ * secondsPerDay);
}

KestrelwoodCore::Date AstronomyWorkspaceModel::displayDate() const { return clampedToSupportedRange(observingDate()); }

// The tighter limit wins on each side: with 1000 days left before the supported end, upper is
// 1000, not 3652.5. As the reference is itself clamped, 0 lies within the range.
OffsetDaysRange AstronomyWorkspaceModel::offsetDaysRange() const {
  const double reference = seconds(referenceDate_);
  return {std::max((astronomySupportedFirstSeconds - reference) / secondsPerDay, -maximumOffsetDays),
          std::min((astronomySupportedLastSeconds - reference) / secondsPerDay, maximumOffsetDays)};
}

// The offset is left as it is, so callers set it themselves afterwards.
void AstronomyWorkspaceModel::setReferenceDate(KestrelwoodCore::Date date) {
  if (assignObserved(this, referenceDate_, clampedToSupportedRange(date),
                     &AstronomyWorkspaceModel::referenceDateChanged)) {
    emit displayDateChanged();
  }
}

void AstronomyWorkspaceModel::setFollowsCurrentDate(bool follows) {
  assignObserved(this, followsCurrentDate_, follows, &AstronomyWorkspaceModel::followsCurrentDateChanged);
}

void AstronomyWorkspaceModel::storeOffsetDays(double days) {
  if (assignObserved(this, offsetDays_, days, &AstronomyWorkspaceModel::offsetDaysChanged)) emit displayDateChanged();
}

// Following the clock is not ended here; the first tick does that through setOffsetDays.
void AstronomyWorkspaceModel::play() {
  if (playback_.isActive()) return;
  playback_.start();
  emit isPlayingChanged();
}

void AstronomyWorkspaceModel::pause() {
  if (!playback_.isActive()) return;
  playback_.stop();
  emit isPlayingChanged();
}

void AstronomyWorkspaceModel::tick() {
  if (!playback_.isActive()) return;
  const double next = offsetDays_ + stepDays(speed_) * tickSeconds;
  // Keeps playing, as the default step would pause after one tick. At month speed a tick adds 30
  // times 0.05, or 1.5 days.
  setOffsetDays(next, PlaybackOnStep::keep);
  // Tests the unclamped value: from 3652, next is 3653.5, the stored offset stops at an upper
  // limit of 3652.5, and play ends.
  if (offsetDaysRange().upper <= next) pause();
}

// If both reference and offset change, displayDateChanged is emitted twice, the first time with
// the old offset still in place.
void AstronomyWorkspaceModel::showDate(KestrelwoodCore::Date date) {
  setReferenceDate(date);
  storeOffsetDays(0);
  setFollowsCurrentDate(false);
  pause();
}

void AstronomyWorkspaceModel::followCurrentDate(KestrelwoodCore::Date now) {
  setReferenceDate(now);
  storeOffsetDays(0);
  setFollowsCurrentDate(true);
  pause();
}

void AstronomyWorkspaceModel::syncWithCurrentDate(KestrelwoodCore::Date now) {
  // Once a date was picked or an offset stepped, the clock no longer moves the reference, so a
  // running timelapse is not pulled back.
  if (!followsCurrentDate_) return;
  setReferenceDate(now);
  storeOffsetDays(0);
}

// Out-of-range days land on the nearest limit. Following ends even when the offset stays the same.
void AstronomyWorkspaceModel::setOffsetDays(double days, PlaybackOnStep playback) {
  const OffsetDaysRange range = offsetDaysRange();
  storeOffsetDays(std::min(std::max(days, range.lower), range.upper));
  setFollowsCurrentDate(false);
  if (playback == PlaybackOnStep::pause) pause();
}

// A running timelapse takes the new speed at its next tick, without a restart of the timer.
void AstronomyWorkspaceModel::setSpeed(AstronomySpeed speed) {
  assignObserved(this, speed_, speed, &AstronomyWorkspaceModel::speedChanged);
}

void AstronomyWorkspaceModel::selectBody(AstronomyBody body) {
  assignObserved(this, selectedBody_, body, &AstronomyWorkspaceModel::selectedBodyChanged);
}

void AstronomyWorkspaceModel::setShowsStarMap(bool shows) {
  assignObserved(this, showsStarMap_, shows, &AstronomyWorkspaceModel::showsStarMapChanged);
}

void AstronomyWorkspaceModel::setOrbitalZoom(double zoom) {
  assignObserved(this, orbitalZoom_, zoom, &AstronomyWorkspaceModel::orbitalZoomChanged);
}

void AstronomyWorkspaceModel::setView(std::optional<double> zoom, std::optional<double> yaw,
                                      std::optional<double> tilt) {
  if (zoom) setOrbitalZoom(std::clamp(*zoom, 0.55, 3.0));
  // fmod keeps the sign: 725 becomes 5 and -400 becomes -40. Yaw wraps round, while zoom and tilt
  // stop at their limits.
  if (yaw) assignObserved(this, orbitalYawDegrees_, std::fmod(*yaw, 360.0), &AstronomyWorkspaceModel::orbitalYawDegreesChanged);
  if (tilt) {
    assignObserved(this, orbitalTiltDegrees_, std::clamp(*tilt, -180.0, 180.0),
                   &AstronomyWorkspaceModel::orbitalTiltDegreesChanged);
  }
}

// These values match the fields' initial ones in the class, so change both together.
void AstronomyWorkspaceModel::resetView() {
  setOrbitalZoom(1.0);
  assignObserved(this, orbitalYawDegrees_, -18.0, &AstronomyWorkspaceModel::orbitalYawDegreesChanged);
  assignObserved(this, orbitalTiltDegrees_, 42.0, &AstronomyWorkspaceModel::orbitalTiltDegreesChanged);
}

// The star map and its tab are not part of the snapshot.
AstronomyRestartState AstronomyWorkspaceModel::restartState() const {
  AstronomyRestartState state;
  state.referenceDate = referenceDate_;
  state.followsCurrentDate = followsCurrentDate_;
  state.offsetDays = offsetDays_;
  state.speed = speed_;
  state.selectedBody = selectedBody_;
  state.zoom = orbitalZoom_;
  state.yaw = orbitalYawDegrees_;
  state.tilt = orbitalTiltDegrees_;
  state.wasPlaying = isPlaying();
  return state;
}

void AstronomyWorkspaceModel::restore(const AstronomyRestartState& state) {
  setReferenceDate(state.referenceDate);
  // The saved offset as stored (the shown date is clamped anyway); only a
  // non-finite one, which no date can follow, becomes 0.
  storeOffsetDays(std::isfinite(state.offsetDays) ? state.offsetDays : 0);
  // Comes after the offset, which is stored directly because setOffsetDays would clamp it, end
  // following and pause.
  setFollowsCurrentDate(state.followsCurrentDate);
  setSpeed(state.speed);
  selectBody(state.selectedBody);
  setView(state.zoom, state.yaw, state.tilt);
  // Last, so the ticks start from the restored offset and speed.
  if (state.wasPlaying) play();
}

}  // namespace Orvanta
