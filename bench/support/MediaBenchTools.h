#pragma once
// What the media export benchmarks share: running a command-line tool to its
// end, and the 1080p30 source with a tone they export, made before timing.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <optional>

namespace OrvantaBench {

inline bool runMediaTool(const QString& program, const QStringList& arguments, QString* failure) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, arguments);
  if (!process.waitForStarted(10'000) || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    *failure = QStringLiteral("%1 %2 failed").arg(program, arguments.join(QLatin1Char(' ')));
    return false;
  }
  return true;
}

// `seconds` of 1920×1080 test pictures at 30 fps with a 440 Hz tone, quickly
// encoded, at `path`.
inline bool makeMediaBenchSource(const QString& ffmpeg, const QString& path, double seconds, QString* failure) {
  return runMediaTool(ffmpeg,
                      {"-y", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                       QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(seconds), "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v", "libx264", "-preset",
                       "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ar", "48000", "-ac", "2",
                       "-shortest", path},
                      failure);
}

// ffmpeg and the source of `seconds` made in `folder`; none, with the run
// marked skipped, when either cannot be had.
struct MediaBenchSource {
  QString ffmpeg, path;
};
inline std::optional<MediaBenchSource> prepareMediaBenchSource(benchmark::State& state, const QTemporaryDir& folder,
                                                               double seconds) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (ffmpeg.isEmpty() || !folder.isValid()) {
    state.SkipWithError("ffmpeg or a temporary folder is missing");
    return std::nullopt;
  }
  const QString source = folder.filePath(QStringLiteral("source.mp4"));
  QString failure;
  if (!makeMediaBenchSource(ffmpeg, source, seconds, &failure)) {
    state.SkipWithError(failure.toStdString().c_str());
    return std::nullopt;
  }
  return MediaBenchSource{ffmpeg, source};
}

}  // namespace OrvantaBench
