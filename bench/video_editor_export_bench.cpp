// A one-clip 1080p30 project with a brightness and a saturation change made
// through the editor's model, exported at 1080p by the model (its pictures
// drawn by the frame renderer), against the ffmpeg command line with the
// same encoder settings and an eq filter, in the same run. The goal: the
// editor takes at most 1.5 times as long. The source is made and the
// timeline built before timing starts; the ratio is the median of three
// rounds. Memory: the process's peak resident size during the editor's
// runs (the kernel's high-water mark, reset before each run) beside its size
// before them, and ffmpeg's own peak, whose encoder is the same libx264.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "bench/support/MediaBenchTools.h"

using namespace Orvanta;

namespace {

constexpr double editorExportSeconds = 10.0;

// Sleeps in the application's event loop until `done` (checked every 50 ms)
// or ten minutes have passed; never spins, so the export has the machine.
bool editorExportWait(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
  check.start(50);
  if (!done()) loop.exec();
  return done();
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double residentMiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith(field)) continue;
    return line.mid(line.indexOf(':') + 1).trimmed().split(' ').front().toDouble() / 1024.0;
  }
  return 0;
}

// The high-water mark starts again from the present size.
void resetPeakResident() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

void BM_EditorExport1080p(benchmark::State& state) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "video_editor_export_bench";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);

  QTemporaryDir folder;
  const auto prepared = OrvantaBench::prepareMediaBenchSource(state, folder, editorExportSeconds);
  if (!prepared) return;
  const QString& ffmpeg = prepared->ffmpeg;
  const QString& source = prepared->path;
  QString failure;

  VideoEditorModel model(std::nullopt);
  model.setExportWorkingFolder(std::filesystem::path(folder.path().toStdString()));
  VideoEditorSavedProject project = model.makeEmptyProject(QStringLiteral("Benchmark"));
  project.tracks = defaultTracks();
  VideoEditorSavedClip clip;
  clip.id = QUuid::createUuid();
  clip.sourcePath = source;
  clip.title = QStringLiteral("source.mp4");
  clip.sourceDuration = editorExportSeconds;
  clip.hasAudio = true;
  clip.includesAudio = true;
  clip.waveformPeaks = std::vector<float>(180, 0.5f);
  clip.trackID = project.tracks->front().id;
  project.clips.push_back(clip);
  model.restoreProject(project);
  model.setClipBrightness(model.clips().front().id, 0.1);
  model.setClipSaturation(model.clips().front().id, 1.3);
  if (!editorExportWait([&] { return model.canExport(); })) {
    state.SkipWithError("the timeline was not built");
    return;
  }

  // The machine is shared: several rounds, the two runs' order alternating
  // so that a change of load falls on both, and the median round counts.
  constexpr int rounds = 3;
  std::vector<double> editorRuns, ffmpegRuns, ratios, editorPeaks;
  const double residentBefore = residentMiB("VmRSS:");
  const auto runEditor = [&]() -> bool {
    const QString output = folder.filePath(QStringLiteral("editor.mp4"));
    resetPeakResident();
    const auto editorStart = std::chrono::steady_clock::now();
    model.exportTimeline(QUrl::fromLocalFile(output), VideoEditorExportResolution::fullHD, false, std::nullopt,
                         std::nullopt, false);
    const bool finished = editorExportWait([&] { return !model.isExporting(); });
    editorRuns.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - editorStart).count());
    editorPeaks.push_back(residentMiB("VmHWM:"));
    if (!finished || model.exportResultMessage() != QStringLiteral("Video exported.")) {
      state.SkipWithError(model.exportResultMessage().value_or(QStringLiteral("no result")).toStdString().c_str());
      return false;
    }
    return true;
  };
  // ffmpeg's own peak through time(1): a child's counter from the kernel
  // starts at this process's size, which fork copies.
  const QString timer = QStringLiteral("/usr/bin/time");
  const QString peakFile = folder.filePath(QStringLiteral("ffmpeg-peak.txt"));
  std::vector<double> ffmpegPeaks;
  const auto runFFmpeg = [&]() -> bool {
    const bool timed = QFileInfo::exists(timer);
    const QStringList measure = timed ? QStringList{"-f", "%M", "-o", peakFile, ffmpeg} : QStringList{};
    const auto ffmpegStart = std::chrono::steady_clock::now();
    if (!OrvantaBench::runMediaTool(timed ? timer : ffmpeg, measure + QStringList{"-y", "-v", "error", "-nostdin", "-i", source, "-vf", "eq=brightness=0.1:saturation=1.3",
                          "-c:v", "libx264", "-preset", "medium", "-crf", "20", "-pix_fmt", "yuv420p", "-colorspace",
                          "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-g", "60", "-c:a", "aac",
                          "-b:a", "192k", "-ar", "48000", "-ac", "2", "-movflags", "+faststart",
                          folder.filePath(QStringLiteral("ffmpeg.mp4"))},
                         &failure)) {
      state.SkipWithError(failure.toStdString().c_str());
      return false;
    }
    ffmpegRuns.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - ffmpegStart).count());
    QFile peak(peakFile);
    if (timed && peak.open(QIODevice::ReadOnly)) ffmpegPeaks.push_back(peak.readAll().trimmed().toDouble() / 1024.0);
    return true;
  };
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
  };
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      const bool editorFirst = round % 2 == 0;
      if (!(editorFirst ? runEditor() && runFFmpeg() : runFFmpeg() && runEditor())) return;
      ratios.push_back(editorRuns.back() / ffmpegRuns.back());
    }
    state.SetIterationTime(median(editorRuns));
  }
  state.counters["editor_s"] = median(editorRuns);
  state.counters["ffmpeg_s"] = median(ffmpegRuns);
  state.counters["ratio"] = median(ratios);
  state.counters["ratio_low"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_high"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["goal_ratio"] = 1.5;
  state.counters["resident_before_MiB"] = residentBefore;
  state.counters["editor_peak_MiB"] = *std::max_element(editorPeaks.begin(), editorPeaks.end());
  if (!ffmpegPeaks.empty()) state.counters["ffmpeg_peak_MiB"] = *std::max_element(ffmpegPeaks.begin(), ffmpegPeaks.end());
}

BENCHMARK(BM_EditorExport1080p)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
