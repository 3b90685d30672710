#pragma once
// The application's side of fan boost: the two thresholds (kept in the
// settings), an unprivileged fan check before every boost, the helper's
// one-time setup, and one connection to the helper that begins a boost,
// renews its 15-second lease every 5 seconds while it is enabled or
// restoring, and stops it. A boost is never stored: every start is at
// Automatic and sends nothing until the user asks.
//
// Every request carries the current generation; a reply, time-out or error
// of an older one changes nothing. At most one request is outstanding.
// Owner: one shared controller, made on first use. Thread: main only.
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/platform/clocks/Clock.h"
#include "app/system/thermal/FanHelperConnection.h"
#include "app/system/thermal/FanHelperRegistration.h"
#include "core/FanBoostRecords.h"

namespace Orvanta {

class UserDefaults;

inline const QString fanBoostCPUThresholdKey = QStringLiteral("fanBoostCPUThresholdCelsius");
inline const QString fanBoostGPUThresholdKey = QStringLiteral("fanBoostGPUThresholdCelsius");
// Where the helper listens; its socket unless a setting names another (tests).
inline const QString fanBoostHelperSocketKey = QStringLiteral("fanBoostHelperSocket");
// The helper's settings file, unless a setting names another (tests).
inline const QString fanBoostHelperConfigurationKey = QStringLiteral("fanBoostHelperConfiguration");

namespace FanBoostText {
inline const QString needsInstalledApp = QStringLiteral("Fan Boost requires the installed Orvanta app with its fan helper.");
// The system's name as in every reworded text; the other platform's settings
// pane it pointed to has no counterpart here.
inline const QString setupFailed = QStringLiteral("Fan Boost setup needs Linux administrator approval.");
inline const QString logInAgain = QStringLiteral("Log out and back in to finish setting up Fan Boost.");
inline const QString removeFailed = QStringLiteral("Fan Boost helper could not be removed.");
inline const QString lostConnection = QStringLiteral(
    "Fan Boost lost its connection. The helper will restore Automatic when the connection closes or its 15-second "
    "lease expires.");
}  // namespace FanBoostText

class FanBoostController : public QObject {
  Q_OBJECT
 public:
  struct Platform {
    // The fans as read without privileges, off the main thread; none when
    // they cannot be read.
    std::function<std::optional<std::vector<KestrelwoodCore::FanSpeed>>()> readFans;
    std::shared_ptr<FanHelperRegistering> registration;
    std::shared_ptr<Clock> clock;
    uid_t helperUID = 0;
    // The socket the helper's settings name; empty for the usual one.
    QString helperSocket;
    // Over the fan tree, socket and group that the helper's settings file
    // at `configuration` names.
    static Platform system(const std::filesystem::path& configuration);
  };

  // The process's one controller, made on first use over `defaults` (the
  // application's settings) and the system's platform.
  static FanBoostController& shared(UserDefaults& defaults);
  FanBoostController(UserDefaults& defaults, Platform platform, QObject* parent = nullptr);
  ~FanBoostController() override;

  double cpuThreshold() const { return cpuThreshold_; }
  double gpuThreshold() const { return gpuThreshold_; }
  void setCPUThreshold(double celsius);
  void setGPUThreshold(double celsius);
  const KestrelwoodCore::FanBoostStatus& status() const { return status_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }
  FanHelperServiceStatus serviceStatus() const { return serviceStatus_; }
  bool hasHeartbeat() const { return heartbeat_ != nullptr; }
  bool isConnected() const { return connection_ != nullptr; }

  // Asks systemd again; `changed` follows a different answer.
  void refreshServiceStatus();
  void enableFanBoost();
  void returnToAutomatic();
  void removeHelper();

  static constexpr double timeoutSeconds = 8;
  static constexpr double heartbeatSeconds = 5;

 signals:
  // Any of the shown values changed.
  void changed();

 private:
  enum class Call { begin, heartbeat, stop };
  QCoro::Task<void> updateServiceStatus();
  void prepareAndBegin();
  void beginWithThresholds();
  void send(Call call);
  void startHeartbeat();
  void handleReply(const QByteArray& line, const QString& token);
  void connectionFailed(const QString& token);
  void dropConnection();
  QString socketPath() const;

  UserDefaults& defaults_;
  Platform platform_;
  double cpuThreshold_;
  double gpuThreshold_;
  KestrelwoodCore::FanBoostStatus status_;
  bool busy_ = false;
  std::optional<QString> error_;
  FanHelperServiceStatus serviceStatus_ = FanHelperServiceStatus::notFound;
  std::uint64_t statusRequests_ = 0;
  std::uint64_t statusAnswered_ = 0;
  FanHelperConnection* connection_ = nullptr;
  std::unique_ptr<ClockTimer> heartbeat_;
  std::unique_ptr<ClockTimer> timeout_;
  QString generation_;
  bool inFlight_ = false;
  std::deque<QString> awaiting_;  // generations of the requests on the connection, oldest first
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Orvanta
