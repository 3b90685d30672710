#pragma once
// What the assistant hears of a clip: an energy envelope of its visible
// source in 1024-frame blocks, transients as peaks in the envelope's rise, a
// tempo from the gaps between them, a beat grid from the first transient and
// a 160-point waveform, all in timeline seconds through the clip's time map.
//
// Thread: `analyzeVideoEditorBeats` reads and decodes, so never the main
// thread; the rest is pure. Failures: MediaError (cancelled on a stop).
#include <QString>

#include <expected>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/platform/media/MediaError.h"

namespace Orvanta {

struct VideoEditorBeatAnalysis {
  std::optional<double> bpm;
  double confidence = 0;
  std::vector<double> transientTimes;
  std::vector<double> beatTimes;
  std::vector<float> waveformPeaks;

  friend bool operator==(const VideoEditorBeatAnalysis&, const VideoEditorBeatAnalysis&) = default;
};

inline constexpr int beatWaveformPointCount = 160;

// Detection over an envelope of `frameDuration`-second blocks covering
// `windowLength` seconds, its times shifted by `offset`.
VideoEditorBeatAnalysis detectBeats(const std::vector<float>& envelope, double frameDuration, double windowLength,
                                    double offset);
// Upper median of the gaps' tempi folded into 70…180; none under three
// transients or without a usable gap.
std::optional<double> estimateBeatTempo(const std::vector<std::size_t>& transientFrames, double frameDuration);
// `values` reduced to `count` bucket maxima, square-root scaled against the largest.
std::vector<float> reduceBeatWaveform(const std::vector<float>& values, int count = beatWaveformPointCount);
// A steady grid from max(start, 0) to `end`, at most 512 beats; empty for a
// tempo outside 20…300 or an empty range.
std::vector<double> beatGrid(double bpm, double start, double end);

// An analysis of the window [windowStart, windowEnd) of the source moved onto
// the clip's timeline.
VideoEditorBeatAnalysis mapBeatsOntoClip(VideoEditorBeatAnalysis analysis, const VideoEditorTimeMap& timeMap,
                                         double windowStart, double windowEnd, double timelineStart);

// Reads at most 600 s of the clip's visible source at `path` and analyses it.
std::expected<VideoEditorBeatAnalysis, MediaError> analyzeVideoEditorBeats(const QString& path,
                                                                           const VideoEditorTimeMap& timeMap,
                                                                           double trimStart, double trimEnd,
                                                                           double timelineStart,
                                                                           std::stop_token stop = {});

}  // namespace Orvanta
