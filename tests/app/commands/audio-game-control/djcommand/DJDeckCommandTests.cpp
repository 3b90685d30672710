// The assistant's DJ deck commands over two real decks off the sound
// server: the status line, each command's change and the refusals' texts.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/commands/audio-game-control/AIDJDeckControl.h"
#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "app/audio/recorder/AudioRecorderService.h"
#include "app/audio/recorder/AudioRecordingStorage.h"
#include "tests/app/audio/visualizer/ToneWave.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/audio/djdeck/DJDeckModelFixture.h"
#include "tests/app/audio/djdeck/DJDeckTestTracks.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

using OrvantaTest::beatTrack;

// The command as module control hands it over, run to its answer.
AIControlReply runDJCommand(AppModel& model, const char* command, const AIJSONValue& arguments) {
  // Blocks until the coroutine has answered, so a test can check the decks on the next line.
  return QCoro::waitFor(AIDJDeckControl().handleModuleCommand(model, QString::fromLatin1(command), arguments, {}, {}));
}

class DJDeckCommandTest : public OrvantaTest::DJDeckModelFixture {
 protected:
  // Building the model comes first, because that sets the two deck pointers. The tracks are handed
  // over ready-made, so the paths need no files behind them; a path gives only the title,
  // "/music/Dawn.wav" becoming "Dawn".
  void loadBoth() {
    model();
    ASSERT_TRUE(mainDeck->install(QUrl::fromLocalFile(QStringLiteral("/music/Night Drive.wav")), beatTrack(120, 8)));
    ASSERT_TRUE(secondDeck->install(QUrl::fromLocalFile(QStringLiteral("/music/Dawn.wav")), beatTrack(125, 8)));
  }
  AIControlReply run(const char* command, const AIJSONValue& arguments = AIJSONValue::object()) {
    return runDJCommand(model(), command, arguments);
  }

};

TEST_F(DJDeckCommandTest, CommandsChangeTheSelectedTrackAndAnswerItsStatus) {
  loadBoth();
  ASSERT_EQ(mainDeck->detectedBPM(), 120.0);
  // The second tempo is only required to exist here; the status below shows it as 124.50 for a
  // track made at 125.
  ASSERT_TRUE(secondDeck->detectedBPM());
  struct Case {
    const char* command;
    AIJSONValue arguments;
    const char* reply;
  };
  // The rows share the same decks and run in order, each starting where the last one ended.
  // Skipping by -10 from 2.50 stops at 0.00, a delta of 2 turns 120 into 122, and a rate of 5 is
  // held to 2, giving 120 * 2 = 240. Inserting or moving a row changes the replies expected after
  // it.
  const Case cases[] = {
      {"status", AIJSONValue::object(),
       "DJ track 1: Night Drive, paused, 0.00/8.00 seconds; BPM 120.00; 8 snare markers; AI mix idle."},
      {"seek", {{"seconds", 2.5}}, "DJ track 1: Night Drive, paused, 2.50/8.00 seconds; BPM 120.00; 8 snare markers; AI mix idle."},
      {"skip", {{"seconds", -10}}, "DJ track 1: Night Drive, paused, 0.00/8.00 seconds; BPM 120.00; 8 snare markers; AI mix idle."},
      {"adjust_bpm", {{"delta", 2}}, "DJ track 1: Night Drive, paused, 0.00/8.00 seconds; BPM 122.00; 8 snare markers; AI mix idle."},
      {"rate", {{"value", 5}},
       "DJ track 1: Night Drive, paused, 0.00/8.00 seconds; BPM 240.00; 8 snare markers; AI mix idle."},
      {"play", AIJSONValue::object(),
       "DJ track 1: Night Drive, playing, 0.00/8.00 seconds; BPM 240.00; 8 snare markers; AI mix idle."},
      {"pause", {{"track", 2}}, "DJ track 2: Dawn, paused, 0.00/8.00 seconds; BPM 124.50; 6 snare markers; AI mix idle."},
      {"cancel_mix", AIJSONValue::object(),
       "The AI DJ transition was cancelled; the current deck and fader positions were preserved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto reply = run(c.command, c.arguments);
    ASSERT_TRUE(reply) << message(reply.error()).toStdString();
    EXPECT_EQ(*reply, QString::fromUtf8(c.reply));
  }
  // The status shows a tempo, not a rate, so the limit behind the 240 is checked on the deck
  // itself.
  EXPECT_EQ(mainDeck->playbackRate(), 2.0);

  // No track is named, so this acts on track 1. Switching the filter on sets its amount to 1.
  ASSERT_TRUE(run("high_pass", {{"enabled", true}}));
  EXPECT_EQ(mainDeck->highPassFilterAmount(), 1);
  // A level's answer is the status; the deck or the mixer clamps the level.
  EXPECT_EQ(run("high_pass_amount", {{"value", 7}, {"track", 2}}),
            QStringLiteral("DJ track 2: Dawn, paused, 0.00/8.00 seconds; BPM 124.50; 6 snare markers; AI mix idle."));
  EXPECT_EQ(secondDeck->highPassFilterAmount(), 1);
  ASSERT_TRUE(run("high_pass_amount", {{"value", 0.25}, {"track", 2}}));
  EXPECT_EQ(secondDeck->highPassFilterAmount(), 0.25);
  // Sent twice on purpose: "enabled" sets the state, and a command that toggled would leave the
  // filter off after the second call.
  ASSERT_TRUE(run("low_pass", {{"enabled", true}}));
  ASSERT_TRUE(run("low_pass", {{"enabled", true}}));
  EXPECT_TRUE(mainDeck->isLowPassEnabled());
  // Cuts the reply down to what follows "AI mix idle", so "." stands for a normal status whatever
  // the deck is doing. A refusal comes back as its message and shows up in the comparison.
  const auto level = [&](const char* command, double value) {
    const auto reply = run(command, {{"value", value}, {"track", 2}});
    return reply ? reply->section(QStringLiteral("AI mix idle"), 1) : message(reply.error());
  };
  EXPECT_EQ(level("gain", -1), ".");
  // The command asked for -1 and was accepted, so the limit shows only in the deck's value. The
  // crossfader is the same: 1.5 ends at 1, while 0.75 passes unchanged.
  EXPECT_EQ(secondDeck->outputGain(), 0);
  EXPECT_EQ(level("crossfader", 1.5), ".");
  EXPECT_EQ(model().djCrossfaderPosition(), 1);
  EXPECT_EQ(level("crossfader", 0.75), ".");
  EXPECT_EQ(model().djCrossfaderPosition(), 0.75);
  // Track 1 sounds at 240, its detected 120 at rate 2, and the second deck takes the rate that
  // brings its own detected tempo to that.
  ASSERT_TRUE(run("match_tempo"));
  EXPECT_EQ(secondDeck->playbackRate(), djTempoMatchRate(240, *secondDeck->detectedBPM()));

  EXPECT_EQ(run("promote_track_2"),
            QStringLiteral("DJ Track 2 was promoted to Track 1 and the crossfader was reset left."));
  // Track numbers name roles, not decks. After the swap track 1 is secondDeck, so the "stop"
  // below, sent without a track, unloads that one.
  EXPECT_EQ(model().djDeckRoleAssignment(), DJDeckRoleAssignment::swapped);
  EXPECT_EQ(run("stop"), QStringLiteral("DJ track 1: empty, paused, 0.00/0.00 seconds; BPM unknown; 0 snare "
                                        "markers; AI mix idle."));
  EXPECT_FALSE(secondDeck->hasTrack());
  // The deck that used to be track 1 ends up empty as well, although "stop" was sent only once.
  EXPECT_FALSE(mainDeck->hasTrack());
}

// A title is put into the status as it stands, whatever "%" it holds.
TEST_F(DJDeckCommandTest, ATitleWithPlaceMarkersStaysAsItIs) {
  // A title filled in by one arg() call is searched again by the next, so "%1" or "%2" inside it
  // would be replaced with a later value such as the position. The expected text has both markers
  // intact.
  model();
  ASSERT_TRUE(mainDeck->install(QUrl::fromLocalFile(QStringLiteral("/music/Live %1 at 100% %2.wav")), beatTrack(120, 8)));
  EXPECT_EQ(run("status"), QStringLiteral("DJ track 1: Live %1 at 100% %2, paused, 0.00/8.00 seconds; BPM 120.00; "
                                          "8 snare markers; AI mix idle."));
}

// Both decks are empty throughout, so commands with valid arguments are refused for what is
// missing on the decks or in the library.
TEST_F(DJDeckCommandTest, RefusalsSayWhy) {
  model();
  struct Case {
    const char* command;
    AIJSONValue arguments;
    AIAppControlError error;
  };
  // The rows also fix the order of the checks. "adjust_bpm" without a delta reports the missing
  // argument, and only with one does it report the undetected tempo. A source of "mic" is refused
  // as invalid even though there is no recording to import either.
  const Case cases[] = {
      {"status", {{"track", 3}}, AIAppControlError::invalid(QStringLiteral("track must be 1 or 2"))},
      {"authorize_import", {{"track", 0}}, AIAppControlError::invalid(QStringLiteral("track must be 1 or 2"))},
      {"dance", AIJSONValue::object(), AIAppControlError::invalid(QStringLiteral("unsupported DJ command 'dance'"))},
      {"seek", AIJSONValue::object(), AIAppControlError::missing(QStringLiteral("seconds"))},
      {"adjust_bpm", AIJSONValue::object(), AIAppControlError::missing(QStringLiteral("delta"))},
      {"adjust_bpm", {{"delta", 2}},
       AIAppControlError::unavailable(QStringLiteral("The track BPM has not been detected yet."))},
      {"gain", AIJSONValue::object(), AIAppControlError::missing(QStringLiteral("value"))},
      {"high_pass", AIJSONValue::object(), AIAppControlError::missing(QStringLiteral("enabled"))},
      {"promote_track_2", AIJSONValue::object(), AIAppControlError::unavailable(QStringLiteral("DJ Track 2 is empty."))},
      {"align_snares", AIJSONValue::object(),
       AIAppControlError::unavailable(
           QStringLiteral("A reliable snare transient could not be identified on both DJ tracks."))},
      {"auto_mix", AIJSONValue::object(),
       AIAppControlError::unavailable(QStringLiteral("Load both DJ tracks before starting an AI mix."))},
      {"import_latest_recording", AIJSONValue::object(),
       AIAppControlError::unavailable(QStringLiteral("No saved audio recording is available."))},
      {"import_latest_recording", {{"source", "mic"}},
       AIAppControlError::invalid(QStringLiteral("source must be system-audio, audio-input, or audio-input-2"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto reply = run(c.command, c.arguments);
    ASSERT_FALSE(reply) << reply->toStdString();
    // Compares the whole error, so both the kind of refusal and its text must match.
    EXPECT_EQ(reply.error(), c.error) << message(reply.error()).toStdString();
  }
  // After all the refusals track 1 is still empty and idle, so none of them left a change behind
  // on it.
  EXPECT_EQ(run("status"), QStringLiteral("DJ track 1: empty, paused, 0.00/0.00 seconds; BPM unknown; 0 snare markers; "
                                          "AI mix idle."));
}

// The recorder's library holds one older and one newer recording; only the
// newer one counts.
class DJDeckImportTest : public OrvantaTest::DJDeckModelFixture {
 protected:
  // Writes the recordings to disk before the recorder service is built on that folder. The deck
  // pointers are taken before the model receives the services, since the test has no other hold on
  // the decks afterwards.
  std::unique_ptr<AppModel> makeModel() override {
    const auto root = std::filesystem::path(folder.path().toStdString()) / "Recordings";
    // This recording does have an input 1 track, and its file exists. The newer one has no usable
    // track for that source, so falling back to this recording would turn an expected refusal into
    // a load.
    writeSession(root / "older", QDateTime::fromSecsSinceEpoch(1'700'000'000),
                 {{AudioRecorderSource::audioInput, QStringLiteral("audio-input-part-001.wav")}}, {"audio-input-part-001.wav"});
    // Input 1's entry names a file outside its folder; Input 2's is gone.
    writeSession(root / "newer", QDateTime::fromSecsSinceEpoch(1'700'100'000),
                 {{AudioRecorderSource::systemAudio, QStringLiteral("system-audio-part-001.wav")},
                  {AudioRecorderSource::audioInput, QStringLiteral("../older/audio-input-part-001.wav")},
                  {AudioRecorderSource::secondAudioInput, QStringLiteral("audio-input-2-part-001.wav")}},
                 {"system-audio-part-001.wav"});
    AudioRecorderService::Dependencies dependencies;
    dependencies.rootURL = root;
    dependencies.defaults = &store();
    // No devices, no default input and a clock moved by hand keep the recorder independent of the
    // machine the test runs on.
    dependencies.inputDevices = [] { return std::vector<AudioInputDevice>{}; };
    dependencies.defaultInputDeviceID = [] { return std::optional<std::uint32_t>(); };
    dependencies.clock = std::make_shared<OrvantaTest::ManualClock>();
    AppModelServices services;
    services.workServices.djDeck = std::make_unique<DJDeckPlayer>(false);
    services.workServices.djScratchDeck = std::make_unique<DJDeckPlayer>(false);
    mainDeck = static_cast<DJDeckPlayer*>(services.workServices.djDeck.get());
    secondDeck = static_cast<DJDeckPlayer*>(services.workServices.djScratchDeck.get());
    services.workServices.audioRecorder = std::make_unique<AudioRecorderService>(std::move(dependencies));
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  // The manifest's tracks and the files on disk are given separately, so a session can list a
  // track whose file does not exist. Only the names in written become one-second 440 Hz waves.
  static void writeSession(const std::filesystem::path& folder, const QDateTime& startedAt,
                           const std::vector<std::pair<AudioRecorderSource, QString>>& tracks,
                           const std::vector<const char*>& written) {
    std::filesystem::create_directories(folder);
    AudioRecordingManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.startedAt = startedAt;
    manifest.endedAt = startedAt.addSecs(1);
    // The session is written as a finished recording, with an end one second after its start to
    // agree with the recorded duration.
    manifest.status = AudioRecordingStatus::complete;
    manifest.recordedDuration = 1;
    for (const auto& [source, name] : tracks) {
      manifest.requestedSources.push_back(source);
      manifest.tracks.push_back({source, name, 48'000, 2, 192'000});
    }
    ASSERT_TRUE(AudioRecordingStorage::writeManifest(folder, manifest));
    for (const char* name : written) {
      OrvantaTest::writeToneWave(QString::fromStdString((folder / name).string()), 1, [](quint32) { return 440.0; });
    }
  }
  AIControlReply run(const char* command, const AIJSONValue& arguments = AIJSONValue::object()) {
    return runDJCommand(model(), command, arguments);
  }

  QTemporaryDir folder;
};

TEST_F(DJDeckImportTest, TheNewestRecordingsTrackLoadsOnTheSelectedTrack) {
  // Puts the model in the middle of a mix, so that the idle state checked below must come from the
  // load.
  model().setDJAIMixState(DJAIMixState::blending(0.3));
  // With no arguments the system audio is loaded on track 1.
  EXPECT_EQ(run("import_latest_recording"), QStringLiteral("Loaded the latest system audio recording on DJ track 1."));
  EXPECT_EQ(mainDeck->trackTitle(), QStringLiteral("system-audio-part-001"));
  EXPECT_NEAR(mainDeck->duration(), 1, 0.01);
  EXPECT_EQ(model().djAIMixState(), DJAIMixState::idle()) << "a load ends the mix";
  // At 0 the fader is fully on track 1's side. It is moved before the second load, so a deck that
  // started at its own default gain would fail the check below.
  model().setDJCrossfader(0);
  EXPECT_EQ(run("import_latest_recording", {{"source", "system-audio"}, {"track", 2}}),
            QStringLiteral("Loaded the latest system audio recording on DJ track 2."));
  EXPECT_TRUE(secondDeck->hasTrack());
  EXPECT_EQ(secondDeck->outputGain(), 0) << "the new deck takes the fader's gain";

  // Two different refusals: an entry pointing outside its recording's folder counts as no track at
  // all, even though that file exists, while an entry inside the folder whose file is absent is
  // reported as missing.
  const std::pair<const char*, const char*> refusals[] = {
      {"audio-input", "The latest recording has no input 1 track."},
      {"audio-input-2", "The latest recording track is missing."},
  };
  for (const auto& [source, text] : refusals) {
    const auto reply = run("import_latest_recording", {{"source", source}});
    ASSERT_FALSE(reply) << reply->toStdString();
    EXPECT_EQ(reply.error(), AIAppControlError::unavailable(QString::fromUtf8(text)));
  }
}

}  // namespace
