// The external assistant section over a real MCP control: the install hint
// before any question, consent, the rows that follow access, the copied
// texts and the message line's order.
#include <QApplication>
#include <QTest>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <fstream>

#include "app/agent-access/mcp/OrvanMCPDesktopExtension.h"
#include "app/shell/settings/ExternalAssistantSettings.h"
#include "app/shell/settings/SettingsRows.h"
#include "tests/app/agent-access/mcp/mcp_server/MCPServerFixture.h"
#include "app/support/EventWait.h"

namespace Orvanta {
namespace {

// Drives the external assistant section over a real MCP control from the server fixture, with its
// four outside actions (finding Claude, opening a file, opening a page, choosing an executable)
// replaced by lambdas that answer from or record into fixture members. The tests act through the
// buttons or the section's own methods, then read the feedback, the message line, the widgets and
// the control's state. Packaging and tunnel starts end later than the call that begins them, so
// the tests wait on the section's or the connection's state before they check the result.
class ExternalAssistantSettingsTest : public OrvantaTest::MCPServerFixture {
 protected:
  ExternalAssistantSettings& section() {
    // Built on the first call, since control_ must exist by then; later calls return the same
    // section, so widget pointers a test has looked up stay valid.
    if (!section_) {
      // The lambdas read the members when they are called, not when they are made, so a test may
      // set claude_ or chosen_ after the section exists.
      ExternalAssistantApplications applications{[this] { return claude_; },
                                                 [this](const QString& application, const QString& file) {
                                                   // Application and file are joined by one space, so a
                                                   // single string shows what was opened and with what.
                                                   // An empty string means that nothing was opened.
                                                   opened_ = application + u' ' + file;
                                                   return true;
                                                 },
                                                 [this](const QUrl& page) {
                                                   pages_.append(page);
                                                   return true;
                                                 },
                                                 [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
                                                   // Nothing is awaited here, so the choice is ready
                                                   // within the call and a test can check the sheet
                                                   // right after chooseTunnelClient(). With chosen_
                                                   // unset the answer is an empty optional.
                                                   co_return std::optional<QString>(chosen_);
                                                 }};
      section_ = std::make_unique<ExternalAssistantSettings>(*control_, std::move(applications));
    }
    return *section_;
  }
  template <typename T>
  T* find(const char* name) {
    return section().findChild<T*>(QString::fromLatin1(name));
  }
  QString messageLine() { return find<QLabel>("externalAssistantMessage")->text(); }
  void TearDown() override {
    // The section was built on a reference to the control, so it goes before the base fixture
    // tears down its own state.
    section_.reset();
    MCPServerFixture::TearDown();
  }

  std::optional<QString> claude_;
  QString opened_;
  QList<QUrl> pages_;
  std::optional<QString> chosen_;
  std::unique_ptr<ExternalAssistantSettings> section_;
};

TEST_F(ExternalAssistantSettingsTest, ClaudeMissingOrConsentDeclinedLeavesAccessOff) {
  // Consent is granted in advance, so the missing application is the one thing that stops this
  // attempt.
  consent_ = true;
  section().connectClaude();
  EXPECT_EQ(section().feedback(), QStringLiteral("Install Claude Desktop first, then click Connect Claude again."));
  EXPECT_FALSE(control_->isEnabled());

  claude_ = QStringLiteral("/usr/bin/claude-desktop");
  consent_ = false;
  section().connectClaude();
  // Declining is not reported as an error, and the install hint left by the first attempt is gone
  // too, since both attempts use the same section.
  EXPECT_FALSE(section().feedback());
  EXPECT_FALSE(control_->isEnabled());
  EXPECT_FALSE(section().isConnecting());
  EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(ExternalAssistantSettingsTest, HidingTheSectionEndsAClaudeConnectionSilently) {
  consent_ = true;
  claude_ = QStringLiteral("/usr/bin/claude-desktop");
  // Shown first because Qt sends no hide event to a widget that is already hidden, and the hide
  // below is what ends the connection.
  section().show();
  section().connectClaude();
  // Without a preparation under way there would be nothing to end, and the checks below would pass
  // without proving anything.
  ASSERT_TRUE(section().isPreparing());
  section().hide();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !section().isConnecting(); }, 60000));
  EXPECT_FALSE(section().isPreparing());
  EXPECT_EQ(find<QPushButton>("connectClaudeButton")->text(), QStringLiteral("Connect Claude"));
  EXPECT_FALSE(section().feedback());
  EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(ExternalAssistantSettingsTest, RowsFollowAccessAndTheEndpointsErrorComesFirst) {
  section().show();
  auto* disclosure = find<SettingsDisclosure>("manualSetupDisclosure");
  // isVisible() is true only when every ancestor is shown too, so the section is shown and the
  // disclosure opened first. Otherwise a hidden row would say nothing about access.
  disclosure->setExpanded(true);
  auto* toggle = find<QCheckBox>("enableMCPAccessToggle");
  auto* copy = find<QPushButton>("copyClaudeConfigurationButton");
  ASSERT_TRUE(toggle && copy);
  EXPECT_FALSE(copy->isVisible());
  EXPECT_FALSE(find<QPushButton>("disableExternalControlButton")->isVisible());
  // The setup guide is a caption-sized link to the developer guide.
  auto* guide = find<QLabel>("tunnelGuideLink");
  ASSERT_TRUE(guide);
  EXPECT_LT(guide->font().pointSizeF(), toggle->font().pointSizeF());
  EXPECT_TRUE(guide->text().contains(QStringLiteral("https://developers.openai.com/api/docs/guides/secure-mcp-tunnels")));
  const auto labels = section().findChildren<QLabel*>();
  EXPECT_TRUE(std::ranges::any_of(labels, [](const QLabel* label) {
    return label->text().endsWith(
        QStringLiteral("Keep Orvanta running while connected. File pickers and Linux permissions require interaction on "
                       "this computer."));
  }));

  toggle->click();
  ASSERT_TRUE(control_->isEnabled());
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_TRUE(copy->isVisible());
  copy->click();
  // The last argument turns exceptions off, so malformed clipboard text gives a discarded value
  // instead of throwing.
  const auto copied = AIJSONValue::parse(QApplication::clipboard()->text().toStdString(), nullptr, false);
  EXPECT_EQ(copied["mcpServers"]["orvanta"]["args"][1], control_->grantFile().string());
  EXPECT_EQ(messageLine(), QStringLiteral("Configuration copied. Add it to your MCP client's settings and restart that client."));
  find<QPushButton>("copyTunnelCommandButton")->click();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("tunnel-client init ")));

  // The sanitizer build's bridge is over the helper limit: the package's own message.
  claude_ = QStringLiteral("/usr/bin/claude-desktop");
  section().connectClaude();
  // Checked before the event loop runs again: connectClaude() itself enters the preparing state
  // and disables the button, so a second click cannot begin another connection.
  EXPECT_TRUE(section().isPreparing());
  EXPECT_EQ(find<QPushButton>("connectClaudeButton")->text(), QStringLiteral("Preparing connection…"));
  EXPECT_FALSE(find<QPushButton>("connectClaudeButton")->isEnabled());
  // Packaging runs off the main thread: wait for it in real time, not in rounds.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !section().isConnecting(); }, 60000));
  EXPECT_FALSE(section().isPreparing());
  // The size of the built bridge decides the outcome. Above the limit the package is refused with
  // missingHelper; at or below it, Orvanta.mcpb is opened from the grant file's own directory.
  if (std::filesystem::file_size(ExternalAssistantSettings::bridgeExecutable()) > extensionHelperByteLimit) {
    EXPECT_EQ(section().feedback(), Orvanta::message(OrvanMCPDesktopExtensionError::missingHelper));
  } else {
    EXPECT_EQ(opened_, *claude_ + u' ' + QString::fromStdString((control_->grantFile().parent_path() / "Orvanta.mcpb").string()));
    EXPECT_EQ(section().feedback(),
              QStringLiteral("Finish installing Orvanta in Claude. Then ask Claude to read or control a Orvanta module."));
  }

  find<QPushButton>("disableExternalControlButton")->click();
  EXPECT_FALSE(control_->isEnabled());
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(copy->isVisible());
  EXPECT_FALSE(find<QLabel>("externalAssistantMessage")->isVisible());

  // A failed restart's text stands in the line until the endpoint serves again.
  store().set(OrvanMCPControl::enabledKey, DefaultsValue(true));
  // ofstream creates no directories, so the grant's directory is made first. With access stored as
  // enabled and an empty object as the grant, restore() ends with an error message.
  std::filesystem::create_directories(control_->grantFile().parent_path());
  std::ofstream(control_->grantFile()) << "{}";
  control_->restore();
  ASSERT_TRUE(control_->errorMessage());
  // Copying normally puts its own confirmation in the line; here the control's error keeps its
  // place.
  section().copyTunnelCommand();
  EXPECT_EQ(messageLine(), *control_->errorMessage());
}

TEST_F(ExternalAssistantSettingsTest, TheChatGPTSheetStartsTheTunnelAndHandsOverToChatGPT) {
  const QString tunnel = QStringLiteral("tunnel_0123456789abcdef0123456789abcdef");
  // A timeout is dropped here, so each wait is followed by a check that fails if the state was not
  // reached.
  const auto waitFor = [](const std::function<bool()>& done) {
    (void)OrvantaTest::waitUntil(done);
  };
  section().show();
  // Nothing saved: the sheet opens, empty, with the install hint.
  find<QPushButton>("connectChatGPTButton")->click();
  ASSERT_TRUE(section().chatGPTSetup());
  QDialog* sheet = section().chatGPTSetup();
  EXPECT_TRUE(sheet->isVisible());
  const auto inSheet = [&](const char* name) { return sheet->findChild<QWidget*>(QString::fromLatin1(name)); };
  EXPECT_TRUE(inSheet("tunnelInstallHint")->isVisible());
  EXPECT_FALSE(inSheet("startTunnelButton")->isEnabled());
  // Debian has no package of the client: the hint says so and copies no
  // other system's install command.
  QStringList hint;
  for (const auto* label : inSheet("tunnelInstallHint")->findChildren<QLabel*>()) hint.append(label->text());
  EXPECT_TRUE(hint.contains(QStringLiteral("OpenAI's tunnel client has no Debian package: install it as its "
                                           "instructions describe, into /usr/local/bin or /usr/bin, then choose its "
                                           "executable or reopen these settings.")))
      << hint.join(u'|').toStdString();
  EXPECT_FALSE(hint.join(u' ').contains(QStringLiteral("brew"), Qt::CaseInsensitive));
  for (const auto* button : sheet->findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->text().contains(QStringLiteral("command"), Qt::CaseInsensitive)) << button->text().toStdString();
  }

  // Blanks only: Start is enabled, and the trimmed, empty ID is refused.
  chosen_ = QString::fromStdString(fakeTunnelClient("ready").string());
  section().chooseTunnelClient();
  EXPECT_FALSE(inSheet("tunnelInstallHint")->isVisible());
  section().tunnelID = QStringLiteral("   ");
  // The ID is set directly on the section instead of typed, so changed() is emitted by hand to
  // bring the sheet up to date.
  emit section().changed();
  EXPECT_TRUE(inSheet("startTunnelButton")->isEnabled());
  section().startFromSetup();
  waitFor([&] { return !section().isConnecting(); });
  EXPECT_EQ(section().feedback(), QStringLiteral("Enter the tunnel ID from OpenAI Platform tunnel settings."));
  EXPECT_EQ(static_cast<QLabel*>(inSheet("chatGPTSetupMessage"))->text(), *section().feedback());
  // Access stays on although the ID was refused.
  EXPECT_TRUE(control_->isEnabled()) << "the start enabled access behind consent";

  section().tunnelID = tunnel;
  section().runtimeKey = QStringLiteral("sk-typed");
  section().startFromSetup();
  waitFor([&] { return !section().isConnecting(); });
  ASSERT_EQ(control_->chatGPTConnection().state(), OrvanMCPChatGPTConnection::State::running)
      << section().feedback().value_or(QString()).toStdString();
  // The typed key is dropped once the tunnel runs; the later start from the section's button works
  // from the saved one.
  EXPECT_TRUE(section().runtimeKey.isEmpty());
  EXPECT_EQ(QApplication::clipboard()->text(), tunnel);
  // value(0) gives an empty URL when no page was opened, so that case fails the comparison instead
  // of reading past the list.
  EXPECT_EQ(pages_.value(0), OrvanMCPChatGPTConnection::pluginsURL);
  EXPECT_TRUE(find<QWidget>("tunnelRunningRow")->isVisible());
  EXPECT_EQ(find<QPushButton>("connectChatGPTButton")->text(), QStringLiteral("Open ChatGPT"));
  EXPECT_TRUE(inSheet("forgetChatGPTButton")->isVisible());

  section().closeChatGPTSetup();
  // The pointer is still read after closing, so closing has to hide the sheet and not delete it at
  // once.
  EXPECT_FALSE(sheet->isVisible());
  section().disconnectChatGPT();
  waitFor([&] { return control_->chatGPTConnection().state() == OrvanMCPChatGPTConnection::State::stopped; });

  // Saved: the section's button starts at once with the saved key.
  pages_.clear();
  find<QPushButton>("connectChatGPTButton")->click();
  waitFor([&] { return !section().isConnecting(); });
  EXPECT_EQ(control_->chatGPTConnection().state(), OrvanMCPChatGPTConnection::State::running);
  EXPECT_EQ(pages_.size(), 1);
  section().forgetChatGPTConnection();
  waitFor([&] { return control_->chatGPTConnection().state() == OrvanMCPChatGPTConnection::State::stopped; });
  EXPECT_TRUE(control_->savedTunnelID().isEmpty());
  EXPECT_TRUE(section().tunnelID.isEmpty());
}

// A cancel while the start runs is silent only when the start ends
// cancelled: a failure that comes after it is reported, with the sheet.
TEST_F(ExternalAssistantSettingsTest, AFailureAfterACancelIsReportedWithTheSheet) {
  section().show();
  // The save waits at this gate until the test opens it, and then ends with the failure set below.
  // That leaves time to cancel in the middle of the start.
  keychain_->heldSave.emplace();
  keychain_->saveFailure = KeychainError::failed;
  section().tunnelID = QStringLiteral("tunnel_0123456789abcdef0123456789abcdef");
  section().runtimeKey = QStringLiteral("sk-typed");
  section().clientPath = QString::fromStdString(fakeTunnelClient("ready").string());
  section().startFromSetup();
  // The cancel must come after the save has begun; an earlier one could end the start as
  // cancelled, which is the silent case.
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return keychain_->saves == 1; })) << "the key's save was never reached";
  ASSERT_TRUE(section().isConnecting());
  section().closeChatGPTSetup();
  keychain_->heldSave->open();
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !section().isConnecting(); }));
  EXPECT_EQ(section().feedback(), message(OrvanMCPTunnelError::keychain));
  // The sheet closed by the cancel is open again, so the failure is shown where the start was
  // made.
  ASSERT_TRUE(section().chatGPTSetup());
  EXPECT_TRUE(section().chatGPTSetup()->isVisible());
  // The typed key is dropped after a failed start as well.
  EXPECT_TRUE(section().runtimeKey.isEmpty());
  EXPECT_TRUE(OrvantaTest::waitUntil(
      [&] { return control_->chatGPTConnection().state() == OrvanMCPChatGPTConnection::State::stopped; }));
}

}  // namespace
}  // namespace Orvanta
