// Dictation end to end: a phrase spoken by espeak-ng into a private sound
// server reaches the default source, the on-device recogniser hears it
// through the sound server, and finishing delivers the text once.
#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "app/assistant/prompts/AIChatDictationModel.h"
#include "app/support/EventWait.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using namespace Orvanta;
using Phase = AIChatDictationModel::Phase;

template <typename Done>
bool waitFor(Done done, int milliseconds) {
  return static_cast<bool>(OrvantaTest::waitUntil(std::move(done), std::chrono::milliseconds(milliseconds)));
}

class Dictation : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!SpeechRecognizer::make(QLocale(QLocale::English))->isAvailable()) {
      if (OrvantaTest::runsInCI()) FAIL() << "the English speech model is needed under CI";
      GTEST_SKIP() << "pocketsphinx-en-us is not installed; scripts/setup installs it";
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
};

TEST_F(Dictation, ASpokenPhraseBecomesTheComposersText) {
  AIChatDictationModel model(AIChatDictationEnvironment::standard());
  QStringList partials, completed;
  model.start([&](const QString& text) { partials.append(text); },
              [&](const QString& text) { completed.append(text); });
  ASSERT_TRUE(waitFor([&] { return model.phase() != Phase::requestingPermission; }, 5000));
  ASSERT_EQ(model.phase(), Phase::listening) << model.statusLabel().toStdString();

  OrvantaTest::ChildProcess speaker;
  // A slow American voice, which the English model hears best.
  speakIntoTheSink(speaker, "Hello world.", {"-v", "en-us", "-s", "120"});
  ASSERT_TRUE(speaker.process.waitForFinished(15000));
  // The decoder may still work through what it heard; the running
  // transcript shows that it did.
  ASSERT_TRUE(waitFor([&] { return !model.transcript().isEmpty(); }, 30000));
  waitFor([] { return false; }, 500);
  model.finish();
  ASSERT_TRUE(waitFor([&] { return !model.isActive(); }, 30000));
  ASSERT_EQ(model.phase(), Phase::idle) << model.statusLabel().toStdString();
  ASSERT_EQ(completed.size(), 1);
  EXPECT_FALSE(partials.isEmpty());
  // The recogniser hears the synthetic voice only roughly through the sound
  // server ("ah well"); what matters here is that its words arrive, once.
  EXPECT_FALSE(completed.front().trimmed().isEmpty()) << partials.join(" | ").toStdString();
  EXPECT_EQ(completed.front(), completed.front().trimmed());
}

// The recogniser alone, fed the synthetic phrase directly (espeak-ng's
// 22,050 Hz resampled to 16 kHz): it hears it word for word.
TEST(SpeechRecognizerHearing, ASynthesizedPhraseIsRecognizedExactly) {
  const auto recognizer = SpeechRecognizer::make(QLocale(QLocale::English));
  if (QStandardPaths::findExecutable("espeak-ng").isEmpty() || !recognizer->isAvailable()) {
    if (OrvantaTest::runsInCI()) FAIL() << "espeak-ng and the English speech model are needed under CI";
    GTEST_SKIP() << "espeak-ng or pocketsphinx-en-us is not installed; scripts/setup installs both";
  }
  QTemporaryDir folder;
  const QString wave = folder.filePath("speech.wav");
  ASSERT_EQ(QProcess::execute("espeak-ng", {"-v", "en-us", "-s", "120", "-w", wave, "--", "Hello world."}), 0);
  QFile file(wave);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll().mid(44);  // the canonical header
  const auto* input = reinterpret_cast<const std::int16_t*>(bytes.constData());
  const auto count = static_cast<std::size_t>(bytes.size()) / 2;
  std::vector<std::int16_t> samples;
  for (double at = 0; at + 1 < static_cast<double>(count); at += 22050.0 / SpeechRecognizer::sampleRate) {
    const auto index = static_cast<std::size_t>(at);
    const double fraction = at - static_cast<double>(index);
    samples.push_back(static_cast<std::int16_t>(input[index] * (1 - fraction) + input[index + 1] * fraction));
  }

  std::mutex mutex;
  std::optional<QString> finalText;
  auto task = recognizer->start([&](std::optional<QString> text, bool isFinal, std::optional<QString> error) {
    const std::lock_guard lock(mutex);
    if (isFinal || error) finalText = text.value_or(error.value_or(QString()));
  });
  const auto* pcm = reinterpret_cast<const std::byte*>(samples.data());
  for (std::size_t offset = 0; offset < samples.size() * 2; offset += 640) {
    task->append(std::span(pcm + offset, std::min<std::size_t>(640, samples.size() * 2 - offset)));
  }
  task->endAudio();
  ASSERT_TRUE(waitFor(
      [&] {
        const std::lock_guard lock(mutex);
        return finalText.has_value();
      },
      30000));
  EXPECT_EQ(finalText->toStdString(), "hello world");
}

}  // namespace
