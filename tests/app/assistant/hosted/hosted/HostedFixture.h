#pragma once
// What the hosted-client suites share: a keyring fake that answers after a
// delay on the event loop, a credential store on it with a lock file in a temporary
// folder, and a loopback HTTPS server standing in for the hosted service.
#include <QCoreApplication>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <chrono>
#include <coroutine>
#include <map>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/assistant/hosted/TessarineBillingKeychainStore.h"
#include "app/assistant/hosted/TessarineHostedTransport.h"
#include "app/support/TestProcesses.h"
#include "app/support/RecordedReplyServer.h"

namespace OrvantaTest {

// Resumes the awaiting coroutine from the event loop after a delay.
struct Delay {
  std::chrono::milliseconds delay;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) const {
    QTimer::singleShot(delay, QCoreApplication::instance(), [waiting] { waiting.resume(); });
  }
  void await_resume() const noexcept {}
};

class SharedFakeKeychain final : public Orvanta::KeychainStore {
 public:
  QCoro::Task<std::expected<std::optional<QString>, Orvanta::KeychainError>> readSecretAsync(
      Orvanta::KeychainItem item) override {
    // Widens the window in which two first uses could both find nothing;
    // the event loop runs on meanwhile, as it does while the keyring answers.
    if (readDelay.count() > 0) co_await Delay{readDelay};
    ++reads;
    if (failure) co_return std::unexpected(*failure);
    const auto found = secrets.find(key(item));
    if (found == secrets.end()) co_return std::optional<QString>();
    co_return std::optional<QString>(found->second);
  }
  QCoro::Task<std::expected<void, Orvanta::KeychainError>> saveSecretAsync(Orvanta::KeychainItem item,
                                                                           QString secret) override {
    ++saves;
    if (failure) co_return std::unexpected(*failure);
    // Another process storing its own right after this one replaced it.
    secrets[key(item)] = otherWriter ? *otherWriter : secret;
    co_return std::expected<void, Orvanta::KeychainError>{};
  }
  QCoro::Task<std::expected<void, Orvanta::KeychainError>> deleteSecretAsync(Orvanta::KeychainItem item) override {
    secrets.erase(key(item));
    co_return std::expected<void, Orvanta::KeychainError>{};
  }

  static std::string key(const Orvanta::KeychainItem& item) { return (item.service + u'/' + item.account).toStdString(); }

  std::optional<QString> stored(const QString& account) {
    const auto found = secrets.find(("io.tessarine.billing.device/" + account).toStdString());
    if (found == secrets.end()) return std::nullopt;
    return found->second;
  }
  void store(const QString& account, const QString& secret) {
    secrets[("io.tessarine.billing.device/" + account).toStdString()] = secret;
  }

  std::chrono::milliseconds readDelay{0};
  std::optional<Orvanta::KeychainError> failure;
  std::optional<QString> otherWriter;
  int reads = 0;
  int saves = 0;

 private:
  std::map<std::string, QString> secrets;
};

// A well-formed stored credential.
inline const QString storedCredentialJSON =
    QStringLiteral(R"({"installationID":"9F2C1E0A-3B4D-4C5E-8F60-718293A4B5C6","deviceSecret":"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNO_-"})");

class HostedFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    if (!server.start()) {
      if (runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
  }

  std::shared_ptr<Orvanta::TessarineBillingKeychainStore> store(Orvanta::TessarineBillingEnvironment environment) {
    return std::make_shared<Orvanta::TessarineBillingKeychainStore>(
        environment, keychain, std::filesystem::path(folder.filePath("credential.lock").toStdString()));
  }

  Orvanta::TessarineBillingClient client(
      Orvanta::TessarineBillingEnvironment environment = Orvanta::TessarineBillingEnvironment::sandbox,
      std::optional<QUrl> baseURL = std::nullopt) {
    return Orvanta::TessarineBillingClient({environment, baseURL.value_or(server.baseURL())}, store(environment),
                                           &session);
  }

  template <typename T>
  T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
  }

  // The body of the request at `index` as JSON.
  nlohmann::ordered_json body(qsizetype index = 0) const {
    return nlohmann::ordered_json::parse(server.requests.at(index).body.toStdString());
  }

  QTemporaryDir folder;
  std::shared_ptr<SharedFakeKeychain> keychain = std::make_shared<SharedFakeKeychain>();
  RecordedReplyServer server;
  QNetworkAccessManager session;
};

// The client error's case, or nothing for another kind of failure.
template <typename T>
std::optional<Orvanta::TessarineBillingClientError::Kind> billingKind(const Orvanta::TessarineHostedResult<T>& result) {
  if (result) return std::nullopt;
  const auto* error = std::get_if<Orvanta::TessarineBillingClientError>(&result.error());
  if (!error) return std::nullopt;
  return error->kind;
}

template <typename T>
std::string failureText(const Orvanta::TessarineHostedResult<T>& result) {
  return result ? std::string("(succeeded)") : Orvanta::message(result.error()).toStdString();
}

}  // namespace OrvantaTest
