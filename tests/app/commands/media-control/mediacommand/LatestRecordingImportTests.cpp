// The latest recording imported into the editor: the answer names the
// recording by its source, not by the track's file.
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <filesystem>

#include "app/audio/recorder/AudioRecorderService.h"
#include "app/audio/recorder/AudioRecordingStorage.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/commands/media-control/AIVideoEditorControl.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/model/AppModel.h"
#include "tests/app/audio/visualizer/ToneWave.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

class LatestRecordingImport : public OrvantaTest::ModelFixture {
 protected:
  QTemporaryDir folder;
  // Only the recorder gets this clock; the editor is built without it.
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();

  // Runs before the test body, so the editor's control is installed before the first command is
  // sent.
  void SetUp() override { installVideoEditorControl(); }
  // One finished session whose system-audio and second-input tracks are a
  // second of tone each.
  std::unique_ptr<AppModel> makeModel() override {
    const auto root = std::filesystem::path(folder.path().toStdString()) / "Recordings";
    const auto session = root / "session";
    // The folder has to exist before the manifest and the waves are written into it, and all of
    // them are on disk before the recorder service is created over the root.
    std::filesystem::create_directories(session);
    AudioRecordingManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.startedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // The end is derived from the start, so the session's one second agrees with recordedDuration
    // and with the length of the waves written below.
    manifest.endedAt = manifest.startedAt.addSecs(1);
    manifest.status = AudioRecordingStatus::complete;
    manifest.recordedDuration = 1;
    manifest.requestedSources = {AudioRecorderSource::systemAudio, AudioRecorderSource::secondAudioInput};
    // The file names differ from the wording the test expects ("system audio", "input 2"), so an
    // answer built from a file name would fail.
    manifest.tracks = {{AudioRecorderSource::systemAudio, QStringLiteral("system-audio-part-001.wav"), 48'000, 2, 192'000},
                       {AudioRecorderSource::secondAudioInput, QStringLiteral("audio-input-2-part-001.wav"), 48'000, 2,
                        192'000}};
    // An EXPECT, because a fatal assertion cannot be used in a function that returns a value; the
    // model is still built after a failure.
    EXPECT_TRUE(AudioRecordingStorage::writeManifest(session, manifest));
    // The waves take their names from the manifest's tracks, so each listed track has its file.
    for (const auto& track : manifest.tracks) {
      OrvantaTest::writeToneWave(QString::fromStdString((session / track.fileName.toStdString()).string()), 1,
                                 [](quint32) { return 440.0; });
    }
    AudioRecorderService::Dependencies dependencies;
    dependencies.rootURL = root;
    // A plain pointer to the store that the AppModel below is also given; the recorder does not
    // own it.
    dependencies.defaults = &store();
    // No input devices and no default one: the result does not depend on the audio hardware of the
    // machine running the test.
    dependencies.inputDevices = [] { return std::vector<AudioInputDevice>{}; };
    dependencies.defaultInputDeviceID = [] { return std::optional<std::uint32_t>(); };
    dependencies.clock = clock;
    AppModelServices services;
    // The editor's own clock: the import's answer waits for its rebuild.
    services.videoEditor = std::make_unique<VideoEditorModel>(std::nullopt);
    services.workServices.audioRecorder = std::make_unique<AudioRecorderService>(std::move(dependencies));
    return std::make_unique<AppModel>(store(), std::move(services));
  }
};

// With no source given, the system audio track is the one imported although the session also holds
// a second input; "audio-input-2" picks that other track.
TEST_F(LatestRecordingImport, TheAnswerNamesTheRecordingBySource) {
  const struct {
    AIJSONValue arguments;
    const char* starts;
  } cases[] = {
      {AIJSONValue::object(), "Imported latest system audio recording. Selected clip: "},
      {AIJSONValue{{"source", "audio-input-2"}}, "Imported latest input 2 recording. Selected clip: "},
  };
  for (const auto& c : cases) {
    // waitFor runs the event loop until the command has answered, which lets the editor's timers
    // fire while the import waits for its rebuild.
    const auto reply = QCoro::waitFor(performModuleControl(QStringLiteral("videoEditor"),
                                                           QStringLiteral("import_latest_recording"), c.arguments,
                                                           model(), {}));
    ASSERT_TRUE(reply) << c.arguments.dump() << ": " << message(reply.error()).toStdString();
    EXPECT_TRUE(reply->startsWith(QString::fromUtf8(c.starts))) << reply->toStdString();
    EXPECT_TRUE(reply->contains(QStringLiteral("kind: audio"))) << reply->toStdString();
  }
}

}  // namespace
