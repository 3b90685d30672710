#pragma once
// The ChatGPT tunnel: OpenAI's tunnel client run as a child process whose
// MCP command is the OrvantaMCP bridge on the grant file; ready once its
// loopback health endpoint answers "readyz"; stopped with SIGTERM, then
// SIGKILL after 3 seconds. Also the format checks of the tunnel ID and the
// runtime key, the key's keyring item and the default client location.
//
// Owner: the MCP control. Thread: main thread; the child's exit is handled
// there. The runtime key reaches the child only through its environment and
// is never written or logged. Failures: ConnectionError with a fixed English
// description, a file-system error's description, or a cancellation.
#include <QNetworkAccessManager>
#include <QObject>
#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"

namespace Orvanta {

class KeychainStore;

enum class OrvanMCPTunnelError { invalidTunnel, invalidKey, missingClient, alreadyRunning, failed, notReady, keychain };
QString message(OrvanMCPTunnelError error);

using OrvanMCPTunnelFailure = std::variant<OrvanMCPTunnelError, OrvanSystemError, OrvanCancellation>;
QString message(const OrvanMCPTunnelFailure& failure);
template <typename T>
using OrvanMCPTunnelResult = std::expected<T, OrvanMCPTunnelFailure>;

class OrvanMCPChatGPTConnection : public QObject {
  Q_OBJECT
 public:
  enum class State { stopped, starting, running, stopping };
  Q_ENUM(State)

  static inline const QString keychainService = QStringLiteral("io.orvanta.chatgpt-tunnel.v1");
  static inline const QUrl tunnelSettingsURL{QStringLiteral("https://platform.openai.com/settings/organization/tunnels")};
  static inline const QUrl apiKeysURL{QStringLiteral("https://platform.openai.com/settings/organization/api-keys")};
  static inline const QUrl pluginsURL{QStringLiteral("https://chatgpt.com/plugins")};
  // The client's own instructions: no Debian package exists to name here.
  static inline const QUrl installURL{QStringLiteral("https://github.com/openai/tunnel-client")};

  explicit OrvanMCPChatGPTConnection(std::shared_ptr<KeychainStore> keychain);
  ~OrvanMCPChatGPTConnection() override;

  // Returns once the client is ready; a failed wait stops the run.
  QCoro::Task<OrvanMCPTunnelResult<void>> start(std::filesystem::path client, QString tunnelID, QString runtimeKey,
                                               std::filesystem::path bridge, std::filesystem::path grantFile,
                                               double timeoutSeconds, std::stop_token stop);
  void stop();

  State state() const { return state_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  const std::optional<QUrl>& healthURL() const { return healthURL_; }

  static std::optional<OrvanMCPTunnelError> validate(const QString& tunnelID, const QString& runtimeKey);
  // The first executable of /usr/local/bin/tunnel-client and /usr/bin/tunnel-client.
  static std::optional<std::filesystem::path> defaultClientURL();
  // The base URL a health file names: http://127.0.0.1:<port> with nothing else.
  static std::optional<QUrl> parseHealthURL(const QString& text);
  // The client's 17 arguments; missingClient for a path that is too long or holds a control character.
  static OrvanMCPTunnelResult<QStringList> clientArguments(const QString& tunnelID, const std::filesystem::path& bridge,
                                                           const std::filesystem::path& grantFile,
                                                           const std::filesystem::path& healthFile);

  QCoro::Task<OrvanMCPTunnelResult<std::optional<QString>>> loadRuntimeKey(QString tunnelID);
  // An empty key deletes the tunnel's item.
  QCoro::Task<OrvanMCPTunnelResult<void>> saveRuntimeKey(QString runtimeKey, QString tunnelID);

 signals:
  void stateChanged();
  void errorMessageChanged();
  void healthURLChanged();

 private:
  QCoro::Task<std::optional<OrvanMCPTunnelFailure>> waitUntilReady(QUuid run, std::filesystem::path healthFile,
                                                                    std::chrono::steady_clock::time_point deadline,
                                                                    std::stop_token stop);
  void handleTermination(const QUuid& run);
  void setState(State state);
  void setErrorMessage(std::optional<QString> text);
  void setHealthURL(std::optional<QUrl> url);

  std::shared_ptr<KeychainStore> keychain_;
  QNetworkAccessManager network_;
  State state_ = State::stopped;
  std::optional<QString> errorMessage_;
  std::optional<QUrl> healthURL_;
  QProcess* process_ = nullptr;  // a child of this object while a run exists
  std::optional<QUuid> runID_;
  std::optional<std::filesystem::path> folder_;
};

}  // namespace Orvanta
