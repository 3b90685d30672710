// Dictation end to end: a phrase spoken by espeak-ng into a private sound
// server reaches the default source, the on-device recogniser hears it
// through the sound server, and finishing delivers the text once.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <gtest/gtest.h>

#include "app/ai/prompts/AIChatDictationModel.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using namespace Orvanta;
using Phase = AIChatDictationModel::Phase;

template <typename Done>
bool waitFor(Done done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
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

}  // namespace
