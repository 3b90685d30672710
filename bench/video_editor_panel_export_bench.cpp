// The media editor's export as a user starts it: Orvanta on the two-screen
// dummy X server with only the editor's card, over a project of one 60 s
// 1080p30 clip with a tone; the card's expand button (found by its
// accessible name, as assistive technology finds it) opens the panel, and
// the header's Export > 1080p with a typed name writes the movie. Counters:
// the resident size before the panel, with it open (10 s later), the peak
// over the export (the kernel's high-water mark, reset once the panel
// settled) and the size 10 s after it; ffmpeg with the same encoder settings
// on the same file, through time(1). ORVANTA_BENCH_APP names another build;
// ORVANTA_BENCH_SHOTS a folder for pictures of the run's steps.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "app/support/ShownModules.h"
#include "bench/support/DesktopBench.h"
#include "bench/support/MediaBenchTools.h"
#include "core/platform/ApplicationSupport.h"

namespace {

using namespace std::chrono_literals;

constexpr double clipSeconds = 60;
const QString expandName = QStringLiteral("Expand media editor");
const QString panelTitle = QStringLiteral("Orvanta media editor");

bool writeProject(const QString& dataHome, const QString& source) {
  using namespace Orvanta;
  VideoEditorSavedProject project;
  project.id = QUuid::createUuid();
  project.name = QStringLiteral("One clip");
  project.createdAt = QDateTime::fromSecsSinceEpoch(1'798'675'200, Qt::UTC);
  project.updatedAt = project.createdAt;
  project.tracks = defaultTracks();
  VideoEditorSavedClip clip;
  clip.id = QUuid::createUuid();
  clip.sourcePath = source;
  clip.title = QFileInfo(source).fileName();
  clip.sourceDuration = clipSeconds;
  clip.hasAudio = true;
  clip.includesAudio = true;
  clip.trackID = project.tracks->front().id;
  project.clips.push_back(clip);
  const auto bytes = encodeArchive({1, project.id, {project}});
  const QString folder =
      dataHome + u'/' + QString::fromUtf8(KestrelwoodCore::applicationFolderName.data()) + "/Video Editor";
  if (!bytes || !QDir().mkpath(folder)) return false;
  std::ofstream((folder + "/projects.json").toStdString(), std::ios::binary) << *bytes;
  return true;
}

// A field of /proc/PID/status in MiB, 0 when it cannot be read.
double statusMiB(qint64 pid, const char* field) { return OrvantaBench::processStatusMiB(pid, field).value_or(0); }

class Run {
 public:
  explicit Run(OrvantaBench::DesktopBench& desktop) : desktop_(desktop) {}

  bool tool(const QString& program, const QStringList& arguments) const {
    return desktop_.server().tool(program, arguments, false).has_value();
  }
  bool click(int x, int y) const {
    return tool("xdotool", {"mousemove", QString::number(x), QString::number(y)}) &&
           (QThread::msleep(200), tool("xdotool", {"click", "1"}));
  }
  bool key(const QString& name) const {
    const bool sent = tool("xdotool", {"key", name});
    QThread::msleep(300);
    return sent;
  }
  std::optional<OrvantaTest::XWindow> shown(const QString& title) const {
    for (const auto& window : desktop_.server().windows(title)) {
      if (window.viewable) return window;
    }
    return std::nullopt;
  }
  // Types `text` over the dialog's name and presses Return until it closes.
  bool typeIntoDialog(const QString& title, const QString& text) const {
    if (!OrvantaTest::waitFor([&] { return shown(title).has_value(); }, 20s)) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const auto dialog = shown(title);
      if (!dialog) return true;
      QThread::msleep(500);
      tool("xdotool", {"windowfocus", "--sync", dialog->id});
      tool("xdotool", {"key", "ctrl+a"});
      tool("xdotool", {"type", "--delay", "10", text});
      tool("xdotool", {"key", "Return"});
      if (OrvantaTest::waitFor([&] { return !shown(title); }, 5s)) return true;
    }
    return false;
  }
  void shot(const QString& name) const {
    const QString folder = qEnvironmentVariable("ORVANTA_BENCH_SHOTS");
    if (!folder.isEmpty()) tool("import", {"-window", "root", QDir(folder).filePath(name)});
  }

 private:
  OrvantaBench::DesktopBench& desktop_;
};

void EditorPanelExport1080p(benchmark::State& state) {
  QTemporaryDir folder;
  const auto prepared = OrvantaBench::prepareMediaBenchSource(state, folder, clipSeconds);
  if (!prepared) return;
  OrvantaBench::DesktopBench desktop;
  if (const auto failure = desktop.start()) {
    state.SkipWithError(failure->toUtf8().constData());
    return;
  }
  if (const auto failure = desktop.startAccessibilityBus()) {
    state.SkipWithError(failure->toUtf8().constData());
    return;
  }
  if (!desktop.setAnimatedWallpaper(false) ||
      !desktop.configure([](Orvanta::UserDefaults& defaults) {
        OrvantaTest::showOnlyModule(defaults, "showsVideoEditorModule");
      }) ||
      !writeProject(desktop.server().dataHome(), prepared->path)) {
    state.SkipWithError("the settings or the project could not be written");
    return;
  }
  const Run run(desktop);
  const QString movie = folder.filePath(QStringLiteral("editor.mp4"));
  for (auto _ : state) {
    OrvantaTest::ChildProcess child;
    if (!desktop.launch(OrvantaBench::measuredProgram(ORVANTA_APP_PATH), child, 60s, 1)) {
      state.SkipWithError("Orvanta showed no columns");
      return;
    }
    const qint64 pid = child.process.processId();
    QThread::sleep(5);
    const double beforePanel = statusMiB(pid, "VmRSS:");
    std::optional<QRect> expand;
    OrvantaTest::waitFor([&] { return (expand = desktop.accessibleElement(expandName)).has_value(); }, 20s);
    std::optional<OrvantaTest::XWindow> panel;
    for (int attempt = 0; attempt < 3 && expand && !panel; ++attempt) {
      run.click(expand->center().x(), expand->center().y());
      OrvantaTest::waitFor([&] { return (panel = run.shown(panelTitle)).has_value(); }, 10s);
    }
    if (!panel) {
      run.shot("no-panel.png");
      OrvantaBench::failBenchmark(state, expand ? "the panel did not open" : "no element is named \"Expand media editor\"");
      return;
    }
    QThread::sleep(10);
    const double withPanel = statusMiB(pid, "VmRSS:");
    run.shot("panel.png");
    // The header's Export, at the panel's top right; its menu's 1080p.
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    clear.close();
    run.tool("xdotool", {"windowfocus", "--sync", panel->id});
    run.click(panel->x + panel->width - 60, panel->y + 30);
    run.shot("menu.png");
    for (int i = 0; i < 3; ++i) run.key("Down");
    run.key("Return");
    const auto started = std::chrono::steady_clock::now();
    if (!run.typeIntoDialog(QStringLiteral("Save As"), movie)) {
      run.shot("no-dialog.png");
      state.SkipWithError("the save dialog did not take the name");
      return;
    }
    // The movie is renamed into place once it is finished.
    const bool written = OrvantaTest::waitFor([&] { return QFileInfo(movie).size() > 0; }, 600s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double peak = statusMiB(pid, "VmHWM:");
    run.shot("exported.png");
    if (!written) {
      state.SkipWithError("no movie was written");
      return;
    }
    QThread::sleep(10);
    const double after = statusMiB(pid, "VmRSS:");
    OrvantaBench::DesktopBench::quit(child);
    state.counters["before_panel_MiB"] = beforePanel;
    state.counters["with_panel_MiB"] = withPanel;
    state.counters["export_peak_MiB"] = peak;
    state.counters["after_export_MiB"] = after;
    state.counters["export_s"] = seconds;
  }
  const QString peakFile = folder.filePath(QStringLiteral("ffmpeg-peak.txt"));
  QString failure;
  if (!OrvantaBench::runMediaTool(
          QStringLiteral("/usr/bin/time"),
          {"-f", "%M", "-o", peakFile, prepared->ffmpeg, "-y", "-v", "error", "-nostdin", "-i", prepared->path, "-c:v",
           "libx264", "-preset", "medium", "-crf", "20", "-g", "60", "-c:a", "aac", "-b:a", "192k",
           folder.filePath(QStringLiteral("ffmpeg.mp4"))},
          &failure)) {
    state.SkipWithError(failure.toUtf8().constData());
    return;
  }
  QFile peak(peakFile);
  if (peak.open(QIODevice::ReadOnly)) state.counters["ffmpeg_peak_MiB"] = peak.readAll().trimmed().toDouble() / 1024;
}
BENCHMARK(EditorPanelExport1080p)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
