#pragma once
// A block's waveform strip: bars two points apart, centred on the strip's
// middle line, drawn from the peaks stored with the clip (the trimmed part,
// or resampled through a retimed clip's map) until the detailed peaks read
// at the bars' own source times arrive. Pure; any thread.
#include <QRectF>
#include <QUrl>

#include <span>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

// What a detailed read answers; equal requests share their peaks.
struct VideoEditorWaveformRequest {
  QUrl url;
  int count = 0;
  VideoEditorTimeMap timeMap;
  bool isActive = true;
  friend bool operator==(const VideoEditorWaveformRequest&, const VideoEditorWaveformRequest&) = default;
};

// The stored peaks shown for a clip: its trimmed part under a map of one
// segment, else one value per stored peak through the map; empty without
// peaks or a source length.
std::vector<float> storedWaveformPeaks(std::span<const float> peaks, double trimStart, double trimEnd,
                                       double sourceDuration, const VideoEditorTimeMap& timeMap);

// The source time under the middle of each of `count` bars; 0 each for a
// map without segments.
std::vector<double> waveformBarSourceTimes(const VideoEditorTimeMap& timeMap, int count);

// The bars of `values` over `count` slots in a width × height strip, times
// `gain` and within the strip's height; a silent bar stays 1 point tall.
// Nothing for empty values or an empty strip.
std::vector<QRectF> waveformBarRects(std::span<const float> values, int count, double width, double height,
                                     float gain = 1);

}  // namespace Orvanta
