// A start with a 100 MB media editor archive: Orvanta on the two-screen dummy
// X server with the settings of a second start and a projects.json of about
// 206,000 projects (an empty project repeated with fresh ids, in the editor's
// own byte form, so the start's save writes nothing). The archive is read,
// decoded, encoded and compared on workers while the columns show; the
// counters are what the stall monitor logged over the first 20 s (how many
// stalls, the longest), the peak resident set and the time SIGTERM takes.
// Goal: no stall. ORVANTA_BENCH_APP names another build to measure.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "bench/support/DesktopBench.h"
#include "core/platform/ApplicationSupport.h"

namespace {

constexpr std::size_t archiveBytes = 100'000'000;
constexpr int watchedSeconds = 20;

bool writeArchive(const QString& dataHome) {
  using namespace Orvanta;
  const QDateTime made = QDateTime::fromSecsSinceEpoch(1'798'675'200, Qt::UTC);
  VideoEditorProjectArchive archive;
  // About 480 bytes a project: one and two encoded tell how many make the size.
  const auto project = [&] {
    VideoEditorSavedProject saved;
    saved.id = QUuid::createUuid();
    saved.name = QStringLiteral("Untitled Project");
    saved.createdAt = made;
    saved.updatedAt = made;
    saved.cropAspect = VideoEditorCropAspect::widescreen;
    saved.timelineExtent = 0;
    saved.tracks = defaultTracks();
    saved.textClips = std::vector<VideoEditorTextClip>{};
    saved.captions = std::vector<VideoEditorCaption>{};
    saved.markers = std::vector<VideoEditorMarker>{};
    saved.frameRate = VideoEditorFrameRate::fps30;
    saved.burnsCaptions = true;
    return saved;
  };
  archive.projects.push_back(project());
  const auto one = encodeArchive(archive);
  archive.projects.push_back(project());
  const auto two = encodeArchive(archive);
  if (!one || !two) return false;
  const std::size_t count = (archiveBytes - one->size()) / (two->size() - one->size()) + 2;
  while (archive.projects.size() < count) archive.projects.push_back(project());
  archive.activeProjectID = archive.projects.front().id;
  const auto bytes = encodeArchive(archive);
  const QString folder =
      dataHome + u'/' + QString::fromUtf8(KestrelwoodCore::applicationFolderName.data()) + "/Video Editor";
  if (!bytes || !QDir().mkpath(folder)) return false;
  std::ofstream((folder + "/projects.json").toStdString(), std::ios::binary) << *bytes;
  return QFile(folder + "/projects.json").size() >= static_cast<qint64>(archiveBytes);
}

void StartWithALargeArchive(benchmark::State& state) {
  OrvantaBench::DesktopBench desktop;
  if (const auto failure = desktop.start()) {
    state.SkipWithError(failure->toUtf8().constData());
    return;
  }
  if (!desktop.setAnimatedWallpaper(true)) {
    state.SkipWithError("the settings could not be written");
    return;
  }
  if (!writeArchive(desktop.server().dataHome())) {
    state.SkipWithError("the archive could not be written");
    return;
  }
  QTemporaryDir logs;
  const QString errors = logs.filePath(QStringLiteral("errors.txt"));
  for (auto _ : state) {
    OrvantaTest::ChildProcess child;
    if (!desktop.launch(OrvantaBench::measuredProgram(ORVANTA_APP_PATH), child, std::chrono::seconds(60),
                        OrvantaBench::columnWindowCount, errors)) {
      state.SkipWithError("Orvanta showed no columns");
      return;
    }
    QThread::sleep(watchedSeconds);
    const auto peak = OrvantaBench::processPeakResidentMiB(child.process.processId());
    const auto quitting = std::chrono::steady_clock::now();
    OrvantaBench::DesktopBench::quit(child);
    const std::chrono::duration<double> quit = std::chrono::steady_clock::now() - quitting;
    QFile log(errors);
    if (!peak || !log.open(QIODevice::ReadOnly)) {
      state.SkipWithError("the run could not be measured");
      return;
    }
    static const QRegularExpression stall(QStringLiteral("orvanta\\.stall: .* for (\\d+) ms"));
    int stalls = 0;
    int longest = 0;
    for (const auto& line : QString::fromUtf8(log.readAll()).split(u'\n')) {
      if (const auto match = stall.match(line); match.hasMatch()) {
        ++stalls;
        longest = std::max(longest, match.captured(1).toInt());
      }
    }
    state.counters["stalls"] = stalls;
    state.counters["longest_stall_ms"] = longest;
    state.counters["peak_rss_mib"] = *peak;
    state.counters["quit_s"] = quit.count();
  }
}
BENCHMARK(StartWithALargeArchive)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
