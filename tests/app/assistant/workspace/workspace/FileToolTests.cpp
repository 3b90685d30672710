// The workspace's file tools: what each action does, answers and refuses.
#include <sys/stat.h>
#include <unistd.h>

#include <qcoro/qcorotask.h>

#include "WorkspaceFixture.h"

namespace OrvantaTest {
namespace {

using Kind = Orvanta::AIWorkspaceError::Kind;

class FileToolTests : public WorkspaceFixture {};

TEST_F(FileToolTests, ProjectNamesAreCheckedTrimmedAndCut) {
  // The last name is refused only once trimmed: " .. " becomes "..".
  for (const QString& name : {QStringLiteral(" \n "), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                              QStringLiteral("a:b"), QStringLiteral("a\\b"), QStringLiteral(" .. ")}) {
    EXPECT_EQ(outcome(AIWorkspaceService::validatedProjectName(name)), failedWith(Kind::invalidPath))
        << name.toStdString();
    // The blank name is left out because perform reports it as a missing project, which the loop
    // below covers.
    if (!name.trimmed().isEmpty()) {
      EXPECT_EQ(perform(toolCall(Action::createProject, name)), failedWith(Kind::invalidPath)) << name.toStdString();
    }
  }
  // A blank project counts as missing before its name is checked.
  for (const auto& blank : {std::optional<QString>(), std::optional<QString>(QStringLiteral("  "))}) {
    EXPECT_EQ(perform(toolCall(Action::createProject, blank)),
              QStringLiteral("failed: The workspace action is missing 'project'."));
  }
  // None of the refused names may have left a folder behind.
  EXPECT_EQ(snapshot(root_ / "Projects").size(), 0u);

  // Only the folder name is cut, from 100 to 80 characters; the answer and the README heading keep
  // all 100.
  const QString longName = QString(100, u'p');
  EXPECT_EQ(perform(toolCall(Action::createProject, longName)),
            QStringLiteral("Created project '") + longName + QStringLiteral("' with README.md."));
  EXPECT_EQ(readText(project(std::string(80, 'p')) / "README.md"), "# " + std::string(100, 'p') + "\n");

  // Trimming too affects the folder alone: it is called "Trip", while the answer repeats the name
  // as given. The heading is "# " followed by the raw name and a newline, hence three spaces after
  // the "#" and two newlines at the end.
  EXPECT_EQ(perform(toolCall(Action::createProject, QStringLiteral("  Trip \n"))),
            QStringLiteral("Created project '  Trip \n' with README.md."));
  EXPECT_EQ(readText(project("Trip") / "README.md"), "#   Trip \n\n");
}

TEST_F(FileToolTests, CreatingAProjectTwiceKeepsItsReadme) {
  makeProject();
  // The edit makes a rewritten README visible, since the second call gives the same answer as a
  // first one.
  writeText(project() / "README.md", "edited");
  EXPECT_EQ(perform(toolCall(Action::createProject, QStringLiteral("Demo"))),
            QStringLiteral("Created project 'Demo' with README.md."));
  EXPECT_EQ(readText(project() / "README.md"), "edited");
  EXPECT_TRUE(fs::is_directory(root_ / "Conversations"));
}

TEST_F(FileToolTests, FileActionsNeedAnExistingProject) {
  for (const auto& call :
       {toolCall(Action::readFile, QStringLiteral("Nope"), QStringLiteral("a.md")),
        toolCall(Action::writeFile, QStringLiteral("Nope"), QStringLiteral("a.md"), QStringLiteral("x")),
        toolCall(Action::createFolder, QStringLiteral("Nope"), QStringLiteral("a")),
        toolCall(Action::moveItem, QStringLiteral("Nope"), QStringLiteral("a"), {}, QStringLiteral("b"))}) {
    EXPECT_EQ(perform(call), failedWith(Kind::projectNotFound));
  }
  // Writing and creating folders make missing folders inside a project, but must not make the
  // project itself.
  EXPECT_FALSE(fs::exists(project("Nope")));
}

TEST_F(FileToolTests, PathRules) {
  makeProject();
  struct Case {
    const char* path;
    bool allowed;
  };
  // "./notes.md" and "a/../notes.md" would end up inside the project and are refused all the same,
  // so the rule is about the parts of the path and not where it leads. Empty parts are refused
  // too, as in "a//notes.md" and after the slash of "notes/". A leading dot or space in a name is
  // allowed.
  const Case cases[] = {
      {"/notes.md", false},  {"~/notes.md", false},    {"a//notes.md", false},
      {"./notes.md", false}, {"a/../notes.md", false}, {"notes/", false},
      {"..", false},         {".hidden.md", true},     {"folder.with.dots/my notes.md", true},
      {" spaced .md", true},
  };
  for (const Case& c : cases) {
    // Refusals go through create_folder, which has no file-type check to come first.
    const QString result =
        c.allowed ? perform(toolCall(Action::writeFile, QStringLiteral("Demo"), QString::fromUtf8(c.path),
                                     QStringLiteral("text")))
                  : perform(toolCall(Action::createFolder, QStringLiteral("Demo"), QString::fromUtf8(c.path)));
    if (c.allowed) {
      EXPECT_EQ(result, QStringLiteral("Updated Projects/Demo/") + QString::fromUtf8(c.path) + u'.') << c.path;
      // Reading back under the exact same path shows that, unlike a project name, a path is not
      // trimmed.
      EXPECT_EQ(readText(project() / c.path), "text") << c.path;
    } else {
      EXPECT_EQ(result, failedWith(Kind::invalidPath)) << c.path;
    }
  }
}

// With the checks in the other order, the missing project would answer projectNotFound. ".md"
// counts as a name without a type and is refused, while LOUD.MD shows that case does not matter.
TEST_F(FileToolTests, OnlyEditableTypesAreWrittenAndTheTypeIsCheckedFirst) {
  // The project does not exist: the type is refused before it is looked at.
  for (const char* path : {"notes", "notes.markdown", "image.png", ".md"}) {
    EXPECT_EQ(
        perform(toolCall(Action::writeFile, QStringLiteral("Nowhere"), QString::fromUtf8(path), QStringLiteral("x"))),
        failedWith(Kind::unsupportedFileType))
        << path;
  }
  makeProject();
  EXPECT_EQ(
      perform(toolCall(Action::writeFile, QStringLiteral("Demo"), QStringLiteral("LOUD.MD"), QStringLiteral("x"))),
      QStringLiteral("Updated Projects/Demo/LOUD.MD."));
}

TEST_F(FileToolTests, ContentIsRequiredAndLimited) {
  makeProject();
  const QString blank = QStringLiteral(" \n\t ");
  // Content of nothing but white space is treated like content that was not given, for writing and
  // for appending.
  for (Action action : {Action::writeFile, Action::appendFile}) {
    EXPECT_EQ(perform(toolCall(action, QStringLiteral("Demo"), QStringLiteral("a.md"), blank)),
              QStringLiteral("failed: The workspace action is missing 'content'."));
    EXPECT_EQ(perform(toolCall(action, QStringLiteral("Demo"), QStringLiteral("a.md"))),
              QStringLiteral("failed: The workspace action is missing 'content'."));
  }
  // "é" is two bytes: the limit counts UTF-8 bytes, not characters.
  const QString exact = QString(199'998, u'x') + QStringLiteral("é");
  // 199,998 + 2 makes exactly 200,000 bytes, which is still accepted, though the string has only
  // 199,999 characters.
  EXPECT_EQ(perform(toolCall(Action::writeFile, QStringLiteral("Demo"), QStringLiteral("big.md"), exact)),
            QStringLiteral("Updated Projects/Demo/big.md."));
  EXPECT_EQ(perform(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("big.md"))), exact);
  // One more "x" gives 200,001 bytes but exactly 200,000 characters, so a limit counted in
  // characters would let it through.
  EXPECT_EQ(perform(toolCall(Action::writeFile, QStringLiteral("Demo"), QStringLiteral("over.md"), exact + u'x')),
            failedWith(Kind::fileTooLarge));
  EXPECT_FALSE(fs::exists(project() / "over.md"));

  // The limit holds for the file as it would become, not for the added text: 200,000 + 1 bytes is
  // too many, and the file keeps its old content.
  EXPECT_EQ(
      perform(toolCall(Action::appendFile, QStringLiteral("Demo"), QStringLiteral("big.md"), QStringLiteral("y"))),
      failedWith(Kind::fileTooLarge));
  EXPECT_EQ(readText(project() / "big.md"), exact.toStdString());

  // Written directly to disk, because the service would refuse to make a file this large; reading
  // has the same limit as writing.
  writeText(project() / "huge.txt", std::string(200'001, 'h'));
  EXPECT_EQ(perform(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("huge.txt"))),
            failedWith(Kind::fileTooLarge));
}

// Walks one file through both append actions and a read, then checks which calls make folders:
// writing does, reading does not.
TEST_F(FileToolTests, WriteAppendReadAndTheirFolders) {
  makeProject();
  // Appending to a file that does not exist creates it.
  EXPECT_EQ(perform(toolCall(Action::appendMarkdown, QStringLiteral("Demo"), QStringLiteral("log.md"),
                             QStringLiteral("one"))),
            QStringLiteral("Appended to Projects/Demo/log.md."));
  EXPECT_EQ(
      perform(toolCall(Action::appendFile, QStringLiteral("Demo"), QStringLiteral("log.md"), QStringLiteral(" two\n"))),
      QStringLiteral("Appended to Projects/Demo/log.md."));
  // "one" and " two\n" are joined with nothing between them, and the space and newline of the
  // second text are kept.
  EXPECT_EQ(perform(toolCall(Action::readMarkdown, QStringLiteral("Demo"), QStringLiteral("log.md"))),
            QStringLiteral("one two\n"));

  EXPECT_EQ(
      perform(toolCall(Action::writeFile, QStringLiteral("Demo"), QStringLiteral("a/b/c.md"), QStringLiteral("deep"))),
      QStringLiteral("Updated Projects/Demo/a/b/c.md."));
  EXPECT_TRUE(fs::is_directory(project() / "a" / "b"));
  // A second write replaces the whole content and gives the same answer as the first.
  EXPECT_EQ(
      perform(toolCall(Action::writeFile, QStringLiteral("Demo"), QStringLiteral("a/b/c.md"), QStringLiteral("new"))),
      QStringLiteral("Updated Projects/Demo/a/b/c.md."));
  EXPECT_EQ(readText(project() / "a" / "b" / "c.md"), "new");

  // A missing folder on the way is reported as a missing file, and looking for it must not create
  // it.
  EXPECT_EQ(perform(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("a/x/c.md"))),
            failedWith(Kind::fileNotFound));
  EXPECT_FALSE(fs::exists(project() / "a" / "x"));
  // The folder "a" exists here and just the file is missing; only the start of the answer is
  // checked, not the reason that follows.
  EXPECT_TRUE(perform(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("a/missing.md")))
                  .startsWith(QStringLiteral("failed: ")));
  // The name passes as an editable type, so the refusal has to come from the item being a folder.
  fs::create_directories(project() / "folder.md");
  EXPECT_EQ(perform(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("folder.md"))),
            failedWith(Kind::fileNotFound));

  // Writes leave no temporary files behind.
  for (const auto& entry : fs::directory_iterator(project() / "a" / "b")) EXPECT_EQ(entry.path().filename(), "c.md");
}

TEST_F(FileToolTests, TextThatIsNotUTF8IsNeitherReadNorLost) {
  makeProject();
  // The byte E9 is "é" in Latin-1, but in UTF-8 it starts a three-byte sequence that never follows
  // here, so the text cannot be decoded.
  const std::string latin1 = "caf\xe9";
  writeText(project() / "old.txt", latin1);
  EXPECT_TRUE(
      perform(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("old.txt"))).startsWith(u"failed: "));
  EXPECT_TRUE(
      perform(toolCall(Action::appendFile, QStringLiteral("Demo"), QStringLiteral("old.txt"), QStringLiteral("more")))
          .startsWith(u"failed: "));
  // Appending must fail before it writes: a lossy decode followed by a rewrite would have replaced
  // the last byte for good.
  EXPECT_EQ(readText(project() / "old.txt"), latin1);
}

// Opening a pipe for reading normally waits for a writer, and none exists here. A tool that opened
// it that way would hang the test rather than fail it.
TEST_F(FileToolTests, NonRegularFilesAreRefusedWithoutWaiting) {
  makeProject();
  ASSERT_EQ(::mkfifo((project() / "pipe.md").c_str(), 0600), 0);
  EXPECT_EQ(perform(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("pipe.md"))),
            failedWith(Kind::fileNotFound));
  EXPECT_EQ(
      perform(toolCall(Action::appendFile, QStringLiteral("Demo"), QStringLiteral("pipe.md"), QStringLiteral("x"))),
      failedWith(Kind::invalidPath));
  EXPECT_EQ(
      perform(toolCall(Action::writeFile, QStringLiteral("Demo"), QStringLiteral("pipe.md"), QStringLiteral("x"))),
      failedWith(Kind::invalidPath));
  // A write that put a new file in the pipe's place would also avoid waiting, so the pipe itself
  // has to be there still.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(project() / "pipe.md")));
}

TEST_F(FileToolTests, CreateFolder) {
  makeProject();
  EXPECT_EQ(perform(toolCall(Action::createFolder, QStringLiteral("Demo"), QStringLiteral("x/y"))),
            QStringLiteral("Created Projects/Demo/x/y/."));
  // Creating a folder that exists succeeds with the same answer, so the call can be repeated.
  EXPECT_EQ(perform(toolCall(Action::createFolder, QStringLiteral("Demo"), QStringLiteral("x/y"))),
            QStringLiteral("Created Projects/Demo/x/y/."));
  writeText(project() / "file.md", "f");
  // A file in the folder's place is an error, unlike an existing folder.
  EXPECT_EQ(perform(toolCall(Action::createFolder, QStringLiteral("Demo"), QStringLiteral("file.md"))),
            failedWith(Kind::invalidPath));
  EXPECT_EQ(perform(toolCall(Action::createFolder, QStringLiteral("Demo"))),
            QStringLiteral("failed: The workspace action is missing 'path'."));
}

// The steps share one project and build on each other: later ones rely on what earlier ones moved,
// so their order matters.
TEST_F(FileToolTests, MoveItem) {
  makeProject();
  writeText(project() / "a.md", "A");
  writeText(project() / "b.md", "B");
  fs::create_directories(project() / "box" / "inner");

  // One call both moves and renames, and makes the missing folders new/dir on the way.
  EXPECT_EQ(perform(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("a.md"), {},
                             QStringLiteral("new/dir/b.md"))),
            QStringLiteral("Moved Projects/Demo/a.md to Projects/Demo/new/dir/b.md."));
  EXPECT_EQ(readText(project() / "new" / "dir" / "b.md"), "A");

  EXPECT_EQ(perform(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("b.md"), {},
                             QStringLiteral("new/dir/b.md"))),
            failedWith(Kind::destinationExists));
  // A refused move leaves both files as they were: the source stays and the destination is not
  // overwritten.
  EXPECT_EQ(readText(project() / "b.md"), "B");
  EXPECT_EQ(readText(project() / "new" / "dir" / "b.md"), "A");

  EXPECT_EQ(perform(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("b.md"), {},
                             QStringLiteral("made/on/the/way/b.md"))),
            QStringLiteral("Moved Projects/Demo/b.md to Projects/Demo/made/on/the/way/b.md."));
  writeText(project() / "c.md", "C");
  EXPECT_EQ(perform(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("c.md"), {},
                             QStringLiteral("later/c.md"))),
            QStringLiteral("Moved Projects/Demo/c.md to Projects/Demo/later/c.md."));
  // An existing file blocks a folder as well; nothing is replaced or merged.
  EXPECT_EQ(perform(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("box"), {},
                             QStringLiteral("later/c.md"))),
            failedWith(Kind::destinationExists));

  // A folder may take a name without a file type and moves with its contents. For a file the new
  // name must keep an editable type, as the refusal of d.pdf below shows.
  EXPECT_EQ(
      perform(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("box"), {}, QStringLiteral("Archive"))),
      QStringLiteral("Moved Projects/Demo/box to Projects/Demo/Archive."));
  EXPECT_TRUE(fs::is_directory(project() / "Archive" / "inner"));

  writeText(project() / "d.md", "D");
  EXPECT_EQ(
      perform(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("d.md"), {}, QStringLiteral("d.pdf"))),
      failedWith(Kind::unsupportedFileType));
  EXPECT_EQ(perform(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("gone.md"), {},
                             QStringLiteral("x.md"))),
            failedWith(Kind::fileNotFound));
  EXPECT_EQ(perform(toolCall(Action::moveItem, QStringLiteral("Demo"), QStringLiteral("d.md"))),
            QStringLiteral("failed: The workspace action is missing 'destinationPath'."));
  // Three refused moves have named d.md or its project by now, and the file has not changed.
  EXPECT_EQ(readText(project() / "d.md"), "D");
}

TEST_F(FileToolTests, SessionActionsAreRefusedAfterPreparingTheWorkspace) {
  // Each action maps to the error that names its kind of session work. Several share one: both app
  // actions give appDataHandledBySession, and all five memory actions give
  // userMemoryHandledBySession.
  const std::pair<Action, Kind> cases[] = {
      {Action::generateImage, Kind::imageGenerationHandledBySession},
      {Action::compactConversation, Kind::compactionHandledBySession},
      {Action::readAppData, Kind::appDataHandledBySession},
      {Action::controlApp, Kind::appDataHandledBySession},
      {Action::recallUserMemory, Kind::userMemoryHandledBySession},
      {Action::learnUserMemory, Kind::userMemoryHandledBySession},
      {Action::appendUserMemory, Kind::userMemoryHandledBySession},
      {Action::listUserMemories, Kind::userMemoryHandledBySession},
      {Action::searchUserMemories, Kind::userMemoryHandledBySession},
  };
  for (const auto& [action, kind] : cases) {
    // The calls carry no project, path or content, yet none is answered with a "missing" message:
    // the action alone decides the refusal.
    EXPECT_EQ(perform(toolCall(action)), failedWith(kind)) << Orvanta::rawValue(action);
  }
  EXPECT_TRUE(fs::is_directory(root_ / "Projects"));
  EXPECT_TRUE(fs::is_directory(root_ / "Conversations"));
  // Masking with perms::all leaves the nine permission bits, which must equal 0700: full access
  // for the owner and none for group or others.
  EXPECT_EQ(fs::status(root_).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(FileToolTests, AwaitedCallsRunOffTheMainThreadWithTheSameAnswers) {
  // waitFor blocks until the task is done, so the project exists before the read starts and the
  // README before the listing.
  auto created = QCoro::waitFor(service_->performAsync(toolCall(Action::createProject, QStringLiteral("Demo"))));
  EXPECT_EQ(outcome(created), QStringLiteral("Created project 'Demo' with README.md."));
  auto read = QCoro::waitFor(
      service_->performAsync(toolCall(Action::readFile, QStringLiteral("Demo"), QStringLiteral("README.md"))));
  EXPECT_EQ(outcome(read), QStringLiteral("# Demo\n"));
  auto listing = QCoro::waitFor(service_->workspaceListingAsync());
  // Folders end in a slash and files do not, and paths are given from the workspace root.
  EXPECT_EQ(outcome(listing), QStringLiteral("Projects/Demo/\nProjects/Demo/README.md"));
}

// Changes the environment of the whole test process, so the old state has to be put back before
// the test ends. The check in between is a non-fatal EXPECT; an ASSERT would return early and skip
// the restoring.
TEST(WorkspaceRoot, LivesInTheUsersDataFolder) {
  const char* previous = std::getenv("XDG_DATA_HOME");
  // The value is copied before setenv, which may invalidate the text that getenv returned.
  // Afterwards `previous` serves only to tell whether the variable was set at all.
  const std::string saved = previous ? previous : "";
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(AIWorkspaceService::defaultRootURL(), fs::path("/data/home/com.kestrelwood.Tessarine/AI Workspace"));
  // A variable that was unset is removed again rather than set to an empty string, which would be
  // a different state.
  if (previous) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  EXPECT_EQ(AIWorkspaceService::conversationsURL(fs::path("/r")), fs::path("/r/Conversations"));
}

}  // namespace
}  // namespace OrvantaTest
