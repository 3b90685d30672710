#pragma once
// The MCP endpoint: the grant in force and its socket server (both present
// exactly while access is enabled), the launch-time restart, enabling behind
// the user's confirmation, disabling, and the JSON-RPC handling of every
// request that reaches the socket, with one tool call at a time.
//
// Owner: the application model (as its OrvanMCPControlling), for the life of
// the process; the model and the capability access are held weakly.
// Thread: main thread; the socket's requests are posted here. Failures of
// start() and enable() are OrvanCapabilityError values whose description the
// settings show; stop() and tearDown() never fail. A socket that stops by
// itself turns access off with its reason as errorMessage. Every request the
// socket handed over gets one answer: when access ends first, the refusal.
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/agent-access/mcp/OrvanMCPChatGPTConnection.h"
#include "app/agent-access/mcp/OrvanMCPGrant.h"
#include "app/agent-access/capabilities/OrvanCapabilitySocket.h"
#include "app/model/PendingWorkServices.h"

namespace Orvanta {

class OrvanOwedAnswers;

class AppModel;
class KeychainStore;
class OrvanCapabilityAccess;
class UserDefaults;

// A peer that has not sent its whole request line by then is closed, and
// meanwhile yields its connection slot to a newcomer.
inline constexpr std::chrono::milliseconds mcpRequestLineDeadline{5000};

struct OrvanMCPEnvironment {
  std::filesystem::path root;        // the AI Workspace folder
  UserDefaults* defaults = nullptr;  // not owned; outlives the control
  // Modal: true only for "Enable MCP access".
  std::function<bool()> askConsent;
  std::shared_ptr<KeychainStore> keychain;  // the tunnel's runtime keys
  std::chrono::milliseconds requestLineDeadline = mcpRequestLineDeadline;
  // The socket's wait for events; tests make it fail.
  std::function<int(pollfd* descriptors, nfds_t count, int timeoutMs)> socketPoll{};
};

class OrvanMCPControl : public QObject, public OrvanMCPControlling {
  Q_OBJECT
  Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
  Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
 public:
  static constexpr double requestTimeoutSeconds = 300;
  static constexpr std::size_t maximumResponseBytes = 2'097'152;
  static inline const QString enabledKey = QStringLiteral("OrvantaMCPEnabled");
  static inline const QString tunnelIDKey = QStringLiteral("OrvantaChatGPTTunnelID");
  static inline const QString tunnelClientKey = QStringLiteral("OrvantaChatGPTTunnelClient");
  static constexpr double tunnelReadinessSeconds = 45;

  explicit OrvanMCPControl(OrvanMCPEnvironment environment);
  ~OrvanMCPControl() override;

  // The model and the capability runtime's access, once they exist.
  void attach(AppModel& model, std::weak_ptr<OrvanCapabilityAccess> access);
  // After launch: start() when the setting says so; a failure is kept as
  // errorMessage.
  void restore();

  OrvanCapabilityResult<void> start();
  OrvanCapabilityResult<void> enable();
  void stop();
  void tearDown();
  void shutdown() override { tearDown(); }
  std::optional<OrvanMCPGrant> storedGrant() const;

  // One request object, a notification too; its one answer. Never fails.
  QCoro::Task<AIJSONValue> handle(AIJSONValue request, std::stop_token stop);
  // One accepted tools/call: the whole response, failures as error results.
  QCoro::Task<AIJSONValue> runToolCall(AIJSONValue id, QString name, AIJSONValue arguments, std::string owner,
                                       std::stop_token stop);

  bool isEnabled() const { return isEnabled_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  QString errorText() const { return errorMessage_.value_or(QString()); }
  const std::optional<OrvanMCPGrant>& grant() const { return grant_; }
  bool isBusy() const { return busy_; }
  const std::filesystem::path& root() const { return environment_.root; }
  // Requests the socket handed over that have no answer yet (any thread).
  std::size_t unansweredRequests() const;
  std::filesystem::path grantFile() const { return mcpGrantFilePath(environment_.root); }
  UserDefaults* defaults() const { return environment_.defaults; }

  // The desktop client's extension package beside the grant file, built off
  // the main thread; a grant stopped or replaced meanwhile ends it as
  // cancelled. The failure is the text the settings show.
  QCoro::Task<std::expected<std::filesystem::path, QString>> prepareClaudeExtension(std::filesystem::path helper,
                                                                                   std::stop_token stop);

  // The ChatGPT tunnel to this endpoint, and its kept settings: the stored
  // client or the default one; connect starts the tunnel with the typed key
  // (else the stored one) and keeps the ID, client and key once it is ready;
  // forget stops it and removes all three.
  OrvanMCPChatGPTConnection& chatGPTConnection() { return *chatGPTConnection_; }
  std::optional<std::filesystem::path> tunnelClientURL() const;
  QString savedTunnelID() const;
  QCoro::Task<OrvanMCPTunnelResult<void>> connectChatGPT(QString tunnelID, std::filesystem::path client,
                                                        QString runtimeKey, std::filesystem::path bridge,
                                                        std::stop_token stop);
  QCoro::Task<OrvanMCPTunnelResult<void>> forgetChatGPTTunnel();

  // Whether the capability runtime's owner label belongs to the grant in force.
  bool holdsOwnerLabel(const std::string& owner) const;

 signals:
  void isEnabledChanged(bool enabled);
  void errorMessageChanged();

 private:
  void setEnabled(bool enabled);
  void setErrorMessage(std::optional<QString> text);
  // The socket stopped serving by itself.
  void endpointFailed(std::uint64_t serving, const std::string& description);
  struct RuntimeAnswer {
    QString text;
    bool failed = false;
  };
  // The module "runtime" in every spelling: the capability runtime under the MCP owner's label.
  QCoro::Task<RuntimeAnswer> routeRuntime(QString command, AIJSONValue arguments, std::string owner,
                                          std::stop_token stop);

  OrvanMCPEnvironment environment_;
  std::unique_ptr<OrvanMCPChatGPTConnection> chatGPTConnection_;
  QPointer<AppModel> model_;
  std::weak_ptr<OrvanCapabilityAccess> access_;
  bool isEnabled_ = false;
  // The consent alert runs its own loop, in which enable() can come again.
  bool consentAsked_ = false;
  std::optional<QString> errorMessage_;
  std::unique_ptr<QObject> context_;  // the socket's requests are posted to it
  std::unique_ptr<OrvanCapabilitySocket> socket_;
  std::uint64_t serving_ = 0;  // counts socket servers made, so an old one's late failure is ignored
  std::shared_ptr<OrvanOwedAnswers> owed_;
  std::optional<OrvanMCPGrant> grant_;
  bool busy_ = false;
  // The running tool call's stop source, keyed by the JSON text of its id.
  std::map<std::string, std::shared_ptr<std::stop_source>> requests_;
};

}  // namespace Orvanta
