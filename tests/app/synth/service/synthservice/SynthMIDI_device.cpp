// A MIDI keyboard on the real sequencer: a note sent through the kernel's
// virtual MIDI card (snd-virmidi) is heard on the private sink's monitor at
// its pitch. Skips where the machine has no /dev/snd/seq or no virtual card.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <filesystem>

#include "app/support/DominantFrequency.h"
#include "app/synth/service/SynthesizerService.h"
#include "tests/app/synth/service/synthservice/SynthSoundFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::SynthServiceOnPrivateSoundServer;

// The rawmidi device of the first virtual MIDI port ("hw:2,0"), if any.
std::optional<QString> virtualMIDIPort() {
  QProcess list;
  list.start(QStringLiteral("amidi"), {QStringLiteral("-l")});
  if (!list.waitForFinished(5'000)) return std::nullopt;
  const QString output = QString::fromLocal8Bit(list.readAllStandardOutput());
  for (const QString& line : output.split(u'\n')) {
    if (!line.contains(QStringLiteral("Virtual Raw MIDI"))) continue;
    const auto match = QRegularExpression(QStringLiteral("(hw:\\d+,\\d+(,\\d+)?)")).match(line);
    if (match.hasMatch()) return match.captured(1);
  }
  return std::nullopt;
}

TEST_F(SynthServiceOnPrivateSoundServer, ANoteFromAVirtualKeyboardIsHeard) {
  if (!std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "no /dev/snd/seq on this machine";
  const auto port = virtualMIDIPort();
  if (!port) GTEST_SKIP() << "no virtual MIDI card: modprobe snd-virmidi makes one";

  SynthesizerService synth(*defaults_, false, true);
  synth.setInstrument(SynthInstrument::tidalOrgan);
  synth.setSpace(0);
  synth.setActive(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !synth.midiSourceNames().isEmpty(); }, 5'000))
      << "the virtual card's port was not connected";
  QProcess send;
  send.start(QStringLiteral("amidi"), {QStringLiteral("-p"), *port, QStringLiteral("-S"), QStringLiteral("90 45 6E")});
  ASSERT_TRUE(send.waitForFinished(5'000));
  const auto samples = heardSamples(32'768);
  ASSERT_TRUE(samples) << "the note was not heard";
  EXPECT_NEAR(OrvantaTest::dominantFrequency(*samples, 48'000), 440.0, 4.4);
}

}  // namespace
