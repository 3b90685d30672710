/*
 * Drives the audio recorder through the assistant's module commands and checks both the answers
 * and the recorder's own state. The fixture builds a recorder service on fake input capture, a
 * manual clock and a temporary folder, gives it to an app model and installs the command handler.
 * A helper sends one command with JSON text and returns the answer together with the progress
 * texts. Sound comes from a chunk that a test pushes through the ledger shared with the fake
 * capture. Within a test the commands build on one another, so their order matters.
 */
#include "app/ai/audio-game-control/AIAudioRecorderControl.h"

#include "app/ai/control/AIModuleControl.h"
#include "app/audio/recorder/AudioRecorderService.h"
#include "app/platform/UserDefaults.h"
#include "app/shell/model/AppModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/audio/recorder/recorderservice/RecorderServiceFakes.h"
#include "app/support/TemporaryConfigHome.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

class RecorderCommandTest : public ::testing::Test {
 protected:
  RecorderCommandTest() {
    store_ = std::move(*UserDefaults::open(UserDefaults::standardSuiteName, home_.path()));
    AudioRecorderService::Dependencies dependencies;
    dependencies.rootURL = std::filesystem::path(dir_.path().toStdString()) / "Recordings";
    dependencies.defaults = store_.get();
    // A single device, whose number 7 is also the default below. That is why the status texts name
    // Desk Microphone before any input has been chosen.
    dependencies.inputDevices = [] { return std::vector<AudioInputDevice>{{"mic-a", 7, "Desk Microphone"}}; };
    dependencies.defaultInputDeviceID = [] { return std::optional<std::uint32_t>(7); };
    // The captures made here share one ledger, through which a test reaches the callbacks the
    // recorder handed over.
    dependencies.makeInputCapture = [this] { return std::make_unique<FakeInputCapture>(inputs_); };
    dependencies.clock = std::make_shared<ManualClock>();
    auto recorder = std::make_unique<AudioRecorderService>(std::move(dependencies));
    // Taken before ownership moves on to the model. The pointer is good for as long as model_
    // lives.
    recorder_ = recorder.get();
    AppModelServices services;
    services.workServices.audioRecorder = std::move(recorder);
    model_ = std::make_unique<AppModel>(*store_, std::move(services));
    installAudioRecorderControl();
  }
  // The handler is registered outside this fixture and would outlive it, so it is taken out again
  // for the next test.
  ~RecorderCommandTest() override { installModuleCommandHandler(DesktopModule::audioRecorder, nullptr); }

  // The answer and the progress texts it reported.
  std::pair<QString, QStringList> run(const char* command, const char* arguments = "{}") {
    // The progress callback holds a reference to this local list, so the task has to be finished
    // before the function returns, and waitFor sees to that. A refusal is returned as text with
    // "error: " in front.
    QStringList progress;
    auto task = performModuleControl("audioRecorder", command, AIJSONValue::parse(arguments), *model_,
                                     [&](const QString& text) { progress.append(text); });
    const auto answer = QCoro::waitFor(task);
    return {answer ? *answer : "error: " + message(answer.error()), progress};
  }

  QTemporaryDir dir_;
  TemporaryConfigHome home_;
  // Declared before model_ and so destroyed after it, because the recorder inside the model keeps
  // a plain pointer to this store.
  std::unique_ptr<UserDefaults> store_;
  std::shared_ptr<FakeInputCaptureLedger> inputs_ = std::make_shared<FakeInputCaptureLedger>();
  AudioRecorderService* recorder_ = nullptr;
  std::unique_ptr<AppModel> model_;
};

TEST_F(RecorderCommandTest, ConfigureKeepsWhatCameBeforeAnError) {
  EXPECT_EQ(run("status", R"({"anything":1})").first,
            "Audio Recorder is idle; system audio off, input on (Desk Microphone).");
  // The system audio setting is applied before the unknown input is found, and the error does not
  // take it back.
  EXPECT_EQ(run("configure", R"({"system_audio":true,"input_id":"mic-z"})").first,
            "error: Invalid app action: unknown audio input id");
  EXPECT_TRUE(recorder_->capturesSystemAudio());
  // Spaces around the second input's id are trimmed. The id is accepted although no device called
  // "headset" is listed, whereas input_id refused "mic-z" above.
  EXPECT_EQ(run("configure", R"({"audio_input":false,"second_input_id":"  headset  "})").first,
            "Audio Recorder is idle; system audio on, input off (Desk Microphone).");
  EXPECT_EQ(recorder_->selectedSecondAudioInputUID(), "headset");
  // An empty id clears the second input.
  EXPECT_EQ(run("configure", R"({"second_input_id":""})").first,
            "Audio Recorder is idle; system audio on, input off (Desk Microphone).");
  EXPECT_TRUE(recorder_->selectedSecondAudioInputUID().isEmpty());
  EXPECT_EQ(run("fly").first, "error: Invalid app action: unsupported recorder command 'fly'");
}

TEST_F(RecorderCommandTest, StartAndStopRecordAThirdWayToTheLibrary) {
  const auto started = run("start");
  EXPECT_EQ(started.first, "Audio Recorder is recording; system audio off, input on (Desk Microphone).");
  EXPECT_EQ(started.second, (QStringList{"Starting the selected audio capture sources…",
                                         "System audio recording is active."}));
  // During a capture the refusal comes before anything is applied, unlike the half-applied
  // configure in the test above, so system audio stays off.
  EXPECT_EQ(run("configure", R"({"system_audio":true})").first,
            "error: Invalid app action: Stop audio capture before changing sources");
  EXPECT_FALSE(recorder_->capturesSystemAudio());
  // Plays the microphone's part: the chunk goes to the callback that the start command registered
  // with the fake capture.
  inputs_->starts.at(0).onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
  const auto stopped = run("stop");
  EXPECT_EQ(stopped.first, "Audio Recorder is idle; system audio off, input on (Desk Microphone).");
  EXPECT_EQ(stopped.second, (QStringList{"Finalizing WAV headers and saving the recording…", "Recording saved locally."}));
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  // The input was the one source switched on, so the recording has a single track.
  EXPECT_EQ(recorder_->recordings().front().trackCount, 1);

  // Written without braces, the form the delete command is given below.
  const QString id = recorder_->recordings().front().id.toString(QUuid::WithoutBraces);
  // A well-formed id that belongs to no recording is refused, and the stored one stays for the
  // next step.
  EXPECT_EQ(run("delete_recording", R"({"id":"0F0E8C55-0000-4000-8000-000000000000"})").first,
            "error: Invalid app action: Read audio_recorder for stored recording IDs; stop capture first");
  // The temporary byte array behind constData() lives until the end of the full expression, which
  // covers the whole call to run().
  EXPECT_EQ(run("delete_recording", QString(R"({"id":"%1"})").arg(id).toUtf8().constData()).first,
            "Audio Recorder is idle; system audio off, input on (Desk Microphone).");
  EXPECT_TRUE(recorder_->recordings().empty());

  // A start that cannot work is answered as the recorder's failure.
  run("configure", R"({"audio_input":false})");
  // System audio was never switched on in this test and the input has just been switched off, so
  // there is no source left to record.
  EXPECT_EQ(run("start").first, "error: Audio Recorder failed: Select System Audio, Audio Input, or both.");
}

}  // namespace
