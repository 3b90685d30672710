// The media editor model over a temporary projects folder and a hand-driven
// clock: the first start's archive, the failed-load rule and its side file,
// the debounced save, restore clamps, undo merging and its cap, refused
// non-finite values and caption timing.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <limits>

#include "TestPaths.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/support/LoadedVideoEditor.h"
#include "tests/app/support/PoolWorkDrain.h"

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty string, so a comparison against
// expected bytes fails instead of throwing.
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A golden that cannot be read gives an empty string, and the comparison then fails with the
// model's whole text in the message.
std::string modelGolden(const char* name) {
  QFile file(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/media-editor/model/videoeditormodel/goldens/") +
             QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The golden's form: every id and date replaced by a placeholder.
std::string withoutIDsAndDates(const std::string& text) {
  // Matches upper-case ids only. An id written in lower case would stay in the text and fail the
  // golden, so the pattern also holds the stored form to upper case.
  static const QRegularExpression uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
  static const QRegularExpression date(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"));
  return QString::fromStdString(text)
      .replace(uuid, QStringLiteral("<UUID>"))
      .replace(date, QStringLiteral("<DATE>"))
      .toStdString();
}

// Gives each test its own folder and clock. A test writes files under root, starts a model on
// them, edits, moves the clock to let saves fall due, and then reads the files back. Building a
// second model on the same root and clock stands for a restart of the program.
class VideoEditorModelTest : public ::testing::Test {
 protected:
  QTemporaryDir temporary;
  // Must be declared after temporary, whose path it reads while the fixture is being built. The
  // folder itself is not made here, so a test that writes nothing starts the model without one.
  fs::path root = fs::path(temporary.path().toStdString()) / "Video Editor";
  // Shared between the test and its models, so time moved on by the test is seen by a running
  // model and carries over to the next one.
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();

  // Returns a model that has finished reading its archive. Tests about what happens during the
  // read construct the model themselves.
  std::unique_ptr<VideoEditorModel> start() {
    return OrvantaTest::loadedVideoEditor(std::make_unique<VideoEditorModel>(root, clock));
  }

  // An archive with one project of two video clips on the first track.
  VideoEditorProjectArchive seeded(double volume = 1) {
    VideoEditorSavedProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Seeded");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    project.updatedAt = project.createdAt;
    project.tracks = defaultTracks();
    for (int i = 0; i < 2; ++i) {
      VideoEditorSavedClip clip;
      clip.id = QUuid::createUuid();
      // No file is expected at these paths, so the clips open offline and a start reports two
      // missing project files.
      clip.sourcePath = QStringLiteral("/nowhere/clip-%1.mov").arg(i);
      clip.title = QStringLiteral("Clip %1").arg(i);
      clip.sourceDuration = 10;
      clip.volume = volume;
      clip.trackID = project.tracks->front().id;
      project.clips.push_back(clip);
    }
    // A runs from 10 to 12 and B from 14 to 16. The gap of 2 s lets the caption tests try edits
    // that touch and edits that overlap.
    project.captions = std::vector<VideoEditorCaption>{{QUuid::createUuid(), 10, 12, QStringLiteral("A")},
                                                       {QUuid::createUuid(), 14, 16, QStringLiteral("B")}};
    // The project is named as the active one, so it is the one a start opens.
    return {1, project.id, {project}};
  }

  void writeArchive(const VideoEditorProjectArchive& archive) {
    fs::create_directories(root);
    // The archive has to be encodable, since the result is used without a check. The stream is a
    // temporary that is closed at the end of this statement, so the file is complete before a
    // model reads it.
    std::ofstream(root / "projects.json", std::ios::binary) << *encodeArchive(archive);
  }

  // The session files kept beside projects.json.
  std::vector<fs::path> unsavedBeside() const {
    // The folder must exist, or the iterator throws. Its order is unspecified, so callers check
    // the count before they use the first entry.
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.path().filename().string().starts_with("projects.unsaved-")) beside.push_back(entry.path());
    }
    return beside;
  }

  // Runs the debounce, then waits for the worker's answer.
  void letSaveFinish(VideoEditorModel& model) {
    // The debounce runs on the hand-driven clock, but the worker's answer comes through the real
    // event loop, hence the two kinds of waiting. The wait also ends on "Save failed", so the
    // caller still has to check the status it got.
    clock->advance(VideoEditorModel::saveDelaySeconds);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.saveStatus() != QStringLiteral("Saving\u2026"); }, 5000));
  }
};

TEST_F(VideoEditorModelTest, AFreshFolderGetsOneUntitledProjectAndAnUneditedRestartMovesOnlyItsUpdateDate) {
  {
    // The inner scope destroys the model before the file is read below.
    auto model = start();
    EXPECT_EQ(model->projectName(), QStringLiteral("Untitled Project"));
    ASSERT_EQ(model->tracks().size(), 2u);
    EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
    EXPECT_FALSE(model->canUndo());
    EXPECT_FALSE(model->canExport());
  }
  const std::string first = fileBytes(root / "projects.json");
  EXPECT_EQ(withoutIDsAndDates(first), modelGolden("untitled-project.json"));
  // The date is the hand-driven clock's starting time, not the machine's, which is why it can be
  // written out here.
  EXPECT_NE(first.find("\"createdAt\":\"2027-01-15T08:00:00Z\""), std::string::npos);
  // The first save had no earlier file to keep, so there is no backup yet.
  EXPECT_FALSE(fs::exists(root / "projects.backup.json"));

  EXPECT_NE(first.find("\"updatedAt\":\"2027-01-15T08:00:00Z\""), std::string::npos);

  // Every capture dates the project, edited or not; the rest stays as it was.
  clock->wall += KestrelwoodCore::TimeInterval(3600);
  {
    auto model = start();
    const auto opened = model->savedProjects();
    ASSERT_EQ(opened.size(), 1u);
    model->captureCurrentProject();
    ASSERT_EQ(model->savedProjects().size(), 1u);
    EXPECT_EQ(model->savedProjects()[0]->createdAt, opened[0]->createdAt);
    // Dated at the clock's hour later, whatever the start-up save wrote.
    EXPECT_EQ(model->savedProjects()[0]->updatedAt, opened[0]->createdAt.addSecs(3600));
  }
  const std::string restarted = fileBytes(root / "projects.json");
  EXPECT_NE(restarted.find("\"createdAt\":\"2027-01-15T08:00:00Z\""), std::string::npos);
  EXPECT_NE(restarted.find("\"updatedAt\":\"2027-01-15T09:00:00Z\""), std::string::npos);
  EXPECT_EQ(withoutIDsAndDates(restarted), withoutIDsAndDates(first));
  // The backup holds, byte for byte, the file as it was before the restart replaced it.
  EXPECT_EQ(fileBytes(root / "projects.backup.json"), first);
}

TEST_F(VideoEditorModelTest, ALoadRewritesTheArchiveOnlyWhenItsStoredFormChanged) {
  // A fresh folder: the model writes its first project as a capture gives it.
  { auto model = start(); }
  const std::string canonical = fileBytes(root / "projects.json");
  // Read leniently, written back in upper case: the load changed what is stored.
  QString lowered = QString::fromStdString(canonical);
  static const QRegularExpression uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
  // The replacement can run while matching goes on: the iterator works on its own copy of the
  // text, and lower-casing an id keeps its length, so later positions still fit.
  for (auto match = uuid.globalMatch(lowered); match.hasNext();) {
    const auto found = match.next();
    lowered.replace(found.capturedStart(), found.capturedLength(), found.captured().toLower());
  }
  const std::string lowerCase = lowered.toStdString();
  ASSERT_NE(lowerCase, canonical);
  // Shows that lower-case ids can be read. Without this, the second case could end in a failed
  // load and say nothing about rewriting.
  ASSERT_TRUE(decodeArchive(lowerCase).has_value());
  for (const auto& [stored, rewritten] : {std::pair{canonical, false}, std::pair{lowerCase, true}}) {
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "projects.json", std::ios::binary) << stored;
    {
      auto model = start();
      EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
      // Ends any save still under way, so the files compared below are final.
      model->prepareForTermination();
    }
    // A backup appears when a save replaces an existing file, so its absence shows that the
    // unchanged archive was not written at all, not even with equal bytes.
    EXPECT_EQ(fs::exists(root / "projects.backup.json"), rewritten);
    EXPECT_EQ(fileBytes(root / "projects.json"), rewritten ? canonical : stored);
  }
}

TEST_F(VideoEditorModelTest, ASaveAfterAnEditWritesItAndSharesEveryOtherProject) {
  auto archive = seeded();
  for (int i = 0; i < 3; ++i) {
    // Each seeded() call draws new ids, so the added projects do not clash with the first one or
    // with each other.
    auto other = seeded().projects[0];
    other.name = QStringLiteral("Other %1").arg(i);
    archive.projects.push_back(other);
  }
  writeArchive(archive);
  auto model = start();
  // A copy of the list of pointers. It keeps the loaded records alive, so that comparing addresses
  // after the save means something.
  const auto before = model->savedProjects();
  ASSERT_EQ(before.size(), 4u);

  model->setProjectName(QStringLiteral("Edited"));
  letSaveFinish(*model);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
  const auto stored = decodeArchive(fileBytes(root / "projects.json"));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->projects[0].name, QStringLiteral("Edited"));
  // The open project was replaced by a new record; the others are the very
  // records the load made, never copied for the save.
  const auto& after = model->savedProjects();
  ASSERT_EQ(after.size(), before.size());
  // Compares addresses, not contents. The old record also still reads "Seeded": an edit makes a
  // new record and leaves the one that was handed out alone.
  EXPECT_NE(after[0], before[0]);
  EXPECT_EQ(before[0]->name, QStringLiteral("Seeded"));
  for (std::size_t i = 1; i < after.size(); ++i) {
    // The same address means the record was shared. The next check compares contents, to show that
    // sharing did not keep the project out of the file.
    EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(stored->projects[i], *after[i]);
  }

  // Saved already: the quit writes nothing more.
  const auto written = fs::last_write_time(root / "projects.json");
  model->prepareForTermination();
  model.reset();
  EXPECT_EQ(fs::last_write_time(root / "projects.json"), written);
}

TEST_F(VideoEditorModelTest, AnArchiveThatFailsToLoadIsNeverWrittenAndTheSessionGoesBeside) {
  // Not JSON, and a file whose only project breaks the check: nothing readable is left.
  auto overlapping = seeded();
  (*overlapping.projects[0].captions)[1].start = 11;
  const std::string archives[] = {"{ garbage", *encodeArchive(overlapping)};
  for (const auto& bytes : archives) {
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "projects.json", std::ios::binary) << bytes;
    auto model = start();
    ASSERT_TRUE(model->projectLoadError().has_value());
    ASSERT_TRUE(model->feedback().has_value());
    EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Saved video projects could not be loaded: ")));
    EXPECT_TRUE(model->feedback()->contains(QStringLiteral("projects.unsaved-")));
    const QString loadMessage = *model->feedback();
    // Another message never hides it.
    model->updateCaption({QUuid::createUuid(), 1, 2, QString()});
    EXPECT_TRUE(model->feedback()->startsWith(loadMessage + u'\n'));
    model->setProjectName(QStringLiteral("Edited after the failure"));
    model->setCropAspect(VideoEditorCropAspect::square);
    // A full second is well past the save delay, so a save that had been scheduled would have
    // started by now. The missing status shows that none was.
    clock->advance(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->saveStatus().has_value());
    EXPECT_FALSE(model->saveProjectNow().has_value());
    EXPECT_EQ(fileBytes(root / "projects.json"), bytes);
    // A new project would be written over it: refused, and said so.
    const auto projects = model->savedProjects().size();
    // waitFor runs the event loop until the task ends, so the answer is final and not merely still
    // pending.
    EXPECT_FALSE(QCoro::waitFor(model->startNewProject()));
    EXPECT_EQ(model->savedProjects().size(), projects);
    EXPECT_TRUE(model->feedback()->contains(QStringLiteral("Could not save project: "))) << model->feedback()->toStdString();

    // The model is kept alive after this, because the name of the side file is reported through
    // its feedback.
    model->prepareForTermination();
    // Written on the save queue's worker, then named on the line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->feedback()->contains(QStringLiteral("were kept in")); }, 10000));
    EXPECT_EQ(fileBytes(root / "projects.json"), bytes);
    EXPECT_FALSE(fs::exists(root / "projects.backup.json"));
    const auto beside = unsavedBeside();
    ASSERT_EQ(beside.size(), 1u);
    const auto kept = decodeArchive(fileBytes(beside[0]));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->projects.at(0).name, QStringLiteral("Edited after the failure"));
    EXPECT_TRUE(model->feedback()->contains(QString::fromStdString(beside[0].filename().string())));
  }
}

// One damaged project no longer closes the others: it is set aside by name,
// projects.json as it was is kept, and saving goes on.
TEST_F(VideoEditorModelTest, AProjectThatCannotBeReadIsSetAsideAndTheOthersOpen) {
  // Adds a second project that differs from the first in its name and in its project and clip ids.
  // The ids are renewed before the damage is done, so the damage is the one thing that can get it
  // refused.
  const auto withBroken = [&](const std::function<void(VideoEditorSavedProject&)>& damage) {
    auto archive = seeded();
    auto broken = archive.projects[0];
    broken.id = QUuid::createUuid();
    broken.name = QStringLiteral("Broken");
    broken.clips[0].id = QUuid::createUuid();
    broken.clips[1].id = QUuid::createUuid();
    damage(broken);
    archive.projects.push_back(broken);
    return archive;
  };
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    // The search runs from the end, because the broken project is stored last and the good one can
    // hold the same text. If the text is absent, the test is marked as failed and the input comes
    // back unchanged.
    const auto at = text.rfind(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  auto duplicate = seeded();
  // Both projects keep the same id here. It is the second, renamed one that must be set aside,
  // while the first opens.
  duplicate.projects.push_back(duplicate.projects[0]);
  duplicate.projects[1].name = QStringLiteral("Broken");
  // The bad numbers are put into the encoded text because the fields cannot hold them: 1e999 is
  // past a double and 1e300 is past a float. For the missing key, renaming it leaves valid JSON
  // without "previewOffset".
  const Case cases[] = {
      {"saturation past a double's range",
       replaced(*encodeArchive(withBroken([](auto& p) { p.clips[1].saturation = 0.75; })), "\"saturation\":0.75",
                "\"saturation\":1e999"),
       "\"saturation\" is not a finite number"},
      {"a peak past Float's range",
       replaced(*encodeArchive(withBroken([](auto& p) { p.clips[0].waveformPeaks = std::vector<float>{0.25F}; })),
                "\"waveformPeaks\":[0.25]", "\"waveformPeaks\":[1e300]"),
       "a waveform peak is not a finite Float"},
      {"a missing key", replaced(*encodeArchive(withBroken([](auto&) {})), "\"name\":\"Broken\",\"previewOffset\"",
                                 "\"name\":\"Broken\",\"previewOffsetX\""),
       "missing key \"previewOffset\""},
      {"another project's id", *encodeArchive(duplicate), "its id is another project\u2019s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "projects.json", std::ios::binary) << c.bytes;
    // A separate seeded() call gives other ids, so the good backup can be told from the damaged
    // file by its bytes.
    const std::string goodBackup = *encodeArchive(seeded());
    std::ofstream(root / "projects.backup.json", std::ios::binary) << goodBackup;
    {
      auto model = start();
      ASSERT_FALSE(model->projectLoadError().has_value());
      ASSERT_EQ(model->savedProjects().size(), 1u);
      EXPECT_EQ(model->projectName(), QStringLiteral("Seeded"));
      ASSERT_TRUE(model->feedback().has_value());
      const QString feedback = *model->feedback();
      EXPECT_TRUE(feedback.contains(QStringLiteral("\u201CBroken\u201D (") + QString::fromUtf8(c.reason) + u')'))
          << feedback.toStdString();
      EXPECT_TRUE(feedback.contains(QString::fromStdString((root / "projects.json.corrupt").string())));
      // The copy must be exact, down to the damaged part, since the save that follows removes the
      // broken project from projects.json.
      EXPECT_EQ(fileBytes(root / "projects.json.corrupt"), c.bytes);
      // The start-up save went on: the readable project alone. The damaged
      // file is kept as its copy, not as the backup, which stays the good one.
      EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
      const std::string startUpSave = fileBytes(root / "projects.json");
      const auto saved = decodeArchive(startUpSave);
      ASSERT_TRUE(saved.has_value());
      ASSERT_EQ(saved->projects.size(), 1u);
      EXPECT_EQ(saved->projects[0].name, QStringLiteral("Seeded"));
      EXPECT_EQ(fileBytes(root / "projects.backup.json"), goodBackup);
      model->setProjectName(QStringLiteral("Edited"));
      // This second save is the critical one: by now projects.json is a readable file, which an
      // ordinary save would move over the backup.
      letSaveFinish(*model);
      EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
      // The backup holds the set-aside project's last readable copy for the
      // rest of the session, whatever is saved after.
      EXPECT_EQ(fileBytes(root / "projects.backup.json"), goodBackup) << "the good backup went at a later save";
    }
    // Checked again after the model has gone, to cover what its destruction might do. The absent
    // second copy shows that later saves did not set the same file aside once more.
    EXPECT_EQ(fileBytes(root / "projects.json.corrupt"), c.bytes);
    EXPECT_FALSE(fs::exists(root / "projects.json.corrupt-2")) << "one copy of one damaged file";
  }
}

TEST_F(VideoEditorModelTest, AWhollyUnreadableArchiveOffersItsBackup) {
  auto backup = seeded();
  // The name tells the backup's project from the untitled one that the session starts with when
  // the load fails.
  backup.projects[0].name = QStringLiteral("From the backup");
  fs::create_directories(root);
  std::ofstream(root / "projects.backup.json", std::ios::binary) << *encodeArchive(backup);
  std::ofstream(root / "projects.json", std::ios::binary) << "{ garbage";
  auto model = start();
  ASSERT_TRUE(model->projectLoadError().has_value());
  EXPECT_TRUE(model->canOpenBackup());
  ASSERT_TRUE(model->feedback().has_value());
  EXPECT_TRUE(model->feedback()->contains(QStringLiteral("projects.backup.json holds 1 readable project(s)")))
      << model->feedback()->toStdString();
  EXPECT_FALSE(model->feedback()->contains(QStringLiteral(").."))) << "one period after the reason";
  // An edit made while the load error stands. It belongs to the session's own project, which
  // opening the backup must keep and not discard.
  model->setCropAspect(VideoEditorCropAspect::square);

  ASSERT_TRUE(QCoro::waitFor(model->openBackup()));
  EXPECT_FALSE(model->projectLoadError().has_value());
  EXPECT_FALSE(model->canOpenBackup());
  // The unreadable file was put aside before anything took its place, so its bytes can still be
  // recovered.
  EXPECT_EQ(fileBytes(root / "projects.json.corrupt"), "{ garbage");
  EXPECT_TRUE(model->feedback()->contains(QStringLiteral("projects.json.corrupt")));
  // The save that follows the opening runs on a worker, so the file is not compared until the
  // status reports it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->saveStatus() == QStringLiteral("Saved"); }, 10000));
  const auto saved = decodeArchive(fileBytes(root / "projects.json"));
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->projects.size(), 2u) << "the backup's project, and the one edited meanwhile beside it";
  EXPECT_EQ(saved->projects[0].name, QStringLiteral("From the backup"));
  EXPECT_EQ(saved->projects[1].cropAspect, VideoEditorCropAspect::square);

  // Without a readable backup nothing is offered.
  model.reset();
  fs::remove_all(root);
  fs::create_directories(root);
  std::ofstream(root / "projects.json", std::ios::binary) << "{ garbage";
  std::ofstream(root / "projects.backup.json", std::ios::binary) << "[";
  model = start();
  EXPECT_TRUE(model->projectLoadError().has_value());
  EXPECT_FALSE(model->canOpenBackup());

  // A link in place of the folder: refused, and no backup is offered from
  // behind it, so nothing there is read or renamed.
  model.reset();
  fs::remove_all(root);
  const fs::path elsewhere = root.parent_path() / "someone else";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "projects.json", std::ios::binary) << "{ garbage";
  std::ofstream(elsewhere / "projects.backup.json", std::ios::binary) << *encodeArchive(backup);
  // The target holds a readable backup, so the refusal below is due to the link itself and not to
  // a lack of anything to offer.
  fs::create_directory_symlink(elsewhere, root);
  model = start();
  ASSERT_TRUE(model->projectLoadError().has_value());
  EXPECT_FALSE(model->canOpenBackup());
  EXPECT_FALSE(QCoro::waitFor(model->openBackup()));
  // The store's own function is called as well, without the model in front of it, to show that the
  // refusal does not depend on the model's checks. The bytes behind the link are then compared to
  // prove that nothing was moved.
  EXPECT_FALSE(VideoEditorProjectStore::moveArchiveAsideIn(root).has_value());
  EXPECT_EQ(fileBytes(elsewhere / "projects.json"), "{ garbage");
  EXPECT_FALSE(fs::exists(elsewhere / "projects.json.corrupt"));
}

// A source span past 1e154 s once overflowed the time map into infinity,
// which no save could write: it opens, and its edits outlive a restart.
TEST_F(VideoEditorModelTest, AHugeSourceDurationOpensAndItsEditsSurviveARestart) {
  auto archive = seeded();
  // 1e300 is a finite double, so it can be encoded and read back. What is under test is the
  // arithmetic done with it after the load.
  archive.projects[0].clips[0].sourceDuration = 1e300;
  writeArchive(archive);
  {
    auto model = start();
    EXPECT_FALSE(model->projectLoadError().has_value());
    model->setProjectName(QStringLiteral("Edited after a huge clip"));
    // The result is checked here, while the model lives; the restart below then proves that the
    // file was really replaced.
    EXPECT_TRUE(model->saveProjectNow().has_value());
    model->prepareForTermination();
  }
  auto model = start();
  EXPECT_EQ(model->projectName(), QStringLiteral("Edited after a huge clip"));
}

// Whatever stops a save, the session goes beside projects.json at quit.
TEST_F(VideoEditorModelTest, ASaveThatFailsAtQuitKeepsTheSessionBeside) {
  writeArchive(seeded());
  auto model = start();
  model->setProjectName(QStringLiteral("Edited before the disk failed"));
  // Anything but a regular file in its place refuses every save.
  fs::remove(root / "projects.json");
  fs::create_directory(root / "projects.json");
  model->prepareForTermination();
  model.reset();
  const auto beside = unsavedBeside();
  // Exactly one side file: the quit and the destruction that follows it must not both write one.
  ASSERT_EQ(beside.size(), 1u);
  const auto kept = decodeArchive(fileBytes(beside[0]));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->projects.at(0).name, QStringLiteral("Edited before the disk failed"));
}

// An archive read and written on workers: the GUI thread answers meanwhile,
// what is edited before the read ends stays, and the last edit at quit is
// written even while an earlier save still runs.
TEST_F(VideoEditorModelTest, ALargeArchiveIsReadAndWrittenOffTheGUIThreadAndQuitKeepsTheLastEdit) {
  auto archive = seeded();
  const auto base = archive.projects[0];
  // Each of the 200 clips carries 180 peaks, and "0.5," takes 4 bytes, which makes about 144,000
  // bytes of peaks. The remaining fields bring the file past the size asserted below.
  for (int i = 0; i < 100; ++i) {
    auto copy = base;
    // Ids are renewed all the way down, since a copy under another project's id would be set aside
    // on load and spoil the counts.
    copy.id = QUuid::createUuid();
    for (auto& clip : copy.clips) {
      clip.id = QUuid::createUuid();
      clip.waveformPeaks = std::vector<float>(180, 0.5F);
    }
    copy.captions->at(0).id = QUuid::createUuid();
    copy.captions->at(1).id = QUuid::createUuid();
    archive.projects.push_back(std::move(copy));
  }
  writeArchive(archive);
  ASSERT_GT(fs::file_size(root / "projects.json"), 150'000u);

  // Answered while the read is still under way.
  auto model = std::make_unique<VideoEditorModel>(root, clock);
  EXPECT_TRUE(model->isLoadingProjects());
  bool answeredWhileLoading = false;
  // A queued call runs when the event loop gets to it. If the read blocked this thread, the call
  // would come after the load and see false.
  QMetaObject::invokeMethod(
      model.get(), [&] { answeredWhileLoading = model->isLoadingProjects(); }, Qt::QueuedConnection);
  model->setProjectName(QStringLiteral("Made while loading"));
  // Kept to show that the project edited during the read stays the open one once the archive is
  // in.
  const QUuid session = model->currentProjectID();
  EXPECT_FALSE(model->saveProjectNow().has_value()) << "nothing is written over an archive not read yet";
  OrvantaTest::waitForProjectsLoad(*model);
  EXPECT_TRUE(answeredWhileLoading);
  EXPECT_FALSE(model->projectLoadError().has_value());
  EXPECT_EQ(model->currentProjectID(), session);
  EXPECT_EQ(model->projectName(), QStringLiteral("Made while loading"));
  // The 101 stored projects and the one made by this session give 102.
  EXPECT_EQ(model->savedProjects().size(), archive.projects.size() + 1);

  // A new project waits for the save on a worker, not on this thread.
  const QUuid before = model->currentProjectID();
  bool answeredWhileSaving = false;
  model->newProject();
  // Queued right after the request. It finds the old project still open, which shows that the
  // thread was free while the save ran.
  QMetaObject::invokeMethod(
      model.get(), [&] { answeredWhileSaving = model->currentProjectID() == before; }, Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->currentProjectID() != before; }, 60000));
  EXPECT_TRUE(answeredWhileSaving);

  // The new project's save is still running when the quit asks for the last one.
  model->setProjectName(QStringLiteral("Last edit"));
  model->prepareForTermination();
  model.reset();
  const auto stored = decodeArchive(fileBytes(root / "projects.json"));
  ASSERT_TRUE(stored.has_value());
  // 101 stored projects, the session's first one and the new one make 103.
  EXPECT_EQ(stored->projects.size(), archive.projects.size() + 2);
  const auto open = std::ranges::find(stored->projects, stored->activeProjectID, &VideoEditorSavedProject::id);
  ASSERT_NE(open, stored->projects.end());
  EXPECT_EQ(open->name, QStringLiteral("Last edit"));
  EXPECT_TRUE(std::ranges::any_of(stored->projects, [&](const auto& p) { return p.id == session; }));
}

// An editor made by a press (a recording opened in it) is asked for a new
// project while its archive is read: the project is made once it is in.
TEST_F(VideoEditorModelTest, ANewProjectAskedForWhileTheArchiveIsReadIsMadeOnceItIsIn) {
  const auto archive = seeded();
  writeArchive(archive);
  auto model = std::make_unique<VideoEditorModel>(root, clock);
  ASSERT_TRUE(model->isLoadingProjects());
  // Empty until the task has ended, which keeps "not answered yet" apart from an answer of false.
  std::optional<bool> started;
  // Named: the coroutine keeps the lambda it runs in.
  const auto start = [&]() -> QCoro::Task<void> { started = co_await model->startNewProject(); };
  // A QCoro task starts running at once and goes on until its first wait, so the request is made
  // while the archive is still being read.
  auto starting = start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 60000));
  EXPECT_TRUE(*started);
  EXPECT_FALSE(model->feedback().has_value()) << model->feedback().value_or(QString()).toStdString();
  // One more than was stored: the untitled project that stood in during the read is not added,
  // because nothing was done in it.
  EXPECT_EQ(model->savedProjects().size(), archive.projects.size() + 1);
}

// Quit while the archive is still being read: it is left alone and only
// what this session made goes beside it.
TEST_F(VideoEditorModelTest, AQuitBeforeTheArchiveIsReadLeavesItAndKeepsTheSessionBeside) {
  writeArchive(seeded());
  const std::string bytes = fileBytes(root / "projects.json");
  {
    // A session without edits has nothing to keep, so quitting it during the read must not leave a
    // side file.
    auto untouched = std::make_unique<VideoEditorModel>(root, clock);
    untouched->prepareForTermination();
  }
  EXPECT_TRUE(unsavedBeside().empty());
  auto model = std::make_unique<VideoEditorModel>(root, clock);
  // One edit is enough to make the session worth keeping. It cannot go into projects.json, which
  // has not been read yet.
  model->setProjectName(QStringLiteral("Before the read"));
  model->prepareForTermination();
  model.reset();
  EXPECT_EQ(fileBytes(root / "projects.json"), bytes);
  const auto beside = unsavedBeside();
  ASSERT_EQ(beside.size(), 1u);
  const auto kept = decodeArchive(fileBytes(beside[0]));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->projects.at(0).name, QStringLiteral("Before the read"));
  // The reads end and resume into models that are gone.
  OrvantaTest::finishPoolWork();
}

TEST_F(VideoEditorModelTest, EditsSaveOnceAfterTheDelay) {
  writeArchive(seeded());
  auto model = start();
  const QUuid clip = model->clips().at(0).id;
  model->setClipVolume(clip, 0.5);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saving\u2026"));
  clock->advance(0.1);
  model->setClipOpacity(clip, 0.25);
  clock->advance(0.1);
  // This is 0.2 s after the first edit but 0.1 s after the second. The second edit started the
  // 0.18 s delay again, so the save is not due.
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saving\u2026"));
  letSaveFinish(*model);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
  const auto saved = decodeArchive(fileBytes(root / "projects.json"));
  ASSERT_TRUE(saved.has_value());
  // Both edits are in one file, although the save was put off from the first to the second.
  EXPECT_EQ(saved->projects[0].clips[0].volume, 0.5);
  EXPECT_EQ(saved->projects[0].clips[0].opacity, 0.25);
}

TEST_F(VideoEditorModelTest, AFailedSaveSaysSoAndTheNextEditTriesAgain) {
  writeArchive(seeded());
  auto model = start();
  const QUuid clip = model->clips().at(0).id;
  // A folder where the archive goes: the rename over it fails.
  fs::remove(root / "projects.json");
  fs::create_directory(root / "projects.json");
  model->setClipVolume(clip, 0.5);
  letSaveFinish(*model);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Save failed"));
  // The failure must reach the feedback line with its cause; the size check below rules out a bare
  // prefix.
  ASSERT_TRUE(model->feedback().has_value());
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Could not save project: "))) << model->feedback()->toStdString();
  EXPECT_GT(model->feedback()->size(), QStringLiteral("Could not save project: ").size()) << "with the error's text";

  // Nothing retries by itself; the next edit does, and its success leaves the line alone.
  fs::remove(root / "projects.json");
  // The obstacle is gone and 5 s pass, yet no file appears: a failed save leaves no timer behind.
  clock->advance(5);
  QCoreApplication::processEvents();
  EXPECT_FALSE(fs::exists(root / "projects.json"));
  // Replaces the error text, so that the later check can tell whether a successful save touches
  // the line.
  model->showFeedback(QStringLiteral("unrelated"));
  model->setClipVolume(clip, 0.25);
  letSaveFinish(*model);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
  EXPECT_EQ(model->feedback(), QStringLiteral("unrelated"));
  const auto saved = decodeArchive(fileBytes(root / "projects.json"));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->projects[0].clips[0].volume, 0.25);
}

TEST_F(VideoEditorModelTest, EditsWithoutPauseAreSavedWithinTheBoundFromTheFirst) {
  writeArchive(seeded());
  auto model = start();
  const QUuid clip = model->clips().at(0).id;
  const auto storedVolume = [&] {
    const auto saved = decodeArchive(fileBytes(root / "projects.json"));
    // -1 stands for a file that cannot be read. No clip here has that volume, so it cannot be
    // taken for a stored value.
    return saved ? saved->projects[0].clips[0].volume : -1.0;
  };
  // An edit every 0.125 s: each one comes before the 0.18 s debounce ends.
  for (int step = 1; step <= 4; ++step) {
    model->setClipVolume(clip, 0.5 + step * 0.01);
    clock->advance(step < 4 ? 0.125 : 0.124);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(storedVolume(), 1) << "nothing saved before the bound";
  clock->advance(0.001);
  // The expected value is computed by the same expression as the edit, so comparing doubles for
  // equality is exact.
  EXPECT_TRUE(QTest::qWaitFor([&] { return storedVolume() == 0.5 + 4 * 0.01; }, 5000)) << storedVolume();
  // The bound counts from the first edit the save did not take.
  model->setClipVolume(clip, 0.7);
  clock->advance(0.125);
  model->setClipVolume(clip, 0.71);
  clock->advance(0.125);
  model->setClipVolume(clip, 0.72);
  clock->advance(0.125);
  model->setClipVolume(clip, 0.73);
  clock->advance(0.125);
  EXPECT_TRUE(QTest::qWaitFor([&] { return storedVolume() == 0.73; }, 5000)) << storedVolume();
}

TEST_F(VideoEditorModelTest, OpeningClampsStoredValues) {
  // A volume of 7 is past the highest allowed, 3. The values set below are each out of range in
  // another way.
  auto archive = seeded(7);
  auto& clip = archive.projects[0].clips[0];
  clip.opacity = -1;
  // A source length of 0 is raised to 0.05 s. That leaves no room for the trims of 3 and 4, which
  // become 0, and the fade of 9 is cut to the clip's 0.05 s.
  clip.sourceDuration = 0;
  clip.trimStart = 3;
  clip.trimEnd = 4;
  clip.fadeIn = 9;
  // A loop from 5 to 5 is empty. It is dropped on opening and not stretched.
  archive.projects[0].loopRange = VideoEditorLoopRange{5, 5, true};
  writeArchive(archive);
  auto model = start();
  const auto& restored = model->clips().at(0);
  EXPECT_EQ(restored.volume, 3);
  EXPECT_EQ(restored.opacity, 0);
  EXPECT_EQ(restored.sourceDuration, 0.05);
  EXPECT_EQ(restored.trimStart, 0);
  EXPECT_EQ(restored.trimEnd, 0);
  EXPECT_NEAR(restored.fadeIn, 0.05, 1e-12);
  EXPECT_TRUE(restored.isOffline);
  EXPECT_FALSE(model->status().loopRange.has_value());
  EXPECT_EQ(model->feedback(), QStringLiteral("2 project files could not be found."));
}

// The saved crop shows only through the selected clip: a project that opens
// with none selected (no clips, or audio mode over silent video) shows the
// whole picture, and saves it so; one that selects a video clip shows that
// clip's crop. The frame rate is announced either way.
TEST_F(VideoEditorModelTest, ARestoredProjectsPreviewFollowsItsSelection) {
  writeArchive(seeded());
  auto model = start();
  // A copy of the record, so it stays the same while the loop below restores other projects into
  // the model.
  const auto seed = *model->savedProjects().front();
  struct Case {
    const char* name;
    bool audioMode;
    bool keepsClips;
    std::optional<double> cropScale;
    double wantScale;
    VideoEditorPoint wantOffset;
  } cases[] = {
      {"no clips", false, false, std::nullopt, 1, {0, 0}},
      {"audio mode over silent video", true, true, 2, 1, {0, 0}},
      {"a video clip selected", false, true, 2, 2, {0.3, -0.1}},
      {"a clip without its own crop takes the project's", false, true, std::nullopt, 2.5, {0.2, -0.1}},
  };
  for (const auto& c : cases) {
    auto project = seed;
    // A new id each time, so the capture further down adds a record that can be found without
    // mistaking it for another case's.
    project.id = QUuid::createUuid();
    project.previewScale = 2.5;
    project.previewOffset = {0.2, -0.1};
    project.frameRate = VideoEditorFrameRate::fps60;
    if (!c.keepsClips) project.clips.clear();
    for (auto& clip : project.clips) {
      // Without sound, a video clip is not shown in audio mode. That is what leaves the second
      // case with no selection.
      clip.hasAudio = false;
      clip.cropScale = c.cropScale;
      clip.cropOffset = c.cropScale ? std::optional(VideoEditorPoint{0.3, -0.1}) : std::nullopt;
    }
    // Set before the restore, because the restore chooses the selection by the mode in force.
    model->setAudioMode(c.audioMode);
    // Made for each case after the mode change, so it counts the signals of the restore and the
    // checks alone.
    QSignalSpy rate(model.get(), &VideoEditorModel::frameRateChanged);
    model->restoreProject(project);
    EXPECT_EQ(model->previewScale(), c.wantScale) << c.name;
    EXPECT_EQ(model->previewOffset(), c.wantOffset) << c.name;
    EXPECT_EQ(model->status().frameRate, VideoEditorFrameRate::fps60) << c.name;
    EXPECT_EQ(rate.count(), 1) << c.name;
    // The preview is read back from the captured record too: without a selection, the project's
    // 2.5 has become 1 in what is saved.
    model->captureCurrentProject();
    const auto saved = std::ranges::find(model->savedProjects(), project.id, [](const auto& p) { return p->id; });
    ASSERT_NE(saved, model->savedProjects().end()) << c.name;
    EXPECT_EQ((*saved)->previewScale, c.wantScale) << c.name;
    model->setAudioMode(false);
    // Back to another rate, so the next case announces its own.
    auto reset = seed;
    reset.frameRate = VideoEditorFrameRate::fps30;
    model->restoreProject(reset);
  }
}

// The missing-file count is written in the user's locale, one file as many;
// clips sharing a deleted file count one each.
TEST_F(VideoEditorModelTest, TheMissingFileCountFollowsTheLocale) {
  writeArchive(seeded());
  auto model = start();
  // A QLocale made without arguments is the default of the moment. It is kept so that the last
  // line can put it back for the tests that follow.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The wording has no singular, so 1 gives "1 project files". 1234 is there for the group
  // separator.
  const std::pair<int, QString> cases[] = {
      {1, QStringLiteral("1 project files could not be found.")},
      {1234, QStringLiteral("1,234 project files could not be found.")},
  };
  for (const auto& [count, expected] : cases) {
    auto project = *model->savedProjects().front();
    const auto shared = project.clips.front();
    project.clips.clear();
    for (int i = 0; i < count; ++i) {
      auto clip = shared;
      // The path stays the same and the id changes, which shows that the count goes by clip and
      // not by distinct file.
      clip.id = QUuid::createUuid();
      project.clips.push_back(clip);
    }
    model->restoreProject(project);
    EXPECT_EQ(model->feedback(), expected);
  }
  QLocale::setDefault(previous);
}

TEST_F(VideoEditorModelTest, AbsentKeysOpenWithTheirDefaults) {
  struct Case {
    double previewScale;
    VideoEditorPoint previewOffset;
    double wantScale;
    VideoEditorPoint wantOffset;
  };
  // A zoom of 2 leaves room for an offset of 0.3. At a zoom of 1 the picture fills the frame, so
  // the same offset comes back as 0.
  for (const auto& c : {Case{2, {0.3, 0}, 2, {0.3, 0}}, Case{1, {0.3, 0}, 1, {0, 0}}}) {
    auto archive = seeded();
    auto& project = archive.projects[0];
    // With the tracks gone, the clips still name a track id that is in no list. The defaults are
    // made with ids of their own.
    project.tracks.reset();
    project.captions.reset();
    project.previewScale = c.previewScale;
    project.previewOffset = c.previewOffset;
    // Ten stored gains are widened to 31 bands. The stored ones keep their places, so index 9 is
    // still 2, and the added ones start at 0.
    project.clips[0].equalizer = VideoEditorEqualizer{std::vector<double>(10, 2.0)};
    writeArchive(archive);
    auto model = start();
    EXPECT_EQ(model->cropAspect(), VideoEditorCropAspect::widescreen);
    EXPECT_EQ(model->status().frameRate, VideoEditorFrameRate::fps30);
    EXPECT_TRUE(model->burnsCaptions());
    ASSERT_EQ(model->tracks().size(), 2u);
    EXPECT_EQ(model->tracks()[0].name, QStringLiteral("VIDEO 1"));
    EXPECT_TRUE(model->textClips().empty());
    EXPECT_TRUE(model->captions().empty());
    EXPECT_FALSE(model->status().loopRange.has_value());
    const auto& clip = model->clips().at(0);
    // The clips were saved without a crop, so they take over the project's zoom and offset when
    // they open.
    EXPECT_EQ(clip.cropScale, c.wantScale);
    EXPECT_EQ(clip.cropOffset, c.wantOffset);
    // Its saved track is gone: it opens on the first track of its kind.
    EXPECT_EQ(clip.trackID, model->tracks()[0].id);
    ASSERT_EQ(clip.equalizer.gains.size(), 31u);
    EXPECT_EQ(clip.equalizer.gains[9], 2);
    EXPECT_EQ(clip.equalizer.gains[10], 0);
  }
}

TEST_F(VideoEditorModelTest, SameKeyEditsWithinTheWindowAreOneStep) {
  writeArchive(seeded());
  auto model = start();
  const QUuid clip = model->clips().at(0).id;
  // The first two edits are 0.5 s apart and share a step. The third comes 0.75 s after the second
  // and starts its own.
  model->setClipVolume(clip, 0.5);
  clock->advance(0.5);
  model->setClipVolume(clip, 0.6);
  EXPECT_EQ(model->undoDepth(), 1u);
  clock->advance(0.75);
  model->setClipVolume(clip, 0.7);
  EXPECT_EQ(model->undoDepth(), 2u);
  // Another key never joins, however soon.
  model->setClipOpacity(clip, 0.5);
  EXPECT_EQ(model->undoDepth(), 3u);

  model->undo();
  model->undo();
  // Two undos take back the opacity and the 0.7. The third goes straight to 1, since the 0.5 was
  // merged away.
  EXPECT_EQ(model->clips()[0].volume, 0.6);
  model->undo();
  EXPECT_EQ(model->clips()[0].volume, 1);
  EXPECT_FALSE(model->canUndo());
  model->redo();
  EXPECT_EQ(model->clips()[0].volume, 0.6);
  // One redo of three was made, so the 0.7 and the opacity can still come back.
  EXPECT_TRUE(model->canRedo());
}

TEST_F(VideoEditorModelTest, ABatchIsOneStepAndAnEmptyOneIsNone) {
  auto archive = seeded();
  // Both seeded clips lie on this track, so locking it puts each of them out of reach of the
  // volume edit below.
  archive.projects[0].tracks->front().locked = true;
  writeArchive(archive);
  auto model = start();
  const QUuid first = model->clips()[0].id;
  // Locked tracks are never edited, and unknown ids are never targets.
  EXPECT_TRUE(model->targetClipIDs(first).isEmpty());
  EXPECT_TRUE(model->targetClipIDs(QUuid::createUuid()).isEmpty());
  model->setClipVolume(first, 0.5);
  EXPECT_EQ(model->clips()[0].volume, 1);

  // The inner batch joins the outer one and does not close it: three changes, one of them nested,
  // make one step, and the single undo below reverts all three.
  model->performBatch([&] {
    model->setCropAspect(VideoEditorCropAspect::square);
    model->performBatch([&] { model->setBurnsCaptions(false); });
    model->removeCaption(model->captions()[0].id);
  });
  EXPECT_EQ(model->undoDepth(), 1u);
  // The picture is square already, so nothing in this batch changes and no step may be recorded.
  model->performBatch([&] { model->setCropAspect(VideoEditorCropAspect::square); });
  EXPECT_EQ(model->undoDepth(), 1u);
  model->undo();
  EXPECT_EQ(model->cropAspect(), VideoEditorCropAspect::widescreen);
  EXPECT_TRUE(model->burnsCaptions());
  EXPECT_EQ(model->captions().size(), 2u);
}

TEST_F(VideoEditorModelTest, TheHistoryKeepsFortyStepsAndSkipsAnEqualSnapshot) {
  writeArchive(seeded());
  auto model = start();
  const QUuid clip = model->clips().at(0).id;
  // A second between edits keeps them from merging, so 41 edits make 41 steps, one more than the
  // history holds.
  for (int i = 1; i <= 41; ++i) {
    model->setClipVolume(clip, i / 100.0);
    clock->advance(1);
  }
  EXPECT_EQ(model->undoDepth(), 40u);
  EXPECT_TRUE(model->canUndo());
  for (int i = 0; i < 40; ++i) model->undo();
  // The oldest step was dropped: the first edit's result is as far back as it goes.
  EXPECT_EQ(model->clips()[0].volume, 0.01);

  // Comes after 40 undos, so there are steps to redo. Recording a new step must throw them away,
  // as the last check shows. The second push holds an equal state and is skipped.
  model->pushUndo(model->makeUndoState(), std::nullopt);
  const auto depth = model->undoDepth();
  model->pushUndo(model->makeUndoState(), std::nullopt);
  EXPECT_EQ(model->undoDepth(), depth);
  EXPECT_FALSE(model->canRedo());
}

// A clip's prepared files are part of it: a still's movie by its file,
// whether it goes with its holder or not; a sound or reversed copy by the
// very object, so a second copy of one file is a step of its own.
TEST_F(VideoEditorModelTest, TheHistoryTellsClipsApartByTheirPreparedFiles) {
  writeArchive(seeded());
  auto model = start();
  // Gives just a URL; the test compares names and objects and makes no files.
  const auto file = [&](const char* name) { return QUrl::fromLocalFile(temporary.filePath(QString::fromLatin1(name))); };
  const auto kept = std::make_shared<const VideoEditorPreparedAudio>(file("still.mov"), false);
  const auto passing = std::make_shared<const VideoEditorPreparedAudio>(file("still.mov"), true);
  const auto otherStill = std::make_shared<const VideoEditorPreparedAudio>(file("other.mov"), false);
  const auto copy = std::make_shared<const VideoEditorPreparedAudio>(file("copy.caf"), false);
  const auto secondCopy = std::make_shared<const VideoEditorPreparedAudio>(file("copy.caf"), false);
  // Builds a state whose first clip has the same prepared files every time, and then applies one
  // change. The clip list is copied before it is altered, because the state shares its list
  // through a pointer.
  const auto withClip = [&](const std::function<void(VideoEditorClip&)>& change) {
    auto state = model->makeUndoState();
    auto clips = *state.clips;
    clips[0].derivedMedia = clipStill(kept);
    clips[0].preparedAudio = clips[0].stereoAudio = clips[0].reversedMedia = clipMedia(copy);
    change(clips[0]);
    state.clips = std::make_shared<const std::vector<VideoEditorClip>>(std::move(clips));
    return state;
  };
  struct Case {
    const char* name;
    std::function<void(VideoEditorClip&)> change;
    bool differs;
  };
  const std::vector<Case> cases{
      {"the same file owned otherwise", [&](VideoEditorClip& c) { c.derivedMedia = clipStill(passing); }, false},
      {"another still", [&](VideoEditorClip& c) { c.derivedMedia = clipStill(otherStill); }, true},
      {"no still", [](VideoEditorClip& c) { c.derivedMedia = {}; }, true},
      {"the same copy", [&](VideoEditorClip& c) { c.preparedAudio = clipMedia(copy); }, false},
      {"a second sound copy", [&](VideoEditorClip& c) { c.preparedAudio = clipMedia(secondCopy); }, true},
      {"a second stereo copy", [&](VideoEditorClip& c) { c.stereoAudio = clipMedia(secondCopy); }, true},
      {"no reversed copy", [](VideoEditorClip& c) { c.reversedMedia = {}; }, true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The unchanged clip is pushed before each variant, so the comparison is always with the same
    // state and not with the previous case. At most 14 steps arise from the seven cases, below the
    // limit of 40, which would otherwise hold the depth still.
    model->pushUndo(withClip([](VideoEditorClip&) {}), std::nullopt);
    const auto depth = model->undoDepth();
    model->pushUndo(withClip(each.change), std::nullopt);
    EXPECT_EQ(model->undoDepth(), depth + (each.differs ? 1 : 0));
  }
}

TEST_F(VideoEditorModelTest, NonFiniteValuesAreRefusedAndTheNextSaveWorks) {
  writeArchive(seeded());
  auto model = start();
  const QUuid clip = model->clips().at(0).id;
  // Compared again after the refused values: an unchanged status shows that they did not even
  // schedule a save.
  const auto status = model->saveStatus();
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    model->setClipVolume(clip, bad);
    model->setClipSaturation(clip, bad);
    EXPECT_FALSE(model->shiftCaptions(bad));
  }
  EXPECT_EQ(model->undoDepth(), 0u);
  EXPECT_EQ(model->saveStatus(), status);
  EXPECT_EQ(model->clips()[0].volume, 1);
  // A time that is not a number maps to 0, so it cannot spread into what is worked out from the
  // result.
  EXPECT_EQ(model->sourceTime(model->clips()[0].timeMap.segments, std::numeric_limits<double>::quiet_NaN()), 0);

  // A finite value out of range is clamped, here from 5 to 3, where a non-finite one was dropped.
  // The save after it shows that nothing unwritable got into the project.
  model->setClipVolume(clip, 5);
  EXPECT_EQ(model->clips()[0].volume, 3);
  letSaveFinish(*model);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
}

TEST_F(VideoEditorModelTest, CaptionRetimingKeepsTheListOrderedAndApart) {
  const QString refusal =
      QStringLiteral("Caption timing must stay between 0 and 999:59:59.999 and cannot overlap another caption.");
  struct Case {
    int caption;
    double start;
    double end;
    bool accepted;
  };
  // A is 10...12, B 14...16; each case starts from there.
  const Case cases[] = {{0, 12, 14, true},     {0, 13, 15, false}, {1, 12, 13, true},        {0, 14, 15, false},
                        {0, -1, 2, false},     {0, 1, 1.0004, false}, {1, 20, 3599999.999, true}, {1, 20, 3599999.9995, false}};
  for (const auto& c : cases) {
    writeArchive(seeded());
    auto model = start();
    // A copy of the stored caption with its id and text, so timing is the one thing that changes.
    auto caption = model->captions().at(static_cast<std::size_t>(c.caption));
    caption.start = c.start;
    caption.end = c.end;
    model->updateCaption(caption);
    EXPECT_EQ(model->undoDepth(), c.accepted ? 1u : 0u) << c.start << "..." << c.end;
    // Checked both ways: a refused edit shows this text, and an accepted one must not.
    EXPECT_EQ(model->feedback() == refusal, !c.accepted) << c.start << "..." << c.end;
    if (c.accepted) {
      EXPECT_TRUE(std::is_sorted(model->captions().begin(), model->captions().end(),
                                 [](const auto& a, const auto& b) { return a.start < b.start; }));
    }
  }
}

TEST_F(VideoEditorModelTest, AnImportReplacesTheCaptionsAsOneStepAndARefusedFileChangesNothing) {
  writeArchive(seeded());
  auto model = start();
  model->setBurnsCaptions(false);
  const auto before = model->captions();
  const auto depth = model->undoDepth();
  // The arrow is one dash short, which makes the whole file invalid.
  const auto refused = model->importCaptions("1\n00:00:01,000 -> 00:00:02,000\nText\n");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), VideoEditorCaptionFailure::invalid);
  EXPECT_EQ(model->captions(), before);
  EXPECT_EQ(model->undoDepth(), depth);

  // The cue has no number before its time line and is still accepted.
  ASSERT_TRUE(model->importCaptions("00:00:03,000 --> 00:00:04,000\nOnly\n").has_value());
  ASSERT_EQ(model->captions().size(), 1u);
  EXPECT_EQ(model->captions()[0].text, QStringLiteral("Only"));
  EXPECT_TRUE(model->burnsCaptions());
  EXPECT_EQ(model->status().selectedCaptionID, model->captions()[0].id);
  model->undo();
  // Both old captions and the burn-in setting come back with a single undo.
  EXPECT_EQ(model->captions(), before);
  EXPECT_FALSE(model->burnsCaptions());
}

TEST_F(VideoEditorModelTest, ClipsSortByTrackPositionThenStartThenPlace) {
  const auto v1 = QUuid::createUuid();
  const auto v2 = QUuid::createUuid();
  const auto a1 = QUuid::createUuid();
  struct Placed {
    std::optional<QUuid> track;
    std::optional<double> start;
    VideoEditorMediaKind kind = VideoEditorMediaKind::video;
  };
  struct Case {
    const char* name;
    bool hasAudioTrack;  // without one, audio clips open on no track
    std::vector<Placed> placed;
    std::vector<std::size_t> order;  // indexes into `placed`, after the sort
  };
  constexpr auto audio = VideoEditorMediaKind::audio;
  const Case cases[] = {
      // No start counts as 0; equal starts on one track keep their order.
      {"tracks then starts",
       true,
       {{a1, 0, audio}, {v2, 5}, {v1, 8}, {v1, 2}, {v1, 2}, {v1, std::nullopt}},
       {5, 3, 4, 2, 1, 0}},
      // Starts rank clips of one track only: a clip on no track ties with
      // the first track's clips whatever the starts.
      {"trackless beside the first track", false, {{std::nullopt, 9, audio}, {v1, 1}}, {0, 1}},
      {"trackless clips by start", false, {{std::nullopt, 9, audio}, {std::nullopt, 1, audio}}, {1, 0}},
      {"trackless before a later track", false, {{v2, 0}, {std::nullopt, 7, audio}}, {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto archive = seeded();
    auto& project = archive.projects[0];
    // The place in this list is the rank that the sort uses: V1, then V2, then A1 if it is there.
    project.tracks = std::vector<VideoEditorTrack>{{v1, VideoEditorMediaKind::video, "V1", {}, {}, {}},
                                                   {v2, VideoEditorMediaKind::video, "V2", {}, {}, {}}};
    if (c.hasAudioTrack) project.tracks->push_back({a1, audio, "A1", {}, {}, {}});
    project.clips.clear();
    for (const auto& p : c.placed) {
      VideoEditorSavedClip clip;
      clip.id = QUuid::createUuid();
      clip.sourcePath = QStringLiteral("/nowhere/c.mov");
      clip.title = QStringLiteral("c");
      clip.kind = p.kind;
      clip.sourceDuration = 1;
      clip.trackID = p.track;
      clip.timelineStart = p.start;
      project.clips.push_back(clip);
    }
    writeArchive(archive);
    auto model = start();
    std::vector<QUuid> before;
    // Ids are read before the sort, so that the indexes in each case can be turned into the ids
    // expected after it. The count check below ensures that every index has an id.
    for (const auto& clip : model->clips()) before.push_back(clip.id);
    ASSERT_EQ(before.size(), c.placed.size());
    model->sortClipsByTrackOrder();
    std::vector<QUuid> after, expected;
    for (const auto& clip : model->clips()) after.push_back(clip.id);
    // In the last case, for instance, {1, 0} asks for the second clip first: it is on no track and
    // ranks with the first track, so it precedes the clip on V2 even though its start is 7 and the
    // other's is 0.
    for (const auto index : c.order) expected.push_back(before[index]);
    EXPECT_EQ(after, expected);
  }
}

TEST_F(VideoEditorModelTest, ThePreviewFollowsTheSelectedClipsCropWithinItsZoom) {
  auto archive = seeded();
  auto& clips = archive.projects[0].clips;
  // The zoom of 6 is cut to 4. At that zoom the offset can go to (4 - 1) / 2 = 1.5 each way, so 2
  // becomes 1.5 and -0.5 stays.
  clips[0].cropScale = 6;
  clips[0].cropOffset = VideoEditorPoint{2, -0.5};
  clips[1].cropScale = 1;
  clips[1].cropOffset = VideoEditorPoint{0.4, 0.4};
  VideoEditorSavedClip audio = clips[1];
  audio.id = QUuid::createUuid();
  audio.kind = VideoEditorMediaKind::audio;
  audio.trackID.reset();
  clips.push_back(audio);
  writeArchive(archive);
  auto model = start();
  // Opening selects the first clip; its zoom counts at most 4.
  EXPECT_EQ(model->previewScale(), 4);
  EXPECT_EQ(model->previewOffset(), (VideoEditorPoint{1.5, -0.5}));
  // At a zoom of 1 the limit is 0, so the stored offset of 0.4 shows as none.
  model->selectClip(model->clips()[1].id);
  EXPECT_EQ(model->previewScale(), 1);
  EXPECT_EQ(model->previewOffset(), VideoEditorPoint{});
  model->selectClip(model->clips()[2].id);
  EXPECT_EQ(model->previewScale(), 1);

  VideoEditorPreviewCropState table;
  table.update(model->clips());
  // Three clips go in and two entries come out, because an audio clip has no picture to crop. Its
  // lookup gives no value instead of a default.
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.crop(model->clips()[0].id)->scale, 4);
  EXPECT_FALSE(table.crop(model->clips()[2].id).has_value());
  table.removeAll();
  EXPECT_EQ(table.size(), 0u);
}

TEST_F(VideoEditorModelTest, AudioModeKeepsTheSelectionToWhatItShows) {
  auto archive = seeded();
  auto& project = archive.projects[0];
  // Starts as a copy of a video clip, so it needs its own id, the audio kind and the second track,
  // which holds audio.
  VideoEditorSavedClip sound = project.clips[0];
  sound.id = QUuid::createUuid();
  sound.kind = VideoEditorMediaKind::audio;
  sound.hasAudio = true;
  sound.trackID = (*project.tracks)[1].id;
  project.clips.push_back(sound);
  writeArchive(archive);

  auto model = start();
  const QUuid video = model->clips()[0].id;
  model->setAudioMode(false);
  EXPECT_EQ(model->status().selectedClipID, video);
  // The video clips have no sound: their track is not shown, so the audio clip is picked.
  model->setAudioMode(true);
  EXPECT_EQ(model->status().selectedClipID, sound.id);
  EXPECT_EQ(model->status().selectedTrackID, (*project.tracks)[1].id);
  ASSERT_EQ(model->displayedTracks().size(), 1u);
  // Selecting a clip by id does not check the mode, so this puts a hidden clip in the selection
  // for the next call to deal with.
  model->selectClip(video);
  QSignalSpy selection(model.get(), &VideoEditorModel::selectionChanged);
  model->constrainSelectionToAudioMode();
  // The hidden clip is deselected and the audio clip is not picked in its place; that happens when
  // the mode is switched on.
  EXPECT_FALSE(model->status().selectedClipID.has_value());
  EXPECT_TRUE(model->status().selectedClipIDs.empty());
  EXPECT_EQ(selection.count(), 1);
  // All it selects is shown already: no observer hears of it.
  model->constrainSelectionToAudioMode();
  model->selectClip(sound.id);
  selection.clear();
  model->constrainSelectionToAudioMode();
  EXPECT_EQ(selection.count(), 0);
  EXPECT_EQ(model->status().selectedClipID, sound.id);
  // Neither the mode nor the selection is an edit: there is no undo step and no save.
  EXPECT_FALSE(model->canUndo());
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
}

TEST_F(VideoEditorModelTest, AvailabilityMarksGoneMediaAndAudioModeFindsAReusableTrack) {
  const fs::path media = fs::path(temporary.path().toStdString()) / "present.mov";
  // The file only has to exist; its contents are not a movie.
  std::ofstream(media) << "movie";
  auto archive = seeded();
  archive.projects[0].clips[0].sourcePath = QString::fromStdString(media.string());
  archive.projects[0].clips[1].trackID.reset();
  writeArchive(archive);
  auto model = start();
  EXPECT_FALSE(model->clips()[0].isOffline);
  fs::remove(media);
  model->refreshMediaAvailability();
  EXPECT_TRUE(model->clips()[0].isOffline);
  std::ofstream(media) << "movie";
  model->refreshMediaAvailability();
  // The file is back, but the refresh does not clear the mark. It takes clips offline and does not
  // bring them back.
  EXPECT_TRUE(model->clips()[0].isOffline);

  // Outside audio mode no track is offered for reuse, whatever it holds.
  EXPECT_FALSE(model->reusableVideoTrackIndex().has_value());
  model->setAudioMode(true);
  // The video track holds both clips (the second went to it on opening).
  EXPECT_FALSE(model->reusableVideoTrackIndex().has_value());
}

TEST_F(VideoEditorModelTest, AStoreLessModelNeverTouchesTheDisk) {
  // No folder is given, so the model has no store. It is made directly, as there is no read to
  // wait for.
  VideoEditorModel model(std::nullopt, clock);
  EXPECT_EQ(model.projectName(), QStringLiteral("Untitled Project"));
  // With no store there is nothing to write, and that counts as success, not as a failed save.
  EXPECT_TRUE(model.saveProjectNow().has_value());
  model.setCropAspect(VideoEditorCropAspect::square);
  // The edit can be undone as usual, but it sets no save status, since no save was scheduled.
  EXPECT_FALSE(model.saveStatus().has_value());
  EXPECT_TRUE(model.canUndo());
  EXPECT_FALSE(fs::exists(root));
  // Its empty video track may give way to an audio track in audio mode.
  model.setAudioMode(true);
  EXPECT_EQ(model.reusableVideoTrackIndex(), std::optional<std::size_t>(0));
}

}  // namespace
