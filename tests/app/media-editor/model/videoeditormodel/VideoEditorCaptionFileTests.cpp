// Captions through SRT files: the read limit, a project switch during the
// read, an export read back by an independent reader (python3-srt) and by the
// model itself, and the cue arrows.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

// Each test keeps its SRT files in the fixture's temporary folder and drives the model's file
// tasks, which are coroutines. A test starts a task, hands it to finish(), which runs the event
// loop until it ends, and only then reads captions, feedback and undo state. Exports are checked
// three ways: by their bytes and permissions, by a Python process, and by importing them into a
// second model.
class CaptionFileTest : public OrvantaTest::ClipEditFixture {
 protected:
  QString path(const QString& name) const { return temporary.filePath(name); }

  QString write(const QString& name, const QByteArray& bytes) const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path(name);
  }

  // Runs a file task to its end.
  static void finish(QCoro::Task<void> task) {
    bool done = false;
    // The task and the flag go in as parameters, not captures: a coroutine's frame keeps its
    // parameters, while this temporary lambda is gone at the end of the statement, before a
    // suspended task resumes.
    [](QCoro::Task<void> running, bool& finished) -> QCoro::Task<void> {
      co_await std::move(running);
      finished = true;
    }(std::move(task), done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
  }

  // Pads one valid cue with newlines to exactly the size asked for, so only the file's length
  // differs between cases. The cue itself takes 35 bytes, the least size that works; the blank
  // lines after it add no cue.
  static QByteArray oneCue(qsizetype size) {
    QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";
    srt.append(size - srt.size(), '\n');
    return srt;
  }
};

TEST_F(CaptionFileTest, AnImportReadsOneByteOverTheLimitAndReportsItsOutcome) {
  const QString tooLarge = message(VideoEditorCaptionFailure::tooLarge);
  struct Case {
    const char* name;
    std::optional<QByteArray> bytes;  // none: no such file
    std::optional<QString> feedback;  // none: the file system's text
    std::size_t captions;
  };
  // The limit is inclusive: 2,000,000 bytes import, one more is refused. The overlapping cues, 1
  // to 3 s and 2 to 4 s, refuse the whole file, so not even the first is kept.
  const Case cases[] = {
      {"at the limit", oneCue(2'000'000), QStringLiteral("Imported 1 captions."), 1},
      {"one byte over", oneCue(2'000'001), tooLarge, 0},
      {"far over", oneCue(6'000'000), tooLarge, 0},
      {"overlapping cues", "1\n00:00:01,000 --> 00:00:03,000\nA\n\n2\n00:00:02,000 --> 00:00:04,000\nB\n",
       message(VideoEditorCaptionFailure::overlap), 0},
      {"missing file", std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = start();
    const QString file = c.bytes ? write(QStringLiteral("cues.srt"), *c.bytes) : path(QStringLiteral("none.srt"));
    finish(model->importCaptionsFile(file));
    EXPECT_EQ(model->captions().size(), c.captions);
    ASSERT_TRUE(model->feedback().has_value());
    if (c.feedback) {
      EXPECT_EQ(*model->feedback(), *c.feedback);
    } else {
      EXPECT_FALSE(model->feedback()->isEmpty());
    }
    // A refused import must leave no undo step.
    EXPECT_EQ(model->canUndo(), c.captions > 0);
  }
}

TEST_F(CaptionFileTest, AnImportFinishingAfterAProjectSwitchIsDropped) {
  auto model = start();
  const QString file = write(QStringLiteral("cues.srt"), oneCue(1'000'000));
  // The task is held here and finished only after the switch. Finishing it first would import into
  // the old project and test nothing.
  auto importing = model->importCaptionsFile(file);
  OrvantaTest::startNewProject(*model);
  finish(std::move(importing));
  EXPECT_TRUE(model->captions().empty());
  EXPECT_FALSE(model->feedback().has_value());
}

TEST_F(CaptionFileTest, AnExportedCueWithABlankLineReadsBackAsOneCue) {
  auto model = start();
  ASSERT_TRUE(model->importCaptions("1\n00:00:01,500 --> 00:00:03,000\nx\n\n2\n00:00:04,000 --> 00:00:05,000\nlast\n"));
  auto first = model->captions().front();
  // Set through the model because a blank line in SRT text ends the cue. The export has to drop
  // both the empty line and the one of two spaces, leaving "two\nlines".
  first.text = QStringLiteral("two\n\n  \nlines");
  model->updateCaption(first);
  const QString file = path(QStringLiteral("Orvanta-Captions.srt"));
  // Kept to compare twice: a successful export leaves the feedback as it was, the failing one at
  // the end replaces it.
  const auto feedback = model->feedback();
  // Owner-only, as every export, even under a umask that lets all write.
  const mode_t previousMask = ::umask(0);
  finish(model->exportCaptionsFile(file));
  ::umask(previousMask);
  EXPECT_EQ(model->feedback(), feedback);
  // Qt reports the owner's bits again as the user's when the running user owns the file. Equality
  // also rules out group and other access.
  EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  EXPECT_TRUE(bytes.startsWith("1\n00:00:01,500 --> 00:00:03,000\ntwo\nlines\n\n2\n")) << bytes.toStdString();

  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import json, srt, sys\n"
                               "cues = list(srt.parse(open(sys.argv[1], encoding='utf-8').read()))\n"
                               "print(json.dumps([[c.start.total_seconds(), c.end.total_seconds(), c.content] "
                               "for c in cues]))\n"),
                file});
  ASSERT_TRUE(python.waitForFinished(20000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString() << " (scripts/setup installs python3-srt)";
  const QJsonArray read = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].toArray()[0].toDouble(), 1.5);
  EXPECT_EQ(read[0].toArray()[2].toString(), QStringLiteral("two\nlines"));
  EXPECT_EQ(read[1].toArray()[2].toString(), QStringLiteral("last"));

  auto other = start();
  finish(other->importCaptionsFile(file));
  ASSERT_EQ(other->captions().size(), 2u);
  EXPECT_EQ(other->captions()[0].text, QStringLiteral("two\nlines"));
  EXPECT_DOUBLE_EQ(other->captions()[1].start, 4);

  // The folder does not exist, so the file cannot be opened for writing.
  finish(model->exportCaptionsFile(path(QStringLiteral("no folder/c.srt"))));
  ASSERT_TRUE(model->feedback().has_value());
  EXPECT_NE(model->feedback(), feedback);
}

TEST_F(CaptionFileTest, TheArrowsStepThroughTheCuesWithoutWrappingByTheirStep) {
  auto model = start();
  buildEmptyTimeline(*model, 20);
  ASSERT_TRUE(model->importCaptions("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n"
                                    "3\n00:00:05,000 --> 00:00:06,000\nC\n"));
  struct Step {
    std::optional<std::size_t> from;
    int direction;
    std::size_t to;
  };
  // Without a selection, a step back lands on the last cue and a step forward on the first.
  // Otherwise the step is added and clamped to 0 to 2: from 1 by 5 gives 2, from 2 by -2 gives 0.
  const Step steps[] = {{std::nullopt, -1, 2}, {std::nullopt, 1, 0}, {0, -1, 0}, {0, 1, 1}, {2, 1, 2}, {1, -1, 0},
                        {0, 2, 2}, {2, -2, 0}, {1, 5, 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << (step.from ? int(*step.from) : -1) << " by " << step.direction);
    model->selectCaption(step.from ? std::optional(model->captions()[*step.from].id) : std::nullopt);
    EXPECT_EQ(model->selectedCaptionIndex(), step.from);
    model->selectAdjacentCaption(step.direction);
    EXPECT_EQ(model->selectedCaptionIndex(), step.to);
    EXPECT_DOUBLE_EQ(model->currentTime(), model->captions()[step.to].start);
  }
  // An id that matches no cue reads as no index, not as the cue selected before.
  model->selectCaption(QUuid::createUuid());
  EXPECT_FALSE(model->selectedCaptionIndex().has_value());
}

}  // namespace
