/*
 * Runs each transfer as a coroutine that stores its outcome in a shared slot, which the test
 * watches while the Qt event loop turns. A test builds a request with get(), then either calls
 * transferToEnd() or keeps the RunningTransfer from startTransfer() and uses its stop source. The
 * certificate authority file and XDG_RUNTIME_DIR hold for the whole process, so both must be in
 * place before a transfer starts.
 */
#pragma once
// A loopback HTTPS server whose certificate the transfer trusts, a private
// runtime folder for downloaded MP3s, and transfers run to their end or
// left running for the test to stop.
#include <QCoro/QCoroTask>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

#include <gtest/gtest.h>

#include "app/created-modules/trackers/ModuleConnectionTransfer.h"
#include "app/platform/keychain/KeychainStore.h"
#include "app/support/QtPrinters.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TestProcesses.h"

namespace OrvantaTest {

using TransferResult = std::expected<Orvanta::ModuleConnectionOutput, Orvanta::ModuleConnectionFailure>;

// One transfer under way; `result` is set once it has ended.
struct RunningTransfer {
  // Shared with the coroutine and with wait(), so the slot lives as long as its last holder.
  std::shared_ptr<std::optional<TransferResult>> result = std::make_shared<std::optional<TransferResult>>();
  std::stop_source stop;
  std::optional<QCoro::Task<void>> task;

  // Turns the event loop until the slot is filled, by a failure as well as by a success. False
  // means the time ran out; the transfer is not stopped.
  bool wait(int timeoutMs = 10000) const {
    return QTest::qWaitFor([result = result] { return result->has_value(); }, timeoutMs);
  }
};

// The parameters are taken by value because the coroutine can outlive the call that starts it; a
// reference could dangle after the first suspension.
inline QCoro::Task<void> keepTransferResult(std::shared_ptr<std::optional<TransferResult>> result,
                                            Orvanta::ModuleTransferBody body, Orvanta::ModuleConnectionRequest request,
                                            std::stop_token stop) {
  auto outcome = co_await Orvanta::ModuleConnectionTransfer::run(body, std::move(request), stop);
  *result = std::move(outcome);
}

inline std::unique_ptr<RunningTransfer> startTransfer(Orvanta::ModuleTransferBody body,
                                                      Orvanta::ModuleConnectionRequest request) {
  auto running = std::make_unique<RunningTransfer>();
  // A QCoro task starts at once and runs to its first suspension inside this call, so the slot and
  // the stop source must already exist.
  running->task.emplace(keepTransferResult(running->result, body, std::move(request), running->stop.get_token()));
  return running;
}

inline TransferResult transferToEnd(Orvanta::ModuleTransferBody body, Orvanta::ModuleConnectionRequest request) {
  auto running = startTransfer(body, std::move(request));
  EXPECT_TRUE(running->wait()) << "the transfer did not end";
  // Without this return a timeout would read an empty optional; the caller gets an ordinary
  // failure beside the failed expectation.
  if (!running->result->has_value()) return std::unexpected(Orvanta::ModuleConnectionFailure::platform("timed out"));
  return **running->result;
}

// The keyring as a map.
class MemoryTokenKeychain final : public Orvanta::KeychainStore {
 public:
  using Read = std::expected<std::optional<QString>, Orvanta::KeychainError>;
  using Done = std::expected<void, Orvanta::KeychainError>;
  // Looks up by account alone, whatever the item's service. An unknown account is a success
  // holding an empty optional, not an error.
  QCoro::Task<Read> readSecretAsync(Orvanta::KeychainItem item) override {
    const auto found = items.find(item.account);
    co_return found == items.end() ? std::optional<QString>() : std::optional<QString>(found->second);
  }
  QCoro::Task<Done> saveSecretAsync(Orvanta::KeychainItem item, QString secret) override {
    items[item.account] = secret;
    co_return Done{};
  }
  QCoro::Task<Done> deleteSecretAsync(Orvanta::KeychainItem item) override {
    items.erase(item.account);
    co_return Done{};
  }
  std::map<QString, QString> items;
};

inline QString failureText(const TransferResult& result) { return result ? QString() : result.error().message; }

class TransferFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.start()) {
      if (runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
    Orvanta::ModuleConnectionTransfer::setCertificateAuthorityFile(server.certificatePath().toStdString());
    ASSERT_TRUE(runtime_.isValid());
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv can invalidate getenv's pointer; nullopt keeps an unset variable apart
    // from an empty one.
    savedRuntime_ = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    Orvanta::ModuleConnectionTransfer::setCertificateAuthorityFile({});
    if (savedRuntime_) {
      ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }

  Orvanta::ModuleConnectionRequest get(const QString& path = QStringLiteral("/value")) const {
    Orvanta::ModuleConnectionRequest request;
    request.url = server.baseURL().resolved(QUrl(path));
    request.headers = {{"Accept", "application/json"}};
    return request;
  }

  // The MP3s now in the download folder.
  std::vector<std::filesystem::path> audioFiles() const {
    // Stays empty when there is no folder. directory_iterator promises no order, so a test must
    // not count on one.
    std::vector<std::filesystem::path> files;
    const auto folder = Orvanta::ModuleConnectionTransfer::audioFolder();
    if (!folder) return files;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) files.push_back(entry.path());
    return files;
  }

  RecordedReplyServer server;

 private:
  QTemporaryDir runtime_;
  std::optional<std::string> savedRuntime_;
};

}  // namespace OrvantaTest
