/*
 * Builds ALSA events in memory, with no sequencer opened, and checks how they are translated and
 * sorted. Channel events go through alsaChannelBytes and then decodeMIDIChannelMessage, so the
 * first test covers both steps as one path. The second test covers isAlsaSourceNotice, which looks
 * at an event's type and at the client that sent it.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/platform/audio/AlsaSequencerEvents.h"
#include "app/platform/audio/ModuleMIDIInput.h"
#include "tests/app/platform/audio/audiomidi/SynthMIDIMessagePrinter.h"

namespace {

using Orvanta::SynthMIDIMessage;

// The event's data is a union, so this helper suits only types that carry a note. Fields not set
// here stay zero.
snd_seq_event_t alsaNoteEvent(snd_seq_event_type_t type, unsigned char channel, unsigned char note,
                              unsigned char velocity) {
  snd_seq_event_t event{};
  event.type = type;
  event.data.note.channel = channel;
  event.data.note.note = note;
  event.data.note.velocity = velocity;
  return event;
}

// The value is a signed int, which lets a row hold a negative bend or a number beyond the MIDI
// range.
snd_seq_event_t alsaControlEvent(snd_seq_event_type_t type, unsigned char channel, unsigned param, int value) {
  snd_seq_event_t event{};
  event.type = type;
  event.data.control.channel = channel;
  event.data.control.param = param;
  event.data.control.value = value;
  return event;
}

// What the synthesizer gets from each event the ALSA reader takes in.
TEST(AlsaSequencerEvents, ChannelEventsReachTheInputAsTheirMessages) {
  struct Row {
    const char* what;
    snd_seq_event_t event;
    std::optional<SynthMIDIMessage> expected;
  };
  // Values out of range are clamped, not wrapped: controller value 300 becomes 127 and bend
  // 2,147,483,647 becomes 8191. ALSA bends are centred on 0, so -8192 and 8191 are the two ends.
  const Row rows[] = {
      {"note on", alsaNoteEvent(SND_SEQ_EVENT_NOTEON, 2, 60, 90), SynthMIDIMessage::noteOn(2, 60, 90)},
      {"note on velocity 0", alsaNoteEvent(SND_SEQ_EVENT_NOTEON, 2, 60, 0), SynthMIDIMessage::noteOff(2, 60, 0)},
      {"note off", alsaNoteEvent(SND_SEQ_EVENT_NOTEOFF, 15, 21, 40), SynthMIDIMessage::noteOff(15, 21, 40)},
      {"key pressure", alsaNoteEvent(SND_SEQ_EVENT_KEYPRESS, 0, 60, 10), std::nullopt},
      {"controller", alsaControlEvent(SND_SEQ_EVENT_CONTROLLER, 1, 64, 127),
       SynthMIDIMessage::controlChange(1, 64, 127)},
      {"controller out of range", alsaControlEvent(SND_SEQ_EVENT_CONTROLLER, 1, 7, 300),
       SynthMIDIMessage::controlChange(1, 7, 127)},
      {"channel pressure", alsaControlEvent(SND_SEQ_EVENT_CHANPRESS, 3, 0, 100),
       SynthMIDIMessage::channelPressure(3, 100)},
      {"program change", alsaControlEvent(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 5), std::nullopt},
      {"bend centre", alsaControlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 0), SynthMIDIMessage::pitchBend(0, 0)},
      {"bend bottom", alsaControlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, -8192), SynthMIDIMessage::pitchBend(0, -8192)},
      {"bend top", alsaControlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 8191), SynthMIDIMessage::pitchBend(0, 8191)},
      {"bend past the top", alsaControlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 2'147'483'647),
       SynthMIDIMessage::pitchBend(0, 8191)},
      {"a clock tick", alsaControlEvent(SND_SEQ_EVENT_CLOCK, 0, 0, 0), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto bytes = Orvanta::audio::alsaChannelBytes(row.event);
    // An event dropped at either step ends as nullopt, so an empty row doesn't tell which step
    // dropped it.
    const auto message = bytes ? Orvanta::decodeMIDIChannelMessage(*bytes) : std::nullopt;
    EXPECT_EQ(message, row.expected);
  }
}

TEST(AlsaSequencerEvents, OnlyTheSystemsClientAndPortNoticesRefreshTheSources) {
  struct Row {
    snd_seq_event_type_t type;
    unsigned char client;
    bool notice;
  };
  // The last two rows each break one condition: a system event of another type, then a port start
  // from an ordinary client.
  const Row rows[] = {
      {SND_SEQ_EVENT_PORT_START, SND_SEQ_CLIENT_SYSTEM, true},
      {SND_SEQ_EVENT_PORT_EXIT, SND_SEQ_CLIENT_SYSTEM, true},
      {SND_SEQ_EVENT_CLIENT_CHANGE, SND_SEQ_CLIENT_SYSTEM, true},
      {SND_SEQ_EVENT_PORT_SUBSCRIBED, SND_SEQ_CLIENT_SYSTEM, false},
      {SND_SEQ_EVENT_PORT_START, 128, false},
  };
  for (const Row& row : rows) {
    snd_seq_event_t event{};
    event.type = row.type;
    event.source.client = row.client;
    // The casts print the type and client as numbers; an unsigned char would be streamed as a
    // character.
    EXPECT_EQ(Orvanta::audio::isAlsaSourceNotice(event), row.notice) << int(row.type) << " from " << int(row.client);
  }
}

}  // namespace
