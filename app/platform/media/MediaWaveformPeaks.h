#pragma once
// A short envelope of an audio file for drawing its waveform: one peak per
// point, each the largest absolute sample of a 512-frame window around the
// point, scaled to 0...1 on a square-root curve so the loudest window is 1.
// Points in order and close together are decoded in one pass forward; the
// reader seeks only back or over more than half a second, so a file's
// length costs nothing beyond the stretches its points cover.
//
// Thread: audioWaveformPeaks blocks and belongs on a worker;
// loadAudioWaveformPeaks runs it on the thread pool and resumes on the
// application's thread. No shared state.
// Failures: the reader's error for a file that cannot be opened or read;
// cancelled once `stop` is requested (checked before opening, before every
// point and, for the asynchronous form, after the wait), never a partial
// result. An empty file, a count below 1 or an empty list of times give an
// empty result.
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/platform/media/MediaError.h"

namespace Orvanta {

// `times` (seconds from the start of the file) gives one peak per time in
// their order; without it, `count` evenly spaced points.
std::expected<std::vector<float>, MediaError> audioWaveformPeaks(const QString& path, int count,
                                                                 const std::optional<std::vector<double>>& times = {},
                                                                 std::stop_token stop = {});
QCoro::Task<std::expected<std::vector<float>, MediaError>> loadAudioWaveformPeaks(
    QString path, int count, std::optional<std::vector<double>> times = {}, std::stop_token stop = {});

}  // namespace Orvanta
