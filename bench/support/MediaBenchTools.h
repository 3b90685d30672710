#pragma once
// What the media export benchmarks share: running a command-line tool to its
// end, and the 1080p30 source with a tone they export, made before timing.
#include <QProcess>
#include <QString>
#include <QStringList>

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

}  // namespace OrvantaBench
