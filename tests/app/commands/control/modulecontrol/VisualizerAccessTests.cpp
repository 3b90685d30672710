// The visualizer's request_audio_access answers success only when capture
// started: a sound server that is absent or refuses is the answer.
#include <gtest/gtest.h>

#include "app/model/AppModelServices.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// Capture whose start ends in the state a test chooses.
class StartScriptedCapture final : public SystemAudioCaptureControlling {
 public:
  explicit StartScriptedCapture(SystemAudioVisualizerState* outcome) : outcome_(outcome) {}
  SystemAudioVisualizerState state() const override { return state_; }
  void setStateDidChange(std::function<void()>) override {}
  bool wasUserInitiated() const override { return initiated_; }
  void setWasUserInitiated(bool initiated) override { initiated_ = initiated; }
  QCoro::Task<void> start() override {
    state_ = *outcome_;
    co_return;
  }
  QCoro::Task<void> resumeIfAllowed() override { co_return; }
  QCoro::Task<void> stop() override {
    state_ = {};
    co_return;
  }
  void setNowPlayingAvailabilityDidChange(std::function<void()>) override {}

 private:
  SystemAudioVisualizerState* outcome_;
  SystemAudioVisualizerState state_;
  bool initiated_ = false;
};

class VisualizerAccess : public OrvantaTest::ControlFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.workServices.systemAudioVisualizer = std::make_unique<StartScriptedCapture>(&outcome);
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  SystemAudioVisualizerState outcome;
};

TEST_F(VisualizerAccess, TheAnswerIsWhetherCaptureStarted) {
  using Phase = SystemAudioVisualizerState::Phase;
  struct Case {
    SystemAudioVisualizerState started;
    bool visualizerShown;
    const char* answer;
  };
  const QString sound = "Orvanta could not connect to the sound server (sound server error: Connection refused).";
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
  for (const auto& test : cases) {
    outcome = test.started;
    model().setShowsAudioVisualizerModule(test.visualizerShown);
    EXPECT_EQ(control("audioVisualizer", "request_audio_access"), test.answer)
        << static_cast<int>(test.started.phase) << " shown " << test.visualizerShown;
  }
}

}  // namespace
