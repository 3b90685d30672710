/*
 * Runs a lane's audio through the settings of whichever clip segment lies under each moment,
 * changing the samples in place. `process` cuts a buffer into slices that lie within one segment
 * or one gap, `activateSegment` loads the processors when the segment changes, and `processSlice`
 * runs them. `prepare` has to come first, since an unprepared tap leaves the buffer as it is.
 * Finding the segment is a binary search, so the list must be sorted by start and free of
 * overlaps.
 */
#include "app/media-editor/pipeline/VideoEditorEqualizerTap.h"

#include <algorithm>
#include <cmath>

#include "app/media-editor/projects/VideoEditorClipValues.h"

namespace Orvanta {

namespace {

bool needsProcessing(const VideoEditorEqualizerSegment& segment) {
  return isShaped(segment.equalizer) || segment.compression != VideoEditorCompression::off ||
         isAudible(segment.sound);
}

// Between clips: made once, before any tap renders.
const VideoEditorSound& neutralSound() {
  static const VideoEditorSound neutral = defaultSound();
  return neutral;
}

}  // namespace

VideoEditorEqualizerTap::VideoEditorEqualizerTap(std::vector<VideoEditorEqualizerSegment> segments,
                                                 std::shared_ptr<VideoEditorOutputMeter> meter)
    : segments_(std::move(segments)), meter_(std::move(meter)) {
  // Builds the static value now, so that its first-time initialisation doesn't fall into
  // `activateSegment` during rendering.
  neutralSound();
  // These two flags cover the whole list and decide which processors are prepared at all.
  // `usesEQ_` and `usesCompression_` follow the active segment.
  needsEQ_ = std::any_of(segments_.begin(), segments_.end(), [](const auto& s) { return isShaped(s.equalizer); });
  needsCompression_ = std::any_of(segments_.begin(), segments_.end(),
                                  [](const auto& s) { return s.compression != VideoEditorCompression::off; });
}

std::shared_ptr<MediaAudioTap> VideoEditorEqualizerTap::make(std::vector<VideoEditorEqualizerSegment> segments,
                                                             std::shared_ptr<VideoEditorOutputMeter> meter) {
  if (!meter && std::none_of(segments.begin(), segments.end(), needsProcessing)) return nullptr;
  return std::make_shared<VideoEditorEqualizerTap>(std::move(segments), std::move(meter));
}

void VideoEditorEqualizerTap::prepare(std::size_t, int sampleRate, int channels) {
  // Dropping the old state first clears the active segment, so after a change of rate the next
  // `process` loads its settings again.
  unprepare();
  sampleRate_ = std::max(double(sampleRate), 1.0);
  // Sized here so that `process` only fills it in. Its size is also the largest channel count
  // `process` accepts.
  slice_.assign(static_cast<std::size_t>(std::max(channels, 1)), nullptr);
  dsp_.prepare(channels, sampleRate_);
  if (needsEQ_) equalizer_.prepare(channels, sampleRate_);
  if (needsCompression_) compressor_.prepare(sampleRate_);
  if (meter_) meterLane_ = meter_->lane(meterID_, sampleRate_);
  prepared_ = true;
}

void VideoEditorEqualizerTap::unprepare() {
  prepared_ = false;
  meterLane_.reset();
  active_.reset();
  usesEQ_ = usesCompression_ = false;
}

void VideoEditorEqualizerTap::process(std::span<float* const> channels, std::size_t frames, MediaTime timelineTime,
                                      bool startOfStream) {
  if (startOfStream) {
    equalizer_.reset();
    compressor_.reset();
    active_.reset();
    usesEQ_ = usesCompression_ = false;
  }
  const double time = timelineTime.seconds();
  if (!prepared_ || !std::isfinite(time) || channels.size() > slice_.size()) return;
  std::size_t processed = 0;
  while (processed < frames) {
    // Computed from the buffer's start each time, so rounding doesn't add up from slice to slice.
    const double t = time + double(processed) / sampleRate_;
    activateSegment(t);
    std::optional<double> boundary;
    if (active_) {
      boundary = segments_[*active_].end;
    } else {
      const auto next = std::find_if(segments_.begin(), segments_.end(), [&](const auto& s) { return s.start > t; });
      if (next != segments_.end()) boundary = next->start;
    }
    std::size_t length = frames - processed;
    if (boundary) {
      // Truncated: a boundary right on a frame leaves that frame to a slice
      // of its own, still under the span that ends there.
      const double n = std::trunc((*boundary - t) * sampleRate_ - 0.000001);
      // With a boundary 480 frames ahead, 479.999999 truncates to 479, and the next pass takes the
      // last frame alone. The minimum of 1 also guarantees that the loop advances.
      length = n >= 1 ? std::min(static_cast<std::size_t>(n), frames - processed) : 1;
    }
    for (std::size_t c = 0; c < channels.size(); ++c) slice_[c] = channels[c] ? channels[c] + processed : nullptr;
    processSlice(std::span<float* const>(slice_.data(), channels.size()), length, t);
    processed += length;
  }
  // Written after the loop, so the meter receives the processed samples of the whole buffer.
  if (meterLane_) meterLane_->write(channels, frames, &segments_, time);
}

void VideoEditorEqualizerTap::activateSegment(double time) {
  std::size_t lo = 0, hi = segments_.size();
  std::optional<std::size_t> found;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    // Spans are half-open: a time equal to a segment's end belongs to the next one, or to the gap.
    if (time < segments_[mid].start) {
      hi = mid;
    } else if (time < segments_[mid].end) {
      found = mid;
      break;
    } else {
      lo = mid + 1;
    }
  }
  // Staying in the same segment must not reset anything, because the filters carry their state
  // from one buffer to the next.
  if (found == active_) return;
  active_ = found;
  if (found) {
    const auto& segment = segments_[*found];
    dsp_.configure(segment.sound);
    usesEQ_ = isShaped(segment.equalizer);
    usesCompression_ = segment.compression != VideoEditorCompression::off;
    // The reset happens even when this segment leaves the equaliser unused, so nothing from an
    // earlier clip lingers into a later one.
    if (needsEQ_) {
      equalizer_.reset();
      if (usesEQ_) equalizer_.configure(segment.equalizer.gains);
    }
    if (needsCompression_) {
      compressor_.reset();
      if (usesCompression_) compressor_.configure(segment.compression);
    }
  } else {
    dsp_.configure(neutralSound());
    usesEQ_ = usesCompression_ = false;
  }
}

void VideoEditorEqualizerTap::processSlice(std::span<float* const> channels, std::size_t frames, double time) {
  if (usesEQ_) equalizer_.process(channels, frames);
  if (usesCompression_) compressor_.process(channels, frames);
  // In a gap both flags above are off as well, so the samples pass through unchanged.
  if (!active_) return;
  const auto& segment = segments_[*active_];
  if (isAudible(segment.sound)) {
    dsp_.process(channels, frames, time, segment.start, segment.timeMap ? &*segment.timeMap : nullptr);
  }
}

}  // namespace Orvanta
