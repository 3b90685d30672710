// No file tool reaches outside its project: "..", absolute paths, symbolic
// links (as the item, a folder on the way or the project itself) and hard
// links to outside files, over every tool that takes a project path.
#include <unistd.h>

#include <functional>

#include "WorkspaceFixture.h"

namespace OrvantaTest {
namespace {

using Kind = Orvanta::AIWorkspaceError::Kind;

// Plants each way out before the test starts: a link to a file, a link to a folder, a project that
// is itself a link, and a second hard link to the outside file.
class ConfinementTests : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    makeProject();
    writeText(project() / "ok.md", "inside");
    fs::create_symlink(outside_ / "secret.md", project() / "link.md");
    fs::create_symlink(outside_, project() / "linkdir");
    fs::create_symlink(outside_, root_ / "Projects" / "Evil");
    // A hard link looks like a regular file even to lstat, and writing through it in place would
    // change secret.md, since both names share one inode. The assertion is fatal, so no test body
    // runs without the link.
    ASSERT_EQ(::link((outside_ / "secret.md").c_str(), (project() / "hard.md").c_str()), 0);
  }
};

// Runs every tool against every path in one shared project that is not reset between calls. A tool
// that wrongly succeeded could therefore also disturb later cases, which is why the state is
// checked once more after the loops.
TEST_F(ConfinementTests, EveryFileToolRefusesPathsLeavingTheProject) {
  using Tool = std::function<QString(const QString& project, const QString& path)>;
  struct NamedTool {
    const char* name;
    Tool run;
  };
  // Moving is listed twice, because the path under test can be the source or the destination. The
  // second form uses ok.md as its source, so that file has to outlive all the refusals.
  const NamedTool tools[] = {
      {"read_file", [&](auto& p, auto& path) { return perform(toolCall(Action::readFile, p, path)); }},
      {"write_file",
       [&](auto& p, auto& path) { return perform(toolCall(Action::writeFile, p, path, QStringLiteral("pwned"))); }},
      {"append_file",
       [&](auto& p, auto& path) {
         return perform(toolCall(Action::appendMarkdown, p, path, QStringLiteral("pwned")));
       }},
      {"create_folder", [&](auto& p, auto& path) { return perform(toolCall(Action::createFolder, p, path)); }},
      {"move_item from",
       [&](auto& p, auto& path) {
         return perform(toolCall(Action::moveItem, p, path, {}, QStringLiteral("moved.md")));
       }},
      {"move_item to",
       [&](auto& p, auto& path) { return perform(toolCall(Action::moveItem, p, QStringLiteral("ok.md"), {}, path)); }},
  };
  const QString I = failedWith(Kind::invalidPath);
  const QString N = failedWith(Kind::fileNotFound);
  const QString D = failedWith(Kind::destinationExists);
  struct Case {
    const char* what;
    QString project;
    QString path;
    // Reordering `tools` means reordering each of these lists, since they are matched by index
    // alone.
    std::array<QString, 6> expected;  // in the order of `tools`
  };
  const QString demo = QStringLiteral("Demo");
  const Case cases[] = {
      {"dot-dot", demo, QStringLiteral("../../../Outside/secret.md"), {I, I, I, I, I, I}},
      {"absolute", demo, QString::fromStdString((outside_ / "secret.md").string()), {I, I, I, I, I, I}},
      {"home", demo, QStringLiteral("~/secret.md"), {I, I, I, I, I, I}},
      {"link as the item", demo, QStringLiteral("link.md"), {N, I, I, I, I, D}},
      {"link on the way", demo, QStringLiteral("linkdir/secret.md"), {I, I, I, I, I, I}},
      {"link on the way, new file", demo, QStringLiteral("linkdir/new/file.md"), {I, I, I, I, I, I}},
      {"hard link to an outside file", demo, QStringLiteral("hard.md"), {I, I, I, I, I, D}},
      {"project that is a link", QStringLiteral("Evil"), QStringLiteral("secret.md"), {I, I, I, I, I, I}},
      {"project name leaving Projects",
       QStringLiteral("../Outside"),
       QStringLiteral("secret.md"),
       {I, I, I, I, I, I}},
  };

  // Taken before the first call, so that a refusal that came only after something was made
  // outside, such as the folder in "linkdir/new/file.md", would still show.
  const auto outsideBefore = snapshot(outside_);
  for (const Case& c : cases) {
    for (std::size_t index = 0; index < std::size(tools); ++index) {
      EXPECT_EQ(tools[index].run(c.project, c.path), c.expected[index]) << c.what << " / " << tools[index].name;
    }
  }
  EXPECT_EQ(snapshot(outside_), outsideBefore);
  // The links must survive as links: a write that replaced link.md with a regular file would leave
  // the outside folder unchanged and still be wrong.
  EXPECT_TRUE(fs::is_symlink(project() / "link.md"));
  EXPECT_TRUE(fs::is_symlink(project() / "linkdir"));
  EXPECT_EQ(readText(project() / "ok.md"), "inside");
  EXPECT_FALSE(fs::exists(project() / "moved.md"));
}

TEST_F(ConfinementTests, AttachmentsAreNeverMadeThroughLinks) {
  auto linked =
      service_->fileAttachment(toolCall(Action::writeFile, QStringLiteral("Demo"), QStringLiteral("link.md")));
  // The two levels differ: the call itself succeeds, but the attachment inside is empty. A link as
  // the item means no attachment, while a link on the way is an error.
  ASSERT_TRUE(linked.has_value());
  EXPECT_FALSE(linked->has_value());
  auto throughFolder = service_->fileAttachment(
      toolCall(Action::appendFile, QStringLiteral("Demo"), QStringLiteral("linkdir/secret.md")));
  EXPECT_EQ(outcome(throughFolder), failedWith(Kind::invalidPath));
}

TEST_F(ConfinementTests, ALinkedProjectsFolderRefusesEveryProject) {
  // Demo and its ok.md still exist behind the link, so a lookup that followed it would succeed;
  // the refusals can only come from the Projects folder being a link.
  fs::rename(root_ / "Projects", base_ / "RealProjects");
  fs::create_symlink(base_ / "RealProjects", root_ / "Projects");
  EXPECT_EQ(perform(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("ok.md"))),
            failedWith(Kind::invalidPath));
  EXPECT_EQ(perform(toolCall(Action::createProject, QStringLiteral("Fresh"))), failedWith(Kind::invalidPath));
  EXPECT_FALSE(fs::exists(base_ / "RealProjects" / "Fresh"));
}

// A link in the workspace's own place is refused with the workspace's
// message, and nothing is read or made in the folder it points to.
TEST_F(ConfinementTests, AWorkspaceThatIsALinkIsRefused) {
  fs::rename(root_, base_ / "Planted");
  fs::create_symlink(base_ / "Planted", root_);
  // Taken after the rename, so the snapshot holds the moved workspace as the calls below find it.
  const auto before = snapshot(base_ / "Planted");
  EXPECT_EQ(perform(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("ok.md"))),
            failedWith(Kind::invalidPath));
  EXPECT_EQ(perform(toolCall(Action::createProject, QStringLiteral("Fresh"))), failedWith(Kind::invalidPath));
  EXPECT_EQ(outcome(service_->prepareWorkspace()), failedWith(Kind::invalidPath));
  // The listing is no error here: it reads like that of an empty workspace, although the folder
  // behind the link holds a project.
  EXPECT_EQ(outcome(service_->workspaceListing()), QStringLiteral("Projects/ (empty)"));
  EXPECT_EQ(snapshot(base_ / "Planted"), before);
}

}  // namespace
}  // namespace OrvantaTest
