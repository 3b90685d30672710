// A realtime voice session from the AI Chat card on the two-screen dummy X
// server, with the OpenAI key in a private keyring, a private sound server
// and the scripted voice service as the OpenAI realtime host: the voice
// button starts the session, speech played into the microphone `mic`
// reaches the service as audio, the service's transcript shows in the chat,
// its spoken reply is heard on the output's monitor, its module call hides
// the calculator on the desktop, and the stop button closes the socket with
// 1000.
//
// As in the chat's own end-to-end test, a second run of this executable (on
// the xcb platform) runs the model, the desktop, the chat and the voice as
// the application wires them, since the provider's address moves only
// inside a test process; the first run clicks and speaks.
#include "TestPaths.h"
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/prompts/AIAppDataTextSources.h"
#include "app/commands/control/AIAppToolRoute.h"
#include "app/commands/control/AIModuleControlTextSources.h"
#include "app/commands/control/AIModuleGuides.h"
#include "app/assistant/providers/AIAPIKeyStore.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/chat/AIChatModuleViews.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/assistant/voice/XAIRealtimeVoice.h"
#include "app/common/DesktopModule.h"
#include "app/platform/keychain/KeychainStore.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/model/settings-store/SettingsStore.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/EventWait.h"
#include "app/support/PrivateKeyring.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/ScriptedRealtimeServer.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace std::chrono_literals;
using namespace Orvanta;
using OrvantaTest::waitFor;

// The first variable tells the two runs apart: where it is set, the desktop test runs and the
// two-screen fixture skips. The second carries the folder whose settings the first run has
// prepared.
constexpr const char* voiceChildVariable = "ORVANTA_VOICE_SESSION_DESKTOP";
constexpr const char* voiceConfigVariable = "ORVANTA_VOICE_SESSION_CONFIG";
// Used three ways: espeak-ng speaks it, the scripted service sends it as the transcript, and the
// chat is searched for it. The service recognises no speech, so the transcript matches whatever
// the audio sounded like.
const QString spokenRequest = QStringLiteral("Hide the calculator.");

// A 440 Hz sine as 16-bit little-endian mono samples at 24 kHz, in base64. For 1.5 seconds that is
// 36,000 samples, 72,000 bytes and 96,000 base64 characters.
QByteArray toneBase64(double seconds) {
  QByteArray pcm;
  const int frames = static_cast<int>(seconds * 24'000);
  for (int index = 0; index < frames; ++index) {
    char two[2];
    qToLittleEndian(static_cast<std::int16_t>(12'000 * std::sin(2 * std::numbers::pi * 440 * index / 24'000.0)), two);
    pcm.append(two, 2);
  }
  return pcm.toBase64();
}

// The loudest sample of an append message's audio.
int appendPeak(const QString& text) {
  // Parsing is told not to throw, so malformed text becomes a discarded value, fails the object
  // check and gives -1 like any other kind of message. A silent append gives 0, which keeps the
  // two apart.
  const QByteArray bytes = text.toUtf8();
  const auto message = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (!message.is_object() || message.value("type", "") != "input_audio_buffer.append") return -1;
  const QByteArray audio = QByteArray::fromBase64(QByteArray::fromStdString(message.value("audio", "")));
  int peak = 0;
  // The bound needs a whole pair of bytes, so an odd last byte is ignored. Widening to int before
  // abs() matters for -32768, whose magnitude does not fit in 16 bits.
  for (qsizetype index = 0; index + 1 < audio.size(); index += 2) {
    peak = std::max(peak, std::abs(static_cast<int>(qFromLittleEndian<std::int16_t>(audio.constData() + index))));
  }
  return peak;
}

// Gives null until a widget of that name is both visible and enabled, so callers poll it while the
// desktop builds itself. The first such widget decides: if it is not a Widget, the cast makes the
// answer null and the search goes no further.
template <typename Widget = QWidget>
Widget* visibleWidget(const QString& name) {
  for (auto* widget : QApplication::allWidgets()) {
    if (widget->objectName() == name && widget->isVisible() && widget->isEnabled()) return qobject_cast<Widget*>(widget);
  }
  return nullptr;
}

// Writes a line such as "VOICE 120 640", the three space-separated fields that clickAt() splits in
// the first run. The position is global because the click is made on the X server, outside this
// process.
void printAt(const char* what, QWidget* widget) {
  const QPoint centre = widget->mapToGlobal(widget->rect().center());
  std::printf("%s %d %d\n", what, centre.x(), centre.y());
  std::fflush(stdout);
}

// Standard output is a pipe here and would be buffered in blocks. Without the flush the line could
// stay in this process while lineStarting() in the first run waits out its time.
void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// The second run: the application's pieces on the dummy server.
TEST(VoiceSessionDesktop, RunsASpokenTurn) {
  if (qEnvironmentVariableIsEmpty(voiceChildVariable)) GTEST_SKIP() << "started by VoiceSessionOnTwoScreens";
  OrvantaTest::ScriptedRealtimeServer service;
  ASSERT_TRUE(service.start());
  // Comes before the chat and the voice are built, so the session started by the click meets the
  // scripted service.
  overrideProviderBaseURLForTesting(service.baseURL());
  auto defaults =
      UserDefaults::open(UserDefaults::standardSuiteName, qEnvironmentVariable(voiceConfigVariable).toStdString());
  ASSERT_TRUE(defaults.has_value());
  QTemporaryDir workspace;
  auto session = std::make_unique<AIChatSessionModel>(workspace.path().toStdString(), false);
  // The services take ownership below, so this plain pointer is what the test keeps for reading
  // the messages. The voice's pointer is kept the same way.
  AIChatSessionModel* chat = session.get();
  AppModelServices services;
  services.aiChatSession = std::move(session);
  services.keychain = makeSecretServiceKeychainStore();
  services.xAIRealtimeVoice = std::make_unique<XAIRealtimeVoice>();
  auto* voice = static_cast<XAIRealtimeVoice*>(services.xAIRealtimeVoice.get());
  AppModel model(**defaults, std::move(services));
  // Module control's texts, which the voice's instructions carry.
  installAIAppDataTextSources(std::make_shared<AIModuleControlTextSources>(&model));
  // A shared pointer to null still runs its deleter, which makes this a scope guard that also
  // works when an assertion returns early. Declared after the model, it runs before the model is
  // destroyed, while the address held by the text sources is still valid.
  const std::shared_ptr<void> uninstall(nullptr, [](void*) { installAIAppDataTextSources(nullptr); });
  chat->setAppActionPerformer(makeAppActionPerformer(model));
  installAIChatModuleViews();
  QtScreenProvider screens;
  AppDelegate delegate(**defaults, screens);
  delegate.connect(model);
  QCoro::waitFor(chat->waitForHistoryLoad());
  model.refreshAIProviderKeys();
  // The wait keeps the event loop turning until the key that the first run stored is in use.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.usesPersonalAIKey(AIProvider::openAI); }, 10'000))
      << "the key in the keyring was not found";
  // The later check that the calculator is hidden would prove nothing if it had never been shown.
  ASSERT_TRUE(model.isModuleVisible(DesktopModule::calculator));

  QWidget* button = nullptr;
  // The predicate also assigns button, which therefore holds the widget once the wait succeeds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (button = visibleWidget(QStringLiteral("aiChatVoiceButton"))); }, 30'000))
      << "the voice button did not appear";
  // Where the button stays once the desktop has laid itself out.
  ASSERT_TRUE(OrvantaTest::waitUntilSteady([&] { return button->mapToGlobal(button->rect().center()); },
                                           std::chrono::milliseconds(500)));
  printAt("VOICE", button);

  // A socket can be open before it has carried anything, so the wait asks for a first message too;
  // the checks below read received.first().
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.latest() && !service.latest()->received.isEmpty(); }, 30'000))
      << "no socket reached the service";
  auto peer = service.latest();
  EXPECT_EQ(peer->url.path(), "/v1/realtime");
  EXPECT_EQ(peer->authorization, "Bearer sk-openai-loopback");
  EXPECT_TRUE(peer->received.first().contains("\"session.update\""));
  {
    const QByteArray update = peer->received.first().toUtf8();
    const auto sent = nlohmann::json::parse(update.constData(), update.constData() + update.size(), nullptr, false);
    const QString instructions =
        QString::fromStdString(sent.is_object() ? sent["session"].value("instructions", "") : std::string());
    // The blank lines on both sides require the two texts to be next to each other, in this order,
    // and set apart from the instructions around them.
    EXPECT_TRUE(instructions.contains("\n\n" + voiceAppControlPrompt() + "\n\n" + synthesizerPlaybackNote() + "\n\n"))
        << "the session was not told how to operate the modules";
  }
  // The service says nothing by itself, so the test plays its part line by line. This answers the
  // session.update checked above, before the wait for the microphone.
  peer->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == XAIRealtimeVoicePhase::listening; }, 15'000))
      << "the microphone did not start: " << voice->statusText().toStdString();
  EXPECT_TRUE(voice->echoCancellationIsActive());
  // The first run waits for this line before it plays any speech, so the opening words are not
  // spoken to a closed microphone.
  say("LISTENING");

  // The speech the first run plays into `mic`.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::ranges::any_of(peer->received, [](const QString& text) { return appendPeak(text) > 1'500; }); },
      30'000))
      << "no spoken audio reached the service";
  // Reached once an append message has peaked above 1,500 of the 32,767 a sample can hold, so
  // silence or faint noise sent by the microphone does not count as speech.
  say("HEARD");

  peer->say(QStringLiteral(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"%1"})")
                .arg(spokenRequest));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Both halves are needed: the message must be in the session as the user's, and a visible
        // label must carry exactly that text. Either alone would miss a break between the model
        // and the view.
        const bool filed = std::ranges::any_of(chat->messages(), [](const AIChatMessage& message) {
          return message.role == AIChatMessage::Role::user && message.text == spokenRequest;
        });
        bool shown = false;
        for (auto* label : QApplication::allWidgets()) {
          if (auto* text = qobject_cast<QLabel*>(label); text && text->isVisible() && text->text() == spokenRequest) {
            shown = true;
          }
        }
        return filed && shown;
      },
      10'000))
      << "the transcript is not in the chat";

  peer->say(R"({"type":"response.created"})");
  const QByteArray tone = toneBase64(1.5);
  // Each delta carries 6,400 characters, which is 4,800 bytes or 0.1 seconds of sound, so the
  // reply goes out in 15 pieces. The step must stay a multiple of 4, or a piece would not decode
  // from base64 on its own.
  for (qsizetype start = 0; start < tone.size(); start += 6'400) {
    peer->say(QStringLiteral(R"({"type":"response.output_audio.delta","delta":"%1"})")
                  .arg(QString::fromLatin1(tone.mid(start, 6'400))));
  }
  peer->say(R"({"type":"response.output_audio_transcript.delta","delta":"Hiding it."})");
  // The call's arguments are a JSON text inside a JSON string, hence the escaped quotes. Unwrapped
  // they read {"module":"calculator","command":"hide","arguments":{}}. The adjacent raw strings
  // join into one message.
  peer->say(R"({"type":"response.function_call_arguments.done","response_id":"r1","call_id":"hide-1",)"
            R"("name":"control_tessarine_module","arguments":"{\"module\":\"calculator\",\"command\":\"hide\",)"
            R"(\"arguments\":{}}"})");
  peer->say(R"({"type":"response.done","response":{"id":"r1","status":"completed"}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isModuleVisible(DesktopModule::calculator); }, 15'000))
      << "the calculator is still shown";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Hiding the module is only half of a call; its result must also travel back to the
        // service over the same socket.
        return std::ranges::any_of(peer->received,
                                   [](const QString& text) { return text.contains("\"function_call_output\""); });
      },
      10'000));
  // The phase has to come back to listening before REPLIED is sent, since the first run examines
  // its recording of the reply after that line.
  ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == XAIRealtimeVoicePhase::listening; }, 15'000))
      << "the reply did not finish playing";
  say("REPLIED");

  QWidget* stop = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (stop = visibleWidget(QStringLiteral("aiChatVoiceStopButton"))); }, 10'000));
  printAt("STOP", stop);
  // The click comes from the first run, so this waits for the other process to act as well as for
  // the socket to close.
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->closeCode.has_value(); }, 30'000)) << "the socket stayed open";
  EXPECT_EQ(*peer->closeCode, 1000);
  EXPECT_EQ(voice->phase(), XAIRealtimeVoicePhase::idle);
  say("CLOSED");
  // Keeps this process alive until the first run has read CLOSED and written its own line, for
  // three minutes at most so that a first run that died does not leave it waiting forever.
  ASSERT_TRUE(OrvantaTest::waitUntil([] { return OrvantaTest::lineOnStandardInput(0); }, std::chrono::minutes(3)))
      << "the first run did not say to go on";
  overrideProviderBaseURLForTesting({});
}

// The sound server beside the keyring fixture: its set-up and helpers, run
// by hand inside the keyring's test.
class VoiceSoundServer : public OrvantaTest::PrivateSoundServerTest {
 public:
  // The test body is pure virtual in GoogleTest, so an empty one is needed before the class can be
  // a plain member of another fixture. The using lines make the inherited helpers callable from
  // there.
  void TestBody() override {}
  using PrivateSoundServerTest::pactl;
  using PrivateSoundServerTest::playIntoMic;
  using PrivateSoundServerTest::recordTheSinkMonitor;
  using PrivateSoundServerTest::SetUp;
  using PrivateSoundServerTest::TearDown;
  QString socket() const { return socketPath_; }
  QString folder() const { return runtime_.path(); }
};

// The Goertzel recurrence: the squared strength of one frequency in samples taken at 48 kHz,
// without a full transform. At 12,000 Hz the coefficient is practically 0, and the samples 1, 0,
// -1, 0 leave previous at 0 and earlier at -2, giving 4. The result grows with the length of the
// recording, so compare only values from the same samples.
double toneEnergyAt(const std::vector<float>& samples, double hz) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / 48'000);
  double previous = 0, earlier = 0;
  for (float sample : samples) {
    const double current = sample + coefficient * previous - earlier;
    earlier = previous;
    previous = current;
  }
  return previous * previous + earlier * earlier - coefficient * previous * earlier;
}

class VoiceSessionOnTwoScreens : public OrvantaTest::PrivateKeyringTest {
 protected:
  void SetUp() override {
    // The second run is this same executable, so without the skip the fixture could start yet
    // another desktop from inside it.
    if (!qEnvironmentVariableIsEmpty(voiceChildVariable)) GTEST_SKIP() << "the second run";
    const QString missing =
        OrvantaTest::DummyTwoScreenServer::missingTool({"xwininfo", "xdotool", "import", "paplay", "parec"});
    if (!missing.isEmpty()) {
      // On a developer's machine a missing tool skips the test; in CI it fails, so the test cannot
      // quietly stop running there.
      if (OrvantaTest::runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server and a sound server";
    }
    PrivateKeyringTest::SetUp();
    // A skip or a fatal failure inside a called set-up returns from that function only. Each step
    // therefore needs this check before the next one, or the rest would run on servers that never
    // started.
    if (IsSkipped() || HasFatalFailure()) return;
    sound_.SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(startKeyring());
    ASSERT_TRUE(screens_.start(132));
  }
  // GoogleTest calls this even when SetUp() skipped or failed, so both tear-downs must cope with a
  // set-up that never ran or stopped halfway. The order is the reverse of the set-up.
  void TearDown() override {
    sound_.TearDown();
    PrivateKeyringTest::TearDown();
  }

  // Reads the second run's output up to the first line with this prefix and consumes everything
  // before it, so calls must follow the order in which the lines are printed. Gives nothing when
  // the time runs out or the process ends first.
  std::optional<QByteArray> lineStarting(const QByteArray& prefix, std::chrono::milliseconds within = 60s) {
    std::optional<QByteArray> found;
    waitFor(
        [&] {
          desktop_.waitForReadyRead(100);
          // Lines after the one looked for stay for the next call.
          while (!found && desktop_.canReadLine()) {
            const QByteArray line = desktop_.readLine().trimmed();
            // Lines taken here are gone from the process's buffer; seen_ keeps them for
            // childOutput().
            seen_ += line + '\n';
            if (line.startsWith(prefix)) found = line;
          }
          // A dead process ends the wait at once instead of after the full minute. The state is
          // looked at after the loop, so lines it left behind are still searched.
          return found.has_value() || desktop_.state() == QProcess::NotRunning;
        },
        within);
    return found;
  }

  bool clickAt(const QByteArray& line) {
    const QList<QByteArray> at = line.split(' ');
    if (at.size() != 3) return false;
    if (!screens_.tool("xdotool", {"mousemove", QString::fromLatin1(at[1]), QString::fromLatin1(at[2])})) return false;
    // Gives the desktop a moment to see the pointer arrive before the button is pressed.
    QThread::msleep(200);
    return screens_.tool("xdotool", {"click", "1"}).has_value();
  }

  // Everything the second run said, for a failure's message.
  std::string childOutput() {
    // Reading drains the process's buffers. The assertions stream this text only when they fail,
    // so a passing run leaves standard error whole for the checks at the end.
    seen_ += desktop_.readAllStandardOutput();
    return (seen_ + desktop_.readAllStandardError()).toStdString();
  }

  VoiceSoundServer sound_;
  OrvantaTest::DummyTwoScreenServer screens_;
  // Declared after the two servers and so destroyed before them: a desktop still running after a
  // failed assertion is ended while its screen and sound server exist.
  QProcess desktop_;
  QByteArray seen_;
};

TEST_F(VoiceSessionOnTwoScreens, ASpokenRequestIsHeardAnsweredAndCarriedOut) {
  const AIAPIKeyStore keys(AIAPIKeyStore::defaultService(), makeSecretServiceKeychainStore());
  auto saving = keys.setAPIKeyAsync(QStringLiteral("sk-openai-loopback"), AIProvider::openAI);
  // The key must be stored before the second run starts, because that run looks it up while it
  // sets itself up.
  ASSERT_TRUE(QCoro::waitFor(saving).has_value());
  // The second run names no microphone, so the default source decides what it records.
  ASSERT_TRUE(sound_.pactl({"set-default-source", "mic"}));
  auto environment = screens_.applicationEnvironment();
  ASSERT_TRUE(environment);
  {
    // The block closes these settings before the second run opens the same folder, and
    // synchronize() has written them out by then.
    auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, screens_.configHome().toStdString());
    ASSERT_TRUE(defaults.has_value());
    // Leaves only the chat and the calculator visible, the two modules the test works with.
    for (const auto& keys : Settings::moduleSettingKeys()) {
      (*defaults)->set(keys.visibilityKey, keys.module == DesktopModule::aiChat || keys.module == DesktopModule::calculator);
    }
    (*defaults)->set("aiChatSide", QStringLiteral("left"));
    (*defaults)->set("desktopDisplayMode", QStringLiteral("mirror"));
    (*defaults)->set("tessarineHasShownShowDesktopShortcutRecommendation", true);
    (*defaults)->set("usesPersonalAIKeys", true);
    (*defaults)->set("aiProvider", QStringLiteral("openAI"));
    (*defaults)->set("aiManagedVoiceSelection", QStringLiteral("gpt-realtime-2.1-mini"));
    ASSERT_TRUE((*defaults)->synchronize().has_value());
  }
  environment->insert(voiceChildVariable, "1");
  environment->insert(voiceConfigVariable, screens_.configHome());
  environment->insert("PULSE_SERVER", "unix:" + sound_.socket());
  desktop_.setProcessEnvironment(*environment);
  // Keeps log output on standard error out of the lines that lineStarting() looks through.
  desktop_.setProcessChannelMode(QProcess::SeparateChannels);
  desktop_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=VoiceSessionDesktop.*"});
  ASSERT_TRUE(desktop_.waitForStarted(10'000));

  const auto voiceButton = lineStarting("VOICE");
  ASSERT_TRUE(voiceButton) << childOutput();
  ASSERT_TRUE(clickAt(*voiceButton));
  ASSERT_TRUE(lineStarting("LISTENING")) << childOutput();

  QByteArray heard;  // outlives the recorder that fills it
  OrvantaTest::ChildProcess recorder;
  // Recording begins before the speech, as the reply follows soon after it is heard; a later start
  // could miss the tone.
  sound_.recordTheSinkMonitor(recorder, heard, 1);
  const QString wave = sound_.folder() + "/request.wav";
  // The "--" ends the options, so the request is taken as text. The result is also nonzero when
  // the program cannot be started.
  ASSERT_EQ(QProcess::execute("espeak-ng", {"-w", wave, "--", spokenRequest}), 0);
  OrvantaTest::ChildProcess speaker;
  sound_.playIntoMic(speaker, wave);
  ASSERT_TRUE(lineStarting("HEARD")) << childOutput();
  ASSERT_TRUE(lineStarting("REPLIED")) << childOutput();
  // Lets the last of the monitor's audio arrive; the event loop keeps running meanwhile.
  QTest::qWait(300);
  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  EXPECT_TRUE(screens_.tool("import", {"-window", "root", QString::fromStdString((artifacts / "voice-session.png").string())}));

  // The reply's 440 Hz tone on the output's monitor, well above a tone it
  // never played.
  std::vector<float> samples(static_cast<std::size_t>(heard.size() / 4));
  // Copies whole 4-byte samples only: 10 bytes would give two samples and drop the rest.
  std::memcpy(samples.data(), heard.constData(), samples.size() * 4);
  // A hundred times the energy is ten times the amplitude. Comparing two frequencies of the same
  // recording makes the check independent of its length and its volume.
  EXPECT_GT(toneEnergyAt(samples, 440), 100 * toneEnergyAt(samples, 1'300)) << samples.size() << " samples";
  float peak = 0;
  for (float sample : samples) peak = std::max(peak, std::abs(sample));
  // The ratio alone would accept a barely audible tone. The reply was made at 12,000 of 32,768,
  // about 0.37 of full scale, so 0.1 leaves room for loss on the way.
  EXPECT_GT(peak, 0.1F);

  const auto stopButton = lineStarting("STOP");
  ASSERT_TRUE(stopButton) << childOutput();
  ASSERT_TRUE(clickAt(*stopButton));
  ASSERT_TRUE(lineStarting("CLOSED")) << childOutput();
  // The line the second run waits for before it finishes.
  desktop_.write("done\n");
  ASSERT_TRUE(desktop_.waitForFinished(30'000));
  // Standard output holds only what came after CLOSED, since lineStarting() took the earlier
  // lines; the closing summary is printed after that and so is included.
  const QString output = QString::fromLocal8Bit(desktop_.readAllStandardOutput() + desktop_.readAllStandardError());
  EXPECT_EQ(desktop_.exitCode(), 0) << output.toStdString();
  EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
  EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
  // A skipped test also exits with 0, but its summary counts 0 passed tests, so this line is what
  // proves that the desktop test really ran.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
