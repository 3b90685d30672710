// The latest recording imported into the editor: the answer names the
// track's file, as any import's does.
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
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();

  void SetUp() override { installVideoEditorControl(); }
  // One finished session whose system-audio track is a second of tone.
  std::unique_ptr<AppModel> makeModel() override {
    const auto root = std::filesystem::path(folder.path().toStdString()) / "Recordings";
    const auto session = root / "session";
    std::filesystem::create_directories(session);
    AudioRecordingManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.startedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    manifest.endedAt = manifest.startedAt.addSecs(1);
    manifest.status = AudioRecordingStatus::complete;
    manifest.recordedDuration = 1;
    manifest.requestedSources = {AudioRecorderSource::systemAudio};
    manifest.tracks = {{AudioRecorderSource::systemAudio, QStringLiteral("system-audio-part-001.wav"), 48'000, 2, 192'000}};
    EXPECT_TRUE(AudioRecordingStorage::writeManifest(session, manifest));
    OrvantaTest::writeToneWave(QString::fromStdString((session / "system-audio-part-001.wav").string()), 1,
                               [](quint32) { return 440.0; });
    AudioRecorderService::Dependencies dependencies;
    dependencies.rootURL = root;
    dependencies.defaults = &store();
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

TEST_F(LatestRecordingImport, TheAnswerNamesTheTracksFile) {
  const auto reply = QCoro::waitFor(performModuleControl(QStringLiteral("videoEditor"),
                                                         QStringLiteral("import_latest_recording"),
                                                         AIJSONValue::object(), model(), {}));
  ASSERT_TRUE(reply) << message(reply.error()).toStdString();
  EXPECT_TRUE(reply->startsWith(QStringLiteral("Imported system-audio-part-001.wav. Selected clip: ")))
      << reply->toStdString();
  EXPECT_TRUE(reply->contains(QStringLiteral("kind: audio"))) << reply->toStdString();
}

}  // namespace
