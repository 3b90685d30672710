/*
 * Sends commands to the audioRecorder module and checks the answer, the progress texts and the
 * state left in a real AudioRecorderService, whose input capture, system audio and synthesizer are
 * fakes. The model owns these services, while the base fixture keeps plain pointers to them for
 * inspection. Sound exists only where a test or a fake delivers a chunk, so a take without one
 * ends as empty. One derived fixture lists the inputs on a worker, and another replaces the
 * playing and importing steps and moves a manual clock until the call answers.
 */
#include "app/commands/audio-game-control/AIAudioRecorderControl.h"

#include "app/commands/control/AIAppToolRoute.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "app/audio/recorder/AudioRecorderService.h"
#include "app/platform/clocks/ClockSleep.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/platform/audio/PulseControl.h"
#include "app/model/AppModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <stop_token>
#include <utility>

#include <QTest>

#include <gtest/gtest.h>

#include "app/audio/recorder/recorderservice/RecorderServiceFakes.h"
#include "app/support/ManualClock.h"
#include "app/support/PoolWorkDrain.h"
#include "app/support/QuietSynthesizer.h"
#include "app/support/TemporaryConfigHome.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Plays a score at once, the system audio hearing a tenth of a second of it.
struct RecordedSynthesizer final : QuietSynthesizer {
  SynthesizerStatus status() const override { return state; }
  void setAIScore(std::optional<AISynthScore> score) override { state.aiScore = std::move(score); }
  // The chunk holds 19200 bytes: 48000 frames a second in 2 channels of 2 bytes make 192000 bytes
  // a second, a tenth of which is delivered. The coroutine never suspends, so the music is over as
  // soon as it is awaited.
  QCoro::Task<std::expected<void, QString>> perform(SynthPerformance) override {
    ++performances;
    if (systemAudio != nullptr) systemAudio->bridge.deliver(RecorderPCMChunk{QByteArray(19200, '\x02'), 48000, 2});
    co_return {};
  }
  SynthesizerStatus state;
  FakeSystemAudio* systemAudio = nullptr;
  int performances = 0;
};

// Recordings go to a temporary folder and settings to a temporary home, so a test neither reads
// nor changes the user's own.
class RecorderCommandTest : public ::testing::Test {
 protected:
  // The flag decides whether the inputs are listed on a worker thread. By default the listing is
  // not handed to one, and most tests here rely on that.
  explicit RecorderCommandTest(bool listsInputsOnWorker = false) {
    store_ = std::move(*UserDefaults::open(UserDefaults::standardSuiteName, home_.path()));
    AudioRecorderService::Dependencies dependencies;
    dependencies.rootURL = std::filesystem::path(dir_.path().toStdString()) / "Recordings";
    dependencies.defaults = store_.get();
    // The lambda reads listingFailure_ each time it is called, so a test can make the sound server
    // fail and recover after the recorder has been built.
    dependencies.inputDevices = [this]() -> std::expected<std::vector<AudioInputDevice>, QString> {
      if (listingFailure_) return std::unexpected(*listingFailure_);
      return std::vector<AudioInputDevice>{{"mic-a", 7, "Desk Microphone"}, {"mic-b", 8, "Headset"}};
    };
    // 7 is the number of the Desk Microphone in the list above, which is why an untouched recorder
    // reports that input and mic-a.
    dependencies.defaultInputDeviceID = [] { return std::optional<std::uint32_t>(7); };
    // Every capture made here shares one ledger, through which a test reaches the callbacks of the
    // captures that were started.
    dependencies.makeInputCapture = [this] { return std::make_unique<FakeInputCapture>(inputs_); };
    dependencies.clock = std::make_shared<ManualClock>();
    dependencies.listsInputsOnWorker = listsInputsOnWorker;
    auto recorder = std::make_unique<AudioRecorderService>(std::move(dependencies));
    // The plain pointer is taken before the service is moved into the model. It stays valid for as
    // long as model_ does, and the same holds for the two fakes below.
    recorder_ = recorder.get();
    AppModelServices services;
    services.workServices.audioRecorder = std::move(recorder);
    auto systemAudio = std::make_unique<FakeSystemAudio>();
    systemAudio_ = systemAudio.get();
    services.workServices.systemAudioVisualizer = std::move(systemAudio);
    auto synthesizer = std::make_unique<RecordedSynthesizer>();
    synthesizer_ = synthesizer.get();
    // Connects the two fakes, so that playing a score is heard by the system audio recording.
    synthesizer_->systemAudio = systemAudio_;
    services.synthesizer = std::move(synthesizer);
    model_ = std::make_unique<AppModel>(*store_, std::move(services));
    // The handler is registered for the module and not for this object, so the destructor has to
    // remove it again before another test runs.
    installAudioRecorderControl();
  }
  ~RecorderCommandTest() override { installModuleCommandHandler(DesktopModule::audioRecorder, nullptr); }
  // A listing on the pool reads the fixture's devices: it ends with the test.
  void TearDown() override { OrvantaTest::finishPoolWork(); }

  // The answer and the progress texts it reported.
  std::pair<QString, QStringList> run(const char* command, const char* arguments = "{}") {
    QStringList progress;
    auto task = performModuleControl("audioRecorder", command, AIJSONValue::parse(arguments), *model_,
                                     [&](const QString& text) { progress.append(text); });
    const auto answer = QCoro::waitFor(task);
    // The prefix separates a refusal from an answer with the same words, so both can be compared
    // as one string.
    return {answer ? *answer : "error: " + message(answer.error()), progress};
  }

  // Set: the sound server gives no list, with this reason.
  std::optional<QString> listingFailure_;
  QTemporaryDir dir_;
  TemporaryConfigHome home_;
  std::unique_ptr<UserDefaults> store_;
  std::shared_ptr<FakeInputCaptureLedger> inputs_ = std::make_shared<FakeInputCaptureLedger>();
  AudioRecorderService* recorder_ = nullptr;
  FakeSystemAudio* systemAudio_ = nullptr;
  RecordedSynthesizer* synthesizer_ = nullptr;
  // Declared last and therefore destroyed first: the model and the recorder in it use the settings
  // store and the folders above until they are gone.
  std::unique_ptr<AppModel> model_;
};

// Every value is checked before one is set: an unknown input (first or
// second) or one device on both tracks is refused and changes nothing.
TEST_F(RecorderCommandTest, ARefusedConfigureChangesNothing) {
  // The status command ignores arguments it does not know, whereas configure checks its own.
  EXPECT_EQ(run("status", R"({"anything":1})").first,
            "Audio Recorder is idle; system audio off, input on (Desk Microphone).");
  // Both tracks now have an input, mic-a and mic-b, so a row that names just one of them can still
  // collide with the stored other.
  recorder_->setSelectedSecondAudioInputUID("mic-b");
  const QString unknown = "error: Invalid app action: unknown audio input id";
  const QString same = "error: Invalid app action: First and second inputs must be different devices";
  // The ids are trimmed before they are compared, so " mic-a " counts as the first input's device.
  // A device's name is no substitute for its id: "headset" stays unknown although a device is
  // called Headset.
  const std::pair<const char*, QString> refused[] = {
      {R"({"system_audio":true,"input_id":"mic-z"})", unknown},
      // The input is checked before the fields the recorder does not know.
      {R"({"input_id":"mic-z","volume":3})", unknown},
      {R"({"second_input_id":"mic-a","volume":3})", same},
      {R"({"audio_input":false,"second_input_id":"  headset  "})", unknown},
      {R"({"system_audio":true,"input_id":"mic-b"})", same},
      {R"({"audio_input":false,"second_input_id":" mic-a "})", same},
      {R"({"input_id":"mic-b","second_input_id":"mic-b"})", same},
  };
  for (const auto& [arguments, answer] : refused) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(run("configure", arguments).first, answer);
    // Several rows also carry a valid change, such as system audio on. Testing all four values
    // shows that none of it was applied before the refusal.
    EXPECT_FALSE(recorder_->capturesSystemAudio());
    EXPECT_TRUE(recorder_->status().capturesAudioInput);
    EXPECT_EQ(recorder_->selectedAudioInputUID(), "mic-a");
    EXPECT_EQ(recorder_->selectedSecondAudioInputUID(), "mic-b");
  }
  // The two inputs change places in one call.
  EXPECT_EQ(run("configure", R"({"system_audio":true,"audio_input":false,"input_id":"mic-b","second_input_id":"  mic-a  "})")
                .first,
            "Audio Recorder is idle; system audio on, input off (Headset).");
  // The pair is judged as it will be after the call. Applied one at a time, mic-b as the first
  // input would collide with the stored second one, which is what the table above refuses.
  EXPECT_EQ(recorder_->selectedSecondAudioInputUID(), "mic-a");
  // An empty id is a valid value here and clears the second input instead of being looked up.
  EXPECT_EQ(run("configure", R"({"second_input_id":""})").first,
            "Audio Recorder is idle; system audio on, input off (Headset).");
  EXPECT_TRUE(recorder_->selectedSecondAudioInputUID().isEmpty());
  EXPECT_EQ(run("fly").first, "error: Invalid app action: unsupported recorder command 'fly'");
}

// A fresh list the sound server did not give says nothing of the id: the
// answer is the server's silence, never an unknown input, and the choice
// stays.
TEST_F(RecorderCommandTest, AnInputChosenWhileTheServerDoesNotAnswerSaysSo) {
  listingFailure_ = audio::soundServerNotAvailableText();
  // The id is one the recorder already knows, yet the answer is the server's failure, because
  // configure relies on a new list and not on the old one.
  EXPECT_EQ(run("configure", R"({"input_id":"mic-a"})").first, "error: The sound server is not available.");
  EXPECT_EQ(recorder_->selectedAudioInputUID(), "mic-a");
  // With the server answering again, an unknown id gets its own error and a known one is accepted,
  // so the earlier failure leaves nothing behind.
  listingFailure_.reset();
  EXPECT_EQ(run("configure", R"({"input_id":"mic-z"})").first, "error: Invalid app action: unknown audio input id");
  EXPECT_EQ(run("configure", R"({"input_id":"mic-a"})").first,
            "Audio Recorder is idle; system audio off, input on (Desk Microphone).");
}

// As the program makes it: the inputs listed on a worker from the start.
class RecorderListingOnWorkerTest : public RecorderCommandTest {
 protected:
  RecorderListingOnWorkerTest() : RecorderCommandTest(true) {}
};

TEST_F(RecorderListingOnWorkerTest, StatusAndConfigureWaitForTheFirstListing) {
  // This is the first command after construction and the test does not wait for the listing
  // itself. An answer that came too early could not name the device.
  EXPECT_EQ(run("status").first, "Audio Recorder is idle; system audio off, input on (Desk Microphone).");
  EXPECT_EQ(recorder_->selectedAudioInputUID(), "mic-a");
}

// The level test's answer comes once the test runs: a stop sent right after finds it.
TEST_F(RecorderListingOnWorkerTest, TestLevelsAnswersOnceTheTestHasBegun) {
  // The answer is ignored and the state is read directly afterwards, with no event loop turn in
  // between, so the test must already be running when the command returns.
  run("test_levels");
  EXPECT_TRUE(recorder_->isTestingLevels());
  run("stop_level_test");
  EXPECT_FALSE(recorder_->isTestingLevels());
}

TEST_F(RecorderListingOnWorkerTest, AReadOfTheRecorderWaitsForItsInputs) {
  // The capturer is installed outside this fixture and refers to its model, so it is removed at
  // the end of the test.
  installAIAppDataCapturing(std::make_shared<AppModelAppDataCapturing>(*model_));
  // Sends a read of the given scopes through the same route as the assistant's tool calls and
  // returns the text or the prefixed error.
  const auto read = [&](QStringList scopes) {
    AIWorkspaceToolCall call;
    call.action = AIWorkspaceToolCall::Action::readAppData;
    call.scopes = std::move(scopes);
    auto task = performAppToolCall(std::move(call), *model_, {});
    const auto reply = QCoro::waitFor(task);
    return reply ? *reply : "error: " + message(reply.error());
  };
  // A scope that has nothing to do with the recorder is read first. The second read adds the
  // recorder and must come back with its inputs listed.
  EXPECT_TRUE(read({"calculator"}).contains("Scope: calculator"));
  const QString text = read({"calculator", "audio_recorder"});
  EXPECT_TRUE(text.contains("Available inputs:\n- id mic-a: Desk Microphone")) << text.toStdString();
  EXPECT_TRUE(text.contains("Selected input: Desk Microphone")) << text.toStdString();
  installAIAppDataCapturing(nullptr);
}

TEST_F(RecorderListingOnWorkerTest, AnInputChosenBeforeAnyListingIsFound) {
  // The id can only be recognised once a list exists, so an answer that did not wait for one would
  // call mic-a unknown.
  EXPECT_EQ(run("configure", R"({"input_id":"mic-a","system_audio":true})").first,
            "Audio Recorder is idle; system audio on, input on (Desk Microphone).");
}

TEST_F(RecorderCommandTest, StartAndStopRecordAThirdWayToTheLibrary) {
  const auto started = run("start");
  EXPECT_EQ(started.first, "Audio Recorder is recording; system audio off, input on (Desk Microphone).");
  EXPECT_EQ(started.second, (QStringList{"Starting the selected audio capture sources…",
                                         "Recording is active: Input 1."}));
  // The sources are fixed while audio is being captured, and the refused change must not be kept
  // for later either.
  EXPECT_EQ(run("configure", R"({"system_audio":true})").first,
            "error: Invalid app action: Stop audio capture before changing sources");
  EXPECT_FALSE(recorder_->capturesSystemAudio());
  // Delivers a tenth of a second from the first capture that was started: 9600 bytes of 2-byte
  // samples in one channel at 48000 a second. Without it the stop would report an empty take.
  inputs_->starts.at(0).onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
  const auto stopped = run("stop");
  EXPECT_EQ(stopped.first, "Audio Recorder is idle; system audio off, input on (Desk Microphone).");
  EXPECT_EQ(stopped.second, (QStringList{"Finalizing WAV headers and saving the recording…", "Recording saved locally."}));
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  EXPECT_EQ(recorder_->recordings().front().trackCount, 1);

  const QString id = recorder_->recordings().front().id.toString(QUuid::WithoutBraces);
  EXPECT_EQ(run("delete_recording", R"({"id":"0F0E8C55-0000-4000-8000-000000000000"})").first,
            "error: Invalid app action: Read audio_recorder for stored recording IDs; stop capture first");
  // The byte array made by toUtf8() lives until the end of this full statement, so the pointer
  // stays valid for the whole run() call. Stored in a variable beforehand, it would dangle.
  EXPECT_EQ(run("delete_recording", QString(R"({"id":"%1"})").arg(id).toUtf8().constData()).first,
            "Audio Recorder is idle; system audio off, input on (Desk Microphone).");
  EXPECT_TRUE(recorder_->recordings().empty());

  // With system audio among the sources, the start says so in its own words.
  run("configure", R"({"system_audio":true})");
  const auto withSystem = run("start");
  EXPECT_EQ(withSystem.first, "Audio Recorder is recording; system audio on, input on (Desk Microphone).");
  EXPECT_EQ(withSystem.second, (QStringList{"Starting the selected audio capture sources…",
                                            "System audio recording is active."}));
  // The answer is ignored on purpose of the flow: no chunk was delivered for this take, so it
  // would be the empty one, which has its own test.
  run("stop");
  run("configure", R"({"system_audio":false})");

  // A start that cannot work is answered as the recorder's failure.
  run("configure", R"({"audio_input":false})");
  // With both sources off, start reaches the recorder and fails there, so the text carries the
  // recorder's prefix and not the one for invalid arguments.
  EXPECT_EQ(run("start").first, "error: Audio Recorder failed: Select System Audio, Audio Input, or both.");
}

// A stop after which no audio had arrived answers as an empty take, never as
// a saved recording.
TEST_F(RecorderCommandTest, AStopOfATakeWithoutAudioSaysItIsEmpty) {
  // No chunk is delivered between this start and the stop, and that is the whole difference from
  // the test above.
  ASSERT_TRUE(run("start").first.startsWith("Audio Recorder is recording"));
  const auto stopped = run("stop");
  EXPECT_EQ(stopped.first,
            "error: Audio Recorder failed: Nothing was recorded: no audio arrived from the selected sources.");
  EXPECT_FALSE(stopped.second.contains("Recording saved locally."));
  // The empty take still appears in the library, so the error describes its content and does not
  // mean that it was discarded.
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  // Stamped as the stop asked: an empty take is still a finished one.
  EXPECT_EQ(recorder_->recordings().front().status, AudioRecordingStatus::complete);
}

// A single note lasting one beat, enough for the play command to accept the score.
const char* const oneNote = R"({"title": "Take", "notes": [{"beat": 0, "duration": 1, "note": "A4"}]})";

TEST_F(RecorderCommandTest, ASynthSequenceIsPlayedInsideASystemAudioRecording) {
  // The mode is checked before the sources are switched, since recording a score needs system
  // audio on and the input off.
  EXPECT_EQ(run("record_synth_sequence", R"({"mode": "create"})").first,
            "error: Invalid app action: Recording requires mode play");
  EXPECT_FALSE(recorder_->capturesSystemAudio()) << "a refused mode changes no source";

  // A second input is set beforehand so that its absence afterwards shows the command cleared it
  // along with the first input.
  recorder_->setSelectedSecondAudioInputUID("headset");
  const auto [answer, progress] = run("record_synth_sequence", oneNote);
  // The answer joins the synthesizer's text and the recorder's status line. Its two ends are
  // compared separately, which leaves the details of the playback between them open.
  EXPECT_TRUE(answer.startsWith("playback_status=completed. The music has already finished playing."));
  EXPECT_TRUE(answer.endsWith(".\nAudio Recorder is idle; system audio on, input off (Desk Microphone).")) << answer.toStdString();
  EXPECT_EQ(progress.first(), "Starting system-audio capture for the synth sequence…");
  // The last two messages are the recorder's own. Anything reported between them and the first one
  // is not compared.
  EXPECT_EQ(progress.mid(progress.size() - 2),
            (QStringList{"Finalizing WAV headers and saving the synth recording…", "Synth recording saved locally."}));
  EXPECT_EQ(synthesizer_->performances, 1);
  EXPECT_FALSE(recorder_->status().capturesAudioInput);
  EXPECT_TRUE(recorder_->selectedSecondAudioInputUID().isEmpty());
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  EXPECT_EQ(recorder_->recordings().front().sources, std::vector{AudioRecorderSource::systemAudio});
}

TEST_F(RecorderCommandTest, ASynthSequenceThatFailsStillSavesItsRecording) {
  // The score command refuses a play without notes: the recording it
  // started is stopped and kept, and its error comes back unchanged.
  const auto [refused, progress] = run("record_synth_sequence", "{}");
  // The error comes from the score command, and neither saving nor the empty take replaces it.
  // That the take is empty can be seen in the recorder's state below.
  EXPECT_TRUE(refused.startsWith("error: ")) << refused.toStdString();
  EXPECT_FALSE(progress.contains("Synth recording saved locally."));
  // Nothing played, so the take holds no audio: kept, and said to be empty.
  EXPECT_EQ(recorder_->state(), (AudioRecorderState{AudioRecorderState::Phase::failed,
                                                    "Nothing was recorded: no audio arrived from the selected sources."}));
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  EXPECT_EQ(recorder_->recordings().front().status, AudioRecordingStatus::complete);

  // The score in this request is valid, so the refusal is due to the flag alone, which must be a
  // boolean and not a word. The number of recordings stays at 1, so no capture was started for it.
  const std::string badImport = R"({"import_to_video_editor": "yes", "notes": [{"beat": 0, "duration": 1, "note": 60}]})";
  EXPECT_EQ(run("record_synth_sequence", badImport.c_str()).first,
            "error: Invalid app action: 'import_to_video_editor' must be true or false");
  EXPECT_EQ(synthesizer_->performances, 0) << "the flag is read before the music starts";
  EXPECT_EQ(recorder_->recordings().size(), 1U);
  EXPECT_EQ(run("record_synth_sequence", R"({"import_to_video_editor": true})").first,
            "error: The Video Editor is not available.")
      << "refused before anything records";
  EXPECT_EQ(recorder_->recordings().size(), 1U);

  // From here on the fake refuses to start. The command must then give up before the score is
  // played.
  systemAudio_->outcome = {FakeSystemAudio::Phase::permissionDenied, "System audio recording permission was not granted."};
  EXPECT_EQ(run("record_synth_sequence", oneNote).first, "error: System-audio recording could not start.");
  EXPECT_EQ(synthesizer_->performances, 0) << "nothing plays without the recording";
  // The files are closed after the answer has been given, so the list is polled for up to 10
  // seconds of real time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return recorder_->recordings().size() == 2U; }, 10'000))
      << "the refused take is listed once its files are closed";
}

// A free coroutine, so the import step below can stay an ordinary lambda and no coroutine frame
// depends on its captures.
QCoro::Task<AIAppControlResult<void>> importDone() { co_return AIAppControlResult<void>{}; }

// The score played by a stand-in on the model's manual clock: it may fail,
// and the user may stop the call's recording and start another meanwhile.
class SynthSequenceTest : public RecorderCommandTest {
 protected:
  // Replaces the handler the base constructor installed with one that uses the steps below. The
  // base destructor removes whichever handler is registered, so this class needs no cleanup of its
  // own.
  SynthSequenceTest() {
    model_->installClock(clock_);
    AISynthSequenceSteps steps;
    steps.play = [this](AppModel& model, AIControlArguments, AIControlProgress, std::stop_token stop) {
      return play(model, std::move(stop));
    };
    // Notes the track it is given and reports success at once, so a test can tell whether an
    // import was asked for and for which recording.
    steps.import = [this](AppModel&, QUrl track, AIControlProgress) {
      imported.push_back(track);
      return importDone();
    };
    installModuleCommandHandler(DesktopModule::audioRecorder, std::make_shared<AIAudioRecorderControl>(steps));
  }

  // The stop token is taken by value, so it lives in the coroutine's frame across the waits. The
  // stages run in a fixed order: sound, music, the user's own recording, then failure or success.
  QCoro::Task<AIControlReply> play(AppModel& model, std::stop_token stop) {
    // The folder identifies the take this call started, for comparison later. Being set also tells
    // record() that the score is now playing.
    sessionDuringPlay = model.audioRecorder()->activeRecordingFolderURL();
    // Delivered before anything can fail or be cancelled, so this call's take holds audio on every
    // path and is not reported as empty.
    systemAudio_->bridge.deliver(RecorderPCMChunk{QByteArray(19200, '\x02'), 48000, 2});
    if (musicSeconds > 0) {
      // The score's own wait: its music, or until the call is cancelled.
      ClockSleepSlot slot;
      co_await ClockSleep{*clock_, musicSeconds, slot, &stop};
      // Noted before the cancel is looked at, so the time is known whether the music ran out or
      // was cut short.
      musicEnded = clock_->up;
      if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
    }
    // Ends the take of this call and starts another, as a user could during the music. The new
    // take gets its own chunk with a different byte, so it is not empty.
    if (userRecordsMeanwhile) {
      auto stopping = model.setAudioRecording(false);
      co_await stopping;
      auto starting = model.setAudioRecording(true);
      co_await starting;
      systemAudio_->bridge.deliver(RecorderPCMChunk{QByteArray(19200, '\x03'), 48000, 2});
    }
    if (fails) co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("Score has no notes")));
    co_return QStringLiteral("played");
  }

  // The call, its clock moved on in small steps until it answers.
  // `whilePlaying` runs once, as soon as the score plays.
  QString record(const char* arguments, std::stop_token stop = {}, std::function<void()> whilePlaying = {}) {
    auto task = performModuleControl("audioRecorder", "record_synth_sequence", AIJSONValue::parse(arguments), *model_,
                                     {}, std::move(stop));
    QElapsedTimer waited;
    waited.start();
    // Two clocks are involved. Each turn moves the manual one by 0.02 seconds, so 30 seconds of
    // music would need 1500 turns, while 20 seconds of real time limit the loop if the call never
    // answers.
    while (!task.isReady() && waited.elapsed() < 20'000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      // The exchange empties the callback before calling it, which is what limits it to a single
      // run however many turns follow.
      if (whilePlaying && sessionDuringPlay) std::exchange(whilePlaying, {})();
      clock_->advance(0.02);
    }
    EXPECT_TRUE(task.isReady());
    const auto answer = QCoro::waitFor(task);
    return answer ? *answer : "error: " + message(answer.error());
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  bool fails = false;
  bool userRecordsMeanwhile = false;
  double musicSeconds = 0;
  double musicEnded = 0;
  std::optional<QUrl> sessionDuringPlay;
  std::vector<QUrl> imported;
};

TEST_F(SynthSequenceTest, AFailingScoreStillStopsAndSavesItsRecording) {
  // The chunk arrived before the failure, so the recorder ends idle with a complete take and not
  // in its failed state. The import was requested but is skipped.
  fails = true;
  EXPECT_EQ(record(R"({"import_to_video_editor": true})"), "error: Invalid app action: Score has no notes");
  EXPECT_EQ(recorder_->state().phase, AudioRecorderState::Phase::idle);
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  EXPECT_EQ(recorder_->recordings().front().status, AudioRecordingStatus::complete);
  EXPECT_TRUE(imported.empty());
}

TEST_F(SynthSequenceTest, TheImportTakesTheRecordingThisCallMadeNotANewerOne) {
  userRecordsMeanwhile = true;
  const QString answer = record(R"({"import_to_video_editor": true})");
  EXPECT_TRUE(answer.startsWith("playback_status=completed.")) << answer.toStdString();
  // Both takes are in the library, newest first, so the one made by this call is at the back.
  ASSERT_EQ(recorder_->recordings().size(), 2U);
  ASSERT_TRUE(sessionDuringPlay);
  const auto& ours = recorder_->recordings().back();
  // The paths are cleaned before the comparison, so a trailing slash in one of the two folder URLs
  // makes no difference.
  EXPECT_EQ(QDir::cleanPath(ours.folderURL.toLocalFile()), QDir::cleanPath(sessionDuringPlay->toLocalFile()));
  EXPECT_NE(recorder_->recordings().front().id, ours.id) << "the user's take is the newest";
  ASSERT_EQ(imported.size(), 1U);
  // The imported track must lie directly in this call's folder. Taking the newest recording
  // instead would have picked the user's.
  EXPECT_EQ(QFileInfo(imported.front().toLocalFile()).dir().path(), QDir::cleanPath(ours.folderURL.toLocalFile()));
}

TEST_F(SynthSequenceTest, ACancelledSequenceEndsItsWaitAtOnceAndKeepsItsTake) {
  musicSeconds = 30;
  std::stop_source cancel;
  double cancelled = 0;
  // Its answer says what the call did: "cancelled" would hide the saved take.
  const QString answer = record(R"({"import_to_video_editor": true})", cancel.get_token(), [&] {
    // The time is read just before the cancel is requested and compared with the end of the music
    // below.
    cancelled = clock_->up;
    cancel.request_stop();
  });
  EXPECT_TRUE(answer.startsWith("Stopped early by the cancel; the recording made so far is saved locally and nothing "
                                "was imported. Audio Recorder is idle"))
      << answer.toStdString();
  // The limit leaves room for two turns of the loop, 0.04 seconds, but not for a third. Waiting
  // out the music would have shown a difference of nearly 30.
  EXPECT_LT(musicEnded - cancelled, 0.05) << "the 30 s score's wait ended with the cancel";
  EXPECT_EQ(recorder_->state().phase, AudioRecorderState::Phase::idle);
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  EXPECT_EQ(recorder_->recordings().front().status, AudioRecordingStatus::complete);
  EXPECT_TRUE(imported.empty()) << "a cancelled call imports nothing";
}

}  // namespace
