// The video_editor scope over a live model opened from a seeded archive, as
// the assistant's read_app_data reads it through the application model.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestPaths.h"
#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/model/AppModel.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/LoadedVideoEditor.h"

namespace {

using namespace Orvanta;

// Puts one small project with fixed ids and times on disk, opens a live model on it and checks the
// text the video_editor scope makes of it. scopeArchive builds the project, makeModel writes it to
// projects.json before the video editor model is created, and the test compares the text with a
// golden file. Ids, dates and the clock are fixed because the whole text is compared. scopeID pads
// its number to twelve decimal digits, so 4 ends in 000000000004 and still parses as a UUID.
QUuid scopeID(int n) { return QUuid(QStringLiteral("0f0e0d0c-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

VideoEditorProjectArchive scopeArchive() {
  VideoEditorSavedProject project;
  project.id = scopeID(1);
  project.name = QStringLiteral("Harbour Walk");
  project.createdAt = QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC);
  project.updatedAt = project.createdAt;
  project.tracks = std::vector<VideoEditorTrack>{
      {scopeID(2), VideoEditorMediaKind::video, QStringLiteral("VIDEO 1"), {}, {}, {}},
      {scopeID(3), VideoEditorMediaKind::audio, QStringLiteral("AUDIO 1"), {}, {}, true}};
  VideoEditorSavedClip clip;
  clip.id = scopeID(4);
  clip.sourcePath = QStringLiteral("/nowhere/harbour.mov");
  clip.title = QStringLiteral("harbour.mov");
  clip.sourceDuration = 12;
  clip.hasAudio = true;
  clip.volume = 0.8;
  clip.trimStart = 2;
  // Must be the id of the video track above; the title further down refers to this clip in the
  // same way, through scopeID(4).
  clip.trackID = scopeID(2);
  project.clips = {clip};
  project.textClips = std::vector<VideoEditorTextClip>{{scopeID(5), QStringLiteral("Harbour"), 1, 3, 0.5, 0.5,
                                                        QStringLiteral("System"), 48, 0, QStringLiteral("#FFFFFF"),
                                                        false, {0.5, 0.8}, scopeID(4), std::nullopt}};
  project.captions = std::vector<VideoEditorCaption>{{scopeID(6), 1, 2, QStringLiteral("Gulls")}};
  project.markers = std::vector<VideoEditorMarker>{{scopeID(7), 4, QStringLiteral("Turn")}};
  return {1, project.id, {project}};
}

class VideoEditorScope : public OrvantaTest::ModelFixture {
 protected:
  QTemporaryDir temporary;
  // Initialised from temporary, so it has to stay declared after it.
  std::filesystem::path root = std::filesystem::path(temporary.path().toStdString()) / "Video Editor";
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();

  std::unique_ptr<AppModel> makeModel() override {
    std::filesystem::create_directories(root);
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before the model below is given the folder.
    std::ofstream(root / "projects.json", std::ios::binary) << *encodeArchive(scopeArchive());
    AppModelServices services;
    services.videoEditor = OrvantaTest::loadedVideoEditor(std::make_unique<VideoEditorModel>(root, clock));
    return std::make_unique<AppModel>(store(), std::move(services));
  }
};

TEST_F(VideoEditorScope, ReadsTheOpenProjectOfTheLiveModel) {
  model();
  // The opening's rebuild request settles.
  clock->advance(1);
  const auto text = videoEditorAppDataText(model());
  ASSERT_TRUE(text.has_value());
  const QString path = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/media-editor/model/videoeditormodel/goldens/"
                                      "harbour-walk-scope.txt");
  QFile golden(path);
  // A golden that cannot be opened reads as empty text, so the test then fails and still writes
  // the .actual file beside it.
  const QString expected = golden.open(QIODevice::ReadOnly) ? QString::fromUtf8(golden.readAll()) : QString();
  if (*text != expected) {
    QFile actual(path + QStringLiteral(".actual"));
    if (actual.open(QIODevice::WriteOnly)) actual.write(text->toUtf8());
  }
  // Compared as std::string so that a failure prints readable text.
  EXPECT_EQ(text->toStdString(), expected.toStdString());

  AppModelAppDataCapturing capturing(model());
  AIWorkspaceToolCall call;
  call.action = AIWorkspaceToolCall::Action::readAppData;
  call.scope = QStringLiteral("video_editor");
  // The same scope through the assistant's tool call, at a fixed time 100 s after the project's
  // dates; finding the project's name is enough here, as the full text is compared above.
  const auto read = readAppData(capturing, call, QDateTime::fromSecsSinceEpoch(1'790'000'100, Qt::UTC));
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->contains(QStringLiteral("Harbour Walk")));
}

}  // namespace
