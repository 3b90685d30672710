/*
 * Seeds a project archive on disk, loads an editor model from it and hands tests the means to move
 * time and await saves. A seed built in memory is written as projects.json under the temporary
 * root, then the model is loaded from that same folder, so a test can edit, let the save finish
 * and load again to see what was kept. The fixture and its models share one manual clock, so
 * debounced work runs when a test advances it.
 */
#pragma once
// A project for the clip edit suites: three 4 s video clips on "V1", one on
// the locked "V2", one audio clip on "A1", over a temporary projects folder
// and a hand-driven clock.
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "tests/app/support/LoadedVideoEditor.h"
#include "tests/app/support/ManualClock.h"

namespace OrvantaTest {

inline Orvanta::VideoEditorSavedClip clipEditSavedClip(const QUuid& track, Orvanta::VideoEditorMediaKind kind,
                                                       double seconds = 4) {
  Orvanta::VideoEditorSavedClip clip;
  clip.id = QUuid::createUuid();
  // The id makes each path distinct, and no media is expected there: duration and sound are set by
  // hand below instead of being probed.
  clip.sourcePath = QStringLiteral("/nowhere/%1.mov").arg(clip.id.toString(QUuid::WithoutBraces));
  clip.title = QStringLiteral("Clip");
  clip.kind = kind;
  clip.hasAudio = true;
  clip.sourceDuration = seconds;
  clip.trackID = track;
  return clip;
}

// A title of the default style over `start` for `duration`.
inline Orvanta::VideoEditorTextClip clipEditTitle(double start, double duration, std::optional<QUuid> link = std::nullopt) {
  Orvanta::VideoEditorTextClip text;
  text.id = QUuid::createUuid();
  text.text = QStringLiteral("Title");
  text.timelineStart = start;
  text.duration = duration;
  text.fontName = QStringLiteral("System");
  text.fontSize = 40;
  text.linkedClipID = link;
  return text;
}

class ClipEditFixture : public ::testing::Test {
 protected:
  QTemporaryDir temporary;
  // Built from `temporary`, which therefore has to stay declared above it. The folder itself does
  // not exist until start() creates it.
  std::filesystem::path root = std::filesystem::path(temporary.path().toStdString()) / "Video Editor";
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  QUuid v1 = QUuid::createUuid(), v2 = QUuid::createUuid(), a1 = QUuid::createUuid();

  Orvanta::VideoEditorSavedProject project() const {
    using Orvanta::VideoEditorMediaKind;
    Orvanta::VideoEditorSavedProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Clip edits");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    project.updatedAt = project.createdAt;
    // The last three fields are the mute, solo and lock flags; only V2 sets one.
    project.tracks = std::vector<Orvanta::VideoEditorTrack>{{v1, VideoEditorMediaKind::video, "V1", {}, {}, {}},
                                                            {v2, VideoEditorMediaKind::video, "V2", {}, {}, true},
                                                            {a1, VideoEditorMediaKind::audio, "A1", {}, {}, {}}};
    // Tests address clips by this order: 0 to 2 lie on V1, 3 on V2, 4 on A1. The three on V1
    // follow one another, at 0, 4 and 8 s.
    for (int i = 0; i < 3; ++i) project.clips.push_back(clipEditSavedClip(v1, VideoEditorMediaKind::video));
    project.clips.push_back(clipEditSavedClip(v2, VideoEditorMediaKind::video));
    project.clips.push_back(clipEditSavedClip(a1, VideoEditorMediaKind::audio));
    return project;
  }

  std::unique_ptr<Orvanta::VideoEditorModel> start(const Orvanta::VideoEditorSavedProject& seed) {
    std::filesystem::create_directories(root);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before restart() reads it.
    std::ofstream(root / "projects.json", std::ios::binary) << *Orvanta::encodeArchive({1, seed.id, {seed}});
    return restart();
  }
  std::unique_ptr<Orvanta::VideoEditorModel> start() { return start(project()); }
  // Leaves projects.json as it is, so a later call loads whatever the previous model saved.
  std::unique_ptr<Orvanta::VideoEditorModel> restart() {
    return loadedVideoEditor(std::make_unique<Orvanta::VideoEditorModel>(root, clock));
  }

  static const Orvanta::VideoEditorClip& clip(const Orvanta::VideoEditorModel& model, std::size_t index) {
    return model.clips().at(index);
  }
  // Returned by value, so it still names the clip after an edit reorders the list.
  static QUuid id(const Orvanta::VideoEditorModel& model, std::size_t index) { return model.clips().at(index).id; }

  // A built timeline of `seconds` with no media behind it, for the
  // playhead to move on.
  void buildEmptyTimeline(Orvanta::VideoEditorModel& model, double seconds) {
    // Lets debounced work already queued run before the composition is adopted, not after it.
    clock->advance(1);
    Orvanta::MediaComposition composition;
    composition.addTrack(Orvanta::MediaTrackKind::video, 1);
    composition.insertEmptyTimeRange({Orvanta::MediaTime::fromSeconds(0), Orvanta::MediaTime::fromSeconds(seconds)});
    model.adoptComposition(composition, {});
  }

  // Runs every debounce, then waits for the worker's answer.
  void letSaveFinish(Orvanta::VideoEditorModel& model) {
    // The advance comes first because waiting does not move the manual clock. The wait then keeps
    // the event loop running for up to 5 s; a timeout is recorded as a failure, but the test goes
    // on.
    clock->advance(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.saveStatus() != QStringLiteral("Saving\u2026"); }, 5000));
  }
};

}  // namespace OrvantaTest
