// A message typed into the AI Chat card on an X server with two monitors
// reaches a loopback provider with the key of the test's private keyring,
// the list shows its thinking row while the turn runs, and the answer
// appears in the card's message list; with the input then pinned to the
// stack's bottom, the composer moves into the strip under the card.
// Screenshots of both are kept under test-artifacts/.
//
// The provider's address can only be moved inside a test process, so a
// second run of this executable (on the xcb platform) runs the model, the
// desktop, the chat session and its dictation as the application wires
// them, and the first run types into the card through the X server.
#include "TestPaths.h"
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/prompts/AIChatDictationModel.h"
#include "app/assistant/providers/AIAPIKeyStore.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/chat/AIChatMessageTextView.h"
#include "app/chat/AIChatModuleViews.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/chat/PersistentAIChatComposer.h"
#include "app/common/DesktopModule.h"
#include "app/platform/keychain/KeychainStore.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/model/settings-store/SettingsStore.h"
#include "app/support/GUIStalls.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/EventWait.h"
#include "app/support/TestProcesses.h"
#include "app/support/PrivateKeyring.h"
#include "app/support/RecordedReplyServer.h"

namespace {

using namespace std::chrono_literals;
using namespace Orvanta;
using OrvantaTest::waitFor;

// The same executable plays both parts, and this variable tells them apart: when it is set, the
// desktop test runs and the two-screen fixture skips itself; when it is not, the reverse. Without
// the check in both places the second run would start a third.
constexpr const char* childVariable = "ORVANTA_CHAT_CARD_DESKTOP";
constexpr const char* configVariable = "ORVANTA_CHAT_CARD_CONFIG";
const QString typed = QStringLiteral("hello loopback");
const QString answer = QStringLiteral("Hello from the loopback provider");

// Every built-in module hidden but the AI Chat, on the left.
void onlyTheChat(UserDefaults& defaults) {
  // Goes through the settings' own table of module keys, so a module added there later is hidden
  // as well without a change here.
  for (const auto& keys : Settings::moduleSettingKeys()) {
    const DesktopModule module = keys.module;
    defaults.set(keys.visibilityKey, module == DesktopModule::aiChat);
  }
  defaults.set("aiChatSide", QStringLiteral("left"));
  defaults.set("desktopDisplayMode", QStringLiteral("mirror"));
  defaults.set("usesDarkDesktopAppearance", true);
  defaults.set("tessarineHasShownShowDesktopShortcutRecommendation", true);
  // With personal keys on and xAI as the provider, the message goes to the provider address that
  // the second run overrides, signed with the key from the keyring.
  defaults.set("usesPersonalAIKeys", true);
  defaults.set("aiProvider", QStringLiteral("xAI"));
}

// The second run: the application's pieces on the dummy server.
TEST(ChatCardDesktop, AnswersTheTypedMessage) {
  if (qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "started by ChatCardOnTwoScreens";
  OrvantaTest::RecordedReplyServer provider;
  ASSERT_TRUE(provider.start());
  overrideProviderBaseURLForTesting(provider.baseURL());
  // The one reply the server has to give. The answer is spliced into the JSON without escaping, so
  // the constant must stay free of quotes, backslashes and line breaks.
  provider.responses = {{200, "application/json",
                         QByteArray(R"({"choices":[{"message":{"content":")") + answer.toUtf8() +
                             R"("},"finish_reason":"stop"}]})"}};
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, qEnvironmentVariable(configVariable).toStdString());
  ASSERT_TRUE(defaults.has_value());
  QTemporaryDir workspace;

  auto session = std::make_unique<AIChatSessionModel>(workspace.path().toStdString(), false);
  // The plain pointer is taken before the session moves into the services, because the test still
  // needs the session after the model owns it.
  AIChatSessionModel* chat = session.get();
  AppModelServices services;
  services.aiChatSession = std::move(session);
  services.keychain = makeSecretServiceKeychainStore();
  services.workServices.aiChatDictation = std::make_unique<AIChatDictationModel>(AIChatDictationEnvironment::standard());
  AppModel model(**defaults, std::move(services));
  installAIChatModuleViews();
  QtScreenProvider screens;
  AppDelegate delegate(**defaults, screens);
  delegate.connect(model);
  QCoro::waitFor(chat->waitForHistoryLoad());
  // The keys are read asynchronously, so the test waits until the model knows the xAI key. A
  // message sent before that would not carry it.
  model.refreshAIProviderKeys();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.usesPersonalAIKey(AIProvider::xAI); }, 10000))
      << "the key in the keyring was not found";

  // The card's composer, once it is on the screen.
  PersistentAIChatComposer* composer = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (auto* widget : QApplication::allWidgets()) {
          auto* view = qobject_cast<DesktopAIChatModuleView*>(widget);
          if (view && view->isVisible() && !view->isDetached()) composer = view->composer();
        }
        return composer && composer->isVisible() && composer->isEnabled();
      },
      30000))
      << "the chat card did not appear";
  // Made after the card has appeared, so the work of starting up lies outside the stretch it
  // watches; it then lasts to the end of the test.
  const OrvantaTest::LongStallCheck stalls;
  // Where the composer stays once the desktop has laid itself out.
  ASSERT_TRUE(OrvantaTest::waitUntilSteady([&] { return composer->mapToGlobal(composer->rect().center()); },
                                           std::chrono::milliseconds(500)));
  // While the turn runs the list shows that an answer is being produced.
  bool thinkingShown = false;
  // The row is looked for inside the signal and not by polling, because a turn against a loopback
  // server can be over between two polls.
  const auto watching = QObject::connect(chat, &AIChatSessionModel::isSendingChanged, [&] {
    if (!chat->isSending()) return;
    for (auto* widget : QApplication::allWidgets()) {
      if (widget->objectName() == u"aiChatThinkingRow") thinkingShown = true;
    }
  });
  const QPoint centre = composer->mapToGlobal(composer->rect().center());
  // First word of a small line protocol on standard output: the first run waits for COMPOSER with
  // the two screen coordinates, then for ANSWERED, then for PINNED.
  std::printf("COMPOSER %d %d\n", centre.x(), centre.y());
  // Standard output is a pipe here and so is fully buffered; without the flush the line would stay
  // in this process while the first run waits for it.
  std::fflush(stdout);

  // Not sending is also true before anything has been typed, so the count is needed too: the typed
  // message and its answer make two.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !chat->isSending() && chat->messages().size() >= 2; }, 30000))
      << "no answer; draft: " << chat->draft().toStdString();
  // The lambda refers to a local that is destroyed before the model and its session, so the
  // connection is cut while both still exist.
  QObject::disconnect(watching);
  EXPECT_TRUE(thinkingShown) << "no thinking row while the turn ran";
  ASSERT_EQ(provider.requests.size(), 1);
  EXPECT_EQ(provider.requests.front().path, "/v1/chat/completions");
  EXPECT_EQ(provider.requests.front().headers.value("authorization"), "Bearer xai-loopback-key");
  EXPECT_TRUE(provider.requests.front().body.contains(typed.toUtf8())) << provider.requests.front().body.toStdString();
  bool shown = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (auto* widget : QApplication::allWidgets()) {
          auto* text = qobject_cast<AIChatMessageTextView*>(widget);
          if (text && text->isVisible() && text->text() == answer) shown = true;
        }
        return shown;
      },
      10000))
      << "the answer is not in the message list";
  // The first run takes its picture as soon as it reads the next line, so the window gets half a
  // second of event loop to finish drawing.
  QTest::qWait(500);
  std::printf("ANSWERED\n");
  std::fflush(stdout);
  // Holds the window as it is until the first run has taken its picture and written a line. The
  // limit ends this process if the first run has gone.
  ASSERT_TRUE(OrvantaTest::waitUntil([] { return OrvantaTest::lineOnStandardInput(0); }, std::chrono::minutes(3)))
      << "the first run did not say to go on";

  // Pinned to the stack's bottom, the composer moves out of the card into
  // the strip under it.
  model.setPinsAIChatInputToStackBottom(true);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Both flags start from false on each poll. The strip is a chat view too, so
        // showsOnlyControls() keeps its own composer from being counted as the card's.
        bool strip = false, cardComposer = false;
        for (auto* widget : QApplication::allWidgets()) {
          if (widget->objectName() == u"pinnedChatControls" && widget->isVisible()) strip = true;
          auto* view = qobject_cast<DesktopAIChatModuleView*>(widget);
          if (view && !view->showsOnlyControls() && !view->isDetached() && view->composer()->isVisible()) {
            cardComposer = true;
          }
        }
        return strip && !cardComposer;
      },
      10000))
      << "the pinned controls did not replace the card's composer";
  QTest::qWait(500);
  std::printf("PINNED\n");
  std::fflush(stdout);
  ASSERT_TRUE(OrvantaTest::waitUntil([] { return OrvantaTest::lineOnStandardInput(0); }, std::chrono::minutes(3)))
      << "the first run did not say to go on";
  overrideProviderBaseURLForTesting({});
}

class ChatCardOnTwoScreens : public OrvantaTest::PrivateKeyringTest {
 protected:
  // A missing tool fails the test in CI, where setup is expected to install it, and skips it
  // elsewhere. The check comes first, so that no keyring or server is started for a test that
  // cannot run.
  void SetUp() override {
    if (!qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "the second run";
    const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({"xwininfo", "xdotool", "import"});
    if (!missing.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server";
    }
    PrivateKeyringTest::SetUp();
    // A skip or a fatal failure in the base class returns from that function alone, so it has to
    // be asked for here before more is started.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(startKeyring());
    ASSERT_TRUE(server_.start(131));
  }

  // The second run's next line that starts with `prefix`.
  std::optional<QByteArray> lineStarting(const QByteArray& prefix) {
    // Reads on past lines with another prefix, such as the test runner's own output, and drops
    // them, so the lines must be awaited in the order the second run prints them. If that process
    // ends, the wait ends early with no value, and the caller prints what is left of its output.
    std::optional<QByteArray> found;
    waitFor(
        [&] {
          desktop_.waitForReadyRead(100);
          while (desktop_.canReadLine()) {
            const QByteArray line = desktop_.readLine().trimmed();
            if (line.startsWith(prefix)) found = line;
          }
          return found.has_value() || desktop_.state() == QProcess::NotRunning;
        },
        60s);
    return found;
  }

  // Declared before the process so that it is destroyed after it: QProcess kills a child that is
  // still running, and that happens while its X server is still up.
  OrvantaTest::DummyTwoScreenServer server_;
  QProcess desktop_;
};

TEST_F(ChatCardOnTwoScreens, ATypedMessageReachesTheProviderAndItsAnswerIsShown) {
  const AIAPIKeyStore keys(AIAPIKeyStore::defaultService(), makeSecretServiceKeychainStore());
  auto saving = keys.setAPIKeyAsync(QStringLiteral("xai-loopback-key"), AIProvider::xAI);
  // The key has to be in the keyring before the second run starts, because that process opens its
  // own store and reads the key from there.
  ASSERT_TRUE(QCoro::waitFor(saving).has_value());
  auto environment = server_.applicationEnvironment();
  ASSERT_TRUE(environment);
  {
    // The block closes these settings before the second run opens the same folder, and
    // synchronize() makes sure that the values have been written by then.
    auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, server_.configHome().toStdString());
    ASSERT_TRUE(defaults.has_value());
    onlyTheChat(**defaults);
    ASSERT_TRUE((*defaults)->synchronize().has_value());
  }
  environment->insert(childVariable, "1");
  environment->insert(configVariable, server_.configHome());
  desktop_.setProcessEnvironment(*environment);
  // Kept apart so that warnings on standard error cannot land in the middle of a protocol line.
  desktop_.setProcessChannelMode(QProcess::SeparateChannels);
  desktop_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ChatCardDesktop.*"});
  ASSERT_TRUE(desktop_.waitForStarted(10000));

  const auto composer = lineStarting("COMPOSER");
  ASSERT_TRUE(composer) << desktop_.readAllStandardOutput().toStdString()
                        << desktop_.readAllStandardError().toStdString();
  // "COMPOSER 960 540" splits into three parts; the second and third are the point to click.
  const QList<QByteArray> at = composer->split(' ');
  ASSERT_EQ(at.size(), 3);
  // The pointer is moved, the field clicked and the text typed with pauses between them, because
  // xdotool returns before the application has handled the events. Typing before the click has
  // given the field its focus would lose letters.
  ASSERT_TRUE(server_.tool("xdotool", {"mousemove", QString::fromLatin1(at[1]), QString::fromLatin1(at[2])}));
  QThread::msleep(200);
  ASSERT_TRUE(server_.tool("xdotool", {"click", "1"}));
  QThread::msleep(300);
  ASSERT_TRUE(server_.tool("xdotool", {"type", "--delay", "20", typed}));
  QThread::msleep(200);
  ASSERT_TRUE(server_.tool("xdotool", {"key", "Return"}));

  ASSERT_TRUE(lineStarting("ANSWERED")) << desktop_.readAllStandardOutput().toStdString()
                                        << desktop_.readAllStandardError().toStdString();
  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  EXPECT_TRUE(server_.tool("import", {"-window", "root", QString::fromStdString((artifacts / "chat-card.png").string())}));
  // Any line releases the second run. It is written after the picture is taken, since the composer
  // leaves the card as soon as the line arrives.
  desktop_.write("pin\n");
  ASSERT_TRUE(lineStarting("PINNED")) << desktop_.readAllStandardOutput().toStdString()
                                      << desktop_.readAllStandardError().toStdString();
  EXPECT_TRUE(server_.tool("import", {"-window", "root",
                                      QString::fromStdString((artifacts / "chat-card-pinned.png").string())}));
  desktop_.write("done\n");

  ASSERT_TRUE(desktop_.waitForFinished(30000));
  const QString output = QString::fromLocal8Bit(desktop_.readAllStandardOutput() + desktop_.readAllStandardError());
  EXPECT_EQ(desktop_.exitCode(), 0) << output.toStdString();
  EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
  // Undefined-behaviour reports begin like this and by default do not change the exit code, so the
  // output has to be searched as well.
  EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
  // A skipped test also exits with 0. This line proves that the desktop test ran and passed.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
