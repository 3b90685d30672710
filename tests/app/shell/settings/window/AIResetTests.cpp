// "Reset AI History…" from the settings window through a real chat session
// and memory database on a temporary AI Workspace.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/memory/AIMemoryStore.h"
#include "app/assistant/memory/AIUserMemoryStore.h"
#include "app/assistant/workspace/AIConversationStore.h"
#include "app/interfaces/created-modules/ModuleCreatorControlling.h"
#include "app/model/AppModel.h"
#include "app/shell/settings/AISettingsSection.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/shell/settings/SettingsView.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/support/PoolWorkDrain.h"
#include "app/support/TemporaryConfigHome.h"

using namespace Orvanta;

namespace OrvantaTest {
namespace {

// Resets the AI history by clicking through the settings window, then checks which files remain in
// the workspace; one test only opens the section to examine the workspace path. Tests lay out
// files under root() first, because opening the section builds the stores, session, model and
// window over that folder. The reset helper opens the section itself, confirms the dialog and
// waits for the work to end. Results are read from disk through separate stores, or from the error
// label in the window.
class AIResetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workspace.isValid());
    // Kept under a temporary home, so settings do not leak between tests or into the user's own.
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home.path());
    ASSERT_TRUE(suite.has_value());
    defaults = std::move(*suite);
  }
  void TearDown() override {
    // The view refers to the model and the model to the defaults, so they go in that order;
    // settling then finishes what they left queued.
    view.reset();
    model.reset();
    settle();
  }
  static void settle() { OrvantaTest::finishPoolWork(); }
  std::filesystem::path root() const { return std::filesystem::path(workspace.path().toStdString()); }

  void saveConversation() {
    const QDateTime at = QDateTime::currentDateTimeUtc();
    // The title is the marker: tests look for "Older" to tell this conversation from a fresh one
    // that the session may create.
    AIConversationRecord record{QUuid::createUuid(), QStringLiteral("Older"), at, at, {}, {}, std::nullopt,
                                std::nullopt};
    ASSERT_TRUE(AIConversationStore(root() / "Conversations").save(record).has_value());
  }

  // The window over a model whose chat session works on `folder` (the
  // workspace by default), with the AI card's memory section open.
  void openMemorySection(std::unique_ptr<ModuleCreatorControlling> creator = nullptr,
                         std::optional<std::filesystem::path> folder = std::nullopt) {
    // The stores and the session all take this one root, so a test that passes another folder
    // moves them together.
    const auto workspaceRoot = folder.value_or(root());
    AIChatSessionDependencies dependencies;
    dependencies.memoryStore = std::make_shared<AIMemoryStore>(workspaceRoot);
    dependencies.userMemoryStore = std::make_shared<AIUserMemoryStore>(workspaceRoot);
    AppModelServices services;
    services.workServices.moduleCreator = std::move(creator);
    services.aiChatSession = std::make_unique<AIChatSessionModel>(workspaceRoot, true, std::move(dependencies));
    model = std::make_unique<AppModel>(*defaults, std::move(services));
    view = std::make_unique<SettingsView>(*model, SettingsViewServices{});
    view->show();
    settle();
    view->state().openModuleSettings(DesktopModule::aiChat);
    // The section must be expanded before its widgets are looked up; the settle after it lets them
    // be built.
    view->state().setAISettingsExpanded(QString::fromLatin1(AISettingsTitle::memory), true);
    settle();
  }

  // Opens the memory section, confirms the reset and waits for it.
  void resetThroughTheWindow(std::unique_ptr<ModuleCreatorControlling> creator = nullptr) {
    openMemorySection(std::move(creator));
    auto* reset = view->findChild<QPushButton*>(QStringLiteral("resetAIHistoryButton"));
    // A failed assertion leaves only this helper, so the calling test still goes on to its own
    // checks.
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->isEnabled());
    // It deletes: drawn as destructive.
    EXPECT_EQ(reset->palette().color(QPalette::ButtonText), systemRed());
    reset->click();
    // The click returns while the confirmation is still open, so the dialog can be found under the
    // window and answered from here.
    auto* confirmation = view->window()->findChild<QMessageBox*>(QStringLiteral("settingsConfirmation"));
    ASSERT_NE(confirmation, nullptr);
    for (auto* button : confirmation->buttons()) {
      // Chosen by role, so neither the wording nor the order of the buttons matters.
      if (confirmation->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
    }
    settle();
    EXPECT_FALSE(model->isResettingAIHistory());
  }

  // Null when the section has no such label, so callers assert it before asking whether it shows.
  QLabel* sessionError() const { return view->findChild<QLabel*>(QStringLiteral("sessionError")); }

  // Both temporary folders are declared before the objects that use them, so they are destroyed
  // after them.
  TemporaryConfigHome home;
  QTemporaryDir workspace;
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<SettingsView> view;
};

TEST_F(AIResetTest, RemovesHistoryAndKeepsUserMemoryAndProjects) {
  saveConversation();
  std::filesystem::create_directories(root() / "Projects" / "Garden");
  std::filesystem::create_directories(root() / "Diagnostics");
  { std::ofstream(root() / "History.md") << "# old"; }
  { std::ofstream(root() / "Diagnostics" / "AgentLog.jsonl") << "{}\n"; }
  { std::ofstream(root() / "User Memory.md") << "# User Memory\n"; }

  resetThroughTheWindow();

  EXPECT_FALSE(std::filesystem::exists(root() / "History.md"));
  EXPECT_FALSE(std::filesystem::exists(root() / "Diagnostics"));
  // A new store reads the folder itself, independent of what the window's session holds in memory.
  const auto kept = AIConversationStore(root() / "Conversations").loadSummaries();
  ASSERT_TRUE(kept.has_value());
  EXPECT_LE(kept->size(), 1u);  // at most the fresh conversation
  // The count alone would accept one leftover conversation, so the title has to rule out the old
  // one.
  for (const auto& summary : *kept) EXPECT_NE(summary.title, QStringLiteral("Older"));
  EXPECT_TRUE(std::filesystem::exists(root() / "Projects" / "Garden"));
  EXPECT_TRUE(std::filesystem::exists(root() / "User Memory.md"));
  ASSERT_NE(sessionError(), nullptr);
  // The label exists in either case; a reset without errors keeps it hidden.
  EXPECT_FALSE(sessionError()->isVisibleTo(view.get()));
}

// Records when the creator's conversation is reset, against the chat's.
class ResetRecordingCreator final : public ModuleCreatorControlling {
 public:
  explicit ResetRecordingCreator(std::function<bool()> chatIsReset) : chatIsReset_(std::move(chatIsReset)) {}
  bool isBusy() const override { return false; }
  QCoro::Task<void> resetConversation() override {
    // Asks at the moment of the call, so the entry shows how far the chat's reset had come by
    // then.
    resets.push_back(chatIsReset_());
    co_return;
  }
  QCoro::Task<void> prepareForTermination() override { co_return; }
  std::vector<bool> resets;

 private:
  std::function<bool()> chatIsReset_;
};

TEST_F(AIResetTest, TheModuleCreatorsConversationIsResetAfterTheChats) {
  { std::ofstream(root() / "History.md") << "# old"; }
  // Reads the chat's reset from the missing History.md. The file is written beforehand, since
  // otherwise the answer would be true from the start.
  auto creator = std::make_unique<ResetRecordingCreator>(
      [this] { return !std::filesystem::exists(root() / "History.md"); });
  // Taken before the move. The model then owns the creator and lives until TearDown, so the
  // pointer is still valid after the reset.
  auto* recording = creator.get();
  resetThroughTheWindow(std::move(creator));
  // One entry that is true: the creator was reset exactly once, and History.md was already gone.
  EXPECT_EQ(recording->resets, std::vector<bool>{true});
}

TEST_F(AIResetTest, AMemoryDatabaseThatCannotBeOpenedKeepsTheConversationsAndShowsInRed) {
  saveConversation();
  // A folder where the database belongs: the store refuses it.
  std::filesystem::create_directories(root() / "Memories.sqlite3" / "inside");

  resetThroughTheWindow();

  const auto kept = AIConversationStore(root() / "Conversations").loadSummaries();
  ASSERT_TRUE(kept.has_value());
  // The conversation saved above is still the only one: the failed reset removed nothing and added
  // no fresh one.
  ASSERT_EQ(kept->size(), 1u);
  EXPECT_EQ(kept->front().title, QStringLiteral("Older"));
  auto* error = sessionError();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->isVisibleTo(view.get()));
  EXPECT_FALSE(error->text().isEmpty());
  // The message is compared with Qt's plain red, while the reset button is checked against
  // systemRed().
  EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// A workspace path wider than its row is shortened in the middle, so that
// its start and its folder name stay in view and the row does not widen
// the page; copying it gives the whole path.
TEST_F(AIResetTest, ALongWorkspacePathIsShortenedInItsMiddleAndCopiedWhole) {
  auto folder = root();
  // Six levels of 43 characters plus separators add 264 characters, far more than the row can
  // show.
  for (int level = 0; level < 6; ++level) folder /= "a-rather-long-folder-name-for-the-workspace";
  folder /= "Orvanta AI Workspace";
  const QString full = QString::fromStdString(folder.string());
  openMemorySection(nullptr, folder);
  auto* path = view->findChild<QLabel*>(QStringLiteral("workspacePath"));
  ASSERT_NE(path, nullptr);
  ASSERT_TRUE(path->isVisibleTo(view.get()));
  const QString shown = path->text();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("Workspace"))) << shown.toStdString();
  // What stands before the ellipsis must be the unaltered start of the path.
  EXPECT_TRUE(full.startsWith(shown.left(shown.indexOf(QChar(0x2026))))) << shown.toStdString();
  EXPECT_LE(path->fontMetrics().horizontalAdvance(shown), path->contentsRect().width());
  // Maps the label's right edge into the window, so a label that fits its own text but sticks out
  // of the page still fails.
  EXPECT_LE(path->mapTo(path->window(), QPoint(path->width(), 0)).x(), path->window()->width());

  // Selects the shortened text, ellipsis included, so the copy below shows that the whole path is
  // put in its place.
  path->setSelection(0, static_cast<int>(shown.size()));
  ASSERT_TRUE(path->hasSelectedText());
  // Emptied first, so that earlier contents cannot make the comparison pass.
  QGuiApplication::clipboard()->clear();
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  // Delivered straight to the label, so the test does not depend on keyboard focus.
  QCoreApplication::sendEvent(path, &copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), full);
}

}  // namespace
}  // namespace OrvantaTest
