// The microphone path: the resampler across buffer ends, the silence gate's
// edges, the signal monitor's reports, the one-shot start signal and the
// sender that keeps the newest chunks.
#include <QCoreApplication>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <coroutine>
#include <numbers>

#include "app/assistant/voice/VoiceSignalProcessing.h"
#include "app/assistant/voice/XAIRealtimeAudioSender.h"
#include "app/support/Gate.h"

using namespace Orvanta;

namespace {

// Decodes by byte order explicitly, so the result is the same on any host. A trailing odd byte is
// dropped: 5 bytes give 2 samples.
std::vector<std::int16_t> samplesOf(const QByteArray& bytes) {
  std::vector<std::int16_t> samples;
  for (qsizetype index = 0; index + 1 < bytes.size(); index += 2) {
    samples.push_back(qFromLittleEndian<std::int16_t>(bytes.constData() + index));
  }
  return samples;
}

QByteArray pcm(std::initializer_list<std::int16_t> samples) {
  QByteArray bytes;
  for (auto sample : samples) {
    char two[2];
    qToLittleEndian(sample, two);
    bytes.append(two, 2);
  }
  return bytes;
}

// Returns a view that owns nothing, so the array passed in must outlive every use of the span. A
// temporary lasts only to the end of the full expression that contains the call.
std::span<const std::byte> bytesOf(const QByteArray& chunk) {
  return std::as_bytes(std::span(chunk.constData(), static_cast<std::size_t>(chunk.size())));
}

// What the gate hands on for one chunk.
QList<QByteArray> gated(XAIRealtimeVoiceSilenceGate& gate, const QByteArray& chunk, double time) {
  QList<QByteArray> sent;
  gate.process(bytesOf(chunk), time, [&](std::span<const std::byte> bytes) {
    // Copies the bytes, so the collected chunks can be compared after the callback has returned.
    sent.append(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  });
  return sent;
}

// A chunk of `bytes` bytes whose RMS is `level` of full scale.
QByteArray levelChunk(qsizetype bytes, double level) {
  QByteArray chunk;
  // Samples alternate between +value and -value, so the RMS equals the magnitude of one sample.
  // For 0.006 that is 197, or 0.00601 of full scale, just over the level it names. A level of 1.0
  // would round to 32768, which a 16-bit sample can't hold.
  const auto value = static_cast<std::int16_t>(std::lround(level * 32768.0));
  for (qsizetype index = 0; index < bytes / 2; ++index) {
    const std::int16_t sample = index % 2 == 0 ? value : static_cast<std::int16_t>(-value);
    chunk.append(pcm({sample}));
  }
  return chunk;
}

TEST(VoiceResampler, KeepsAContinuousStreamAcrossBufferEnds) {
  EXPECT_FALSE(XAIRealtimeInputAudioProcessor::make(0, 1));
  EXPECT_FALSE(XAIRealtimeInputAudioProcessor::make(48'000, 0));

  // A 48 kHz ramp cut into uneven buffers gives every other sample, in order.
  auto halving = XAIRealtimeInputAudioProcessor::make(48'000, 2);
  ASSERT_TRUE(halving);
  std::vector<std::int16_t> output;
  int next = 0;
  // The ramp counter runs on across buffers while the odd sizes shift the phase. The third buffer
  // starts at frame 487, so the next even frame is its second one; a resampler that restarted with
  // each buffer would pick odd frames there.
  for (int size : {480, 7, 333, 480, 1}) {
    std::vector<std::int16_t> stereo;
    for (int frame = 0; frame < size; ++frame, ++next) {
      stereo.push_back(static_cast<std::int16_t>(next * 10));
      stereo.push_back(-1000);  // the right channel never counts
    }
    // A buffer may yield nothing, so an empty result is skipped rather than treated as a failure.
    if (auto bytes = halving->process(stereo)) {
      const auto part = samplesOf(*bytes);
      output.insert(output.end(), part.begin(), part.end());
    }
  }
  // The 1,301 frames hold 651 even ones. The bound leaves room for samples held back at the end,
  // and keeps the loop below from passing on too little output.
  ASSERT_GE(output.size(), 640u);
  for (std::size_t index = 0; index < output.size(); ++index) {
    // Input is scaled by 1/32768 and output by 32767, so values shrink very slightly: 12,000
    // becomes 11,999.6. The tolerance of 1 absorbs rounding.
    EXPECT_NEAR(output[index], std::round(static_cast<double>(index * 2 * 10) / 32768.0 * 32767.0), 1) << index;
  }

  // 24 kHz passes through, holding back the last sample until the next buffer.
  auto same = XAIRealtimeInputAudioProcessor::make(24'000, 1);
  // The extremes show the same scaling: -32768 comes out as -32767, and the held-back 32767
  // appears as 32766 once the next buffer arrives. The 5 is then held back in its turn.
  const std::vector<std::int16_t> first{100, -32768, 32767};
  EXPECT_EQ(samplesOf(same->process(first).value()), (std::vector<std::int16_t>{100, -32767}));
  const std::vector<std::int16_t> second{5};
  EXPECT_EQ(samplesOf(same->process(second).value()), (std::vector<std::int16_t>{32766}));
  EXPECT_FALSE(same->process(std::vector<std::int16_t>{}));
}

TEST(VoiceSilenceGate, SendsSpeechWithItsPreRollAndTail) {
  XAIRealtimeVoiceSilenceGate gate;
  const QByteArray silent = levelChunk(1'600, 0.001);
  const QByteArray speech = levelChunk(1'600, 0.006);
  for (int chunk = 0; chunk < 7; ++chunk) EXPECT_TRUE(gated(gate, silent, chunk * 0.03).isEmpty());
  // Seven silent chunks of 1,600 bytes leave the newest six (9,600 bytes).
  EXPECT_EQ(gated(gate, speech, 1.0).size(), 7);  // 0.006 RMS counts as speech
  EXPECT_EQ(gated(gate, silent, 1.5).size(), 1);
  // The tail is measured from the last speech at 1.0, not from the last chunk sent; the silent
  // chunk at 1.5 didn't extend it.
  EXPECT_EQ(gated(gate, silent, 1.79).size(), 1);
  EXPECT_TRUE(gated(gate, silent, 1.8).isEmpty());  // t + 0.8: the tail is over
  EXPECT_TRUE(gated(gate, QByteArray(), 1.9).isEmpty());
  // The pre-roll holds just the silent chunk refused at 1.8. Those sent earlier are not repeated,
  // and the empty chunk at 1.9 left no entry.
  EXPECT_EQ(gated(gate, speech, 2.0), (QList<QByteArray>{silent, speech}));

  XAIRealtimeVoiceSilenceGate large;
  // A single chunk of 10,000 bytes is too big for the pre-roll by itself, so it isn't kept even as
  // the newest one, and the speech goes out alone.
  EXPECT_TRUE(gated(large, levelChunk(10'000, 0.0), 0).isEmpty());
  EXPECT_EQ(gated(large, speech, 0.1).size(), 1);
}

TEST(VoiceSignalMonitor, ReportsTheFirstChunkAndThenEveryThirtieth) {
  XAIRealtimeAudioSignalMonitor monitor;
  std::vector<MicrophoneSignalReport> reports;
  for (int chunk = 1; chunk <= 61; ++chunk) {
    // The chunks differ so that each report's peak shows which chunks it covers: 5 belongs to the
    // first report, and the -32768 of chunk 2 to the second.
    const QByteArray bytes = chunk == 1 ? pcm({5}) : chunk == 2 ? pcm({-32768, 3}) : pcm({7});
    if (auto report = monitor.observe(bytesOf(bytes))) reports.push_back(*report);
  }
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], (MicrophoneSignalReport{1, 5, 2}));
  // Covers chunks 2 to 31. The peak is a magnitude, and 32768 doesn't fit in a signed 16-bit
  // value. The third report's peak of 7 shows that the peak starts afresh after each report.
  EXPECT_EQ(reports[1], (MicrophoneSignalReport{30, 32768, 2}));
  EXPECT_EQ(reports[2], (MicrophoneSignalReport{30, 7, 2}));

  XAIRealtimeCaptureStartSignal signal;
  EXPECT_TRUE(signal.take());
  EXPECT_FALSE(signal.take());

  // One byte is not a whole sample, yet the result still has its full 28 levels, all zero.
  EXPECT_EQ(pcm16Levels(QByteArray(1, '\1')), QList<double>(28, 0.0));
  QByteArray tone;
  for (int index = 0; index < 512; ++index) {
    tone.append(pcm({static_cast<std::int16_t>(16000 * std::sin(2 * std::numbers::pi * 1000 * index / 24000.0))}));
  }
  const QList<double> levels = pcm16Levels(tone);
  ASSERT_EQ(levels.size(), 28);
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.1);
}

// Records the chunk before waiting, so a test can see that a send has begun while it is still
// held. Only the first send waits at the gate. The chunk is taken by value so that it lives in the
// coroutine's frame across the wait.
QCoro::Task<void> heldSend(OrvantaTest::Gate gate, QList<QByteArray>* sent, QByteArray chunk) {
  sent->append(chunk);
  if (sent->size() == 1) co_await gate;
}

TEST(VoiceAudioSender, KeepsTheNewestEightWhileASendIsHeld) {
  OrvantaTest::Gate gate;
  QList<QByteArray> sent;
  auto sender = std::make_unique<XAIRealtimeAudioSender>(
      [gate, &sent](QByteArray chunk) { return heldSend(gate, &sent, std::move(chunk)); });
  sender->send(QByteArray());
  sender->send(QByteArray("1"));
  // The first send must be under way before more chunks are offered; otherwise "1" could itself
  // still be waiting and compete for a place among the newest eight.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 1; }, 5'000));
  for (int chunk = 2; chunk <= 10; ++chunk) sender->send(QByteArray::number(chunk));
  QCoreApplication::processEvents();
  gate.open();
  // Nine is the held "1" plus the eight that waited. Nine chunks were offered meanwhile, 2 to 10,
  // so the oldest, "2", was dropped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 9; }, 5'000));
  EXPECT_EQ(sent, (QList<QByteArray>{"1", "3", "4", "5", "6", "7", "8", "9", "10"}));

  // After finish nothing waiting or offered later is sent; the capture's
  // half may outlive the sender.
  auto queue = sender->queue();
  sender->finish();
  sender->send(QByteArray("late"));
  sender.reset();
  queue->push(bytesOf(QByteArray("later")));
  // Gives any send that was still scheduled a chance to run, so the unchanged count means
  // something.
  QCoreApplication::processEvents();
  EXPECT_EQ(sent.size(), 9);
}

}  // namespace
