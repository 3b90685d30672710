/*
 * Drives the capture service through starts, stops, refusals and level polls, using a fake capture
 * and a clock that moves only when told. The fake holds each start at a gate, so a test can place
 * a stop or another start exactly while the first one waits, then open the gate and look at the
 * state at once. Outcomes are queued in the fake and taken in the order the gates open; with none
 * queued the start succeeds. While the service captures, advancing the clock by one poll interval
 * makes it fetch new levels, smooth them and notice an ended stream.
 */
#include <gtest/gtest.h>

#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/audio/visualizer/VisualizerServiceFakes.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

using Phase = SystemAudioVisualizerState::Phase;

class SystemAudioVisualizerServiceTest : public ::testing::Test {
 protected:
  // Must be declared before the service, whose initialiser takes its dependencies from it; it is
  // also destroyed after it.
  FakeVisualizerServices fakes;
  SystemAudioVisualizerService service{fakes.dependencies()};

  // Gates are numbered by start attempt over the whole test, counting from 0. One that does not
  // exist yet makes at() throw.
  void openStart(std::size_t index) { fakes.capture->gates.at(index).open(); }
};

TEST_F(SystemAudioVisualizerServiceTest, StartsOnceAndPublishesItsState) {
  int changes = 0;
  service.setStateDidChange([&] { ++changes; });
  EXPECT_EQ(service.state().phase, Phase::idle);
  EXPECT_EQ(service.levels(), std::vector<double>(28, 0.0));
  // The task is kept in a variable, as the start is suspended at its gate while the test goes on.
  [[maybe_unused]] auto first = service.start();
  EXPECT_EQ(service.state().phase, Phase::requestingPermission);
  // A second start while the first waits returns at once.
  [[maybe_unused]] auto second = service.start();
  EXPECT_EQ(fakes.capture->made, 1);
  EXPECT_FALSE(service.statusMessage());
  openStart(0);
  EXPECT_EQ(service.state().phase, Phase::capturing);
  EXPECT_EQ(fakes.capture->open, 1);
  // One change for requestingPermission and one for capturing; the second start adds none.
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(service.isPollingLevels());
  [[maybe_unused]] auto stopping = service.stop();
  // The state is already idle when stop returns, though its task was never awaited.
  EXPECT_EQ(service.state().phase, Phase::idle);
  EXPECT_EQ(fakes.capture->open, 0);
  EXPECT_FALSE(service.isPollingLevels());
}

// Every interleaving of a stop with a start's await leaves no stream open
// and only the newest attempt decides the state.
TEST_F(SystemAudioVisualizerServiceTest, InterleavedStartsAndStopsNeverLeaveAStreamOpen) {
  [[maybe_unused]] auto first = service.start();
  [[maybe_unused]] auto stop = service.stop();
  // The capture succeeds after the stop, so the service has to close what was just opened and stay
  // idle.
  openStart(0);
  EXPECT_EQ(service.state().phase, Phase::idle);
  EXPECT_EQ(fakes.capture->open, 0);

  // start, stop, start: the first attempt's late success goes again; the
  // second decides.
  [[maybe_unused]] auto a = service.start();
  [[maybe_unused]] auto b = service.stop();
  [[maybe_unused]] auto c = service.start();
  // Set before either gate opens: the abandoned attempt 1 takes the success and attempt 2 the
  // failure.
  fakes.capture->results = {std::expected<void, SystemAudioCaptureFailure>(),
                            std::unexpected(SystemAudioCaptureFailure{false, QStringLiteral("late failure")})};
  openStart(1);
  // The stale success must not turn the newer attempt, still waiting, into capturing.
  EXPECT_EQ(service.state().phase, Phase::requestingPermission);
  EXPECT_EQ(fakes.capture->open, 0);
  openStart(2);
  EXPECT_EQ(service.state(), (SystemAudioVisualizerState{Phase::failed, QStringLiteral("late failure")}));
  EXPECT_EQ(service.statusMessage(), QStringLiteral("late failure"));

  // A stale failure changes nothing either.
  [[maybe_unused]] auto d = service.start();
  [[maybe_unused]] auto e = service.stop();
  [[maybe_unused]] auto f = service.start();
  // The refusal goes to the stopped attempt 3. If it counted, the phase would become
  // permissionDenied while attempt 4 still waits.
  fakes.capture->results = {std::unexpected(SystemAudioCaptureFailure{true, {}}), {}};
  openStart(3);
  EXPECT_EQ(service.state().phase, Phase::requestingPermission);
  openStart(4);
  EXPECT_EQ(service.state().phase, Phase::capturing);
  EXPECT_EQ(fakes.capture->open, 1);
  [[maybe_unused]] auto g = service.stop();
  EXPECT_EQ(fakes.capture->open, 0);
}

TEST_F(SystemAudioVisualizerServiceTest, RefusalsAndFailures) {
  // The flag marks a refusal of permission, which gets its own phase and a fixed message; the text
  // given with it is not shown. With the flag false, the text itself becomes the status message.
  fakes.capture->results = {std::unexpected(SystemAudioCaptureFailure{true, QStringLiteral("refused")})};
  [[maybe_unused]] auto refused = service.start();
  openStart(0);
  EXPECT_EQ(service.state().phase, Phase::permissionDenied);
  EXPECT_EQ(service.statusMessage(), QStringLiteral("System audio recording permission was not granted."));
  // A later start tries again.
  [[maybe_unused]] auto again = service.start();
  openStart(1);
  EXPECT_EQ(service.state().phase, Phase::capturing);
  // The server ending the stream fails the capture at the next poll; the
  // levels keep their last values.
  fakes.capture->pendingLevels = std::vector<double>(28, 1.0);
  fakes.clock->advance(SystemAudioVisualizerService::levelPollSeconds);
  fakes.capture->endedReason = QStringLiteral("The sound server ended the system-audio capture.");
  fakes.clock->advance(SystemAudioVisualizerService::levelPollSeconds);
  EXPECT_EQ(service.state().phase, Phase::failed);
  EXPECT_EQ(service.statusMessage(), QStringLiteral("The sound server ended the system-audio capture."));
  EXPECT_EQ(fakes.capture->open, 0);
  EXPECT_FALSE(service.isPollingLevels());
  // One poll took the levels from 0 to 0.76. A failure keeps them, while a stop sets them to 0.
  EXPECT_NEAR(service.levels()[0], 0.76, 1e-12);
}

TEST_F(SystemAudioVisualizerServiceTest, SmoothsLevelsOnlyWhileCapturing) {
  int changes = 0;
  QObject::connect(&service, &SystemAudioVisualizerService::levelsChanged, [&] { ++changes; });
  // The service is still idle, so the levels are dropped without a signal.
  service.applyLevels(std::vector<double>(28, 1.0));
  EXPECT_EQ(changes, 0);
  // Starts now finish without waiting at a gate, so the phase can be checked directly after the
  // call.
  fakes.capture->holdsStarts = false;
  [[maybe_unused]] auto starting = service.start();
  ASSERT_EQ(service.state().phase, Phase::capturing);
  // A rise covers 0.76 of the distance and a fall 0.3: 0 → 0.76, then 0.76 + 0.76 × 0.24 = 0.9424,
  // then 0.9424 × 0.7 = 0.65968.
  const struct {
    double incoming, expected;
  } steps[] = {{1.0, 0.76}, {1.0, 0.9424}, {0.0, 0.65968}};
  for (const auto& step : steps) {
    fakes.capture->pendingLevels = std::vector<double>(28, step.incoming);
    fakes.clock->advance(SystemAudioVisualizerService::levelPollSeconds);
    for (const double level : service.levels()) EXPECT_NEAR(level, step.expected, 1e-12);
  }
  EXPECT_EQ(changes, 3);
  // No new levels: nothing changes, the poll goes on.
  fakes.clock->advance(SystemAudioVisualizerService::levelPollSeconds);
  EXPECT_EQ(changes, 3);
  [[maybe_unused]] auto stopping = service.stop();
  EXPECT_EQ(service.levels(), std::vector<double>(28, 0.0));
  // Levels that were still waiting do not change them after the stop.
  fakes.capture->pendingLevels = std::vector<double>(28, 1.0);
  fakes.clock->advance(1);
  // Handing levels over directly is ignored as well, so the zeros set by the stop remain.
  service.applyLevels(std::vector<double>(28, 1.0));
  EXPECT_EQ(service.levels(), std::vector<double>(28, 0.0));
}

TEST_F(SystemAudioVisualizerServiceTest, ResumesOnlyAfterAUserStartAndOnlyFromIdle) {
  fakes.capture->holdsStarts = false;
  // Without an earlier start by the user the call returns before a capture is even made.
  [[maybe_unused]] auto before = service.resumeIfAllowed();
  EXPECT_EQ(fakes.capture->made, 0);
  service.setWasUserInitiated(true);
  fakes.capture->results = {std::unexpected(SystemAudioCaptureFailure{false, QStringLiteral("busy")})};
  [[maybe_unused]] auto failing = service.resumeIfAllowed();
  EXPECT_EQ(service.state().phase, Phase::failed);
  // Failed is not idle: no automatic retry.
  [[maybe_unused]] auto again = service.resumeIfAllowed();
  EXPECT_EQ(fakes.capture->made, 1);
  // A stop leads from failed back to idle, and from there resuming is allowed again. The queued
  // failure is used up, so this attempt succeeds.
  [[maybe_unused]] auto stopping = service.stop();
  [[maybe_unused]] auto resuming = service.resumeIfAllowed();
  EXPECT_EQ(service.state().phase, Phase::capturing);
}

}  // namespace
