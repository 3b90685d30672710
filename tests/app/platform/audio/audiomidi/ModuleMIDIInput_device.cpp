// The MIDI input on the machine's own ALSA sequencer: a virtual MIDI port of
// snd-virmidi played through amidi, the subscriptions as aconnect lists
// them, and a source that appears and goes while the input runs. Skips
// where /dev/snd/seq or snd-virmidi is missing (CI's machine has no sound
// modules).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/platform/audio/AlsaSequencerLibrary.h"
#include "app/platform/audio/ModuleMIDIInput.h"
#include "tests/app/platform/audio/audiomidi/SynthMIDIMessagePrinter.h"

namespace {

using Orvanta::MIDISourceLimit;
using Orvanta::ModuleMIDIInput;
using Orvanta::SynthMIDIMessage;

constexpr auto sequencerDevice = "/dev/snd/seq";

QString runTool(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(program, arguments);
  if (!tool.waitForFinished(10'000)) return {};
  return QString::fromUtf8(tool.readAll());
}

// The card and device of the first virtual MIDI port aconnect lists, after
// loading snd-virmidi where none is there yet (its sequencer client may come
// a moment after the module).
std::optional<std::pair<int, int>> virtualMIDIPort() {
  static const QRegularExpression clientLine(QStringLiteral("client \\d+: 'Virtual Raw MIDI (\\d+)-(\\d+)'"));
  QRegularExpressionMatch match;
  const auto listed = [&] {
    match = clientLine.match(runTool(QStringLiteral("aconnect"), {"-i", "-l"}));
    return match.hasMatch();
  };
  if (!listed()) {
    runTool(QStringLiteral("modprobe"), {"snd-virmidi", "midi_devs=1"});
    if (!QTest::qWaitFor(listed, 5000)) return std::nullopt;
  }
  return std::pair(match.captured(1).toInt(), match.captured(2).toInt());
}

// What an input hands its owner, read from the test's thread.
struct DeviceInputRecord {
  std::mutex lock;
  std::vector<SynthMIDIMessage> received;
  QStringList names;
  int reports = 0;

  std::vector<SynthMIDIMessage> messages() {
    std::lock_guard guard(lock);
    return received;
  }
  QStringList lastNames() {
    std::lock_guard guard(lock);
    return names;
  }
};

std::unique_ptr<ModuleMIDIInput> startRecordedInput(DeviceInputRecord& record) {
  return std::make_unique<ModuleMIDIInput>(
      QStringLiteral("Orvanta Synth MIDI"), MIDISourceLimit::everyAcceptedSource,
      [](const QString& name) {
        return name.contains(QLatin1String("VirMIDI")) || name.contains(QLatin1String("Orvanta MIDI Probe"));
      },
      [&record](const SynthMIDIMessage& message) {
        std::lock_guard guard(record.lock);
        record.received.push_back(message);
      },
      [&record](const QStringList& names) {
        std::lock_guard guard(record.lock);
        record.names = names;
        ++record.reports;
      });
}

bool anyNameContains(const QStringList& names, const QString& fragment) {
  return std::any_of(names.begin(), names.end(), [&](const QString& name) { return name.contains(fragment); });
}

TEST(ModuleMIDIInputDevice, WithoutTheSequencerTheInputReportsOneEmptyList) {
  if (QFileInfo::exists(QString::fromLatin1(sequencerDevice))) GTEST_SKIP() << "this machine has a sequencer";
  DeviceInputRecord record;
  const auto input = startRecordedInput(record);
  EXPECT_FALSE(input->isLive());
  EXPECT_EQ(record.reports, 1);
  EXPECT_TRUE(record.lastNames().isEmpty());
}

// A client opens through its own configuration: ALSA reads none of the
// system's, whose hooks load the sound server's plugin (and with it the
// server's client library and its codecs) into the program.
TEST(ModuleMIDIInputDevice, AClientLoadsNoneOfTheSystemConfigurationsPlugins) {
  const Orvanta::audio::AlsaSequencerFunctions* alsa = Orvanta::audio::loadAlsaSequencer();
  if (!alsa) GTEST_SKIP() << "libasound is missing";
  snd_seq_t* sequencer = nullptr;
  const int opened = Orvanta::audio::openAlsaSequencer(*alsa, &sequencer);
  if (QFileInfo::exists(QString::fromLatin1(sequencerDevice))) {
    EXPECT_GE(opened, 0) << alsa->snd_strerror(opened);
  } else {
    EXPECT_LT(opened, 0);
  }
  if (opened >= 0) alsa->snd_seq_close(sequencer);
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  EXPECT_FALSE(maps.readAll().contains("libasound_module_conf"));
}

TEST(ModuleMIDIInputDevice, AVirtualPortIsHeardAndASourcePluggedInLaterIsConnected) {
  if (!QFileInfo::exists(QString::fromLatin1(sequencerDevice))) {
    GTEST_SKIP() << sequencerDevice << " is missing (no ALSA sequencer on this machine)";
  }
  const auto port = virtualMIDIPort();
  if (!port) GTEST_SKIP() << "snd-virmidi is not loaded and could not be";
  const QString virtualName = QStringLiteral("VirMIDI %1-%2").arg(port->first).arg(port->second);

  DeviceInputRecord record;
  const auto input = startRecordedInput(record);
  ASSERT_TRUE(input->isLive());
  ASSERT_TRUE(anyNameContains(record.lastNames(), virtualName)) << record.lastNames().join(", ").toStdString();

  // aconnect sees the port with both subscriptions: the notices and the
  // virtual port.
  const QString listing = runTool(QStringLiteral("aconnect"), {"-l"});
  const qsizetype own = listing.indexOf(QStringLiteral("'Orvanta Synth MIDI Input'"));
  ASSERT_GE(own, 0) << listing.toStdString();
  const QString ownBlock = listing.mid(own).section(QStringLiteral("\nclient "), 0, 0);
  const QRegularExpressionMatch virtualClient =
      QRegularExpression(QStringLiteral("client (\\d+): 'Virtual Raw MIDI %1-%2'").arg(port->first).arg(port->second))
          .match(listing);
  ASSERT_TRUE(virtualClient.hasMatch());
  EXPECT_TRUE(ownBlock.contains(QStringLiteral("0:1"))) << ownBlock.toStdString();
  EXPECT_TRUE(ownBlock.contains(virtualClient.captured(1) + QStringLiteral(":0"))) << ownBlock.toStdString();

  runTool(QStringLiteral("amidi"), {"-p", QStringLiteral("hw:%1,%2").arg(port->first).arg(port->second), "-S",
                                    "90 3C 64 90 3C 00 E0 00 40 E0 7F 7F B2 07 7F D3 64 C0 05"});
  const std::vector<SynthMIDIMessage> expected = {
      SynthMIDIMessage::noteOn(0, 60, 100),        SynthMIDIMessage::noteOff(0, 60, 0),
      SynthMIDIMessage::pitchBend(0, 0),           SynthMIDIMessage::pitchBend(0, 8191),
      SynthMIDIMessage::controlChange(2, 7, 127), SynthMIDIMessage::channelPressure(3, 100)};
  EXPECT_TRUE(QTest::qWaitFor([&] { return record.messages().size() >= expected.size(); }, 5000));
  EXPECT_EQ(record.messages(), expected);

  // A source that appears while the input runs is connected from System
  // Announce's notice, and let go when it leaves.
  const Orvanta::audio::AlsaSequencerFunctions* alsa = Orvanta::audio::loadAlsaSequencer();
  ASSERT_NE(alsa, nullptr);
  snd_seq_t* probe = nullptr;
  ASSERT_GE(alsa->snd_seq_open(&probe, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
  alsa->snd_seq_set_client_name(probe, "Orvanta MIDI Probe");
  ASSERT_GE(alsa->snd_seq_create_simple_port(probe, "Out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                             SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION),
            0);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return record.lastNames().contains(QStringLiteral("Orvanta MIDI Probe Out")); }, 5000))
      << record.lastNames().join(", ").toStdString();
  alsa->snd_seq_close(probe);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !anyNameContains(record.lastNames(), QStringLiteral("Orvanta MIDI Probe")); }, 5000));
  EXPECT_TRUE(anyNameContains(record.lastNames(), virtualName));
}

}  // namespace
