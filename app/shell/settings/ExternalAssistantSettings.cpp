#include "app/shell/settings/ExternalAssistantSettings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/created-modules/mcp/OrvanMCPConnectionTexts.h"
#include "app/created-modules/mcp/OrvanMCPControl.h"
#include "app/shell/settings/SettingsRows.h"

namespace Orvanta {

namespace {

void copyText(const QString& text) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace

ExternalAssistantApplications ExternalAssistantApplications::standard() {
  return {[]() -> std::optional<QString> {
            const QString found = QStandardPaths::findExecutable(QStringLiteral("claude-desktop"));
            if (found.isEmpty()) return std::nullopt;
            return found;
          },
          [](const QString& application, const QString& file) {
            return QProcess::startDetached(application, {file});
          }};
}

std::filesystem::path ExternalAssistantSettings::bridgeExecutable() {
  return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "OrvantaMCP";
}

ExternalAssistantSettings::ExternalAssistantSettings(OrvanMCPControl& control,
                                                     ExternalAssistantApplications applications, QWidget* parent)
    : QWidget(parent), control_(&control), applications_(std::move(applications)) {
  setObjectName(QStringLiteral("externalAssistantSettings"));
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);

  auto* connect = new QPushButton(this);
  connect->setObjectName(QStringLiteral("connectClaudeButton"));
  QObject::connect(connect, &QPushButton::clicked, this, [this] { connectClaude(); });
  rows->addWidget(connect);
  rows->addWidget(captionLabel(settingsText("Connect Claude Desktop, then approve the Orvanta extension in Claude. "
                                            "Keep Orvanta running while using its tools."),
                               this));
  auto* disable = new QPushButton(settingsText("Disable external control"), this);
  disable->setObjectName(QStringLiteral("disableExternalControlButton"));
  QObject::connect(disable, &QPushButton::clicked, this, [this] { disableExternalControl(); });
  rows->addWidget(disable);

  auto* manual = new SettingsDisclosure(settingsText("Other assistants and manual setup"), QStringLiteral("terminal"),
                                        [this](QWidget* p) { return manualSetup(p); }, this);
  manual->setObjectName(QStringLiteral("manualSetupDisclosure"));
  manual->toggled = [manual](bool open) { manual->setExpanded(open); };
  rows->addWidget(manual);

  auto* line = captionLabel(QString(), this);
  line->setObjectName(QStringLiteral("externalAssistantMessage"));
  rows->addWidget(line);

  const auto redraw = [this, connect, disable, line] {
    if (!control_) return;
    connect->setText(preparing_ ? settingsText("Preparing connection…") : settingsText("Connect Claude"));
    connect->setEnabled(!isConnecting());
    disable->setVisible(control_->isEnabled());
    const auto shown = control_->errorMessage() ? control_->errorMessage() : feedback_;
    line->setText(shown.value_or(QString()));
    line->setVisible(shown.has_value());
  };
  follow(&control, this, redraw, &OrvanMCPControl::isEnabledChanged, &OrvanMCPControl::errorMessageChanged);
  QObject::connect(this, &ExternalAssistantSettings::changed, this, redraw);
}

ExternalAssistantSettings::~ExternalAssistantSettings() { cancelConnection(); }

QWidget* ExternalAssistantSettings::manualSetup(QWidget* parent) {
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  auto* toggle = new QCheckBox(settingsText("Enable MCP access"), body);
  toggle->setObjectName(QStringLiteral("enableMCPAccessToggle"));
  QObject::connect(toggle, &QCheckBox::clicked, body, [this, toggle](bool on) {
    setAccessEnabled(on);
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(control_ && control_->isEnabled());
  });
  rows->addWidget(toggle);
  auto* copyConfiguration = new QPushButton(settingsText("Copy Claude configuration"), body);
  copyConfiguration->setObjectName(QStringLiteral("copyClaudeConfigurationButton"));
  QObject::connect(copyConfiguration, &QPushButton::clicked, body, [this] { copyClaudeConfiguration(); });
  rows->addWidget(copyConfiguration);
  auto* copyCommand = new QPushButton(settingsText("Copy ChatGPT tunnel command"), body);
  copyCommand->setObjectName(QStringLiteral("copyTunnelCommandButton"));
  QObject::connect(copyCommand, &QPushButton::clicked, body, [this] { copyTunnelCommand(); });
  rows->addWidget(copyCommand);
  rows->addWidget(captionLabel(
      settingsText("Claude Desktop connects locally. ChatGPT connects through a separately configured Secure MCP "
                   "Tunnel with this helper as its stdio server. Keep Orvanta running while connected. File pickers "
                   "and system permissions require interaction on this computer."),
      body));
  auto* guide = new QLabel(body);
  guide->setTextFormat(Qt::RichText);
  guide->setOpenExternalLinks(true);
  guide->setText(QStringLiteral("<a href=\"https://platform.openai.com/docs/guides/secure-mcp-tunnels\">%1</a>")
                     .arg(settingsText("ChatGPT connection setup").toHtmlEscaped()));
  rows->addWidget(guide);
  follow(control_.data(), body, [this, toggle, copyConfiguration, copyCommand] {
    const bool enabled = control_ && control_->isEnabled();
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(enabled);
    copyConfiguration->setVisible(enabled);
    copyCommand->setVisible(enabled);
  }, &OrvanMCPControl::isEnabledChanged);
  return body;
}

void ExternalAssistantSettings::setFeedback(std::optional<QString> text) {
  feedback_ = std::move(text);
  emit changed();
}

void ExternalAssistantSettings::cancelConnection() {
  if (connection_) connection_->request_stop();
}

void ExternalAssistantSettings::connectClaude() {
  if (preparing_ || isConnecting() || !control_) return;
  setFeedback(std::nullopt);
  const auto claude = applications_.findClaudeDesktop ? applications_.findClaudeDesktop() : std::nullopt;
  if (!claude) {
    setFeedback(settingsText("Install Claude Desktop first, then click Connect Claude again."));
    return;
  }
  if (auto enabled = control_->enable(); !enabled) {
    setFeedback(qtext(describe(enabled.error())));
    return;
  }
  if (!control_->isEnabled()) return;  // the user declined
  preparing_ = true;
  connection_.emplace();
  emit changed();
  runClaudeConnection(*claude, connection_->get_token());
}

QCoro::Task<void> ExternalAssistantSettings::runClaudeConnection(QString claude, std::stop_token stop) {
  QPointer<ExternalAssistantSettings> self(this);
  auto preparing = control_->prepareClaudeExtension(bridgeExecutable(), stop);
  auto package = co_await preparing;
  if (!self) co_return;
  if (!stop.stop_requested()) {
    if (!package) {
      setFeedback(package.error());
    } else if (!applications_.open || !applications_.open(claude, QString::fromStdString(package->string()))) {
      setFeedback(settingsText("Claude Desktop could not open the Orvanta extension. Try connecting again."));
    } else {
      setFeedback(settingsText(
          "Finish installing Orvanta in Claude. Then ask Claude to read or control a Orvanta module."));
    }
  }
  preparing_ = false;
  connection_.reset();
  emit changed();
}

void ExternalAssistantSettings::setAccessEnabled(bool on) {
  if (!control_) return;
  if (on) {
    if (auto enabled = control_->enable(); !enabled) setFeedback(qtext(describe(enabled.error())));
    return;
  }
  disableExternalControl();
}

void ExternalAssistantSettings::disableExternalControl() {
  cancelConnection();
  if (control_) control_->stop();
  setFeedback(std::nullopt);
}

void ExternalAssistantSettings::copyClaudeConfiguration() {
  if (!control_) return;
  copyText(mcpClientConfiguration(bridgeExecutable(), control_->grantFile()));
  setFeedback(settingsText("Configuration copied. Add it to your MCP client's settings and restart that client."));
}

void ExternalAssistantSettings::copyTunnelCommand() {
  if (!control_) return;
  copyText(tunnelInitCommand(bridgeExecutable(), control_->grantFile()));
  setFeedback(
      settingsText("Tunnel command copied. Follow ChatGPT connection setup to provision your tunnel and credentials."));
}

}  // namespace Orvanta
