// A 20 s 1080p30 composition exported through the 1080p preset, against the
// ffmpeg command line encoding the same source with the same settings
// (libx264 medium, CRF 20, yuv420p, BT.709 tags, a keyframe every 60 frames,
// AAC at 192 kb/s). The goal: the engine takes at most 1.25 times as long.
// The source is made before timing starts.
#include <benchmark/benchmark.h>

#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "app/platform/media/MediaAsset.h"
#include "bench/support/MediaBenchTools.h"
#include "app/platform/media/MediaExportSession.h"

using namespace Orvanta;

namespace {

// Builds a composition from a prepared source, exports it with MediaExportSession, then has ffmpeg
// encode that source, and reports both durations and their ratio. Probing and composing happen
// once before the loop, so neither duration includes them. A failed probe, insertion, export or
// ffmpeg run skips the benchmark with a message and returns before the counters are set. The
// constant below is both the length asked of the source and the range taken from it, so the two
// stay equal.
constexpr double exportBenchSeconds = 20.0;

// Seconds as a fraction, so 1500 ms gives 1.5; the steady clock keeps a change of the system time
// out of the result.
double exportBenchElapsed(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Export1080p(benchmark::State& state) {
  QTemporaryDir folder;
  const auto prepared = OrvantaBench::prepareMediaBenchSource(state, folder, exportBenchSeconds);
  if (!prepared) return;
  const QString& ffmpeg = prepared->ffmpeg;
  const QString& source = prepared->path;
  QString failure;
  auto asset = MediaAsset::probe(source);
  if (!asset) {
    state.SkipWithError(asset.error().description().toStdString().c_str());
    return;
  }
  MediaComposition composition;
  const MediaTimeRange whole{MediaTime{0, mediaTimescale}, MediaTime::fromSeconds(exportBenchSeconds)};
  for (const MediaTrack& track : asset->tracks) {
    // Video goes to track 1 and everything else to track 2, both inserted at time 0 so picture and
    // sound start together.
    const int id = track.kind == MediaTrackKind::video ? 1 : 2;
    composition.addTrack(track.kind, id);
    if (!composition.insertTimeRange(id, *asset, track.streamIndex, whole, MediaTime{0, mediaTimescale})) {
      state.SkipWithError("the composition could not be built");
      return;
    }
  }

  double engineSeconds = 0;
  double ffmpegSeconds = 0;
  for (auto _ : state) {
    const QString engineOutput = folder.filePath(QStringLiteral("engine.mp4"));
    MediaExportSession::Options options;
    options.outputPath = engineOutput;
    options.container = MediaContainer::mp4;
    options.preset = MediaExportPreset::video1080p;
    MediaExportSession session(composition, std::nullopt, MediaAudioMix{}, options);
    const auto engineStart = std::chrono::steady_clock::now();
    auto exported = session.run();
    engineSeconds = exportBenchElapsed(engineStart);
    if (!exported) {
      state.SkipWithError(exported.error().description().toStdString().c_str());
      return;
    }

    const auto ffmpegStart = std::chrono::steady_clock::now();
    if (!OrvantaBench::runMediaTool(ffmpeg,
                        {"-y", "-v", "error", "-nostdin", "-i", source, "-c:v", "libx264", "-preset", "medium", "-crf",
                         "20", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
                         "-color_trc", "bt709", "-g", "60", "-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-ac", "2",
                         "-movflags", "+faststart", folder.filePath(QStringLiteral("ffmpeg.mp4"))},
                        &failure)) {
      state.SkipWithError(failure.toStdString().c_str());
      return;
    }
    ffmpegSeconds = exportBenchElapsed(ffmpegStart);
    // Only the engine's time counts as the iteration, which needs UseManualTime below; the ffmpeg
    // run inside the loop would otherwise be added to it.
    state.SetIterationTime(engineSeconds);
  }
  state.counters["engine_s"] = engineSeconds;
  state.counters["ffmpeg_s"] = ffmpegSeconds;
  // Below 1 the engine is faster: 10 s against 8 s gives 1.25, just within the goal.
  state.counters["ratio"] = ffmpegSeconds > 0 ? engineSeconds / ffmpegSeconds : 0;
  state.counters["goal_ratio"] = 1.25;
}

BENCHMARK(BM_Export1080p)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
