// The dictation model's phases over a scripted recogniser and microphone:
// the permission order, the single ending of each dictation (final result,
// the fallback after finish, errors), and that a cancelled or replaced
// dictation's late answers change nothing.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "app/assistant/prompts/AIChatDictationModel.h"
#include "app/support/Gate.h"

namespace {

using namespace Orvanta;
using Phase = AIChatDictationModel::Phase;

// Drives the dictation model through fakes that all write to one shared script, so a test can both
// steer them and count what the model did. Starting a dictation asks for speech access, then for
// the microphone, then starts a recognition and finally opens the microphone. The test then plays
// the recogniser by calling the stored result handler and running the event loop until the answer
// has arrived. Partial and completed texts collect in the fixture, and the phase shows where the
// dictation stands. One separate test calls the real recogniser factory.
struct Script {
  SpeechRecognizer::ResultHandler handler;
  int recognitions = 0, cancels = 0, ends = 0, microphones = 0, microphoneStops = 0;
  bool recognizerAvailable = true;
  std::optional<QString> microphoneFailure;
  QStringList asked;
};

class ScriptedTask final : public SpeechRecognitionTask {
 public:
  explicit ScriptedTask(Script& script) : script_(script) {}
  // Audio is discarded; results come only from the test calling the handler.
  void append(std::span<const std::byte>) override {}
  void endAudio() override { ++script_.ends; }
  void cancel() override { ++script_.cancels; }

 private:
  Script& script_;
};

class ScriptedRecognizer final : public SpeechRecognizer {
 public:
  explicit ScriptedRecognizer(Script& script) : script_(script) {}
  bool isAvailable() const override { return script_.recognizerAvailable; }
  bool supportsOnDeviceRecognition() const override { return true; }
  std::unique_ptr<SpeechRecognitionTask> start(ResultHandler handler) override {
    ++script_.recognitions;
    // Each new recognition overwrites the handler, so a test that wants to speak for an earlier
    // one has to copy it first.
    script_.handler = std::move(handler);
    return std::make_unique<ScriptedTask>(script_);
  }

 private:
  Script& script_;
};

class ScriptedMicrophone final : public AIChatDictationMicrophone {
 public:
  explicit ScriptedMicrophone(Script& script) : script_(script) {}
  void stop() override { ++script_.microphoneStops; }

 private:
  Script& script_;
};

// Runs at least one pass even for zero milliseconds. It keeps polling until the time is up,
// because processEvents returns early when nothing is pending, and timers such as the finish
// fallback need the time to elapse.
void runEventsFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (timer.elapsed() < milliseconds);
}

class DictationModel : public ::testing::Test {
 protected:
  // The callbacks read speech_, microphone_ and script_ when they are called, so a test can change
  // the answers between dictations without rebuilding the model.
  DictationModel() {
    AIChatDictationEnvironment environment;
    environment.speechAccessRequester = [this]() -> QCoro::Task<SpeechRecognitionAuthorization> {
      script_.asked.append("speech");
      auto gate = speechGate_;
      co_await gate;
      // Read after the gate opens, through the lambda's captured this. The lambda object therefore
      // has to outlive the suspended coroutine.
      co_return speech_;
    };
    environment.microphoneAccessRequester = [this]() -> QCoro::Task<MicrophoneAccess> {
      script_.asked.append("microphone");
      co_return microphone_;
    };
    environment.makeRecognizer = [this] { return std::make_unique<ScriptedRecognizer>(script_); };
    // Counts only microphones that really started; a scripted failure returns before the counter.
    environment.startMicrophone = [this](PulseAudioCapture::ChunkHandler)
        -> std::expected<std::unique_ptr<AIChatDictationMicrophone>, QString> {
      if (script_.microphoneFailure) return std::unexpected(*script_.microphoneFailure);
      ++script_.microphones;
      return std::make_unique<ScriptedMicrophone>(script_);
    };
    // Short enough for tests to wait out: they run events for 250 ms, well past these 150.
    environment.finishFallback = std::chrono::milliseconds(150);
    // A copy is kept before the original is moved into the model, so a test can alter one callback
    // and build a new model from it.
    environment_ = environment;
    model_ = std::make_unique<AIChatDictationModel>(std::move(environment));
  }

  // Starts and, with the speech gate open, reaches listening.
  void startListening() {
    speechGate_.open();
    // Tests check the phase straight afterwards without running events, so with the gate open the
    // whole sequence has to complete inside start().
    model_->start([this](const QString& text) { partials_.append(text); },
                  [this](const QString& text) { completed_.append(text); });
  }
  // A result from the recogniser's thread, delivered through the event loop.
  void recognize(std::optional<QString> text, bool isFinal, std::optional<QString> error = std::nullopt) {
    // The handler is empty until a recognition has started, so call this only after a dictation
    // has reached listening.
    script_.handler(std::move(text), isFinal, std::move(error));
    runEventsFor(5);
  }

  Script script_;
  AIChatDictationEnvironment environment_;
  OrvantaTest::Gate speechGate_;
  SpeechRecognitionAuthorization speech_ = SpeechRecognitionAuthorization::authorized;
  MicrophoneAccess microphone_ = MicrophoneAccess::authorized;
  QStringList partials_, completed_;
  // Declared last and so destroyed first, while the script and gate that its callbacks refer to
  // still exist.
  std::unique_ptr<AIChatDictationModel> model_;
};

// Partials are passed on as they arrive, but the text completes once, and only after finish has
// stopped the microphone and ended the audio.
TEST_F(DictationModel, AFinalResultDeliversTheTextOnce) {
  EXPECT_EQ(model_->statusLabel(), "Dictate Message");
  startListening();
  EXPECT_EQ(script_.asked, QStringList({"speech", "microphone"}));
  ASSERT_EQ(model_->phase(), Phase::listening);
  EXPECT_TRUE(model_->isActive());
  recognize("hello", false);
  recognize("hello world", false);
  EXPECT_EQ(partials_, QStringList({"hello", "hello world"}));
  model_->finish();
  EXPECT_EQ(model_->phase(), Phase::finishing);
  EXPECT_EQ(script_.microphoneStops, 1);
  EXPECT_EQ(script_.ends, 1);
  // The final text is trimmed before delivery: " hello world \n" arrives as "hello world".
  recognize(" hello world \n", true);
  EXPECT_EQ(model_->phase(), Phase::idle);
  EXPECT_EQ(completed_, QStringList({"hello world"}));
  runEventsFor(250);  // the fallback was cancelled with the dictation
  EXPECT_EQ(completed_.size(), 1);
}

// No final result is ever sent, so the 150 ms timer ends the dictation and the last partial stands
// in for the final text.
TEST_F(DictationModel, WithoutAFinalResultTheFallbackCompletesWithTheLastPartial) {
  startListening();
  recognize("open the weather", false);
  model_->finish();
  model_->finish();  // only while listening
  EXPECT_EQ(script_.ends, 1);
  runEventsFor(250);
  EXPECT_EQ(completed_, QStringList({"open the weather"}));
  EXPECT_EQ(model_->phase(), Phase::idle);
}

TEST_F(DictationModel, BlankSpeechAndErrorsFailWithoutCompleting) {
  startListening();
  // Whitespace alone trims to nothing, which counts as a failure and not as an empty completion.
  recognize(" \n ", true);
  EXPECT_EQ(model_->phase(), Phase::failed);
  EXPECT_EQ(model_->statusLabel(), "No speech was detected. Try again and speak after the microphone turns red.");

  // An error while finishing with text is dropped; while listening it fails.
  startListening();
  recognize("one", false);
  model_->finish();
  // The model is already finishing and holds "one", so the error ends the dictation by delivering
  // that text.
  recognize(std::nullopt, false, "decoder stopped");
  EXPECT_EQ(completed_, QStringList({"one"}));
  startListening();
  recognize("two", false);
  // The same error while still listening discards "two": the count of completed texts below stays
  // at 1.
  recognize(std::nullopt, false, "decoder stopped");
  EXPECT_EQ(model_->phase(), Phase::failed);
  EXPECT_EQ(model_->errorMessage(), "decoder stopped");
  EXPECT_FALSE(model_->permissionNeedsSettings());
  EXPECT_EQ(completed_.size(), 1);
  model_->dismissFailure();
  EXPECT_EQ(model_->phase(), Phase::idle);
  EXPECT_EQ(model_->errorMessage(), std::nullopt);
}

// Walks through the obstacles in the order the model meets them. Each step repairs the previous
// one and breaks the next, and a failed dictation can be restarted without being dismissed.
TEST_F(DictationModel, RefusedPermissionsAndMissingRecognizer) {
  speech_ = SpeechRecognitionAuthorization::denied;
  startListening();
  EXPECT_EQ(model_->phase(), Phase::failed);
  EXPECT_TRUE(model_->permissionNeedsSettings());
  EXPECT_EQ(script_.asked, QStringList({"speech"}));  // the microphone is not asked
  EXPECT_EQ(model_->errorMessage(),
            "Speech Recognition access is required. Enable it in your desktop's privacy settings.");

  // Restricted also points to the settings.
  speech_ = SpeechRecognitionAuthorization::restricted;
  startListening();
  EXPECT_EQ(model_->errorMessage(),
            "Speech Recognition is restricted on this computer. Check your desktop's privacy settings or "
            "device-management settings.");
  EXPECT_TRUE(model_->permissionNeedsSettings());

  speech_ = SpeechRecognitionAuthorization::authorized;
  microphone_ = MicrophoneAccess::denied;
  startListening();
  EXPECT_EQ(model_->errorMessage(), "Microphone access is required. Enable it in your desktop's sound settings.");
  EXPECT_TRUE(model_->permissionNeedsSettings());

  microphone_ = MicrophoneAccess::restricted;
  startListening();
  EXPECT_EQ(model_->errorMessage(),
            "Microphone access is restricted on this computer. Check your desktop's sound settings or "
            "device-management settings.");
  // Differs from restricted speech access above, where the flag is set.
  EXPECT_FALSE(model_->permissionNeedsSettings());

  microphone_ = MicrophoneAccess::authorized;
  script_.recognizerAvailable = false;
  startListening();
  EXPECT_EQ(model_->errorMessage(), "Speech Recognition is not currently available for this computer's language.");

  script_.recognizerAvailable = true;
  // The recognition is started before the microphone, so a microphone failure has to cancel it
  // again. The failure text is shown unchanged.
  script_.microphoneFailure = "Connection refused";
  startListening();
  EXPECT_EQ(model_->errorMessage(), "Connection refused");
  EXPECT_EQ(script_.cancels, 1);  // the recognition started for it was cancelled

  // Without a microphone starter no recognition is started at all.
  script_.microphoneFailure.reset();
  // Changes only the kept copy; the existing model has its own environment, hence the rebuild.
  environment_.startMicrophone = nullptr;
  model_ = std::make_unique<AIChatDictationModel>(environment_);
  // Earlier steps have already raised this counter, so the check compares against its present
  // value and not against zero.
  const int recognitions = script_.recognitions;
  startListening();
  EXPECT_EQ(model_->errorMessage(), "Orvanta could not start the microphone.");
  EXPECT_EQ(script_.recognitions, recognitions);
  EXPECT_EQ(script_.cancels, 1);
}

TEST_F(DictationModel, LateAnswersOfACancelledOrReplacedDictationChangeNothing) {
  // Calls start directly, because startListening would open the gate and skip the waiting phase.
  model_->start({}, [this](const QString& text) { completed_.append(text); });
  EXPECT_EQ(model_->phase(), Phase::requestingPermission);
  EXPECT_EQ(model_->statusLabel(), "Preparing dictation\u2026");
  // Finishing has no effect before listening; only cancel ends a dictation that is still waiting
  // for permission.
  model_->finish();
  EXPECT_EQ(model_->phase(), Phase::requestingPermission);
  model_->cancel();
  speechGate_.open();  // the prompt is answered after the cancel
  runEventsFor(5);
  EXPECT_EQ(model_->phase(), Phase::idle);
  // The late grant must not start a recognition for a dictation that is already gone.
  EXPECT_EQ(script_.recognitions, 0);

  startListening();
  const auto oldHandler = script_.handler;
  startListening();  // replaces the listening dictation
  // The cancelled dictation never opened a microphone, so this single stop belongs to the replaced
  // one.
  EXPECT_EQ(script_.microphoneStops, 1);
  // Called directly because recognize() would use the new dictation's handler. Even a final result
  // from the old one must neither complete nor alter the new transcript.
  oldHandler(QStringLiteral("stale"), true, std::nullopt);
  runEventsFor(5);
  EXPECT_EQ(model_->phase(), Phase::listening);
  EXPECT_TRUE(completed_.isEmpty());
  EXPECT_TRUE(model_->transcript().isEmpty());
}

// The two refusals differ: an unsupported language gives no recogniser at all, while a missing
// model gives one that reports itself unavailable. Callers have to check both.
TEST(SpeechRecognizer, OnlyEnglishWithItsModelIsRecognized) {
  EXPECT_EQ(SpeechRecognizer::make(QLocale(QLocale::Japanese, QLocale::Japan)), nullptr);
  const auto missingModel = SpeechRecognizer::make(QLocale(QLocale::English), "/nonexistent/model");
  ASSERT_NE(missingModel, nullptr);
  EXPECT_FALSE(missingModel->isAvailable());
}

}  // namespace
