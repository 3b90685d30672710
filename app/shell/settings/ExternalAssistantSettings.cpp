/*
 * Connects Claude Desktop and ChatGPT to the app's MCP endpoint and shows how each connection
 * stands. A start first enables access through control_, then runs a coroutine holding a stop
 * token from connection_. Hiding the page, disabling access or closing the setup sheet requests a
 * stop, and the coroutine itself clears connection_ when it ends. Messages go through setFeedback,
 * whose changed signal reruns the redraw lambdas of both page and sheet. The sheet edits tunnelID,
 * runtimeKey and clientPath, which showChatGPTSetup reloads or clears at each opening.
 */
#include "app/shell/settings/ExternalAssistantSettings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/agent-access/mcp/OrvanMCPConnectionTexts.h"
#include "app/agent-access/mcp/OrvanMCPControl.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/platform/runtime/SoftwareRasteriser.h"

namespace Orvanta {

namespace {

using TunnelState = OrvanMCPChatGPTConnection::State;

void copyText(const QString& text) {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

// Builds a label whose click goes through the supplied openURL function rather than through Qt's
// own link opening. The lambda keeps its own copy of that function, so the label does not depend
// on the applications object staying alive. The title is escaped because the label is rich text.
QLabel* link(const QString& title, const QUrl& page, const ExternalAssistantApplications& applications,
             QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(page.toString(), title.toHtmlEscaped()), parent);
  label->setTextFormat(Qt::RichText);
  QObject::connect(label, &QLabel::linkActivated, label,
                   [open = applications.openURL](const QString& address) { if (open) open(QUrl(address)); });
  return label;
}

// The isFile test matters because a directory can also carry the execute permission. An empty
// path, a missing file and a directory all give false, while a symbolic link to an executable file
// gives true.
bool namesExecutable(const QString& path) {
  const QFileInfo info(path);
  return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// A busy bar and "Starting ChatGPT tunnel…", shown while the tunnel starts.
QWidget* tunnelStartingRow(QWidget* parent) {
  auto* starting = new QWidget(parent);
  auto* startingRow = new QHBoxLayout(starting);
  startingRow->setContentsMargins(0, 0, 0, 0);
  auto* progress = new QProgressBar(starting);
  progress->setRange(0, 0);
  progress->setMaximumWidth(80);
  startingRow->addWidget(progress);
  startingRow->addWidget(captionLabel(settingsText("Starting ChatGPT tunnel…"), starting));
  startingRow->addStretch();
  return starting;
}

// The setup sheet: 600 points wide, as tall as its rows' wrapped texts at
// the current text size, so that a switch while open lays it out as a fresh
// one. Where the running tunnel's actions outgrow their row (at the larger
// text sizes), its diagnostics link takes the line below.
class ChatGPTSetupSheet final : public QDialog {
 public:
  using QDialog::QDialog;

  // Call this once the row is complete: placeLink counts on the flexible space and Done being its
  // last two items. The sheet keeps plain pointers to the two layouts, which it owns through its
  // own layout, and a guarded pointer to the link.
  void setActionRow(QBoxLayout& row, QBoxLayout& below, QWidget& link) {
    row_ = &row;
    below_ = &below;
    link_ = &link;
  }

 protected:
  // The base class handles the request first, then the link is placed, and only then is the height
  // measured, since moving the link to its own line changes the height. Fixing the height to the
  // value for the current width lets wrapped captions show in full.
  bool event(QEvent* event) override {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && layout()) {
      placeLink();
      setFixedHeight(layout()->totalHeightForWidth(width()));
    }
    return handled;
  }

 private:
  void placeLink() {
    // A hidden link takes no room in either layout, so it stays where it is until it is shown.
    if (!row_ || !link_ || link_->isHidden()) return;
    const bool inRow = row_->indexOf(link_) >= 0;
    // Computes the width the row needs with the link in it, wherever the link is now, so both
    // positions give the same answer and the link does not jump back and forth. With a 500 wide
    // row, a 60 wide link and 6 of spacing, 566 is needed; a 600 wide sheet with margins of 24
    // offers 552, so the link goes below.
    const int needed = row_->sizeHint().width() + (inRow ? 0 : link_->sizeHint().width() + row_->spacing());
    const QMargins margins = layout()->contentsMargins();
    const bool fits = needed <= width() - margins.left() - margins.right();
    if (fits && !inRow) {
      // While the link is below, the row holds three buttons, the flexible space and Done. That
      // makes five items, so count() - 2 is 3 and the link lands right after the third button.
      below_->removeWidget(link_);
      // Before the flexible space and Done.
      row_->insertWidget(row_->count() - 2, link_);
    } else if (!fits && inRow) {
      row_->removeWidget(link_);
      below_->addWidget(link_);
    }
  }

  QPointer<QWidget> link_;
  QBoxLayout* row_ = nullptr;
  QBoxLayout* below_ = nullptr;
};

}  // namespace

// The functions are given by position, so their order must match the members' declaration order.
// The first searches the PATH and turns Qt's empty result into nullopt, which connectClaude reads
// as not installed.
ExternalAssistantApplications ExternalAssistantApplications::standard() {
  return {[]() -> std::optional<QString> {
            const QString found = QStandardPaths::findExecutable(QStringLiteral("claude-desktop"));
            if (found.isEmpty()) return std::nullopt;
            return found;
          },
          [](const QString& application, const QString& file) {
            return Orvanta::startDetachedChild(application, {file});
          },
          [](const QUrl& page) { return QDesktopServices::openUrl(page); },
          [](QWidget* parent) -> QCoro::Task<std::optional<QString>> {
            auto choosing =
                openFileDialog(parent, {.title = settingsText("Choose the tunnel-client executable installed from OpenAI.")});
            co_return firstChosen(co_await choosing);
          }};
}

// The helper is expected in the same directory as the running application's executable. The copied
// configuration, the tunnel command and both connection coroutines take the path from here, so a
// change of its place or name belongs here alone.
std::filesystem::path ExternalAssistantSettings::bridgeExecutable() {
  return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "OrvantaMCP";
}

// Builds the rows once; afterwards redraw changes texts, visibility and enabled states without
// creating widgets. The control is held but not owned, and redraw returns early when control_ is
// null.
ExternalAssistantSettings::ExternalAssistantSettings(OrvanMCPControl& control,
                                                     ExternalAssistantApplications applications, QWidget* parent)
    : QWidget(parent), control_(&control), applications_(std::move(applications)) {
  setObjectName(QStringLiteral("externalAssistantSettings"));
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  OrvanMCPChatGPTConnection& tunnel = control.chatGPTConnection();

  auto* connect = new QPushButton(this);
  connect->setObjectName(QStringLiteral("connectClaudeButton"));
  QObject::connect(connect, &QPushButton::clicked, this, [this] { connectClaude(); });
  rows->addWidget(connect);
  rows->addWidget(captionLabel(settingsText("Connect Claude Desktop, then approve the Orvanta extension in Claude. "
                                            "Keep Orvanta running while using its tools."),
                               this));

  auto* chatGPT = new QPushButton(this);
  chatGPT->setObjectName(QStringLiteral("connectChatGPTButton"));
  QObject::connect(chatGPT, &QPushButton::clicked, this, [this] { connectOrOpenChatGPT(); });
  rows->addWidget(chatGPT);
  rows->addWidget(captionLabel(settingsText("Connect through a private OpenAI tunnel. First-time setup needs a tunnel "
                                            "ID, runtime key and ChatGPT access to custom MCP servers."),
                               this));
  auto* starting = tunnelStartingRow(this);
  starting->setObjectName(QStringLiteral("tunnelStartingRow"));
  rows->addWidget(starting);
  auto* running = new QWidget(this);
  running->setObjectName(QStringLiteral("tunnelRunningRow"));
  auto* runningRow = new QHBoxLayout(running);
  runningRow->setContentsMargins(0, 0, 0, 0);
  auto* runningLabel =
      captionSymbolLabel(settingsText("ChatGPT tunnel running"), QStringLiteral("checkmark.circle"), running);
  runningRow->addWidget(runningLabel);
  auto* disconnect = new QPushButton(settingsText("Disconnect ChatGPT"), running);
  disconnect->setObjectName(QStringLiteral("disconnectChatGPTButton"));
  QObject::connect(disconnect, &QPushButton::clicked, this, [this] { disconnectChatGPT(); });
  runningRow->addWidget(disconnect);
  runningRow->addStretch();
  rows->addWidget(running);
  auto* setup = new QPushButton(settingsText("ChatGPT connection settings"), this);
  setup->setObjectName(QStringLiteral("chatGPTSettingsButton"));
  QObject::connect(setup, &QPushButton::clicked, this, [this] { showChatGPTSetup(); });
  rows->addWidget(setup);

  auto* disable = new QPushButton(settingsText("Disable external control"), this);
  disable->setObjectName(QStringLiteral("disableExternalControlButton"));
  QObject::connect(disable, &QPushButton::clicked, this, [this] { disableExternalControl(); });
  rows->addWidget(disable);

  auto* manual = new SettingsDisclosure(settingsText("Other assistants and manual setup"), QString(),
                                        [this](QWidget* p) { return manualSetup(p); }, this);
  manual->setObjectName(QStringLiteral("manualSetupDisclosure"));
  manual->toggled = [manual](bool open) { manual->setExpanded(open); };
  rows->addWidget(manual);

  auto* line = captionLabel(QString(), this);
  line->setObjectName(QStringLiteral("externalAssistantMessage"));
  rows->addWidget(line);

  // Derives the whole page from the control, the tunnel's state, preparing_ and feedback_, so it
  // can run after any signal in any order. It must not call setFeedback or emit changed, since
  // changed runs it again.
  const auto redraw = [this, connect, chatGPT, starting, running, setup, disable, line] {
    if (!control_) return;
    const auto state = control_->chatGPTConnection().state();
    // preparing_ is set for a Claude connection and not for a ChatGPT one, so a starting tunnel
    // disables this button without changing its text.
    connect->setText(preparing_ ? settingsText("Preparing connection…") : settingsText("Connect Claude"));
    connect->setEnabled(!isConnecting());
    chatGPT->setText(state == TunnelState::running ? settingsText("Open ChatGPT") : settingsText("Connect ChatGPT"));
    chatGPT->setEnabled(!isConnecting() && state != TunnelState::starting && state != TunnelState::stopping);
    starting->setVisible(state == TunnelState::starting);
    running->setVisible(state == TunnelState::running);
    setup->setEnabled(!isConnecting());
    disable->setVisible(control_->isEnabled());
    // One line serves three sources: the control's error comes first, then the tunnel's, then
    // feedback_. A message such as "Configuration copied" therefore stays hidden while either
    // error is set, and shows again once both are gone if it has not been replaced.
    auto shown = control_->errorMessage();
    if (!shown) shown = control_->chatGPTConnection().errorMessage();
    if (!shown) shown = feedback_;
    line->setText(shown.value_or(QString()));
    line->setVisible(shown.has_value());
  };
  follow(&control, this, redraw, &OrvanMCPControl::isEnabledChanged, &OrvanMCPControl::errorMessageChanged);
  follow(&tunnel, this, redraw, &OrvanMCPChatGPTConnection::stateChanged, &OrvanMCPChatGPTConnection::errorMessageChanged);
  QObject::connect(this, &ExternalAssistantSettings::changed, this, redraw);
}

// The stop request lets a suspended coroutine end early; when it resumes it finds its guarded
// pointer null and returns without touching members. The sheet is parented to the window rather
// than to this widget, and its handlers capture this, so it has to be deleted here. Deleting a
// null pointer does nothing.
ExternalAssistantSettings::~ExternalAssistantSettings() {
  cancelConnection();
  delete sheet_.data();
}

QWidget* ExternalAssistantSettings::manualSetup(QWidget* parent) {
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  auto* toggle = new QCheckBox(settingsText("Enable MCP access"), body);
  toggle->setObjectName(QStringLiteral("enableMCPAccessToggle"));
  // Uses clicked rather than toggled because setChecked does not emit clicked, so showing the real
  // state cannot start another request. For a click that turns access on, the box goes back to
  // unchecked, setAccessEnabled(true) runs, and the box is checked only if the control then says
  // it is enabled. A refusal leaves it unchecked.
  QObject::connect(toggle, &QCheckBox::clicked, body, [this, toggle](bool on) {
    // The box shows the endpoint, not the click: unchanged while the consent alert asks.
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(!on);
    setAccessEnabled(on);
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
                   "and Linux permissions require interaction on this computer."),
      body));
  auto* guide = link(settingsText("ChatGPT connection setup"),
                     QUrl(QStringLiteral("https://developers.openai.com/api/docs/guides/secure-mcp-tunnels")), applications_,
                     body);
  guide->setObjectName(QStringLiteral("tunnelGuideLink"));
  styleAsCaption(*guide, true);
  rows->addWidget(guide);
  // Keeps the box right when access changes elsewhere, for example through the disable button or a
  // Claude connection. The two copy buttons are shown only while access is enabled, as what they
  // copy refers to the control's grant file.
  follow(control_.data(), body, [this, toggle, copyConfiguration, copyCommand] {
    const bool enabled = control_ && control_->isEnabled();
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(enabled);
    copyConfiguration->setVisible(enabled);
    copyCommand->setVisible(enabled);
  }, &OrvanMCPControl::isEnabledChanged);
  return body;
}

// Builds the sheet without showing it. The fields and the members tunnelID, runtimeKey and
// clientPath mirror each other: typing writes to the member, and redraw writes the member back to
// the field. The caller stores the result in sheet_, and the finished handler schedules its
// deletion, so a later opening builds a new one.
QDialog* ExternalAssistantSettings::makeSetupSheet() {
  auto* sheet = new ChatGPTSetupSheet(window());
  sheet->setObjectName(QStringLiteral("chatGPTSetupSheet"));
  sheet->setWindowTitle(settingsText("Connect ChatGPT"));
  sheet->setWindowModality(Qt::WindowModal);
  sheet->setFixedWidth(600);
  // The body text of the settings window at its text size: the sheet is a
  // window of its own, which takes no font from its parent.
  setRelativeTextSize(*sheet, 1.0);
  auto* rows = new QVBoxLayout(sheet);
  rows->setContentsMargins(24, 24, 24, 24);
  rows->setSpacing(14);
  auto* title = new QLabel(settingsText("Connect ChatGPT"), sheet);
  // The sheet's title style against the window's body text.
  setRelativeTextSize(*title, 1.4);
  rows->addWidget(title);
  rows->addWidget(captionLabel(settingsText("Create an OpenAI tunnel associated with your ChatGPT workspace and a "
                                            "runtime key with Tunnels Read and Use permissions. These are separate "
                                            "from your ChatGPT subscription."),
                               sheet));
  auto* links = new QHBoxLayout;
  links->addWidget(link(settingsText("Open tunnel settings"), OrvanMCPChatGPTConnection::tunnelSettingsURL, applications_, sheet));
  links->addWidget(link(settingsText("Create runtime key"), OrvanMCPChatGPTConnection::apiKeysURL, applications_, sheet));
  links->addStretch();
  rows->addLayout(links);
  auto* id = new QLineEdit(tunnelID, sheet);
  id->setObjectName(QStringLiteral("tunnelIDField"));
  id->setPlaceholderText(settingsText("Tunnel ID"));
  id->setAccessibleName(settingsText("Tunnel ID"));
  rows->addWidget(id);
  auto* key = new QLineEdit(sheet);
  // The key field starts empty and a saved key is not loaded into it. Its text is masked, and the
  // context menu and input methods are switched off for it.
  key->setObjectName(QStringLiteral("runtimeKeyField"));
  key->setEchoMode(QLineEdit::Password);
  key->setAccessibleName(settingsText("Runtime key"));
  key->setContextMenuPolicy(Qt::NoContextMenu);
  key->setAttribute(Qt::WA_InputMethodEnabled, false);
  rows->addWidget(key);
  rows->addWidget(captionLabel(settingsText("The runtime key is saved in this computer's keyring and used only by the "
                                            "tunnel client. Tool results are shared with ChatGPT. Keep Orvanta "
                                            "running; no tunnel starts automatically at login."),
                               sheet));
  auto* clientRow = new QHBoxLayout;
  auto* client = new QLineEdit(clientPath, sheet);
  client->setObjectName(QStringLiteral("tunnelClientField"));
  client->setPlaceholderText(settingsText("Tunnel client path"));
  client->setAccessibleName(settingsText("Tunnel client path"));
  clientRow->addWidget(client);
  auto* choose = new QPushButton(settingsText("Choose…"), sheet);
  QObject::connect(choose, &QPushButton::clicked, sheet, [this] { chooseTunnelClient(); });
  clientRow->addWidget(choose);
  rows->addLayout(clientRow);
  auto* install = new QWidget(sheet);
  install->setObjectName(QStringLiteral("tunnelInstallHint"));
  auto* installRows = new QVBoxLayout(install);
  installRows->setContentsMargins(0, 0, 0, 0);
  // Debian ships no package of the client, so there is no command to copy.
  installRows->addWidget(captionLabel(settingsText("OpenAI's tunnel client has no Debian package: install it as its "
                                                   "instructions describe, into /usr/local/bin or /usr/bin, then "
                                                   "choose its executable or reopen these settings."),
                                      install));
  auto* installRow = new QHBoxLayout;
  installRow->addWidget(link(settingsText("Installation instructions"), OrvanMCPChatGPTConnection::installURL, applications_, install));
  installRow->addStretch();
  installRows->addLayout(installRow);
  rows->addWidget(install);
  rows->addWidget(captionLabel(
      settingsText("When the tunnel is ready, add Orvanta in ChatGPT: Add custom MCP server → Tunnel, select your "
                   "tunnel ID and choose No Authentication. Review and approve access, then select Orvanta in a "
                   "conversation's tools. Do not paste the runtime key into ChatGPT."),
      sheet));
  auto* starting = tunnelStartingRow(sheet);
  rows->addWidget(starting);
  auto* line = captionLabel(QString(), sheet);
  line->setObjectName(QStringLiteral("chatGPTSetupMessage"));
  rows->addWidget(line);

  auto* actions = new QHBoxLayout;
  auto* start = new QPushButton(settingsText("Start tunnel and open ChatGPT"), sheet);
  start->setObjectName(QStringLiteral("startTunnelButton"));
  QObject::connect(start, &QPushButton::clicked, sheet, [this] { startFromSetup(); });
  auto* open = new QPushButton(settingsText("Open ChatGPT"), sheet);
  QObject::connect(open, &QPushButton::clicked, sheet, [this] { openChatGPT(); });
  auto* disconnect = new QPushButton(settingsText("Disconnect ChatGPT"), sheet);
  QObject::connect(disconnect, &QPushButton::clicked, sheet, [this] { disconnectChatGPT(); });
  auto* diagnostics = new QLabel(sheet);
  diagnostics->setTextFormat(Qt::RichText);
  // The address is rebuilt in redraw from the tunnel's current health URL, so this label is filled
  // there instead of being made by link().
  QObject::connect(diagnostics, &QLabel::linkActivated, diagnostics,
                   [this](const QString& address) { if (applications_.openURL) applications_.openURL(QUrl(address)); });
  for (QWidget* each : std::initializer_list<QWidget*>{start, open, disconnect, diagnostics}) actions->addWidget(each);
  actions->addStretch();
  auto* done = new QPushButton(settingsText("Done"), sheet);
  // The standard cancel key triggers this button, so it takes the same path as a click:
  // closeChatGPTSetup, then the finished handler.
  done->setShortcut(QKeySequence::Cancel);
  QObject::connect(done, &QPushButton::clicked, sheet, [this] { closeChatGPTSetup(); });
  actions->addWidget(done);
  rows->addLayout(actions);
  auto* belowActions = new QHBoxLayout;
  belowActions->setAlignment(Qt::AlignLeft);
  rows->addLayout(belowActions);
  sheet->setActionRow(*actions, *belowActions, *diagnostics);
  auto* forget = new QPushButton(settingsText("Forget ChatGPT connection"), sheet);
  forget->setObjectName(QStringLiteral("forgetChatGPTButton"));
  QObject::connect(forget, &QPushButton::clicked, sheet, [this] { forgetChatGPTConnection(); });
  rows->addWidget(forget, 0, Qt::AlignLeft);

  // textEdited fires for the user's typing and not for setText, so redraw can fill the fields
  // without coming back here. The ID and the path emit changed because the placeholder, the
  // install hint and the start button depend on them. The key does not, since redraw shows nothing
  // derived from its text.
  QObject::connect(id, &QLineEdit::textEdited, sheet, [this](const QString& text) {
    tunnelID = text;
    emit changed();
  });
  QObject::connect(key, &QLineEdit::textEdited, sheet, [this](const QString& text) { runtimeKey = text; });
  QObject::connect(client, &QLineEdit::textEdited, sheet, [this](const QString& text) {
    clientPath = text;
    emit changed();
  });
  // Any way the sheet closes empties the key and ends a running start.
  QObject::connect(sheet, &QDialog::finished, this, [this] {
    // The running coroutine has its own copy of the key, so clearing the member does not disturb
    // it. Deletion is deferred because the sheet is still emitting the signal that called this
    // handler.
    runtimeKey.clear();
    cancelConnection();
    if (sheet_) sheet_->deleteLater();
  });
  const auto redraw = [this, id, key, client, install, starting, line, start, open, disconnect, diagnostics, forget] {
    if (!control_) return;
    const auto& tunnel = control_->chatGPTConnection();
    const auto state = tunnel.state();
    const QString saved = control_->savedTunnelID();
    // Each keystroke leads back here through changed. Comparing first avoids a needless setText,
    // which would move the cursor to the end while the user types in the middle.
    if (id->text() != tunnelID) id->setText(tunnelID);
    if (client->text() != clientPath) client->setText(clientPath);
    // The member is the authority: once a start or a forget has cleared it, the typed characters
    // disappear from the field too.
    if (runtimeKey.isEmpty()) key->clear();
    // The offer to reuse a key appears only for the tunnel ID already saved. The test for an empty
    // ID is needed because with nothing saved both strings are empty and would compare equal.
    key->setPlaceholderText(!tunnelID.isEmpty() && tunnelID == saved
                                ? settingsText("Runtime key (leave empty to reuse saved key)")
                                : settingsText("Runtime key"));
    install->setVisible(!namesExecutable(clientPath));
    starting->setVisible(state == TunnelState::starting);
    auto shown = control_->errorMessage();
    if (!shown) shown = tunnel.errorMessage();
    if (!shown) shown = feedback_;
    line->setText(shown.value_or(QString()));
    line->setVisible(shown.has_value());
    const bool running = state == TunnelState::running;
    start->setVisible(!running);
    // The key is left out of this condition because an empty one asks for the saved key. A start
    // also waits until the tunnel has fully stopped and no Claude connection is being prepared.
    start->setEnabled(!preparing_ && state == TunnelState::stopped && !clientPath.isEmpty() && !tunnelID.isEmpty());
    open->setVisible(running);
    disconnect->setVisible(running);
    diagnostics->setVisible(running && tunnel.healthURL().has_value());
    if (tunnel.healthURL()) {
      QUrl page = *tunnel.healthURL();
      // Appends the segment without doubling the slash: an empty path or "/" becomes "/ui", and
      // "/status" becomes "/status/ui".
      page.setPath(page.path().endsWith(u'/') ? page.path() + QStringLiteral("ui") : page.path() + QStringLiteral("/ui"));
      diagnostics->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(page.toString(), settingsText("Connection diagnostics")));
    }
    forget->setVisible(!saved.isEmpty());
  };
  follow(control_.data(), sheet, redraw, &OrvanMCPControl::isEnabledChanged, &OrvanMCPControl::errorMessageChanged);
  follow(&control_->chatGPTConnection(), sheet, redraw, &OrvanMCPChatGPTConnection::stateChanged,
         &OrvanMCPChatGPTConnection::errorMessageChanged, &OrvanMCPChatGPTConnection::healthURLChanged);
  QObject::connect(this, &ExternalAssistantSettings::changed, sheet, redraw);
  return sheet;
}

// nullopt removes the message. The signal is emitted even when the text is unchanged, and callers
// rely on it to redraw both page and sheet.
void ExternalAssistantSettings::setFeedback(std::optional<QString> text) {
  feedback_ = std::move(text);
  emit changed();
}

// A hide that comes from the window system is spontaneous and leaves the connection running. A
// hide from within the application, such as the page being replaced, requests a stop.
void ExternalAssistantSettings::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) cancelConnection();  // a minimised window is still open
}

// This only requests a stop and may be called repeatedly or with nothing running. connection_
// stays set until the coroutine has finished its own clean-up, so code that needs the end of a
// connection must not take this call for it.
void ExternalAssistantSettings::cancelConnection() {
  if (connection_) connection_->request_stop();
}

// Claude Desktop is looked for before access is enabled, so a missing application changes nothing
// and asks for no consent. enable() can succeed with access still off, hence the separate
// isEnabled test. The state is set before changed is emitted, so the redraw already shows the
// preparation.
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

// The path and the stop token are taken by value because they must outlive the caller, which does
// not wait for this task. After the await the widget may be gone, so self is tested before any
// member is used.
QCoro::Task<void> ExternalAssistantSettings::runClaudeConnection(QString claude, std::stop_token stop) {
  QPointer<ExternalAssistantSettings> self(this);
  auto preparing = control_->prepareClaudeExtension(bridgeExecutable(), stop);
  auto package = co_await preparing;
  if (!self) co_return;
  // A cancelled preparation neither opens Claude nor reports anything, even if the package was
  // finished. The clean-up below runs in both cases; without it the page would go on showing the
  // preparation.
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

// Turning access on does not start a connection, and a refusal by the user gives no message here.
// Turning it off takes the same route as the disable button, so a running connection is cancelled
// as well.
void ExternalAssistantSettings::setAccessEnabled(bool on) {
  if (!control_) return;
  if (on) {
    if (auto enabled = control_->enable(); !enabled) setFeedback(qtext(describe(enabled.error())));
    return;
  }
  disableExternalControl();
}

// The connection is asked to stop before access is withdrawn, so its coroutine sees a
// cancellation. Clearing the feedback last also removes advice that no longer applies and redraws
// the page.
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

// A running tunnel just opens ChatGPT. A stored tunnel ID together with a located client starts at
// once, with an empty key to mean the saved one. If either is missing, the setup sheet asks for
// it.
void ExternalAssistantSettings::connectOrOpenChatGPT() {
  if (!control_) return;
  if (control_->chatGPTConnection().state() == TunnelState::running) return openChatGPT();
  const QString saved = control_->savedTunnelID();
  if (const auto client = control_->tunnelClientURL(); !saved.isEmpty() && client) {
    return startChatGPT(saved, *client, QString());
  }
  showChatGPTSetup();
}

// Loads the ID and the client path afresh, so edits left from an earlier opening are dropped and
// the key is empty. It also clears the feedback, which a caller with something to report must set
// again afterwards. changed is emitted before the sheet opens, so it appears with current values;
// open() returns without waiting for it to close.
void ExternalAssistantSettings::showChatGPTSetup() {
  if (!control_) return;
  tunnelID = control_->savedTunnelID();
  runtimeKey.clear();
  const auto client = control_->tunnelClientURL();
  clientPath = client ? QString::fromStdString(client->string()) : QString();
  setFeedback(std::nullopt);
  if (!sheet_) sheet_ = makeSetupSheet();
  emit changed();
  sheet_->open();
}

// Takes its arguments by value because the members of the same names can be cleared or edited
// while the tunnel starts. A second call during a connection is ignored, so connection_ is not
// replaced under the running coroutine.
void ExternalAssistantSettings::startChatGPT(QString tunnelID, std::filesystem::path client, QString runtimeKey) {
  if (isConnecting() || !control_) return;
  setFeedback(std::nullopt);
  if (auto enabled = control_->enable(); !enabled) {
    setFeedback(qtext(describe(enabled.error())));
    return;
  }
  if (!control_->isEnabled()) return;  // the user declined
  connection_.emplace();
  emit changed();
  runChatGPTConnection(std::move(tunnelID), std::move(client), std::move(runtimeKey), connection_->get_token());
}

// Ends in one of three ways: ChatGPT is opened, a cancelled start is wound down, or a failure is
// shown in the setup sheet. It holds its own key and stop token across the await and leaves at
// once if the widget has been destroyed meanwhile.
QCoro::Task<void> ExternalAssistantSettings::runChatGPTConnection(QString tunnelID, std::filesystem::path client,
                                                                  QString runtimeKey, std::stop_token stop) {
  QPointer<ExternalAssistantSettings> self(this);
  auto connecting = control_->connectChatGPT(tunnelID, client, runtimeKey, bridgeExecutable(), stop);
  auto connected = co_await connecting;
  if (!self) co_return;
  // Only a start that ended cancelled is silent: another failure that came
  // after a cancel is reported as any failure is.
  const bool cancelled = connected ? stop.stop_requested() : std::holds_alternative<OrvanCancellation>(connected.error());
  if (connected && !cancelled) {
    openChatGPT();
  } else if (cancelled) {
    // The connection may have succeeded just before the stop was noticed, so the tunnel is stopped
    // explicitly instead of being left running.
    if (control_) control_->chatGPTConnection().stop();
  } else {
    const QString description = message(connected.error());
    // An open sheet shows the failure directly and keeps the user's typed ID and path. Otherwise
    // showChatGPTSetup opens it, and because that call clears the feedback, the description is set
    // a second time.
    setFeedback(description);
    if (!sheet_ || !sheet_->isVisible()) {
      showChatGPTSetup();
      setFeedback(description);
    }
  }
  // The connection is cleared before changed is emitted, so the redraw sees it as ended. The
  // parameter hides the member of the same name; without this-> only the local copy of the key
  // would be emptied.
  connection_.reset();
  this->runtimeKey.clear();
  emit changed();
}

// Copies the saved tunnel ID, not the one in the field, for pasting into ChatGPT. If no opener is
// set or it reports failure, the message gives the address to open by hand.
void ExternalAssistantSettings::openChatGPT() {
  if (!control_) return;
  copyText(control_->savedTunnelID());
  const bool opened = applications_.openURL && applications_.openURL(OrvanMCPChatGPTConnection::pluginsURL);
  setFeedback(opened ? settingsText("Tunnel ID copied. Finish approving Orvanta in ChatGPT, then select its tools in a "
                                    "conversation. Keep Orvanta running.")
                     : settingsText("ChatGPT could not be opened. Open %1 in your browser to finish setup.")
                           .arg(OrvanMCPChatGPTConnection::pluginsURL.toString()));
}

// Stops the tunnel and leaves MCP access enabled, so a local client is not cut off.
// disableExternalControl is the call that ends both.
void ExternalAssistantSettings::disconnectChatGPT() {
  if (control_) control_->chatGPTConnection().stop();
}

// Spaces around a pasted ID are trimmed here, while the field keeps what was typed. The path and
// the key are passed on unchanged.
void ExternalAssistantSettings::startFromSetup() {
  startChatGPT(tunnelID.trimmed(), std::filesystem::path(clientPath.toStdString()), runtimeKey);
}

// done() emits finished, whose handler clears the key and schedules the sheet's deletion.
void ExternalAssistantSettings::closeChatGPTSetup() {
  cancelConnection();
  if (sheet_) sheet_->done(QDialog::Rejected);
}

void ExternalAssistantSettings::forgetChatGPTConnection() {
  cancelConnection();
  runForget();
}

// A failure leaves the fields as they are and shows the reason. Success empties the ID and the key
// but keeps the client path, since the installed client can serve another tunnel; setFeedback then
// redraws the emptied fields.
QCoro::Task<void> ExternalAssistantSettings::runForget() {
  if (!control_) co_return;
  QPointer<ExternalAssistantSettings> self(this);
  auto forgetting = control_->forgetChatGPTTunnel();
  auto forgotten = co_await forgetting;
  if (!self) co_return;
  if (!forgotten) {
    setFeedback(message(forgotten.error()));
    co_return;
  }
  tunnelID.clear();
  runtimeKey.clear();
  setFeedback(std::nullopt);
}

// The dialog belongs to the sheet when there is one, otherwise to this page. Dismissing it yields
// no value and keeps the current path. A choice goes into clientPath, and changed makes redraw
// copy it to the field and re-evaluate the install hint.
QCoro::Task<> ExternalAssistantSettings::chooseTunnelClient() {
  if (!applications_.chooseExecutable) co_return;
  const QPointer<ExternalAssistantSettings> self(this);
  auto choosing = applications_.chooseExecutable(sheet_ ? static_cast<QWidget*>(sheet_) : this);
  const auto chosen = co_await choosing;
  if (!self || !chosen) co_return;
  clientPath = *chosen;
  emit changed();
}

}  // namespace Orvanta
