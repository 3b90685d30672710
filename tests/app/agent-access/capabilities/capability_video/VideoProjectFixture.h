#pragma once
// The real editor model over one saved project holding a short movie (or
// whatever `source` names), inside an application model, for the agent
// capability suites.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/model/AppModel.h"
#include "tests/app/support/MediaFixtures.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/LoadedVideoEditor.h"
#include "tests/app/support/ManualClock.h"

namespace Orvanta {

class VideoProjectFixture : public OrvantaTest::ModelFixture {
 protected:
  OrvantaTest::MediaFixtures media;
  QTemporaryDir folder;
  QString movie;
  QString source;
  VideoEditorMediaKind kind = VideoEditorMediaKind::video;
  VideoEditorModel* editor = nullptr;
  // The editor's clock, when a test moves time itself.
  std::shared_ptr<Clock> clock;
  // False: the editor is handed over while it still reads its archive.
  bool waitsForLoad = true;
  // The saved project's id, new with each model.
  QUuid projectID;

  void SetUp() override {
    ORVANTA_REQUIRE_MEDIA_TOOLS(media);
    auto made = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=2:size=320x180:rate=30", "-f",
                                         "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-c:a",
                                         "aac", "-shortest"});
    ASSERT_TRUE(made) << made.error().toStdString();
    movie = *made;
  }

  // A save or rename rebuilds the timeline on the pool: the model goes once
  // that has finished, or its work would be left suspended at exit.
  void TearDown() override {
    if (editor) EXPECT_TRUE(QTest::qWaitFor([this] { return !editor->isRebuilding(); }, 30000));
    OrvantaTest::ModelFixture::TearDown();
  }

  std::filesystem::path root() const { return std::filesystem::path(folder.path().toStdString()); }

  // The editor over one saved project holding `source`.
  std::unique_ptr<AppModel> makeModel() override {
    VideoEditorSavedProject project;
    project.id = projectID = QUuid::createUuid();
    project.name = QStringLiteral("Agent");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    project.updatedAt = project.createdAt;
    project.tracks = defaultTracks();
    VideoEditorSavedClip clip;
    clip.id = QUuid::createUuid();
    clip.sourcePath = source;
    clip.title = QStringLiteral("movie.mp4");
    clip.sourceDuration = 2;
    clip.hasAudio = true;
    clip.includesAudio = true;
    clip.waveformPeaks = std::vector<float>(180, 0.5f);
    clip.kind = kind;
    const auto lane = std::find_if(project.tracks->begin(), project.tracks->end(),
                                   [this](const VideoEditorTrack& track) { return track.kind == kind; });
    clip.trackID = lane->id;
    project.clips.push_back(clip);
    const std::filesystem::path projects = root() / "Video Editor";
    std::filesystem::create_directories(projects);
    std::ofstream(projects / "projects.json", std::ios::binary) << *encodeArchive({1, project.id, {project}});
    auto made =
        clock ? std::make_unique<VideoEditorModel>(projects, clock) : std::make_unique<VideoEditorModel>(projects);
    if (waitsForLoad) OrvantaTest::waitForProjectsLoad(*made);
    made->setExportWorkingFolder(root() / "work");
    editor = made.get();
    AppModelServices services;
    services.videoEditor = std::move(made);
    return std::make_unique<AppModel>(store(), std::move(services));
  }
};

}  // namespace Orvanta
