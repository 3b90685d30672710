// The visualizer's request_audio_access answers success only when capture
// started: a sound server that is absent or refuses is the answer.
#include <gtest/gtest.h>

#include "app/audio/recorder/recorderservice/RecorderServiceFakes.h"
#include "app/model/AppModelServices.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// The model is built around a fake audio capture whose end state each row scripts. The test then
// asks for audio access through module control and compares the answer with that state.
class VisualizerAccess : public OrvantaTest::ControlFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto capture = std::make_unique<OrvantaTest::FakeSystemAudio>();
    // Kept before ownership moves to the model, so the test can go on scripting the fake.
    capture_ = capture.get();
    services.workServices.systemAudioVisualizer = std::move(capture);
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  // Where the next start of capture ends.
  SystemAudioVisualizerState& outcome() {
    // Ensures the model exists, since capture_ is null until makeModel has run.
    model();
    return capture_->outcome;
  }

 private:
  OrvantaTest::FakeSystemAudio* capture_ = nullptr;
};

TEST_F(VisualizerAccess, TheAnswerIsWhetherCaptureStarted) {
  using Phase = SystemAudioVisualizerState::Phase;
  struct Case {
    SystemAudioVisualizerState started;
    bool visualizerShown;
    const char* answer;
  };
  const QString sound = "Orvanta could not connect to the sound server (sound server error: Connection refused).";
  // A failed start answers with the state's own message, shown or not. A denied permission carries
  // no message here, so its answer is a fixed sentence.
  const Case cases[] = {
      {{Phase::capturing, {}}, true, "ok: Audio Visualizer: columns, grayscale, in dashboard."},
      // Capture ran, then stopped again since no view needs it.
      {{Phase::capturing, {}}, false, "ok: Audio Visualizer: columns, grayscale, in dashboard."},
      {{Phase::failed, sound}, true, "error: Orvanta could not connect to the sound server (sound server error: "
                                     "Connection refused)."},
      {{Phase::failed, sound}, false, "error: Orvanta could not connect to the sound server (sound server error: "
                                      "Connection refused)."},
      {{Phase::permissionDenied, {}}, true, "error: System audio recording permission was not granted."},
  };
  // One model serves all rows, so both the outcome and the visibility are set each time; otherwise
  // a row would inherit them from the one before. The outcome comes first, so that a start from
  // then on ends as the row says.
  for (const auto& test : cases) {
    outcome() = test.started;
    model().setShowsAudioVisualizerModule(test.visualizerShown);
    EXPECT_EQ(control("audioVisualizer", "request_audio_access"), test.answer)
        << static_cast<int>(test.started.phase) << " shown " << test.visualizerShown;
  }
}

}  // namespace
