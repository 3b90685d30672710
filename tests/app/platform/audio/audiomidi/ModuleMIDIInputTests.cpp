/*
 * Drives a ModuleMIDIInput through the fake sequencer and checks what it decodes, which sources it
 * connects and what it reports. Each test fills the fake's state, starts the input through a
 * probe, then changes the state and calls notify() to make the input look again. Messages and name
 * lists arrive synchronously in the probe's vectors, so no test has to wait. The source tests
 * compare the fake's subscriptions with the names reported.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "app/platform/audio/ModuleMIDIInput.h"
#include "tests/app/platform/audio/audiomidi/FakeMIDISequencer.h"
#include "tests/app/platform/audio/audiomidi/SynthMIDIMessagePrinter.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using Orvanta::MIDIChannelBytes;
using Orvanta::MIDISourceLimit;
using Orvanta::ModuleMIDIInput;
using Orvanta::SynthMIDIMessage;
using OrvantaTest::FakeMIDISequencer;
using OrvantaTest::FakeMIDISequencerState;

// One input on a fake sequencer, with everything it hands its owner.
struct MIDIInputProbe {
  std::shared_ptr<FakeMIDISequencerState> sequencer = std::make_shared<FakeMIDISequencerState>();
  std::vector<SynthMIDIMessage> received;
  std::vector<QStringList> reports;
  // Declared last so that it is destroyed first, while the vectors its callbacks write to still
  // exist.
  std::unique_ptr<ModuleMIDIInput> input;

  // Sources and failure flags must be set before this call, since the input connects and makes its
  // first report while it is being constructed. The callbacks capture this, so a started probe
  // must not be copied or moved.
  void start(const QString& clientName, MIDISourceLimit limit, ModuleMIDIInput::AcceptsSource accepts) {
    input = std::make_unique<ModuleMIDIInput>(
        clientName, limit, std::move(accepts), [this](const SynthMIDIMessage& message) { received.push_back(message); },
        [this](const QStringList& names) { reports.push_back(names); },
        std::make_unique<FakeMIDISequencer>(sequencer));
  }
  // The filter is the exact opposite of the DJ one, so no source name is accepted by both.
  void startSynth() {
    start(QStringLiteral("Orvanta Synth MIDI"), MIDISourceLimit::everyAcceptedSource,
          [](const QString& name) { return !Orvanta::isVCI300SourceName(name); });
  }
  void startDJ() {
    start(QStringLiteral("Orvanta DJ VCI-300"), MIDISourceLimit::firstSourceOnly, &Orvanta::isVCI300SourceName);
  }
  // Needs at least one report, because back() on an empty vector is undefined.
  const QStringList& lastReport() const { return reports.back(); }
};

TEST(ModuleMIDIInputMessages, ChannelMessagesDecodeAsTheTableSays) {
  struct Row {
    const char* what;
    MIDIChannelBytes bytes;
    std::optional<SynthMIDIMessage> expected;
  };
  // The low four bits of the status byte are the channel, so 0x93 is channel 3. A bend is first +
  // 128 * second - 8192: 0/64 gives 0 and 127/127 gives 8191. Data bytes lose their top bit, so
  // 0xFF becomes 127 and 0x81 becomes 1.
  const Row rows[] = {
      {"note on", {0x90, 60, 100}, SynthMIDIMessage::noteOn(0, 60, 100)},
      {"note on velocity 1 stays a note on", {0x90, 60, 1}, SynthMIDIMessage::noteOn(0, 60, 1)},
      {"note on velocity 0 is a note off", {0x93, 60, 0}, SynthMIDIMessage::noteOff(3, 60, 0)},
      {"note off keeps its velocity", {0x85, 64, 32}, SynthMIDIMessage::noteOff(5, 64, 32)},
      {"control change", {0xB2, 7, 127}, SynthMIDIMessage::controlChange(2, 7, 127)},
      {"bend 0/64 is the centre", {0xE0, 0, 64}, SynthMIDIMessage::pitchBend(0, 0)},
      {"bend 0/0 is the bottom", {0xE1, 0, 0}, SynthMIDIMessage::pitchBend(1, -8192)},
      {"bend 127/127 is the top", {0xEF, 127, 127}, SynthMIDIMessage::pitchBend(15, 8191)},
      {"channel pressure", {0xD3, 100, 0}, SynthMIDIMessage::channelPressure(3, 100)},
      {"data bytes keep seven bits", {0x9F, 0xFF, 0x81}, SynthMIDIMessage::noteOn(15, 127, 1)},
      {"program change gives nothing", {0xC0, 5, 0}, std::nullopt},
      {"polyphonic pressure gives nothing", {0xA0, 60, 64}, std::nullopt},
      {"a system message gives nothing", {0xF8, 0, 0}, std::nullopt},
      {"a stray data byte gives nothing", {0x3C, 64, 0}, std::nullopt},
  };
  MIDIInputProbe probe;
  probe.startSynth();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Cleared for each row, so the count below covers this row's message alone.
    probe.received.clear();
    probe.sequencer->deliver(row.bytes);
    if (row.expected) {
      ASSERT_EQ(probe.received.size(), 1u);
      EXPECT_EQ(probe.received.front(), *row.expected);
    } else {
      EXPECT_TRUE(probe.received.empty());
    }
  }
}

TEST(ModuleMIDIInputSources, ControllerNamesAreToldApartFromKeyboards) {
  struct Row {
    const char* name;
    bool controller;
  };
  // Case doesn't matter, the separator may be a hyphen, space or underscore, and the match may sit
  // anywhere in the name. VCI-30 shows that a shorter model number is not enough.
  const Row rows[] = {{"VCI-300", true},          {"vci 300", true},   {"VCI_300", true},
                      {"Vestax VCI-300 MIDI 1", true}, {"VCI-30", false},  {"Keystation 49 MIDI 1", false},
                      {"", false}};
  for (const Row& row : rows) {
    EXPECT_EQ(Orvanta::isVCI300SourceName(QString::fromUtf8(row.name)), row.controller) << row.name;
  }
}

TEST(ModuleMIDIInputSources, SynthesizerAndDJDeckEachConnectOnlyTheirOwnSources) {
  MIDIInputProbe synth;
  synth.sequencer->addSource(1, QStringLiteral("Keystation 49 MIDI 1"));
  synth.sequencer->addSource(2, QStringLiteral("Vestax VCI-300 MIDI 1"));
  synth.startSynth();
  EXPECT_EQ(synth.sequencer->clientName, QStringLiteral("Orvanta Synth MIDI"));
  EXPECT_EQ(synth.sequencer->portName, QStringLiteral("Orvanta Synth MIDI Input"));
  EXPECT_EQ(synth.sequencer->subscribed, std::set<std::uint32_t>{1});
  ASSERT_EQ(synth.reports.size(), 1u);
  EXPECT_EQ(synth.lastReport(), QStringList{QStringLiteral("Keystation 49 MIDI 1")});

  MIDIInputProbe dj;
  // Both inputs see the same two sources, so only the filter can account for their different
  // choices.
  dj.sequencer->sources = synth.sequencer->sources;
  dj.startDJ();
  EXPECT_EQ(dj.sequencer->portName, QStringLiteral("Orvanta DJ VCI-300 Input"));
  EXPECT_EQ(dj.sequencer->subscribed, std::set<std::uint32_t>{2});
  EXPECT_EQ(dj.lastReport(), QStringList{QStringLiteral("Vestax VCI-300 MIDI 1")});
}

TEST(ModuleMIDIInputSources, FirstSourceOnlyHandsOverWhenTheFirstGoes) {
  MIDIInputProbe probe;
  probe.sequencer->addSource(10, QStringLiteral("VCI-300 A"));
  probe.sequencer->addSource(11, QStringLiteral("VCI-300 B"));
  probe.startDJ();
  EXPECT_EQ(probe.sequencer->subscribed, std::set<std::uint32_t>{10});
  EXPECT_EQ(probe.lastReport(), QStringList{QStringLiteral("VCI-300 A")});

  probe.sequencer->removeSource(10);
  // One notice does both jobs: it lets go of endpoint 10, though its source is already gone, and
  // connects 11, which had been passed over.
  probe.sequencer->notify();
  EXPECT_EQ(probe.sequencer->subscribed, std::set<std::uint32_t>{11});
  EXPECT_EQ(probe.sequencer->disconnectCalls, std::vector<std::uint32_t>{10});
  EXPECT_EQ(probe.lastReport(), QStringList{QStringLiteral("VCI-300 B")});
}

TEST(ModuleMIDIInputSources, EveryNoticeReconcilesAndReportsEvenWhenNothingChanged) {
  MIDIInputProbe probe;
  probe.startSynth();
  probe.sequencer->notify();
  // One report comes from the start and one from the notice, both empty as there are no sources.
  ASSERT_EQ(probe.reports.size(), 2u);
  EXPECT_TRUE(probe.reports[0].isEmpty());
  EXPECT_TRUE(probe.reports[1].isEmpty());

  // Names come sorted, equal names once per source, and a source without a
  // name is still offered to the filter under the fallback name.
  probe.sequencer->addSource(3, QStringLiteral("Zeta Pad"));
  probe.sequencer->addSource(4, std::nullopt);
  probe.sequencer->addSource(5, QStringLiteral("Alpha Keys"));
  probe.sequencer->addSource(6, QStringLiteral("Alpha Keys"));
  probe.sequencer->notify();
  EXPECT_EQ(probe.lastReport(), (QStringList{QStringLiteral("Alpha Keys"), QStringLiteral("Alpha Keys"),
                                             QStringLiteral("MIDI source"), QStringLiteral("Zeta Pad")}));

  // A source already connected is not connected again; one that went away
  // is let go.
  probe.sequencer->connectCalls.clear();
  probe.sequencer->removeSource(3);
  probe.sequencer->notify();
  EXPECT_TRUE(probe.sequencer->connectCalls.empty());
  EXPECT_EQ(probe.sequencer->disconnectCalls, std::vector<std::uint32_t>{3});
  // The start and three notices make four reports.
  EXPECT_EQ(probe.reports.size(), 4u);
}

TEST(ModuleMIDIInputSources, ARefusedConnectionIsSkippedAndTriedAgainOnTheNextNotice) {
  MIDIInputProbe probe;
  probe.sequencer->addSource(7, QStringLiteral("Busy Keys"));
  probe.sequencer->addSource(8, QStringLiteral("Free Keys"));
  // Set before the start, because the first connection attempts happen there. The report then
  // names only the source that was connected, not every source accepted.
  probe.sequencer->refusedEndpoints = {7};
  probe.startSynth();
  EXPECT_EQ(probe.lastReport(), QStringList{QStringLiteral("Free Keys")});

  probe.sequencer->refusedEndpoints.clear();
  probe.sequencer->notify();
  EXPECT_EQ(probe.sequencer->subscribed, (std::set<std::uint32_t>{7, 8}));
  EXPECT_EQ(probe.lastReport(), (QStringList{QStringLiteral("Busy Keys"), QStringLiteral("Free Keys")}));
}

TEST(ModuleMIDIInputSources, ARefusedClientOrPortLeavesTheInputInert) {
  // Each pass refuses exactly one step, the client first and then the port.
  for (const bool clientFails : {true, false}) {
    SCOPED_TRACE(clientFails ? "client refused" : "port refused");
    MIDIInputProbe probe;
    probe.sequencer->clientFails = clientFails;
    probe.sequencer->portFails = !clientFails;
    probe.sequencer->addSource(1, QStringLiteral("Keys"));
    probe.startSynth();
    probe.sequencer->notify();
    // Asks the input directly, since with the client refused the fake holds no callback and
    // notify() reaches nothing. The single empty report expected below is the one made at the
    // start.
    probe.input->refreshSources();
    EXPECT_FALSE(probe.input->isLive());
    EXPECT_TRUE(probe.sequencer->connectCalls.empty());
    ASSERT_EQ(probe.reports.size(), 1u);
    EXPECT_TRUE(probe.reports.front().isEmpty());
  }
}

TEST(ModuleMIDIInputSources, DroppingTheInputClosesTheClientWithoutAFinalReport) {
  MIDIInputProbe probe;
  probe.sequencer->addSource(1, QStringLiteral("Keys"));
  probe.startSynth();
  const std::size_t reports = probe.reports.size();
  // Destroying the input destroys the fake it owns, whose destructor sets closed. The probe's own
  // pointer keeps the state alive for the check.
  probe.input.reset();
  EXPECT_TRUE(probe.sequencer->closed);
  EXPECT_EQ(probe.reports.size(), reports);
}

}  // namespace
