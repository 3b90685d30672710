#pragma once
// What the assistant hears of a clip: an energy envelope of its visible
// source in 1024-frame blocks, transients as peaks in the envelope's rise,
// each placed at its onset in a finer 64-frame envelope, a tempo and phase
// fitted to all of them (a block is 21 ms: single gaps between blocks would
// put 120 BPM at 123), a beat grid from the fitted first beat and a
// 160-point waveform, all in timeline seconds through the clip's time map.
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

inline constexpr std::size_t beatOnsetHopFrames = 64;

// Detection over an envelope of `frameDuration`-second blocks covering
// `windowLength` seconds, its times shifted by `offset`. `onsets`, when
// given, is the same audio in `beatOnsetHopFrames` hops (16 to a block of
// 1024), used to place each transient where its rise begins. The window
// starts from silence: a sound at its very start is a transient.
VideoEditorBeatAnalysis detectBeats(const std::vector<float>& envelope, double frameDuration, double windowLength,
                                    double offset, const std::vector<float>& onsets = {});
struct VideoEditorBeatFit {
  double bpm = 0;
  // The fitted time of the first transient's beat.
  double first = 0;
};
// A line through every transient time on the grid of the median gap, refitted
// without those off it; the tempo folded into 70…180. None under three
// transients or without a gap of 0.2…2 s.
std::optional<VideoEditorBeatFit> fitBeatGrid(const std::vector<double>& times);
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
