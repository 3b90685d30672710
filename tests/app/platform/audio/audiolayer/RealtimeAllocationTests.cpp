// Nothing allocates, frees or takes a mutex while an engine processes, even
// while commands and new objects arrive from other threads. This executable
// counts the calls made on a thread the layer has marked real-time
// (RealtimeAllocationCounter.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "app/platform/audio/AudioCommandQueue.h"
#include "app/platform/audio/AudioOfflineDriver.h"
#include "app/platform/audio/AudioRingEngine.h"
#include "app/platform/audio/ModuleMIDIInput.h"
#include "app/platform/audio/SystemAudioRecordingBridge.h"
#include "app/platform/audio/SystemAudioTap.h"
#include "tests/app/platform/audio/audiolayer/ToneEngine.h"
#include "tests/app/platform/audio/audiomidi/FakeMIDISequencer.h"
#include "tests/app/support/RealtimeAllocationCounter.h"

namespace {

using namespace Orvanta;

// An engine that does what no engine may: the counters must see it.
class CarelessEngine final : public AudioEngine {
 public:
  std::size_t process(const AudioBlock& block) noexcept override {
    std::lock_guard lock(mutex_);
    auto scratch = std::make_unique<float[]>(block.frames());
    scratch[0] = 1;
    return block.frames();
  }

 private:
  std::mutex mutex_;
};

TEST(RealtimeThreadChecks, TheCountersSeeAnEngineThatAllocatesAndLocks) {
  CarelessEngine engine;
  AudioOfflineDriver driver(engine, {48'000, 2}, 512);
  const RealtimeCounts before;
  driver.render(512 * 4);
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 4);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 4);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 4);
  // Outside process() nothing is counted.
  auto outside = std::make_unique<int>(1);
  std::mutex mutex;
  mutex.lock();
  mutex.unlock();
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 4);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 4);
}

TEST(RealtimeThreadChecks, ALongRenderWhileCommandsAndTablesArriveAllocatesAndLocksNothing) {
  OrvantaTest::ToneEngine engine(440, AudioLayout::planar);
  AudioOfflineDriver driver(engine, {48'000, 2}, AudioEngine::streamBlockFrames);
  constexpr int commandCount = 20'000;
  constexpr int tableCount = 200;
  // At least a minute of sound, and on until every command and table is in.
  constexpr std::size_t leastFrames = 60 * 48'000;
  std::atomic<bool> commandsSent{false};
  std::atomic<bool> tablesSent{false};
  std::atomic<bool> rendered{false};
  const RealtimeCounts before;

  std::size_t framesMade = 0;
  std::thread audio([&] {
    driver.render(std::numeric_limits<std::size_t>::max() / 2, [&](const float*, std::size_t frames) {
      framesMade += frames;
      return !(commandsSent.load() && tablesSent.load() && framesMade >= leastFrames);
    });
    rendered.store(true);
  });
  std::thread control([&] {
    for (int i = 0; i < commandCount;) {
      if (engine.controlCommands.push({220.0 + i % 500, 0.5F})) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
    commandsSent.store(true);
  });
  // This thread makes the tables, hands them in and frees what comes back.
  int tablesMade = 0;
  std::size_t tablesFreed = 0;
  while (!rendered.load()) {
    if (tablesMade < tableCount) {
      auto table = std::make_unique<OrvantaTest::ToneTable>(2'048);
      if (engine.tables.send(table)) ++tablesMade;
    } else {
      tablesSent.store(true);
    }
    tablesFreed += engine.tables.collect();
    if (engine.automationCommands.push({440, 0.25F})) continue;
    std::this_thread::yield();
  }
  audio.join();
  control.join();
  tablesFreed += engine.tables.collect();

  EXPECT_GE(engine.commandsApplied, static_cast<std::size_t>(commandCount));
  EXPECT_GT(tablesFreed, 0U);
  EXPECT_GE(framesMade, leastFrames);
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);
}

// A microphone monitor with a keyboard: what a capture hands in is played
// from a ring, and every note held adds a tone.
class MonitorWithKeyboard final : public AudioEngine {
 public:
  MonitorWithKeyboard() : captured(8'192, 2) {}

  AudioRingEngine captured;
  AudioCommandQueue<SynthMIDIMessage> notes{256};

  void prepare(const AudioFormat& format) override { captured.prepare(format); }
  void reset() override { captured.reset(); }

  std::size_t process(const AudioBlock& block) noexcept override {
    captured.process(block);
    while (auto message = notes.pop()) {
      if (const auto* on = std::get_if<SynthMIDIMessage::NoteOn>(&message->value)) {
        held_ += 1;
        lastNote_ = on->note;
      } else if (std::holds_alternative<SynthMIDIMessage::NoteOff>(message->value)) {
        held_ = std::max(0, held_ - 1);
      }
      ++messagesApplied;
    }
    for (std::size_t frame = 0; frame < block.frames(); ++frame) {
      const float value = held_ > 0 ? 0.1F * static_cast<float>(std::sin(phase_)) : 0.0F;
      for (int channel = 0; channel < block.channels(); ++channel) block.at(channel, frame) += value;
      phase_ += 2 * std::numbers::pi * (220.0 + lastNote_) / 48'000;
      if (phase_ > 2 * std::numbers::pi) phase_ -= 2 * std::numbers::pi;
    }
    return block.frames();
  }

  // Read after the render, on the thread that joined it.
  std::size_t messagesApplied = 0;

 private:
  int held_ = 0;
  int lastNote_ = 60;
  double phase_ = 0;
};

TEST(RealtimeThreadChecks, ALongRenderWhileMIDIAndACaptureArriveAllocatesAndLocksNothing) {
  MonitorWithKeyboard engine;
  engine.captured.setPlaying(true);
  auto sequencer = std::make_shared<OrvantaTest::FakeMIDISequencerState>();
  sequencer->addSource(1, QStringLiteral("Keyboard"));
  std::atomic<long> notesDropped{0};
  ModuleMIDIInput keyboard(
      QStringLiteral("Synth"), MIDISourceLimit::everyAcceptedSource, [](const QString&) { return true; },
      [&](const SynthMIDIMessage& message) {
        if (!engine.notes.push(message)) notesDropped.fetch_add(1);
      },
      [](const QStringList&) {}, std::make_unique<OrvantaTest::FakeMIDISequencer>(sequencer));
  ASSERT_TRUE(keyboard.isLive());

  AudioOfflineDriver driver(engine, {48'000, 2}, AudioEngine::streamBlockFrames);
  constexpr int noteCount = 10'000;
  constexpr std::size_t leastFrames = 60 * 48'000;
  std::atomic<bool> notesSent{false};
  std::atomic<bool> rendered{false};
  // Frames the capture has handed in; the render goes on until half a
  // minute of them has come, however the threads are scheduled.
  std::atomic<std::size_t> framesCaptured{0};
  const RealtimeCounts before;

  std::size_t framesMade = 0;
  // The last notes can be queued after a block took its messages and just
  // before the reader says it is done: the render stops only after a whole
  // block that began with every note queued.
  bool sentBeforeThisBlock = false;
  std::thread audio([&] {
    driver.render(std::numeric_limits<std::size_t>::max() / 2, [&](const float*, std::size_t frames) {
      framesMade += frames;
      const bool allQueued = sentBeforeThisBlock;
      sentBeforeThisBlock = notesSent.load();
      return !(allQueued && framesMade >= leastFrames && framesCaptured.load() >= leastFrames / 2);
    });
    rendered.store(true);
  });
  // The sequencer's reader thread, as the real one delivers.
  std::thread reader([&] {
    for (int i = 0; i < noteCount; ++i) {
      const auto note = static_cast<std::uint8_t>(36 + i % 48);
      sequencer->deliver({0x90, note, 100});
      sequencer->deliver({0x80, note, 0});
      std::this_thread::yield();
    }
    notesSent.store(true);
  });
  // The capture's thread, handing in 1,024-frame blocks as they come.
  std::vector<float> block(2 * 1'024, 0.25F);
  while (!rendered.load()) {
    if (engine.captured.writableFrames() >= 1'024) {
      framesCaptured.fetch_add(engine.captured.write(block));
    } else {
      std::this_thread::yield();
    }
  }
  audio.join();
  reader.join();

  EXPECT_EQ(engine.messagesApplied + static_cast<std::size_t>(notesDropped.load()), 2U * noteCount);
  EXPECT_GT(engine.messagesApplied, 0U);
  EXPECT_GE(framesCaptured.load(), leastFrames / 2);
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);
}

// The system-audio tap's levels, kept on the stream's thread while the
// visualizer's poll takes them: the stream's side neither allocates nor
// locks, and the reader sees only whole sets, the newest once.
TEST(RealtimeThreadChecks, TheTapsLevelsCrossWithoutALock) {
  SystemAudioLatestLevels latest;
  EXPECT_FALSE(latest.take());
  std::vector<std::vector<double>> sets;
  for (int round = 0; round < 64; ++round) sets.emplace_back(SystemAudioBlockAnalysis::bandCount, round / 64.0);
  std::atomic<bool> done{false};
  const RealtimeCounts before;
  std::thread stream([&] {
    const RealtimeAudioScope realtime;
    for (int round = 0; round < 20'000; ++round) latest.keep(sets[static_cast<std::size_t>(round % 64)]);
    done.store(true);
  });
  bool whole = true;
  while (!done.load()) {
    if (auto levels = latest.take()) whole = whole && std::ranges::adjacent_find(*levels, std::not_equal_to{}) == levels->end();
  }
  stream.join();
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);
  EXPECT_TRUE(whole) << "a set mixed two rounds";
  latest.keep(sets[5]);
  latest.keep(sets[6]);
  EXPECT_EQ(latest.take(), sets[6]) << "the newest";
  EXPECT_FALSE(latest.take()) << "each set is taken once";
}

// The tap's work on each block, as the visualizer wires it: the chunk and
// the band levels come from room made when the tap was, so the stream's
// thread neither allocates, frees nor locks, whatever the block's size.
TEST(RealtimeThreadChecks, TheTapsBlocksAreConvertedAndAnalysedInPlace) {
  SystemAudioLatestLevels latest;
  double loudest = 0;
  SystemAudioBlockAnalysis analysis([&](std::span<const double> levels) { latest.keep(levels); },
                                    [&](const RecorderPCMChunk& chunk) { loudest = std::max(loudest, chunk.peak()); });
  std::vector<std::vector<float>> blocks;
  for (const std::size_t frames : {480U, 2U, 1'024U, 100U}) {
    auto& block = blocks.emplace_back(2 * frames);
    for (std::size_t index = 0; index < block.size(); ++index)
      block[index] = 0.5F * static_cast<float>(std::sin(0.05 * static_cast<double>(index)));
  }
  const RealtimeCounts before;
  std::thread stream([&] {
    const RealtimeAudioScope realtime;
    for (int round = 0; round < 2'000; ++round) {
      const auto& block = blocks[static_cast<std::size_t>(round) % blocks.size()];
      analysis.receive(std::as_bytes(std::span(block)), std::int64_t{round} * 10'000'000);
    }
  });
  stream.join();
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);
  EXPECT_GT(loudest, 0.4);
  const auto levels = latest.take();
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->size(), static_cast<std::size_t>(SystemAudioBlockAnalysis::bandCount));
  EXPECT_TRUE(std::ranges::any_of(*levels, [](double level) { return level > 0; }));
}

// While no recording takes system audio, the bridge the tap delivers each
// block to ends it without a lock.
TEST(RealtimeThreadChecks, TheRecordingBridgeLocksNothingWithoutARecording) {
  SystemAudioRecordingBridge bridge;
  std::vector<float> block(960, 0.25F);
  const RecorderAudioBuffer buffer{2, block.data(), static_cast<std::uint32_t>(block.size() * sizeof(float))};
  const auto chunk = RecorderPCMChunk::make({&buffer, 1}, SystemAudioBlockAnalysis::format());
  ASSERT_TRUE(chunk);
  const RealtimeCounts before;
  std::thread stream([&] {
    const RealtimeAudioScope realtime;
    for (int round = 0; round < 200; ++round) bridge.deliver(*chunk);
  });
  stream.join();
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);
  EXPECT_EQ(bridge.takePendingPeak(), 0);
}

}  // namespace
