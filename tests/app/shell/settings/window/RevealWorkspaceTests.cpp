// "Show in Files" of the AI settings: the workspace's folders are made off
// the GUI thread by the workspace service, never through a link in place of
// the workspace, and the workspace is shown either way.
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/shell/settings/RevealAIWorkspace.h"

using namespace Orvanta;

namespace OrvantaTest {
namespace {

namespace fs = std::filesystem;

TEST(RevealAIWorkspace, MakesTheFoldersButNoneThroughALinkAndShowsTheWorkspaceEitherWay) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const fs::path base(folder.path().toStdString());
  const fs::path target = base / "elsewhere";
  fs::create_directory(target);
  const fs::path linked = base / "Linked Workspace";
  fs::create_directory_symlink(target, linked);
  const fs::path plain = base / "Orvanta AI Workspace";

  for (const fs::path& root : {plain, linked}) {
    SCOPED_TRACE(root.string());
    std::optional<fs::path> shown;
    auto revealing = revealAIWorkspace(std::make_shared<AIWorkspaceService>(root), root,
                                       [&shown](const fs::path& path) { shown = path; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 5000));
    EXPECT_EQ(*shown, root);
    for (const char* name : {"Projects", "Conversations"}) {
      EXPECT_TRUE(fs::is_directory(plain / name)) << name;
      EXPECT_FALSE(fs::exists(target / name)) << name;
    }
    EXPECT_TRUE(fs::is_symlink(linked));
  }
}

}  // namespace
}  // namespace OrvantaTest
