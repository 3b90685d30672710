#pragma once
// What the flight tests share: aviationstack records as the provider writes
// them, an in-memory keyring, and the flights client over the loopback
// server.
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <coroutine>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "app/info/flights/AviationstackFlightTracker.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/ManualClock.h"
#include "app/support/RecordedReplyServer.h"

namespace OrvantaTest {

inline constexpr const char* flightKey = "sk-flight-7f3a9c";

// One record: NH105 from Haneda (times as Tokyo's wall clock) to Los Angeles.
inline nlohmann::json aviationstackRecord(const std::string& status, const std::string& departs = "2027-01-15T16:30:00+00:00",
                                          const std::string& iata = "NH105") {
  return {{"flight_status", status},
          {"departure",
           {{"airport", "Tokyo Haneda"}, {"timezone", "Asia/Tokyo"}, {"iata", "HND"}, {"terminal", " 3 "},
            {"gate", "110"}, {"delay", 12}, {"scheduled", departs}, {"estimated", nullptr}, {"actual", nullptr}}},
          {"arrival",
           {{"airport", "Los Angeles International"}, {"timezone", "America/Los_Angeles"}, {"iata", "LAX"},
            {"terminal", "B"}, {"gate", nullptr}, {"delay", nullptr}, {"scheduled", "2027-01-15T10:15:00+00:00"}}},
          {"airline", {{"name", "All Nippon Airways"}}},
          {"flight", {{"iata", iata}, {"icao", "ANA105"}}},
          {"aircraft", nullptr},
          {"live", nullptr}};
}

inline QByteArray flightsBody(const nlohmann::json& records) {
  return QByteArray::fromStdString(nlohmann::json({{"pagination", {{"limit", 10}}}, {"data", records}}).dump());
}

// A keyring answer held back until the test lets it go, as a keyring that
// hangs on a prompt would.
class HeldKeyringAnswer {
 public:
  // What a save awaits; a copy waits on the same hold.
  struct Wait {
    HeldKeyringAnswer* hold;
    bool await_ready() const { return hold->released_; }
    void await_suspend(std::coroutine_handle<> waiting) const { hold->waiting_.push_back(waiting); }
    void await_resume() const {}
  };
  Wait wait() { return Wait{this}; }
  void release() {
    released_ = true;
    for (auto waiting : std::exchange(waiting_, {})) waiting.resume();
  }

 private:
  bool released_ = false;
  std::vector<std::coroutine_handle<>> waiting_;
};

class MemoryKeychain final : public Orvanta::KeychainStore {
 public:
  QCoro::Task<std::expected<std::optional<QString>, Orvanta::KeychainError>> readSecretAsync(
      Orvanta::KeychainItem item) override {
    if (failing) co_return std::unexpected(*failing);
    // As the keyring's library reads bytes as text: with replacement characters.
    if (const auto raw = rawSecrets.find(item.service + u'/' + item.account); raw != rawSecrets.end()) {
      co_return std::optional<QString>(QString::fromUtf8(raw->second));
    }
    const auto found = secrets.find(item.service + u'/' + item.account);
    co_return found == secrets.end() ? std::optional<QString>() : std::optional<QString>(found->second);
  }
  // Bytes as a keyring keeps them: `rawSecrets` may hold what is not UTF-8.
  QCoro::Task<std::expected<std::optional<std::string>, Orvanta::KeychainError>> readSecretBytesAsync(
      Orvanta::KeychainItem item) override {
    if (const auto raw = rawSecrets.find(item.service + u'/' + item.account); raw != rawSecrets.end()) {
      co_return std::optional<std::string>(raw->second.toStdString());
    }
    auto reading = KeychainStore::readSecretBytesAsync(std::move(item));
    co_return co_await std::move(reading);
  }
  QCoro::Task<std::expected<void, Orvanta::KeychainError>> saveSecretAsync(Orvanta::KeychainItem item,
                                                                           QString secret) override {
    // As a keyring does: the answer comes on a later turn of the event loop.
    if (answersLater) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (const auto held = heldSave) {
      const auto waiting = held->wait();
      co_await waiting;
    }
    if (failing) co_return std::unexpected(*failing);
    secrets[item.service + u'/' + item.account] = secret;
    co_return std::expected<void, Orvanta::KeychainError>{};
  }
  QCoro::Task<std::expected<void, Orvanta::KeychainError>> deleteSecretAsync(Orvanta::KeychainItem item) override {
    if (failing) co_return std::unexpected(*failing);
    secrets.erase(item.service + u'/' + item.account);
    co_return std::expected<void, Orvanta::KeychainError>{};
  }

  std::map<QString, QString> secrets;
  std::map<QString, QByteArray> rawSecrets;
  std::optional<Orvanta::KeychainError> failing;
  bool answersLater = false;
  // While set, a save waits for its release.
  std::shared_ptr<HeldKeyringAnswer> heldSave;
};

// The tracker with the aviationstack host at `server` and a key store over
// an in-memory keyring.
class FlightServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    auto defaults = Orvanta::UserDefaults::open(QStringLiteral("flight-hosts"), home.path().toStdString());
    ASSERT_TRUE(defaults.has_value());
    (*defaults)->set(Orvanta::serviceHostSettingsKey(Orvanta::ServiceHost::aviationstack), server.origin());
    hosts = Orvanta::ServiceHosts::fromSettings(**defaults);
    tracker = std::make_shared<Orvanta::AviationstackFlightTracker>(
        &session, hosts, Orvanta::AviationstackAPIKeyStore(keychain, {"com.example.flights", "access-key"}), clock);
  }

  void answer(int status, const QByteArray& body) {
    server.responses.append(CannedResponse{status, "application/json", body});
  }

  QTemporaryDir home;
  RecordedReplyServer server;
  QNetworkAccessManager session;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  Orvanta::ServiceHosts hosts;
  std::shared_ptr<Orvanta::AviationstackFlightTracker> tracker;
};

}  // namespace OrvantaTest
