/*
 * Runs workspace file actions on a real service and checks what they leave behind: the answer for
 * the model, the diagnostic events, the transcript notice and the files on disk. An action is
 * carried out first and the changed file is looked up afterwards, so a failed lookup cannot undo
 * the change. The flow tests start from a freshly created project, and fileCall() aims its calls
 * at it.
 */
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/assistant/chat/AITurnFileUpdate.h"
#include "tests/app/assistant/chat/turnflows/TurnFlowFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using Action = AIWorkspaceToolCall::Action;

// The project is the same for each call, so a path such as "notes.md" ends up as
// Projects/Demo/notes.md.
AIWorkspaceToolCall fileCall(Action action, std::optional<QString> path = {}, std::optional<QString> content = {},
                             std::optional<QString> destination = {}) {
  AIWorkspaceToolCall call;
  call.action = action;
  call.project = QStringLiteral("Demo");
  call.path = std::move(path);
  call.content = std::move(content);
  call.destinationPath = std::move(destination);
  return call;
}

// A service whose file lookup fails after the action itself succeeded.
class FailingLookupService : public AIWorkspaceService {
 public:
  using AIWorkspaceService::AIWorkspaceService;
  // Off at first, so the set-up and the ordinary tests use the real lookup.
  bool failLookup = false;
  AIWorkspaceResult<std::optional<AIChatAttachment>> fileAttachment(const AIWorkspaceToolCall& call) override {
    // Only the lookup is overridden. Writes still go through the base class, so the file is
    // already on disk when this error comes back.
    if (failLookup) return std::unexpected(AIWorkspaceFailure(std::make_error_code(std::errc::io_error)));
    return AIWorkspaceService::fileAttachment(call);
  }
};

class FileUpdateFlow : public TurnFlowFixture<FailingLookupService> {
 protected:
  void SetUp() override {
    TurnFlowFixture::SetUp();
    // A fatal failure in SetUp() keeps the test body from running, so no test goes on without its
    // project.
    ASSERT_TRUE(run(fileCall(Action::createProject)).outcome.success);
  }
  AITurnFlowOutcome run(const AIWorkspaceToolCall& call) {
    // Waiting here keeps the referenced call alive until the coroutine has finished, even when a
    // test passes a temporary.
    return QCoro::waitFor(runWorkspaceFileAction(workspace_, call));
  }
};

TEST_F(FileUpdateFlow, ChangedFilesAppearInTheTranscript) {
  // The rows share one project and must run in this order: the fourth appends to the notes.md
  // written by the first, and the fifth moves it. Appending to data.csv also shows that the file
  // need not exist before. A move reports the new path.
  const struct {
    AIWorkspaceToolCall call;
    QString relativePath;
    QString mimeType;
  } cases[] = {
      {fileCall(Action::writeMarkdown, "notes.md", "# Notes"), "Projects/Demo/notes.md", "text/markdown"},
      {fileCall(Action::appendFile, "data.csv", "a,b\n"), "Projects/Demo/data.csv", "text/csv"},
      {fileCall(Action::writeFile, "sub/todo.txt", "x"), "Projects/Demo/sub/todo.txt", "text/plain"},
      {fileCall(Action::appendMarkdown, "notes.md", "more"), "Projects/Demo/notes.md", "text/markdown"},
      {fileCall(Action::moveItem, "notes.md", {}, "archive/notes.md"), "Projects/Demo/archive/notes.md",
       "text/markdown"},
  };
  for (const auto& c : cases) {
    const AITurnFlowOutcome flow = run(c.call);
    ASSERT_TRUE(flow.outcome.success) << flow.outcome.resultText.toStdString();
    EXPECT_FALSE(flow.outcome.resultText.isEmpty());
    ASSERT_EQ(flow.events.size(), 1);
    EXPECT_EQ(flow.events.front().kind, AIAgentDiagnosticEventKind::toolResult);
    EXPECT_EQ(flow.events.front().action, rawValueString(c.call.action));
    EXPECT_EQ(flow.events.front().detail, flow.outcome.resultText);
    ASSERT_EQ(flow.transcript.size(), 1) << c.relativePath.toStdString();
    const AIChatMessage& notice = flow.transcript.front();
    EXPECT_EQ(notice.text, "Updated file: " + c.relativePath);
    EXPECT_TRUE(notice.transcriptOnly);
    ASSERT_TRUE(notice.attachments && notice.attachments->size() == 1);
    const AIChatAttachment& file = notice.attachments->front();
    EXPECT_EQ(file.kind, AIChatAttachment::Kind::file);
    EXPECT_EQ(file.relativePath, c.relativePath);
    EXPECT_EQ(file.mimeType, c.mimeType);
    EXPECT_EQ(file.modelInput, false);
    // The model gets only the result text; the file itself is attached to the notice in the chat.
    EXPECT_FALSE(flow.modelAttachments);
  }
}

TEST_F(FileUpdateFlow, OtherActionsOnlyAnswerTheModel) {
  writeBytes(root_ / "Projects" / "Demo" / "read.md", "hello");
  fs::create_directories(root_ / "Projects" / "Demo" / "folder");
  // The last row moves a folder to a name ending in .md. The name alone does not make it a file,
  // so no notice appears.
  const AIWorkspaceToolCall calls[] = {
      fileCall(Action::readFile, "read.md"),
      fileCall(Action::readMarkdown, "read.md"),
      fileCall(Action::listWorkspace),
      fileCall(Action::createFolder, "new"),
      fileCall(Action::moveItem, "folder", {}, "moved.md"),
  };
  for (const auto& call : calls) {
    const AITurnFlowOutcome flow = run(call);
    EXPECT_TRUE(flow.outcome.success) << rawValueString(call.action).toStdString();
    EXPECT_TRUE(flow.transcript.isEmpty()) << rawValueString(call.action).toStdString();
    ASSERT_EQ(flow.events.size(), 1);
    EXPECT_EQ(flow.events.front().kind, AIAgentDiagnosticEventKind::toolResult);
  }
  EXPECT_TRUE(run(fileCall(Action::readFile, "read.md")).outcome.resultText.contains("hello"));
}

TEST_F(FileUpdateFlow, RefusedActionsChangeNothing) {
  // One byte over the limit of 200,000, as each x takes a single byte in UTF-8.
  const QString big(200'001, 'x');
  const struct {
    AIWorkspaceToolCall call;
    QString description;
  } cases[] = {
      {fileCall(Action::writeFile, "big.txt", big), "Editable workspace files are limited to 200,000 bytes."},
      {fileCall(Action::writeFile, "../escape.txt", "x"), "The requested workspace path is not allowed."},
  };
  const auto entries = [this] {
    QStringList names;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) names.append(QString::fromStdString(entry.path()));
    // The directory iterator gives no fixed order, so the names are sorted to make the two lists
    // comparable.
    names.sort();
    return names;
  };
  const QStringList before = entries();
  for (const auto& c : cases) {
    const AITurnFlowOutcome flow = run(c.call);
    EXPECT_EQ(flow.outcome, AIToolOutcome::failed(c.description));
    ASSERT_EQ(flow.events.size(), 1);
    EXPECT_EQ(flow.events.front().kind, AIAgentDiagnosticEventKind::toolError);
    EXPECT_EQ(flow.events.front().detail, c.description);
    EXPECT_TRUE(flow.transcript.isEmpty());
  }
  EXPECT_EQ(entries(), before);
  // The path is taken from Projects/Demo, so one step up would have put the file in Projects.
  EXPECT_FALSE(fs::exists(root_ / "Projects" / "escape.txt"));
}

TEST_F(FileUpdateFlow, AFailedLookupKeepsTheChangeAndReportsBoth) {
  workspace_->failLookup = true;
  const AITurnFlowOutcome flow = run(fileCall(Action::writeMarkdown, "notes.md", "kept"));
  EXPECT_FALSE(flow.outcome.success);
  EXPECT_TRUE(flow.outcome.resultText.startsWith("Tool failed: "));
  // The first event records the write that worked, the second the lookup that failed. The model is
  // told of the failure although the file was kept.
  ASSERT_EQ(flow.events.size(), 2);
  EXPECT_EQ(flow.events[0].kind, AIAgentDiagnosticEventKind::toolResult);
  EXPECT_EQ(flow.events[1].kind, AIAgentDiagnosticEventKind::toolError);
  EXPECT_TRUE(flow.transcript.isEmpty());
  EXPECT_EQ(readBytes(root_ / "Projects" / "Demo" / "notes.md"), QByteArray("kept"));
}

// Writing the same path twice gives two separate notices, with a new ID for both the message and
// its attachment.
TEST_F(FileUpdateFlow, TwoWritesGiveTwoNotices) {
  const AITurnFlowOutcome first = run(fileCall(Action::writeFile, "a.txt", "1"));
  const AITurnFlowOutcome second = run(fileCall(Action::writeFile, "a.txt", "2"));
  ASSERT_EQ(first.transcript.size(), 1);
  ASSERT_EQ(second.transcript.size(), 1);
  EXPECT_NE(first.transcript.front().id, second.transcript.front().id);
  EXPECT_NE(first.transcript.front().attachments->front().id, second.transcript.front().attachments->front().id);
}

TEST(FileUpdateActions, TheTenServiceActions) {
  int count = 0;
  // The loop stops at searchUserMemories, so an action placed after it in the enum would not be
  // counted here.
  for (int raw = 0; raw <= int(Action::searchUserMemories); ++raw) count += isWorkspaceFileAction(Action(raw)) ? 1 : 0;
  EXPECT_EQ(count, 10);
  EXPECT_FALSE(isWorkspaceFileAction(Action::generateImage));
  EXPECT_FALSE(isWorkspaceFileAction(Action::controlApp));
}

}  // namespace
}  // namespace OrvantaTest
