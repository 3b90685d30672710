#pragma once
// Media files for tests, made at test time with the ffmpeg command line in a
// temporary folder, and read back with ffprobe. Nothing here is committed media.
//
//   OrvantaTest::MediaFixtures media;
//   ORVANTA_REQUIRE_MEDIA_TOOLS(media);   // skips, or fails under CI
//   auto movie = media.make("clip.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=1"});
//   ASSERT_TRUE(movie) << movie.error().toStdString();
//   auto info = media.ffprobeJSON(*movie);
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <expected>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/support/TestProcesses.h"
#include "core/JSONWriter.h"

namespace OrvantaTest {

class MediaFixtures {
 public:
  MediaFixtures()
      : ffmpeg_(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))),
        ffprobe_(QStandardPaths::findExecutable(QStringLiteral("ffprobe"))) {}

  bool available() const { return !ffmpeg_.isEmpty() && !ffprobe_.isEmpty() && folder_.isValid(); }
  QString folder() const { return folder_.path(); }
  QString path(const QString& fileName) const { return QDir(folder_.path()).filePath(fileName); }

  // Runs `ffmpeg -y -v error ARGS FOLDER/fileName`; the output's full path, or
  // ffmpeg's error text.
  std::expected<QString, QString> make(const QString& fileName, const QStringList& arguments) const {
    const QString output = path(fileName);
    auto run = ffmpeg(QStringList(arguments) << output);
    if (!run) return std::unexpected(run.error());
    return output;
  }

  // Runs `ffmpeg -y -v error ARGS` (the arguments name their own output, "-"
  // for standard output); what it wrote to standard output, or its error text.
  std::expected<QByteArray, QString> ffmpeg(const QStringList& arguments) const {
    return runTool(ffmpeg_, QStringList{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                                        QStringLiteral("-nostdin")}
                                << arguments);
  }

  // ffprobe's streams and format of `file`, parsed.
  std::expected<nlohmann::json, QString> ffprobeJSON(const QString& file) const {
    auto run = runTool(ffprobe_, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                  QStringLiteral("-show_format"), QStringLiteral("-of"), QStringLiteral("json"), file});
    if (!run) return std::unexpected(run.error());
    auto parsed = KestrelwoodCore::parseJSON(std::string_view(run->constData(), size_t(run->size())));
    if (!parsed) return std::unexpected(QStringLiteral("ffprobe printed no JSON for %1").arg(file));
    return *parsed;
  }

 private:
  static std::expected<QByteArray, QString> runTool(const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) return std::unexpected(QStringLiteral("ffmpeg/ffprobe is not installed"));
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return std::unexpected(QStringLiteral("%1 did not start").arg(program));
    process.closeWriteChannel();
    // Read as we wait, so a large raw output never fills the pipe.
    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
      process.waitForReadyRead(1000);
      output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      return std::unexpected(QStringLiteral("%1 %2 failed: %3")
                                 .arg(program, arguments.join(QLatin1Char(' ')),
                                      QString::fromLocal8Bit(process.readAllStandardError())));
    }
    return output;
  }

  QString ffmpeg_;
  QString ffprobe_;
  QTemporaryDir folder_;
};

}  // namespace OrvantaTest

// Skips the test when ffmpeg or ffprobe is missing, or fails it under CI,
// where scripts/setup installs them.
#define ORVANTA_REQUIRE_MEDIA_TOOLS(fixtures)                                          \
  do {                                                                                 \
    if (!(fixtures).available()) {                                                     \
      if (::OrvantaTest::runsInCI()) FAIL() << "ffmpeg and ffprobe are needed under CI"; \
      GTEST_SKIP() << "ffmpeg or ffprobe is not installed";                            \
    }                                                                                  \
  } while (false)

namespace OrvantaTest {

// A test with its own fixture folder; skips (or fails under CI) without the
// tools. make() and writeFile() flag a failure in the test and give the path.
class MediaFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override { ORVANTA_REQUIRE_MEDIA_TOOLS(media); }

  QString make(const QString& fileName, const QStringList& arguments) {
    auto made = media.make(fileName, arguments);
    EXPECT_TRUE(made) << made.error().toStdString();
    return made.value_or(QString());
  }

  QString writeFile(const QString& fileName, const QByteArray& bytes) {
    QFile file(media.path(fileName));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.fileName().toStdString();
    file.write(bytes);
    return file.fileName();
  }

  MediaFixtures media;
};

}  // namespace OrvantaTest
