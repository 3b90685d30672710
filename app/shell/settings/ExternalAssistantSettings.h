#pragma once
// The settings section through which outside assistants are let in over
// MCP: connect the desktop client (its extension package, opened with it),
// connect ChatGPT through the tunnel client (its setup sheet holds the
// tunnel ID, the runtime key and the client's path), disable external
// control, and, under "Other assistants and manual setup", the access
// switch, the two texts for manual setup and the tunnel guide. One message
// line reports the last action, behind the endpoint's and the tunnel's own
// errors.
//
// Owner: its parent (the assistant's "Connect an assistant" group); it holds
// the control weakly. Thread: main thread only. At most one connection runs
// at a time; it is cancelled when the section or the sheet goes away. The
// runtime key lives only in the sheet's masked field and is emptied when the
// sheet closes and after every connection attempt.
#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace Orvanta {

class OrvanMCPControl;

// The outside programs the section hands over to: the desktop client (where
// its executable is, opening a file with it), the browser and the file
// picker for the tunnel client. standard() looks for "claude-desktop" on the
// PATH and uses the desktop's own browser and a file dialog.
struct ExternalAssistantApplications {
  std::function<std::optional<QString>()> findClaudeDesktop;
  std::function<bool(const QString& application, const QString& file)> open;
  std::function<bool(const QUrl& page)> openURL;
  std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> chooseExecutable;
  static ExternalAssistantApplications standard();
};

class ExternalAssistantSettings : public QWidget {
  Q_OBJECT
 public:
  ExternalAssistantSettings(OrvanMCPControl& control, ExternalAssistantApplications applications,
                            QWidget* parent = nullptr);
  ~ExternalAssistantSettings() override;

  // The bridge beside the running executable.
  static std::filesystem::path bridgeExecutable();

  void connectClaude();
  void setAccessEnabled(bool on);
  void disableExternalControl();
  void copyClaudeConfiguration();
  void copyTunnelCommand();

  void connectOrOpenChatGPT();
  void showChatGPTSetup();
  void startChatGPT(QString tunnelID, std::filesystem::path client, QString runtimeKey);
  void openChatGPT();
  void disconnectChatGPT();
  void startFromSetup();
  void closeChatGPTSetup();
  void forgetChatGPTConnection();
  QCoro::Task<> chooseTunnelClient();

  const std::optional<QString>& feedback() const { return feedback_; }
  bool isPreparing() const { return preparing_; }
  bool isConnecting() const { return connection_.has_value(); }
  QDialog* chatGPTSetup() const { return sheet_; }
  // The sheet's fields.
  QString tunnelID;
  QString runtimeKey;
  QString clientPath;

 signals:
  void changed();

 protected:
  // The section going out of sight (the settings closed, another page shown)
  // ends a connection in progress, silently.
  void hideEvent(QHideEvent* event) override;

 private:
  QCoro::Task<void> runClaudeConnection(QString claude, std::stop_token stop);
  QCoro::Task<void> runChatGPTConnection(QString tunnelID, std::filesystem::path client, QString runtimeKey,
                                         std::stop_token stop);
  QCoro::Task<void> runForget();
  void cancelConnection();
  void setFeedback(std::optional<QString> text);
  QWidget* manualSetup(QWidget* parent);
  QDialog* makeSetupSheet();

  QPointer<OrvanMCPControl> control_;
  ExternalAssistantApplications applications_;
  std::optional<QString> feedback_;
  std::optional<std::stop_source> connection_;
  bool preparing_ = false;
  QPointer<QDialog> sheet_;
};

}  // namespace Orvanta
