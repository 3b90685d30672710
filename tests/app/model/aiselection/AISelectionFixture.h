/*
 * Gives a test an AppModel whose outside services are replaced by scriptable fakes. A test usually
 * fills the keychain's maps or the settings store, calls makeModel, runs a coroutine through
 * answer, and then inspects the result or the log. The fakes share ownership of one log, so the
 * order of calls across different services can be compared. The keychain, the log and the store
 * outlive a single model, so a second makeModel sees what the first one left behind.
 */
#pragma once
// A model over a fresh settings suite with fakes at the keyring, the
// realtime voice, the chat session and the usage recorder; every call to a
// fake lands in one shared log, in order.
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/support/EventWait.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {

using CallLog = std::vector<std::string>;

// Names a parameterised case after its `name` field.
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// Resumes the awaiting coroutine from the event loop, on its next turn.
struct NextEventLoopTurn {
  // Returning false forces a suspension each time, so the code after the await cannot run in the
  // caller's current turn.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) const {
    // The queued connection posts the resumption instead of running it inside this call. It needs
    // a living QCoreApplication and a running event loop, and the coroutine must still exist when
    // the posted call arrives.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

// Runs the event loop until `done` holds (a bound in time, so a fault
// fails the test instead of hanging it).
inline bool runEventLoopUntil(const std::function<bool()>& done) { return static_cast<bool>(waitUntil(done)); }

// A task's result, with the event loop running until it is ready.
template <typename T>
T answer(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

// The asynchronous overrides only add the optional delay and leave the work to read, save and
// remove. Each of those logs the call first, then checks for a planned failure, and touches the
// secrets last.
class FakeKeychainStore final : public Orvanta::KeychainStore {
 public:
  explicit FakeKeychainStore(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

  // With answersLater the answers come on a later turn of the event loop, as
  // the real keyring's do; otherwise at once.
  QCoro::Task<std::expected<std::optional<QString>, Orvanta::KeychainError>> readSecretAsync(
      Orvanta::KeychainItem item) override {
    // The delay comes before the read, so a late answer is also logged late and reflects the maps
    // as they are then. The item is taken by value and thus survives the suspension.
    if (answersLater) co_await NextEventLoopTurn{};
    co_return read(item);
  }
  QCoro::Task<std::expected<void, Orvanta::KeychainError>> saveSecretAsync(Orvanta::KeychainItem item,
                                                                           QString secret) override {
    if (answersLater) co_await NextEventLoopTurn{};
    co_return save(item, secret);
  }
  QCoro::Task<std::expected<void, Orvanta::KeychainError>> deleteSecretAsync(Orvanta::KeychainItem item) override {
    if (answersLater) co_await NextEventLoopTurn{};
    co_return remove(item);
  }

  // There are three outcomes: an error, a stored secret, or success without a value for an unknown
  // item. A stored empty string counts as a secret.
  std::expected<std::optional<QString>, Orvanta::KeychainError> read(const Orvanta::KeychainItem& item) {
    log_->push_back("read " + name(item));
    // A planned failure wins over a stored secret for the same item.
    if (auto failure = failures.find(name(item)); failure != failures.end()) return std::unexpected(failure->second);
    if (auto secret = secrets.find(name(item)); secret != secrets.end()) return std::optional<QString>(secret->second);
    return std::optional<QString>();
  }

  std::expected<void, Orvanta::KeychainError> save(const Orvanta::KeychainItem& item, const QString& secret) {
    log_->push_back("save " + name(item));
    // Returning before the assignment leaves any earlier secret in place when a save fails.
    if (auto failure = failures.find(name(item)); failure != failures.end()) return std::unexpected(failure->second);
    secrets[name(item)] = secret;
    return {};
  }

  std::expected<void, Orvanta::KeychainError> remove(const Orvanta::KeychainItem& item) {
    log_->push_back("delete " + name(item));
    if (auto failure = failures.find(name(item)); failure != failures.end()) return std::unexpected(failure->second);
    // Erasing an absent item does nothing, so deleting it still succeeds.
    secrets.erase(name(item));
    return {};
  }

  // "service/account"
  static std::string name(const Orvanta::KeychainItem& item) {
    // The same string keys both maps and ends the log entries: service "s" with account "a" gives
    // "s/a", logged on reading as "read s/a".
    return (item.service + u'/' + item.account).toStdString();
  }

  std::map<std::string, QString> secrets;
  // An entry fails reads, saves and deletes of its item alike, and stays in force until the test
  // removes it.
  std::map<std::string, Orvanta::KeychainError> failures;
  bool answersLater = false;

 private:
  std::shared_ptr<CallLog> log_;
};

class FakeRealtimeVoice final : public Orvanta::XAIRealtimeVoiceControlling {
 public:
  explicit FakeRealtimeVoice(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  void stop() override { log_->push_back("voice stop"); }
  void applyIdleTimeout(std::optional<std::chrono::seconds> timeout) override {
    // An absent timeout is logged as "voice timeout none", and 180 seconds as "voice timeout 180".
    log_->push_back(timeout ? "voice timeout " + std::to_string(timeout->count()) : "voice timeout none");
  }
  Orvanta::XAIRealtimeVoicePhase phase() const override { return Orvanta::XAIRealtimeVoicePhase::idle; }
  // The callback is dropped, so this fake never reports a change of activity, in keeping with its
  // constant idle phase.
  void setActivityDidChange(std::function<void()>) override {}

 private:
  std::shared_ptr<CallLog> log_;
};

// Only switching the history and cancelling a request leave a trace in the log. The other members
// answer as a session at rest: nothing loading or sending, an empty draft and a null conversation
// ID.
class FakeChatSession final : public Orvanta::AIChatSessionControlling {
 public:
  explicit FakeChatSession(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  void setLocalHistoryEnabled(bool enabled) override {
    log_->push_back(enabled ? "history on" : "history off");
  }
  bool isLoadingHistory() const override { return false; }
  bool isSending() const override { return false; }
  void cancelRequest() override { log_->push_back("cancel request"); }
  QCoro::Task<void> waitForHistoryLoad() override { co_return; }
  QString draft() const override { return {}; }
  void setDraft(const QString&) override {}
  QUuid activeConversationID() const override { return {}; }
  std::expected<void, QString> saveActiveConversation() override { return {}; }
  void openConversation(const QUuid&) override {}
  QCoro::Task<void> resetLocalHistory() override { co_return; }

 private:
  std::shared_ptr<CallLog> log_;
};

class FakeUsageRecorder final : public Orvanta::UsageRecording {
 public:
  explicit FakeUsageRecorder(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  void record(const Orvanta::UsageEvent& event, const QDateTime&) override {
    // Just the counter key is logged; the time and the rest of the event are ignored.
    log_->push_back("usage " + event.counterKey.toStdString());
  }

 private:
  std::shared_ptr<CallLog> log_;
};

class AISelectionFixture : public ::testing::Test {
 protected:
  // "service/account" of a provider's key.
  static std::string providerItem(Orvanta::AIProvider provider) {
    // Building the name through FakeKeychainStore::name keeps it identical to the keys the fake
    // looks up.
    return FakeKeychainStore::name({Orvanta::AIAPIKeyStore::defaultService(), Orvanta::rawValueString(provider)});
  }

  Orvanta::UserDefaults& store() {
    // The suite is opened on first use and then kept, so values a test writes before makeModel are
    // the ones the model starts with.
    if (!store_) {
      auto suite = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path());
      EXPECT_TRUE(suite.has_value());
      if (suite) store_ = std::move(*suite);
    }
    return *store_;
  }

  // Builds the model with the fakes; `hosted` is the hosted service's
  // environment.
  Orvanta::AppModel& makeModel(
      Orvanta::TessarineBillingEnvironment hosted = Orvanta::TessarineBillingEnvironment::disabled) {
    Orvanta::AppModelServices services;
    // The keychain is shared with the test, which can go on changing it, while the voice and chat
    // fakes are made anew and owned by the services.
    services.keychain = keychain;
    services.billingClient.configuration.environment = hosted;
    services.usageRecorder = std::make_shared<FakeUsageRecorder>(log);
    services.aiChatSession = std::make_unique<FakeChatSession>(log);
    services.xAIRealtimeVoice = std::make_unique<FakeRealtimeVoice>(log);
    // A test that wants its own storage root has to set it before this call.
    services.storageRoot = storageRoot;
    // The new model is built before the assignment destroys the previous one, so both exist
    // briefly. References returned by earlier calls are invalid afterwards.
    model_ = std::make_unique<Orvanta::AppModel>(store(), std::move(services));
    return *model_;
  }

  // The log, keychain and store remain usable after this, but references to the model do not.
  void destroyModel() { model_.reset(); }

  std::size_t count(const std::string& call) const {
    // Entries must match in full: "voice timeout" does not count "voice timeout 180".
    return static_cast<std::size_t>(std::count(log->begin(), log->end(), call));
  }

  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  // Members are initialised in order of declaration, so log has to stay above the keychain that
  // receives it.
  std::shared_ptr<FakeKeychainStore> keychain = std::make_shared<FakeKeychainStore>(log);
  std::optional<std::filesystem::path> storageRoot;

 private:
  // The order matters at teardown, which runs in reverse: the model goes first, then the store it
  // was given by reference, then the temporary home beneath both.
  TemporaryConfigHome home_;
  std::unique_ptr<Orvanta::UserDefaults> store_;
  std::unique_ptr<Orvanta::AppModel> model_;
};

}  // namespace OrvantaTest
