// Closing the session while its work waits, as the application's quit does:
// every frame ends and lets go of the memory store before the session is
// gone, whether the work still runs on the pool or has finished and waits
// for an event loop that never runs again.
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include "ChatSessionFixture.h"
#include "app/assistant/memory/AIMemoryStandardRules.h"

namespace OrvantaTest {
namespace {

// Keeps a worker inside a store call until the test lets it go.
struct WorkerHold {
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  void wait() {
    entered = true;
    released.wait(false);
  }
  void release() {
    released = true;
    released.notify_all();
  }
};

enum class PendingWork { startUp, memoryOpen, episodeArchive, compactionSave };
enum class Closing { whileTheWorkRuns, afterTheWorkFinished };

QCoro::Task<AIClientResult<AIChatReply>> closingCompactionReply() {
  co_return AIChatReply{QStringLiteral(R"({"summary":"Tea.","episode":{"title":"Tea","summary":"Tea.",)"
                                       R"("decisions":[],"openLoops":[],"references":[]},"memories":[]})"),
                        std::nullopt, std::nullopt};
}

class SessionClosingTest : public ChatSessionTest {
 protected:
  // One session on a fresh folder, closed while `pending` waits; true when
  // the memory store went with the session.
  bool storeGoesWithTheSession(PendingWork pending, Closing closing) {
    QTemporaryDir folder;
    const std::filesystem::path workspace(folder.path().toStdString());
    QList<AIChatMessage> messages;
    for (int index = 0; index < 20; ++index) {
      messages.append(index % 2 == 0 ? userMessage(QStringLiteral("Question %1 about tea").arg(index))
                                     : assistantMessage(QStringLiteral("Answer %1").arg(index)));
    }
    const QDateTime at = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(AIConversationStore(workspace / "Conversations")
                    .save({QUuid::createUuid(), QStringLiteral("Tea"), at, at, messages, {}, std::nullopt, std::nullopt})
                    .has_value());

    auto store = std::make_shared<MemoryStoreStandIn>();
    WorkerHold hold;
    const std::function<void()> holding = [&hold] { hold.wait(); };
    AIChatSessionDependencies dependencies;
    dependencies.memoryStore = store;
    dependencies.userMemoryStore = userMemory;
    dependencies.memoryRules = std::make_shared<AIMemoryStandardRules>();
    dependencies.chatSending = [](AIChatTurn, std::stop_token) { return closingCompactionReply(); };
    if (pending == PendingWork::memoryOpen) store->beforeOpen = holding;
    auto session = std::make_unique<AIChatSessionModel>(workspace, true, std::move(dependencies));
    if (pending == PendingWork::memoryOpen) session->wantMemory();
    if (pending == PendingWork::episodeArchive || pending == PendingWork::compactionSave) {
      settle(*session);
      store->beforeSaveEpisode = holding;
    }
    if (pending == PendingWork::episodeArchive) session->startNewConversation();
    if (pending == PendingWork::compactionSave) {
      [[maybe_unused]] auto compacting =
          session->compactConversation(session->activeConversationID(), AIProvider::openAI, QStringLiteral("gpt-5"),
                                       AIReasoningLevel::low, QStringLiteral("sk-test"), {});
    }
    if (pending != PendingWork::startUp) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return hold.entered.load(); }, 5000));
    }

    const std::weak_ptr<MemoryStoreStandIn> watched = store;
    store.reset();
    std::atomic<bool> closingStarted{false};
    std::thread releasing;
    if (closing == Closing::afterTheWorkFinished) {
      // Done on the pool, its resumption queued; no event is handled again.
      hold.release();
      QThreadPool::globalInstance()->waitForDone();
    } else {
      releasing = std::thread([&] {
        closingStarted.wait(false);
        hold.release();
      });
    }
    closingStarted = true;
    closingStarted.notify_all();
    session.reset();
    if (releasing.joinable()) releasing.join();
    return watched.expired();
  }
};

TEST_F(SessionClosingTest, ClosingWhileWorkWaitsEndsEveryFrameAndClosesTheStore) {
  struct Case {
    PendingWork pending;
    int rounds;
  };
  for (const auto& [pending, rounds] : {Case{PendingWork::memoryOpen, 50}, Case{PendingWork::startUp, 10},
                                        Case{PendingWork::episodeArchive, 10}, Case{PendingWork::compactionSave, 10}}) {
    for (int round = 0; round < rounds; ++round) {
      const Closing closing = round % 2 == 0 ? Closing::whileTheWorkRuns : Closing::afterTheWorkFinished;
      ASSERT_TRUE(storeGoesWithTheSession(pending, closing))
          << "work " << static_cast<int>(pending) << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace OrvantaTest
