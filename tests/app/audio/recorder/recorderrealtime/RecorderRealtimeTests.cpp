// A take's audio leaves the capture threads without a lock or an
// allocation: the blocks of system audio and of a microphone, and the
// microphone's meter blocks, as the recorder wires them. This executable
// counts the calls made on a thread marked real-time.
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/audio/recorder/AudioRecorderService.h"
#include "app/platform/settings/UserDefaults.h"
#include "tests/app/audio/recorder/recorderservice/RecorderServiceFakes.h"
#include "tests/app/support/RealtimeAllocationCounter.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;
using Phase = AudioRecorderState::Phase;

// Each sample takes two bytes, so 480 stereo frames make 480 * 2 * 2 = 1920 bytes, which is 10 ms
// at 48 kHz.
RecorderPCMChunk block(std::size_t frames, std::uint16_t channels, char value) {
  RecorderPCMChunk chunk;
  chunk.sampleRate = 48'000;
  chunk.channelCount = channels;
  chunk.pcm16Interleaved = QByteArray(static_cast<qsizetype>(frames * channels * 2), value);
  return chunk;
}

// The recorder is set up and already recording before anything is counted, since starting a take
// may allocate and lock freely. Only the hand-over of blocks on the two marked threads is
// measured.
TEST(RecorderRealtime, ATakesBlocksAndMetersCrossFromTheCaptureThreadsWithoutALockOrAnAllocation) {
  QTemporaryDir dir;
  auto defaults = UserDefaults::open("recorder-realtime", dir.path().toStdString());
  ASSERT_TRUE(defaults);
  auto inputs = std::make_shared<FakeInputCaptureLedger>();
  AudioRecorderService::Dependencies dependencies;
  dependencies.rootURL = std::filesystem::path(dir.path().toStdString()) / "Recordings";
  dependencies.defaults = defaults->get();
  dependencies.inputDevices = [] { return std::vector<AudioInputDevice>{{"mic-a", 7, "Desk Microphone"}}; };
  dependencies.defaultInputDeviceID = [] { return std::optional<std::uint32_t>(7); };
  dependencies.makeInputCapture = [inputs] { return std::make_unique<FakeInputCapture>(inputs); };
  dependencies.clock = std::make_shared<ManualClock>();
  AudioRecorderService service(std::move(dependencies));
  FakeSystemAudio systemAudio;
  service.setCapturesSystemAudio(true);
  [[maybe_unused]] auto starting = service.startRecording(&systemAudio);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.state().phase != Phase::preparing; }, 5000));
  ASSERT_EQ(service.state().phase, Phase::recording);
  ASSERT_EQ(inputs->starts.size(), 1U);

  // Four seconds from each source in 10 ms blocks, a meter block every 0.1 s.
  constexpr int blocks = 400;
  // Both blocks are built here, ahead of the threads, because filling a QByteArray inside the
  // marked scope would itself count as an allocation.
  const auto systemBlock = block(480, 2, '\x10');
  const auto inputBlock = block(480, 1, '\x20');
  // The second value is the sum of squares for 4800 samples of 0.5, that is 0.25 * 4800 = 1200.
  // The peak of 0.5 is 20 * log10(0.5) = -6.02 dB, the figure expected below.
  const RecorderLevelSample meter{0.5, 0.25 * 4800, 4800, 0.1};
  // The callbacks are copied out here for the same reason: copying a std::function may allocate.
  const auto onChunk = inputs->starts[0].onChunk;
  const auto onLevels = inputs->starts[0].onLevels;
  // A baseline for the counters, so that the checks look at the difference the two threads made
  // and not at earlier counts.
  const RealtimeCounts before;
  std::thread systemStream([&] {
    const RealtimeAudioScope realtime;
    for (int index = 0; index < blocks; ++index) systemAudio.bridge.deliver(systemBlock);
  });
  std::thread inputStream([&] {
    const RealtimeAudioScope realtime;
    for (int index = 0; index < blocks; ++index) {
      onChunk(inputBlock);
      // Ten blocks of 10 ms make 0.1 s, so a meter block follows blocks 9, 19, 29 and so on, 40 in
      // all.
      if (index % 10 == 9) onLevels(meter);
    }
  });
  // Both threads have to end before the counters are read, or later calls would be missed.
  systemStream.join();
  inputStream.join();
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);

  // qWaitFor runs the event loop while it polls, which lets the meter values reach the service on
  // this thread.
  EXPECT_TRUE(QTest::qWaitFor([&] { return service.audioInputPeakDB() > -7; }, 5000)) << "the meter blocks arrive";
  EXPECT_NEAR(service.audioInputPeakDB(), -6.02, 0.01);
  [[maybe_unused]] auto stopping = service.stopRecording();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isBusy(); }, 10'000));
  EXPECT_EQ(service.state().phase, Phase::idle) << service.state().message.toStdString();
  ASSERT_EQ(service.recordings().size(), 1U);
  EXPECT_EQ(service.recordings().front().trackCount, 2);
  // 400 blocks of 480 frames are 192,000 frames, exactly 4.0 s at 48 kHz; a single dropped block
  // would make it 3.99.
  EXPECT_DOUBLE_EQ(service.recordings().front().recordedDuration.value_or(0), 4.0) << "every block was written";
}

}  // namespace
