// AI Workspace/Inspections: a link in its place refused, old video sheets
// pruned to the newest 19 while every other file stays, a picture removed
// unless its inspection kept it; and the consent's words and its keys.
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <cstring>
#include <fstream>
#include <system_error>

#include <sys/stat.h>

#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/commands/media-access/AIReviewImages.h"
#include "app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

// Checks the folder that holds inspection pictures and the consent asked before a picture is
// viewed. The folder tests work on a temporary disk: inspectionsFolder() makes or refuses the
// folder, the prune functions thin it out by file date, and AIInspectionImageGuard ties a picture
// to a scope. The permission test runs a broker against scripted answers, where an "always" answer
// lands in the settings store and later requests of that kind skip the prompt. The last test
// checks how the assistant's reason is fitted into the consent text.
class InspectionsFolderTest : public ::testing::Test {
 protected:
  QTemporaryDir disk;
  // Only the temporary directory above this path exists at the start, so inspectionsFolder() has
  // to make the workspace as well.
  std::filesystem::path root() const { return std::filesystem::path(disk.path().toStdString()) / "AI Workspace"; }
  // `age` is in minutes, so a larger number is an older file. The stream is a temporary that
  // closes at the end of its statement; the date is set afterwards because writing would reset it.
  static void touch(const std::filesystem::path& file, int age) {
    std::ofstream(file) << "x";
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(age));
  }
};

TEST_F(InspectionsFolderTest, PruningKeepsTheNewestNineteenVideoSheetsAndNothingElseGoes) {
  // At the limit, one over it and six over it: 19 sheets all stay, 20 lose sheet 19, and 25 lose
  // sheets 19 to 24.
  for (const int present : {19, 20, 25}) {
    std::filesystem::remove_all(root());
    const auto folder = inspectionsFolder(root());
    ASSERT_TRUE(folder);
    for (int index = 0; index < present; ++index) {
      // Both prefixes share one limit, so they alternate by age. Sheet 3 has an upper-case suffix
      // and must count too: if it were skipped, 20 sheets would look like 19 and sheet 19 would
      // survive.
      touch(*folder / ((index % 2 ? "video-source-" : "video-timeline-") + std::to_string(index) +
                       (index == 3 ? ".JPG" : ".jpg")),
            index);
    }
    // Far older than the sheets, so these two would go first if age alone decided. One has another
    // prefix, the other another suffix.
    touch(*folder / "image-editor-old.jpg", 500);
    touch(*folder / "video-source-old.png", 500);
    // Matches a sheet's name in full but is a folder, so it must stay.
    std::filesystem::create_directory(*folder / "video-timeline-folder.jpg");
    pruneVideoInspectionImages(*folder);
    int kept = 0;
    for (int index = 0; index < present; ++index) {
      const bool there = std::filesystem::exists(*folder / ((index % 2 ? "video-source-" : "video-timeline-") +
                                                            std::to_string(index) + (index == 3 ? ".JPG" : ".jpg")));
      EXPECT_EQ(there, present < 20 || index < 19) << present << " " << index;
      kept += there ? 1 : 0;
    }
    EXPECT_EQ(kept, std::min(present, 19));
    for (const char* other : {"image-editor-old.jpg", "video-source-old.png", "video-timeline-folder.jpg"}) {
      EXPECT_TRUE(std::filesystem::exists(*folder / other)) << other;
    }
  }
}

// With 21 sheets and room for 19, two must go. By the dates on disk those would be 19 and 20; with
// the dates of 0 and 7 withheld, those two go instead and 19 and 20 stay.
TEST_F(InspectionsFolderTest, ASheetWithoutAReadableDateGoesBeforeEveryDatedOne) {
  const auto folder = inspectionsFolder(root());
  ASSERT_TRUE(folder);
  // Sheet 0 is the newest on disk; sheets 0 and 7 give no date.
  for (int index = 0; index < 21; ++index) touch(*folder / ("video-timeline-" + std::to_string(index) + ".jpg"), index);
  // Stands in for the date reader and hands the other sheets on to the real one, so their order
  // still comes from the disk.
  const auto undated = [](const std::filesystem::path& file) -> std::optional<struct timespec> {
    const auto name = file.filename().string();
    if (name == "video-timeline-0.jpg" || name == "video-timeline-7.jpg") return std::nullopt;
    return fileModificationDate(file);
  };
  pruneVideoInspectionImages(*folder, undated);
  for (int index = 0; index < 21; ++index) {
    EXPECT_EQ(std::filesystem::exists(*folder / ("video-timeline-" + std::to_string(index) + ".jpg")),
              index != 0 && index != 7)
        << index;
  }
  EXPECT_TRUE(fileModificationDate(*folder / "video-timeline-1.jpg"));
  EXPECT_FALSE(fileModificationDate(*folder / "video-timeline-0.jpg")) << "a vanished sheet has no date";
}

// The file system's own words: a folder that cannot be made, and one whose
// listing fails, which the image editor's pruning reports.
TEST_F(InspectionsFolderTest, AFolderThatCannotBeMadeOrListedSaysWhyInTheFileSystemsWords) {
  std::filesystem::create_directories(root().parent_path());
  // A plain file at the workspace path makes creating a folder below it fail with ENOTDIR.
  std::ofstream(root()) << "a file where the workspace would be";
  const auto made = inspectionsFolder(root());
  ASSERT_FALSE(made);
  EXPECT_EQ(message(made.error()), QString::fromLocal8Bit(strerror(ENOTDIR)));

  // Lists a path below that same plain file, so here it is the listing that fails and not the
  // creation.
  const auto unlisted = pruneImageEditorInspectionImages(root() / "Inspections");
  ASSERT_FALSE(unlisted);
  EXPECT_EQ(message(unlisted.error()), QString::fromStdString(std::make_error_code(std::errc::not_a_directory).message()));
  // With the file out of the way the same calls succeed, and pruning an empty folder is no error.
  std::filesystem::remove(root());
  const auto folder = inspectionsFolder(root());
  ASSERT_TRUE(folder);
  EXPECT_TRUE(pruneImageEditorInspectionImages(*folder));
}

TEST_F(InspectionsFolderTest, ALinkedOrMissingFolderIsCheckedAndAnUnkeptPictureGoes) {
  const auto made = inspectionsFolder(root());
  ASSERT_TRUE(made);
  struct stat status {};
  // lstat does not follow links, so the mode read is that of the entry itself: open to the owner
  // alone.
  ASSERT_EQ(::lstat(made->c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  {
    // The guard takes the path before the file exists. Both guards end at the closing brace, where
    // the one without keep() deletes its picture.
    AIInspectionImageGuard dropped(*made / "a.jpg");
    std::ofstream(dropped.file()) << "x";
    AIInspectionImageGuard kept(*made / "b.jpg");
    std::ofstream(kept.file()) << "x";
    kept.keep();
  }
  EXPECT_FALSE(std::filesystem::exists(*made / "a.jpg"));
  EXPECT_TRUE(std::filesystem::exists(*made / "b.jpg"));

  std::filesystem::remove_all(*made);
  const auto elsewhere = std::filesystem::path(disk.path().toStdString()) / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  // The link points to a real folder, so a check that followed links would accept it.
  std::filesystem::create_directory_symlink(elsewhere, *made);
  const auto linked = inspectionsFolder(root());
  ASSERT_FALSE(linked);
  EXPECT_EQ(message(linked.error()), QStringLiteral("The provider returned unsupported or invalid image data."));
}

// Hands out `answers` from the front and denies once they run out, so an unplanned prompt cannot
// pass as consent. Each prompt's three texts are recorded in `asked`, whose size tells how often
// the broker really asked.
class ScriptedInspectionPrompter : public AIFileAccessPrompting {
 public:
  std::vector<AIInspectionConsent> answers;
  std::vector<std::array<QString, 3>> asked;
  QCoro::Task<AIFileAccessConsent> askConsent(QString) override { co_return AIFileAccessConsent::denied; }
  QCoro::Task<std::optional<std::filesystem::path>> chooseFile(Panel) override { co_return std::nullopt; }
  QCoro::Task<AIInspectionConsent> askInspectionConsent(QString message, QString text, QString always) override {
    asked.push_back({message, text, always});
    const auto answer = answers.empty() ? AIInspectionConsent::denied : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    co_return answer;
  }
};

class InspectionPermissionTest : public OrvantaTest::ModelFixture {};

TEST_F(InspectionPermissionTest, EachKindHasItsOwnAlwaysAllowAndARefusalIsDenied) {
  auto prompter = std::make_shared<ScriptedInspectionPrompter>();
  AIFileAccessBroker broker(store(), prompter);
  const auto ask = [&](AIInspectionSubject subject) {
    return QCoro::waitFor(broker.requestInspectionPermission(QStringLiteral("look"), subject));
  };
  // Used up in order: the first two by the edited timeline, the last two by the edited image. The
  // source clip between them must take none.
  prompter->answers = {AIInspectionConsent::denied, AIInspectionConsent::alwaysAllow, AIInspectionConsent::allowOnce,
                       AIInspectionConsent::allowOnce};
  const auto refused = ask(AIInspectionSubject::editedTimeline);
  ASSERT_FALSE(refused);
  EXPECT_EQ(message(refused.error()), QStringLiteral("Media-file access was not allowed."));
  EXPECT_TRUE(ask(AIInspectionSubject::editedTimeline));
  EXPECT_TRUE(store().boolValue(QLatin1String(aiVideoInspectionAlwaysAllowedKey)));
  // Success alone would not prove this, as a prompt would have been answered with allowOnce. The
  // count of 2 on the next line does.
  EXPECT_TRUE(ask(AIInspectionSubject::sourceClip)) << "video is now allowed without asking";
  EXPECT_EQ(prompter->asked.size(), 2u);
  EXPECT_TRUE(ask(AIInspectionSubject::editedImage));
  EXPECT_TRUE(ask(AIInspectionSubject::editedImage));
  EXPECT_EQ(prompter->asked.size(), 4u) << "Allow Once keeps nothing for images";
  EXPECT_FALSE(store().boolValue(QLatin1String(aiImageInspectionAlwaysAllowedKey)));
  EXPECT_EQ(prompter->asked[0][0], QStringLiteral("Allow Orvanta AI to view video frames?"));
  EXPECT_EQ(prompter->asked[0][2], QStringLiteral("Always Allow Video Inspection"));
  // The third prompt is the first one for an image, since the source clip caused none.
  EXPECT_EQ(prompter->asked[2][0], QStringLiteral("Allow Orvanta AI to view the edited image?"));
}

TEST(InspectionConsentText, TheFixedWordsComeFirstAndTheReasonIsPlainAndBounded) {
  // The line feed and U+2028 each become a space, making "Check the cut " 14 characters long. With
  // 486 of the 600 x's that reaches the limit of 500.
  const QString text = inspectionConsentText(
      QStringLiteral("Check\nthe cut\u2028") + QString(600, u'x'), AIInspectionSubject::editedTimeline);
  EXPECT_TRUE(text.startsWith(QStringLiteral(
      "Orvanta will create one compressed contact sheet from the current edited timeline and send that derived image "
      "to the assistant that asked for it")));
  // Takes everything after the fixed lead-in, which leaves the reason alone.
  const QString words = text.section(QStringLiteral("The assistant's reason, in its own words: "), 1);
  EXPECT_EQ(words, QStringLiteral("Check the cut ") + QString(486, u'x'));
  EXPECT_EQ(text.count(u'\n'), 2) << "only the fixed paragraph break";
}

}  // namespace
