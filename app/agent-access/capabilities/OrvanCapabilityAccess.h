#pragma once
// Agent access and the runtime's two entries: the grant in force with its
// socket server (both present exactly while access is on), the launch-time
// restore, the three access commands behind the user's confirmation, the
// agent socket's request handler and the assistant's in-app entry.
//
// Owner: the application, beside the model; it outlives no socket of its
// own (the destructor ends the server and keeps its file for the next
// probe). Thread: main thread; the socket's requests are posted here.
#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/commands/control/AICapabilityCommandRunning.h"
#include "app/agent-access/capabilities/OrvanCapabilityGrant.h"
#include "app/agent-access/capabilities/OrvanCapabilityRuntime.h"
#include "app/agent-access/capabilities/OrvanCapabilitySocket.h"

namespace Orvanta {

class OrvanOwedAnswers;

class UserDefaults;

struct OrvanCapabilityAccessEnvironment {
  std::filesystem::path workspaceRoot;  // the AI Workspace folder
  UserDefaults* defaults = nullptr;     // not owned; outlives the access
  // Modal: true only for "Allow Selected Operations"; gets the ids sorted.
  std::function<bool(const std::vector<std::string>& capabilities)> askConsent;
  // How long a connection may take to send its whole request line; until
  // then it also yields its slot to a newcomer. Tests shorten it.
  std::chrono::milliseconds requestLineDeadline = std::chrono::seconds(5);
  // The socket thread's wait for events (poll(2)); tests make it fail.
  std::function<int(pollfd* descriptors, nfds_t count, int timeoutMs)> socketPoll{};
};

class OrvanCapabilityAccess : public AICapabilityCommandRunning {
 public:
  static constexpr double requestTimeoutSeconds = 45;
  static constexpr std::size_t maximumResponseBytes = 262144;
  static inline const QString accessEnabledKey = QStringLiteral("OrvanCapabilityAgentAccessEnabled");
  static inline const QString subscriptionsEnabledKey = QStringLiteral("OrvanCapabilitySubscriptionsEnabled");

  OrvanCapabilityAccess(OrvanCapabilityAccessEnvironment environment, std::shared_ptr<OrvanCapabilityRuntime> runtime);
  ~OrvanCapabilityAccess() override;

  // Once at launch: restarts access from the grant file when the setting
  // says so; a failure is kept as capabilityAccessError().
  void restoreCapabilityAccess();
  // From the grant file on disk; nothing changes on a failure. A server
  // whose thread fails later turns access off with the reason kept as
  // capabilityAccessError() (the grant file and the setting stay, so the
  // next launch tries again).
  OrvanCapabilityResult<void> startCapabilityAccess();
  // "access_enable", "access_disable" or "access_status".
  QCoro::Task<OrvanCapabilityReply> performCapabilityAccessCommand(std::string command, AIJSONValue arguments);

  QCoro::Task<QString> runCapabilityCommand(QString command, AIJSONValue arguments) override;
  // One socket request, answered for the grant it arrived under; never fails.
  QCoro::Task<OrvanCapabilityValue> handleAgentRequest(AIJSONValue request, OrvanCapabilityGrant grant,
                                                       std::stop_token stop);

  bool isAccessEnabled() const { return socket_ != nullptr; }
  const std::optional<OrvanCapabilityGrant>& capabilityGrant() const { return grant_; }
  const std::optional<std::string>& capabilityAccessError() const { return accessError_; }
  std::filesystem::path grantFile() const { return grantFilePath(environment_.workspaceRoot); }
  OrvanCapabilityRuntime& runtime() { return *runtime_; }

 private:
  OrvanCapabilityReply enableAccess(const AIJSONValue& arguments);
  QCoro::Task<OrvanCapabilityReply> disableAccess(AIJSONValue arguments);
  void stopServer();
  void endpointFailed(std::uint64_t server, const std::string& description);
  void noteSuccessfulCommand(const std::string& command);

  OrvanCapabilityAccessEnvironment environment_;
  std::shared_ptr<OrvanCapabilityRuntime> runtime_;
  std::unique_ptr<QObject> context_;  // the socket's requests are posted to it; declared before socket_
  std::optional<OrvanCapabilityGrant> grant_;
  std::optional<std::string> accessError_;
  std::unique_ptr<OrvanCapabilitySocket> socket_;
  std::shared_ptr<OrvanOwedAnswers> pending_;  // the running server's unanswered requests
  // The consent alert runs its own loop, in which another request can come.
  bool consentAsked_ = false;
  std::uint64_t serverGeneration_ = 0;        // tells a failed server from a later one
};

}  // namespace Orvanta
