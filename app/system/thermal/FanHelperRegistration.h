#pragma once
// Whether the fan helper's system service is installed and running for this
// user, and its one-time setup and removal. The state comes from systemd on
// the system bus; setup and removal run the installed, root-owned setup
// program through pkexec, which asks for an administrator's password once.
// Main thread; the bus calls are asynchronous and the setup runs as a child
// process, so nothing blocks.
#include <QDBusConnection>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace Orvanta {

enum class FanHelperServiceStatus { notRegistered, enabled, requiresApproval, notFound };

struct FanHelperPaths {
  std::filesystem::path application;    // the installed program the helper serves
  std::filesystem::path helper;         // the installed helper
  std::filesystem::path setupProgram;   // run through pkexec
  std::filesystem::path configuration;  // the helper's own settings file
  // The installed places of this build, with the helper's settings file
  // at `configuration`.
  static FanHelperPaths installed(std::filesystem::path configuration = "/etc/orvanta/fan-helper.conf");
};

// One "key = value" line of the helper's settings file ('#' starts a
// comment), read the way the helper reads it; none when the file or the key
// is missing. The application follows the helper's socket, group and fan tree.
std::optional<std::string> fanHelperSetting(const std::filesystem::path& configuration, std::string_view key);

// What the fan boost controller asks of the helper's installation.
class FanHelperRegistering {
 public:
  virtual ~FanHelperRegistering() = default;
  // Awaited on the main thread; the object outlives the call.
  virtual QCoro::Task<FanHelperServiceStatus> status() const = 0;
  virtual std::optional<QString> installationProblem() const = 0;
  virtual void registerHelper(std::function<void(bool)> done) = 0;
  virtual void unregisterHelper(std::function<void(bool)> done) = 0;
};

class FanHelperRegistration final : public FanHelperRegistering {
 public:
  // `run` starts the setup program with its one argument and reports its
  // exit code (-1 when it could not start); pkexec unless replaced (tests).
  using SetupRunner = std::function<void(const std::filesystem::path& program, const QString& argument,
                                         std::function<void(int exitCode)> finished)>;

  // `bus` is the system bus but in tests.
  explicit FanHelperRegistration(FanHelperPaths paths = FanHelperPaths::installed(), SetupRunner run = {},
                                 QDBusConnection bus = QDBusConnection::systemBus());

  // No unit: notFound. Enabled and active: enabled, unless this process is
  // not yet in the socket's group (requiresApproval: a new login adds it).
  // Anything else: notRegistered. Each bus call has a 3-second time-out.
  QCoro::Task<FanHelperServiceStatus> status() const override;

  // The program that runs is the installed application the helper's
  // settings name, and the helper, the setup program and every folder above
  // them are root's and writable by no one else. Empty when that holds.
  std::optional<QString> installationProblem() const override;

  // The setup program's "enable" or "disable"; `done` gets false when it
  // did not start or exited with 126 or 127 (not authorised, not found) or
  // any other failure.
  void registerHelper(std::function<void(bool)> done) override;
  void unregisterHelper(std::function<void(bool)> done) override;

  // The socket's group, as the helper's settings name it; tests name one of
  // their own.
  QString groupName;

 private:
  FanHelperPaths paths_;
  SetupRunner run_;
  QDBusConnection bus_;
};

// Root-owned, and writable by no one else (group-writable only for root's
// group), for `path` and every folder above it.
bool isRootOwnedAndProtected(const std::filesystem::path& path);

}  // namespace Orvanta
