// The voice reply's player on a private sound server: a reply that arrives
// far faster than it plays is heard whole on the null sink's monitor.
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "app/assistant/voice/VoiceCapturePath.h"
#include "app/assistant/voice/XAIRealtimeVoiceAudioIO.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

class VoicePlaybackTest : public PrivateSoundServerTest {};

TEST_F(VoicePlaybackTest, ATwentySecondReplySentAtOnceIsHeardToItsEnd) {
  constexpr int rate = 24'000;
  constexpr int chunkFrames = rate / 20;
  constexpr int chunks = 400;
  // Declared first: the listener still reads into it while it stops.
  QByteArray heard;
  ChildProcess listener;
  recordTheSinkMonitor(listener, heard, 1);

  auto player = XAIRealtimeVoiceAudioIO::make();
  int completed = 0;
  for (int index = 0; index < chunks; ++index) {
    QByteArray chunk(chunkFrames * 2, Qt::Uninitialized);
    for (int frame = 0; frame < chunkFrames; ++frame) {
      const double t = static_cast<double>(index * chunkFrames + frame) / rate;
      const auto value = static_cast<std::int16_t>(16'000 * std::sin(2 * std::numbers::pi * 440 * t));
      std::memcpy(chunk.data() + 2 * frame, &value, 2);
    }
    ASSERT_TRUE(player->play(chunk, [&completed] { ++completed; }));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return completed == chunks; }, 60'000)) << completed << " chunks heard";
  // The monitor's own latency behind the last completion.
  const qsizetype atEnd = heard.size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= atEnd + 48'000 * 4 / 2; }, 10'000));

  qsizetype firstLoud = -1;
  qsizetype lastLoud = -1;
  for (qsizetype index = 0; index + 4 <= heard.size(); index += 4) {
    float sample = 0;
    std::memcpy(&sample, heard.constData() + index, 4);
    if (std::abs(sample) < 0.1F) continue;
    if (firstLoud < 0) firstLoud = index / 4;
    lastLoud = index / 4;
  }
  ASSERT_GE(firstLoud, 0) << "nothing was heard";
  const double heardSeconds = static_cast<double>(lastLoud - firstLoud) / 48'000;
  EXPECT_NEAR(heardSeconds, 20.0, 0.05) << "heard " << heardSeconds << " s of 20 s";
}

// The voice audio log names the format the microphone is captured in.
QStringList voiceAudioLog;
void keepVoiceAudioLog(QtMsgType, const QMessageLogContext& context, const QString& text) {
  if (qstrcmp(context.category, "com.kestrelwood.Tessarine.RealtimeVoiceAudio") == 0) voiceAudioLog.append(text);
}

TEST_F(VoicePlaybackTest, StartingCaptureLogsTheMicrophoneFormat) {
  voiceAudioLog.clear();
  const QtMessageHandler previous = qInstallMessageHandler(keepVoiceAudioLog);
  auto io = XAIRealtimeVoiceAudioIO::make();
  const auto started = io->startCapture([](std::span<const double>) {}, [](std::span<const std::byte>) {});
  io->stop();
  qInstallMessageHandler(previous);
  EXPECT_TRUE(started) << started.error().toStdString();
  const QString line = QString::asprintf("Microphone format rate=%d.000000 channels=1 interleaved=true",
                                         XAIRealtimeVoiceCapturePath::captureRate);
  EXPECT_TRUE(voiceAudioLog.contains(line))
      << voiceAudioLog.join('\n').toStdString();
}

}  // namespace
