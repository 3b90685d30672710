// The external assistant section over a real MCP control: the install hint
// before any question, consent, the rows that follow access, the copied
// texts and the message line's order.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>

#include <fstream>

#include "app/created-modules/mcp/OrvanMCPDesktopExtension.h"
#include "app/shell/settings/ExternalAssistantSettings.h"
#include "app/shell/settings/SettingsRows.h"
#include "tests/app/created-modules/mcp/mcp_server/MCPServerFixture.h"

namespace Orvanta {
namespace {

class ExternalAssistantSettingsTest : public OrvantaTest::MCPServerFixture {
 protected:
  ExternalAssistantSettings& section() {
    if (!section_) {
      ExternalAssistantApplications applications{[this] { return claude_; },
                                                 [this](const QString& application, const QString& file) {
                                                   opened_ = application + u' ' + file;
                                                   return true;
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
    section_.reset();
    MCPServerFixture::TearDown();
  }

  std::optional<QString> claude_;
  QString opened_;
  std::unique_ptr<ExternalAssistantSettings> section_;
};

TEST_F(ExternalAssistantSettingsTest, ClaudeMissingOrConsentDeclinedLeavesAccessOff) {
  consent_ = true;
  section().connectClaude();
  EXPECT_EQ(section().feedback(), QStringLiteral("Install Claude Desktop first, then click Connect Claude again."));
  EXPECT_FALSE(control_->isEnabled());

  claude_ = QStringLiteral("/usr/bin/claude-desktop");
  consent_ = false;
  section().connectClaude();
  EXPECT_FALSE(section().feedback());
  EXPECT_FALSE(control_->isEnabled());
  EXPECT_FALSE(section().isConnecting());
  EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(ExternalAssistantSettingsTest, RowsFollowAccessAndTheEndpointsErrorComesFirst) {
  section().show();
  auto* disclosure = find<SettingsDisclosure>("manualSetupDisclosure");
  disclosure->setExpanded(true);
  auto* toggle = find<QCheckBox>("enableMCPAccessToggle");
  auto* copy = find<QPushButton>("copyClaudeConfigurationButton");
  ASSERT_TRUE(toggle && copy);
  EXPECT_FALSE(copy->isVisible());
  EXPECT_FALSE(find<QPushButton>("disableExternalControlButton")->isVisible());

  toggle->click();
  ASSERT_TRUE(control_->isEnabled());
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_TRUE(copy->isVisible());
  copy->click();
  const auto copied = AIJSONValue::parse(QApplication::clipboard()->text().toStdString(), nullptr, false);
  EXPECT_EQ(copied["mcpServers"]["orvanta"]["args"][1], control_->grantFile().string());
  EXPECT_EQ(messageLine(), QStringLiteral("Configuration copied. Add it to your MCP client's settings and restart that client."));
  find<QPushButton>("copyTunnelCommandButton")->click();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("tunnel-client init ")));

  // The sanitizer build's bridge is over the helper limit: the package's own message.
  claude_ = QStringLiteral("/usr/bin/claude-desktop");
  section().connectClaude();
  EXPECT_TRUE(section().isPreparing());
  EXPECT_EQ(find<QPushButton>("connectClaudeButton")->text(), QStringLiteral("Preparing connection…"));
  EXPECT_FALSE(find<QPushButton>("connectClaudeButton")->isEnabled());
  for (int round = 0; round < 2000 && section().isConnecting(); ++round) QApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(section().isPreparing());
  if (std::filesystem::file_size(ExternalAssistantSettings::bridgeExecutable()) > extensionHelperByteLimit) {
    EXPECT_EQ(section().feedback(), Orvanta::message(OrvanMCPDesktopExtensionError::missingHelper));
  } else {
    EXPECT_EQ(opened_, *claude_ + u' ' + QString::fromStdString((control_->grantFile().parent_path() / "Orvanta.mcpb").string()));
  }

  find<QPushButton>("disableExternalControlButton")->click();
  EXPECT_FALSE(control_->isEnabled());
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(copy->isVisible());
  EXPECT_FALSE(find<QLabel>("externalAssistantMessage")->isVisible());

  // A failed restart's text stands in the line until the endpoint serves again.
  store().set(OrvanMCPControl::enabledKey, DefaultsValue(true));
  std::filesystem::create_directories(control_->grantFile().parent_path());
  std::ofstream(control_->grantFile()) << "{}";
  control_->restore();
  ASSERT_TRUE(control_->errorMessage());
  section().copyTunnelCommand();
  EXPECT_EQ(messageLine(), *control_->errorMessage());
}

}  // namespace
}  // namespace Orvanta
