#pragma once
// A synthesizer service on user defaults in a temporary folder, with no
// MIDI and no sound server (its audio start fails at once), whose render
// engine the test runs offline.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "app/platform/audio/AudioOfflineDriver.h"
#include "app/synth/service/SynthesizerService.h"

namespace OrvantaTest {

using StudioOutcome = std::expected<void, QString>;

inline QCoro::Task<void> keepOutcome(QCoro::Task<StudioOutcome> task, std::optional<StudioOutcome>* into) {
  *into = co_await task;
}

// The outcome of a session operation, waited for.
inline StudioOutcome finishedOutcome(QCoro::Task<StudioOutcome> task) {
  std::optional<StudioOutcome> outcome;
  auto waiting = keepOutcome(std::move(task), &outcome);
  EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 30'000));
  return outcome.value_or(std::unexpected(QStringLiteral("timed out")));
}

class SynthServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    if (const char* previous = std::getenv("PULSE_SERVER")) previousServer_ = previous;
    ::setenv("PULSE_SERVER", "unix:/nonexistent/orvanta-synth-test", 1);
    openDefaults();
  }
  void TearDown() override {
    service.reset();
    defaults.reset();
    if (previousServer_) {
      ::setenv("PULSE_SERVER", previousServer_->c_str(), 1);
    } else {
      ::unsetenv("PULSE_SERVER");
    }
  }

  void openDefaults() {
    service.reset();
    if (defaults) {
      ASSERT_TRUE(defaults->synchronize());
    }
    defaults.reset();
    defaults =
        std::move(Orvanta::UserDefaults::open(QStringLiteral("synth-test"), folder_.path().toStdString()).value());
  }
  // A new service, as after a restart.
  Orvanta::SynthesizerService& restart(bool persists = true) {
    openDefaults();
    service = std::make_unique<Orvanta::SynthesizerService>(*defaults, persists, false);
    return *service;
  }
  // Runs the render engine for `frames` frames, as the stream would.
  void render(std::size_t frames = 1'024) {
    Orvanta::AudioOfflineDriver driver(service->renderEngine(), {48'000, 2}, 256);
    driver.render(frames);
    service->renderEngine().collect();
  }
  const Orvanta::SynthDSPRenderer& renderer() { return service->renderEngine().renderer(); }

  std::unique_ptr<Orvanta::UserDefaults> defaults;
  std::unique_ptr<Orvanta::SynthesizerService> service;

 private:
  QTemporaryDir folder_;
  std::optional<std::string> previousServer_;
};

}  // namespace OrvantaTest
