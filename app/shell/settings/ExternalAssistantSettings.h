#pragma once
// The settings section through which outside assistants are let in over
// MCP: connect the desktop client (its extension package, opened with it),
// disable external control, and, under "Other assistants and manual setup",
// the access switch, the two texts for manual setup and the tunnel guide;
// one message line reports the last action, behind the endpoint's own error.
//
// Owner: its parent (the assistant's "Connect an assistant" group); it holds
// the control weakly. Thread: main thread only. A running connection is
// cancelled when the section goes away.
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace Orvanta {

class OrvanMCPControl;

// The desktop client as an outside program: where its executable is, and
// opening a file with it. standard() looks for "claude-desktop" on the PATH.
struct ExternalAssistantApplications {
  std::function<std::optional<QString>()> findClaudeDesktop;
  std::function<bool(const QString& application, const QString& file)> open;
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

  const std::optional<QString>& feedback() const { return feedback_; }
  bool isPreparing() const { return preparing_; }
  bool isConnecting() const { return connection_.has_value(); }

 signals:
  void changed();

 private:
  QCoro::Task<void> runClaudeConnection(QString claude, std::stop_token stop);
  void cancelConnection();
  void setFeedback(std::optional<QString> text);
  QWidget* manualSetup(QWidget* parent);

  QPointer<OrvanMCPControl> control_;
  ExternalAssistantApplications applications_;
  std::optional<QString> feedback_;
  std::optional<std::stop_source> connection_;
  bool preparing_ = false;
};

}  // namespace Orvanta
