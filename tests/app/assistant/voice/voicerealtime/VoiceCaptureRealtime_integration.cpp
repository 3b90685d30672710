// The microphone's chunks and levels leave the capture's thread without a
// lock, an allocation or a free: through the voice model to the service,
// where the newest 8 of a burst the main thread could not yet send arrive
// in order, and through the resampler, meter and silence gate of an xAI
// session. This executable counts the calls made on a thread marked
// real-time.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/assistant/voice/VoiceSignalProcessing.h"
#include "app/assistant/voice/XAIRealtimeVoice.h"
#include "app/support/ManualClock.h"
#include "tests/app/assistant/voice/realtimevoice/ScriptedServiceTest.h"
#include "tests/app/support/RealtimeAllocationCounter.h"

using namespace Orvanta;
using Phase = XAIRealtimeVoicePhase;

namespace {

// Shared by the test and the audio IO. The voice owns the IO it gets from makeAudioIO, so the test
// keeps this struct through its own shared_ptr and can call the handlers from a thread of its own.
struct CaptureHandlers {
  int captures = 0;
  XAIRealtimeVoiceAudioIO::AudioHandler onAudio;
  XAIRealtimeVoiceAudioIO::LevelsHandler onLevels;
};

class HandlerAudioIO final : public XAIRealtimeVoiceAudioIO {
 public:
  explicit HandlerAudioIO(std::shared_ptr<CaptureHandlers> handlers) : handlers_(std::move(handlers)) {}
  // Opens no device: it keeps the two handlers for the test to call and counts the start, which is
  // what the test waits for.
  std::expected<void, QString> startCapture(LevelsHandler onLevels, AudioHandler onAudio) override {
    ++handlers_->captures;
    handlers_->onLevels = std::move(onLevels);
    handlers_->onAudio = std::move(onAudio);
    return {};
  }
  void stop() override {}
  std::expected<void, QString> play(const QByteArray&, std::function<void()>) override { return {}; }
  void stopPlayer() override {}
  bool echoCancellationIsActive() const override { return true; }

 private:
  std::shared_ptr<CaptureHandlers> handlers_;
};

// The audio of each "input_audio_buffer.append" the service received.
QList<QByteArray> appendedAudio(const QStringList& received) {
  QList<QByteArray> audio;
  for (const QString& text : received) {
    const QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
    // Events of other types are skipped, so the counts taken from the result are of audio chunks
    // alone.
    if (event.value("type").toString() != "input_audio_buffer.append") continue;
    audio.append(QByteArray::fromBase64(event.value("audio").toString().toLatin1()));
  }
  return audio;
}

class VoiceCaptureRealtime : public OrvantaTest::ScriptedServiceTest {};

TEST_F(VoiceCaptureRealtime, ABurstTheMainThreadCannotSendYetKeepsItsNewestEightInOrder) {
  auto handlers = std::make_shared<CaptureHandlers>();
  XAIRealtimeVoice::Dependencies dependencies;
  dependencies.clock = std::make_shared<OrvantaTest::ManualClock>();
  dependencies.makeAudioIO = [handlers] { return std::make_unique<HandlerAudioIO>(handlers); };
  XAIRealtimeVoice voice(std::move(dependencies));
  RealtimeVoiceStartRequest start;
  start.selection = AIRealtimeVoiceSelection::openAI;
  start.credential.value = XAIRealtimeVoiceConnectionCredential::APIKey{QStringLiteral("sk-voice")};
  start.instructions = QStringLiteral("Be brief.");
  voice.start(std::move(start));
  // The scripted service answers only after the client's first message has arrived. Its
  // session.updated then lets the capture begin, which the wait on the capture count confirms.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  auto peer = server.latest();
  peer->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return handlers->captures == 1; }, 10'000));

  // 40 chunks of 33 ms, each its own byte, with their levels, while the
  // main thread waits for the capture's thread to end.
  std::vector<std::vector<std::byte>> chunks;
  // Chunk number index is filled with the byte index + 1, so the bytes run from 1 to 40 and the
  // service side can tell the chunks apart. Chunks and levels are built out here because an
  // allocation on the marked thread would be counted.
  for (int index = 0; index < 40; ++index) chunks.emplace_back(1'600, static_cast<std::byte>(index + 1));
  const std::vector<double> levels(voiceLevelBands, 0.5);
  // The counters are global and may already have moved, so the checks compare against their values
  // at this point.
  const RealtimeCounts before;
  std::thread capture([&] {
    const RealtimeAudioScope realtime;
    for (const auto& chunk : chunks) {
      handlers->onLevels(levels);
      handlers->onAudio(chunk);
    }
  });
  // The main thread is blocked here and runs no event loop, so it can send none of the 40 chunks
  // before the last one is handed over. That is what pushes the older ones out. The join also
  // makes the counters final before they are read.
  capture.join();
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);

  ASSERT_TRUE(QTest::qWaitFor([&] { return appendedAudio(peer->received).size() == 8; }, 10'000));
  const QList<QByteArray> sent = appendedAudio(peer->received);
  for (int index = 0; index < 8; ++index) {
    // Of 40 chunks the first 32 are dropped, so the first one sent carries byte 33 and the last,
    // at index 7, carries 40.
    EXPECT_EQ(sent[index], QByteArray(1'600, static_cast<char>(33 + index))) << "chunk " << index;
  }
  EXPECT_EQ(voice.phase(), Phase::listening) << "the first frames reached the model";
  EXPECT_TRUE(QTest::qWaitFor([&] { return voice.inputAudioLevels().first() > 0; }, 10'000)) << "so did the levels";
  voice.stop();
}

TEST(VoiceCaptureStages, ResampleMeterAndGateOnTheCaptureThreadWithoutALockOrAnAllocation) {
  // The resampler is told its largest input before the real-time thread starts. Every second input
  // has exactly this size and the others 1,600 samples, so both a changing size and the limit
  // itself are exercised.
  constexpr std::size_t largestInput = 2'080;
  auto resampler = XAIRealtimeInputAudioProcessor::make(48'000, 1, largestInput);
  ASSERT_TRUE(resampler);
  VoiceLevelMeter meter;
  XAIRealtimeVoiceSilenceGate gate;
  XAIRealtimeAudioSignalMonitor monitor;
  VoiceCaptureMailbox mailbox;
  // Silence, then speech, then silence past the tail, twice over.
  std::vector<std::vector<std::int16_t>> inputs;
  for (int index = 0; index < 120; ++index) {
    // Indexes 0 to 29 divide to 0 and are silent, 30 to 59 divide to 1 and speak, 60 to 89 are
    // silent again and 90 to 119 speak.
    const bool speaks = (index / 30) % 2 == 1;
    std::vector<std::int16_t> input(index % 2 == 0 ? 1'600 : largestInput);
    for (std::size_t sample = 0; sample < input.size(); ++sample) {
      input[sample] = static_cast<std::int16_t>(speaks ? (sample % 2 == 0 ? 3'000 : -3'000) : 0);
    }
    inputs.push_back(std::move(input));
  }
  std::size_t sentBytes = 0;
  const RealtimeCounts before;
  std::thread capture([&] {
    const RealtimeAudioScope realtime;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
      const auto chunk = resampler->resample(inputs[index]);
      mailbox.postLevels(meter.measure(chunk));
      if (auto report = monitor.observe(chunk)) mailbox.postReport(*report);
      // The gate's time is passed in, 0.04 further for each chunk, so a run of 30 chunks spans 1.2
      // however fast the thread really runs.
      gate.process(chunk, static_cast<double>(index) * 0.04,
                   [&](std::span<const std::byte> sent) { sentBytes += sent.size(); });
    }
  });
  capture.join();
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);
  EXPECT_GT(sentBytes, 0U) << "the speech passed the gate";
  // The mailbox is read after the thread has ended. Levels were posted 120 times, yet one take
  // leaves it empty: a reader gets one set, not a backlog.
  const auto levels = mailbox.takeLevels();
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->size(), voiceLevelBands);
  EXPECT_FALSE(mailbox.takeLevels()) << "taken once";
  EXPECT_TRUE(mailbox.takeReport());
}

}  // namespace
