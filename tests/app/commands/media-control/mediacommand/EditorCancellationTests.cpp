// An editor command whose tool call is cancelled while it waits: the
// playback check pauses the player and answers the cancellation at once,
// long before its seconds have passed.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <filesystem>

#include <stop_token>

#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/commands/media-access/AIMediaImport.h"
#include "tests/app/commands/media-control/mediacommand/MediaCommandFixture.h"
#include "tests/app/support/HeldConsentPrompter.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

// An editor with no project's media behind it and a preview player that
// plays at once and seeks in one step.
class EditorCancellation : public OrvantaTest::MediaCommandFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.videoEditor = std::make_unique<VideoEditorModel>(std::nullopt, clock);
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  void installPlayer() {
    VideoEditorPreviewPlayer player;
    player.hasItem = [] { return true; };
    player.loadComposition = [] {};
    player.loadSource = [](const QUrl&) {};
    player.releaseItem = [] {};
    player.play = [this] { playing = true; };
    player.pause = [this] { playing = false; };
    player.currentTime = [] { return 0.0; };
    player.redrawFrame = [] {};
    player.seeking.currentItem = [] { return 1; };
    player.seeking.seek = [](const VideoEditorPlaybackSeek::Request&, std::function<void()> done) { done(); };
    editor().setPreviewPlayer(std::move(player));
  }
  bool playing = false;
};

TEST_F(EditorCancellation, ACancelledPlaybackCheckPausesAndAnswersAtOnce) {
  installPlayer();
  clock->advance(1);
  build(30);
  std::stop_source cancel;
  auto task = performModuleControl(QStringLiteral("videoEditor"), QStringLiteral("preview_and_inspect"),
                                   {{"seconds", 12}}, model(), {}, cancel.get_token());
  ASSERT_FALSE(task.isReady()) << "the check plays first";
  ASSERT_TRUE(editor().isPlaying());
  ASSERT_TRUE(playing);
  QElapsedTimer real;
  real.start();
  QTimer::singleShot(50, [&] { cancel.request_stop(); });
  const auto reply = QCoro::waitFor(std::move(task));
  EXPECT_LT(real.elapsed(), 5'000) << "a 12 s check ended with the cancel";
  ASSERT_FALSE(reply);
  EXPECT_EQ(message(reply.error()), "The operation was cancelled.");
  EXPECT_FALSE(editor().isPlaying());
  EXPECT_FALSE(playing) << "the player was paused";
}

// White balance reads the built timeline: while a build is under way it
// waits (a cancel ends the wait), and once the build ends it goes on to the
// frame, never answering that the playhead is outside the clip.
using SeededEditor = OrvantaTest::MediaCommandFixture;

// play on an empty timeline starts nothing and answers with the status
// line; once the timeline is built it plays.
TEST_F(EditorCancellation, PlayAnswersWithTheStatusLine) {
  installPlayer();
  const auto empty = run("play");
  ASSERT_TRUE(empty) << message(empty.error()).toStdString();
  EXPECT_TRUE(empty->startsWith(QStringLiteral("Video Editor '"))) << empty->toStdString();
  EXPECT_FALSE(playing);
  build(30);
  const auto started = run("play");
  EXPECT_TRUE(started) << message(started.error()).toStdString();
  EXPECT_TRUE(editor().isPlaying());
  EXPECT_TRUE(playing);
}

TEST_F(SeededEditor, WhiteBalanceWaitsForTheTimelineBuild) {
  editor().seek(0.5);
  const AIJSONValue arguments = substitutedJSON({{"id", "$V1"}, {"x", 0.5}, {"y", 0.5}});
  editor().requestTimelineRebuild();
  ASSERT_TRUE(editor().isRebuilding());
  std::stop_source cancel;
  auto cancelled = performModuleControl(QStringLiteral("videoEditor"), QStringLiteral("white_balance"), arguments,
                                        model(), {}, cancel.get_token());
  ASSERT_FALSE(cancelled.isReady()) << "the command waits for the build";
  QTimer::singleShot(50, [&] { cancel.request_stop(); });
  const auto stopped = QCoro::waitFor(std::move(cancelled));
  ASSERT_FALSE(stopped);
  EXPECT_EQ(message(stopped.error()), "The operation was cancelled.");

  auto waiting = performModuleControl(QStringLiteral("videoEditor"), QStringLiteral("white_balance"), arguments,
                                      model(), {}, {});
  ASSERT_FALSE(waiting.isReady());
  QTimer::singleShot(50, [&] { editor().cancelMediaPreparation(); });
  const auto reply = QCoro::waitFor(std::move(waiting));
  ASSERT_FALSE(reply);
  // The fixture's files hold no pictures: the decoder's refusal is the answer.
  const QString text = message(reply.error());
  EXPECT_NE(text, "Move the playhead inside the selected video clip.");
  EXPECT_FALSE(editor().isRebuilding());
}

using OrvantaTest::HeldConsentPrompter;

TEST_F(SeededEditor, ACancelledInspectionClosesItsAlertAndDrawsNoSheet) {
  // The fixture's files never build: the timeline is given one.
  editor().cancelMediaPreparation();
  build(30);
  auto prompter = std::make_shared<HeldConsentPrompter>();
  installFileAccessBroker(std::make_shared<AIFileAccessBroker>(store(), prompter));
  const std::filesystem::path inspections = model().aiWorkspaceRootURL() / "Inspections";
  for (const auto& [command, arguments] :
       std::vector<std::pair<QString, AIJSONValue>>{{QStringLiteral("inspect_timeline"), {{"times", {1}}}},
                                                    {QStringLiteral("inspect_clip"), substitutedJSON({{"id", "$V1"}})}}) {
    SCOPED_TRACE(command.toStdString());
    prompter->asked = prompter->dismissed = false;
    std::stop_source cancel;
    auto task = performModuleControl(QStringLiteral("videoEditor"), command, arguments, model(), {}, cancel.get_token());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter->asked; }, 10'000));
    cancel.request_stop();
    const auto reply = QCoro::waitFor(std::move(task));
    EXPECT_TRUE(prompter->dismissed) << "the alert was closed";
    ASSERT_FALSE(reply);
    EXPECT_EQ(message(reply.error()), "The operation was cancelled.");
    const bool empty = !std::filesystem::exists(inspections) || std::filesystem::is_empty(inspections);
    EXPECT_TRUE(empty) << "no sheet is left";
  }
  installFileAccessBroker(nullptr);
}

// The editor goes (the program quits) while the source frames are drawn:
// the answer says so, and nothing of the editor is read after it went.
TEST_F(SeededEditor, AnEditorGoneDuringTheSourceInspectionIsAnswered) {
  OrvantaTest::MediaFixtures files;
  ORVANTA_REQUIRE_MEDIA_TOOLS(files);
  const auto movie =
      files.make(QStringLiteral("source.mov"), {"-f", "lavfi", "-i", "testsrc2=duration=4:size=320x240:rate=15"});
  ASSERT_TRUE(movie) << movie.error().toStdString();
  model();  // the seed writes its clips' files
  const QString source = QDir(media.path()).filePath(QStringLiteral("V1.mov"));
  ASSERT_TRUE(QFile::remove(source));
  ASSERT_TRUE(QFile::copy(*movie, source));
  auto prompter = std::make_shared<HeldConsentPrompter>();
  installFileAccessBroker(std::make_shared<AIFileAccessBroker>(store(), prompter));
  bool drawing = false;
  const AIControlProgress progress = [&](const QString& line) { drawing = line.startsWith(u"Inspecting"); };
  auto task = performModuleControl(QStringLiteral("videoEditor"), QStringLiteral("inspect_clip"),
                                   substitutedJSON({{"id", "$V1"}}), model(), progress, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return prompter->asked; }, 10'000));
  prompter->dismissed = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawing; }, 10'000));
  ASSERT_FALSE(task.isReady());
  dropModel();
  const auto reply = QCoro::waitFor(std::move(task));
  ASSERT_FALSE(reply);
  EXPECT_EQ(message(reply.error()), "The media editor is not available.");
  installFileAccessBroker(nullptr);
}

// A cancelled import leaves the file out and says so; a stop heard only
// after the read added its clip answers with that clip, never "cancelled".
TEST_F(SeededEditor, ACancelledImportAnswersSoAndAddsNoClip) {
  OrvantaTest::MediaFixtures files;
  ORVANTA_REQUIRE_MEDIA_TOOLS(files);
  auto made = files.make(QStringLiteral("tone.wav"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
  ASSERT_TRUE(made) << made.error().toStdString();
  const QUrl url = QUrl::fromLocalFile(*made);
  for (const bool onceReading : {false, true}) {
    SCOPED_TRACE(onceReading ? "cancelled once the read has begun" : "cancelled as the import is announced");
    const auto clipsBefore = editor().clips().size();
    std::stop_source cancel;
    const AIControlProgress progress = [&](const QString&) {
      if (!onceReading) cancel.request_stop();
    };
    const auto connection = QObject::connect(&editor(), &VideoEditorModel::isImportingChanged, [&] {
      if (onceReading && editor().isImporting()) cancel.request_stop();
    });
    auto task = importMediaIntoVideoEditor(editor(), url, progress, cancel.get_token());
    const auto reply = QCoro::waitFor(std::move(task));
    QObject::disconnect(connection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor().isImporting(); }, 30'000));
    const auto ours = std::ranges::find_if(editor().clips(), [&](const VideoEditorClip& clip) { return clip.url == url; });
    if (!onceReading || !reply) {
      ASSERT_FALSE(reply);
      EXPECT_EQ(message(reply.error()), "The operation was cancelled.");
      EXPECT_EQ(editor().clips().size(), clipsBefore);
      EXPECT_EQ(ours, editor().clips().end());
    } else {
      ASSERT_NE(ours, editor().clips().end());
      EXPECT_EQ(*reply, ours->id);
    }
  }
}

// The import's answer names what the editor has selected as it answers.
TEST_F(SeededEditor, TheImportSummaryNamesTheCurrentSelection) {
  editor().selectClip(alias("V2"), VideoEditorSelecting::alone);
  const QString summary = mediaImportSummary(editor(), QStringLiteral("beach.mp4"));
  EXPECT_TRUE(summary.startsWith(QStringLiteral("Imported beach.mp4. Selected clip: %1; kind: video;")
                                     .arg(alias("V2").toString(QUuid::WithoutBraces).toUpper())))
      << summary.toStdString();
  editor().selectClip(alias("A1"), VideoEditorSelecting::alone);
  EXPECT_TRUE(mediaImportSummary(editor(), QStringLiteral("beach.mp4")).contains(QStringLiteral("kind: audio")));
}

}  // namespace
