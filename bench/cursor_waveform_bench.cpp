// The cursor waveform's detail read: 900 peaks of a 9 s window, 30 s into a
// 60 s AAC stereo source, in order (decoded in one pass forward) against the
// same points backwards (one seek each, as a read point by point costs). The
// goal: the window in order reads at least five times faster than point by
// point, and within 150 ms. The source is made before timing starts.
#include <benchmark/benchmark.h>

#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include "app/platform/media/MediaWaveformPeaks.h"
#include "bench/support/MediaBenchTools.h"

using namespace Orvanta;

namespace {

std::vector<double> detailWindowTimes(bool backwards) {
  std::vector<double> times;
  for (int point = 0; point < 900; ++point) times.push_back(30.0 + (point + 0.5) / 100.0);
  if (backwards) std::reverse(times.begin(), times.end());
  return times;
}

void BM_DetailWindow(benchmark::State& state, bool backwards) {
  QTemporaryDir folder;
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  const QString source = folder.filePath(QStringLiteral("tone.m4a"));
  QString failure;
  if (ffmpeg.isEmpty() ||
      !OrvantaBench::runMediaTool(ffmpeg,
                                  {"-y", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=48000:duration=60", "-ac", "2", "-c:a", "aac", source},
                                  &failure)) {
    state.SkipWithError(ffmpeg.isEmpty() ? "ffmpeg is missing" : failure.toStdString().c_str());
    return;
  }
  const std::vector<double> times = detailWindowTimes(backwards);
  for (auto _ : state) {
    auto peaks = audioWaveformPeaks(source, 180, times);
    if (!peaks || peaks->size() != times.size()) {
      state.SkipWithError("the peaks could not be read");
      return;
    }
    benchmark::DoNotOptimize(peaks->data());
  }
}

void BM_DetailWindowInOrder(benchmark::State& state) { BM_DetailWindow(state, false); }
void BM_DetailWindowPointByPoint(benchmark::State& state) { BM_DetailWindow(state, true); }

}  // namespace

BENCHMARK(BM_DetailWindowInOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailWindowPointByPoint)->Unit(benchmark::kMillisecond);
