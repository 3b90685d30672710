// Standard MIDI Files built byte by byte: what a well-formed file becomes,
// the limits at their edges, and every refusal of malformed bytes.
#include <gtest/gtest.h>

#include <functional>

#include "app/commands/scores/AISynthMIDIFile.h"
#include "tests/app/commands/scores/aiscores/ScoreFixtures.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;
using OrvantaTest::outcome;
using Bytes = std::vector<std::uint8_t>;

void append(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

// Writes the value most significant byte first, as MIDI chunk fields need. The shift starts at the
// top byte of the width, so big(480, 2) gives 01 E0 and big(6, 4) gives 00 00 00 06; bits above
// the width are dropped.
Bytes big(std::uint32_t value, int width) {
  Bytes bytes;
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  return bytes;
}

// Encodes a variable-length quantity: seven bits a byte, high groups first, with bit 7 set on all
// but the last byte. The last byte is made first and the others are put in front of it: 480 leaves
// 0x60, then 480 >> 7 = 3 gives 0x83, so the result is 83 60. Zero still takes one byte.
Bytes variable(std::uint32_t value) {
  Bytes bytes{static_cast<std::uint8_t>(value & 0x7F)};
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  return bytes;
}

// One track's events: delta time and message bytes, as written.
struct Track {
  // Holds the events only. The chunk name and length are added by chunk(), so the length matches
  // whatever has been appended.
  Bytes data;
  // The delta counts ticks from the previous event, not from the start of the track. The message
  // goes in unchecked, so a test may leave out the status byte to use running status. Returning
  // the track lets calls be chained in time order.
  Track& event(std::uint32_t delta, const Bytes& message) {
    append(data, variable(delta));
    append(data, message);
    return *this;
  }
  Track& end(std::uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
  Bytes chunk() const {
    Bytes bytes{'M', 'T', 'r', 'k'};
    append(bytes, big(static_cast<std::uint32_t>(data.size()), 4));
    append(bytes, data);
    return bytes;
  }
};

// The length is both written into the header and used to size it. With 5 the last byte of the
// division is cut off, with 9 three zero bytes follow it, so the declared length and the real one
// agree in either case. A division of 480 makes 480 ticks one beat in these tests.
Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division = 480, std::uint32_t length = 6) {
  Bytes bytes{'M', 'T', 'h', 'd'};
  append(bytes, big(length, 4));
  append(bytes, big(format, 2));
  append(bytes, big(tracks, 2));
  append(bytes, big(division, 2));
  bytes.resize(8 + length, 0);
  return bytes;
}

// The header announces exactly the tracks passed in, so a test that needs a wrong count must call
// header() itself.
Bytes file(const std::vector<Track>& tracks, std::uint16_t format = 1) {
  Bytes bytes = header(format, static_cast<std::uint16_t>(tracks.size()));
  for (const auto& track : tracks) append(bytes, track.chunk());
  return bytes;
}

// A track of one note and its end marker.
Track note(std::uint8_t pitch = 60, std::uint32_t length = 480) {
  Track track;
  track.event(0, {0x90, pitch, 100}).event(length, {0x80, pitch, 0}).end();
  return track;
}

AIAppControlResult<AISynthScore> parse(const Bytes& bytes, const QString& title = "Song") {
  return parseMIDIFile(bytes, title);
}

// With 480 ticks to the beat, the deltas put the events at ticks 0, 240, 480 and 960, which are
// beats 0, 0.5, 1 and 2. The expected values below follow from these.
TEST(MIDIFile, ReadsNotesTempoMeterPedalAndRunningStatus) {
  Track track;
  // The denominator is stored as a power of two, so the second 3 means 2^3 = 8.
  track.event(0, {0xFF, 0x58, 0x04, 3, 3, 24, 8})  // 3/8 at tick 0
      .event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})  // 500,000 µs
      .event(0, {0xB0, 64, 127})
      .event(0, {0x90, 60, 100})
      .event(0, {64, 90})     // running status: a second note-on
      .event(240, {60, 0})    // velocity 0 ends the C
      .event(240, {0x80, 64, 0})
      .event(0, {0xB0, 64, 0})
      .end(480);
  const auto score = parse(file({track}));
  ASSERT_TRUE(score) << score.error().text.toStdString();
  EXPECT_EQ(score->meter, "3/8");
  // 60,000,000 microseconds a minute divided by 500,000 a quarter note gives 120.
  EXPECT_EQ(score->bpm, 120);
  ASSERT_EQ(score->tempos.size(), 1u);
  EXPECT_EQ(score->tempos[0].beat, 0);
  EXPECT_EQ(score->tempos[0].bpm, 120);
  ASSERT_EQ(score->notes.size(), 2u);
  EXPECT_EQ(score->notes[0], (AISynthScore::Note{0, 0.5, 60, 100, 0, std::nullopt}));
  EXPECT_EQ(score->notes[1], (AISynthScore::Note{0, 1, 64, 90, 0, std::nullopt}));
  ASSERT_EQ(score->pedals.size(), 2u);
  EXPECT_EQ(score->pedals[1].beat, 1);
  // The length comes from the end marker at tick 960, one beat after the last note is released at
  // tick 480.
  EXPECT_EQ(score->lengthBeats, 2);
  EXPECT_EQ(score->title, "Song");
  EXPECT_TRUE(score->warnings.isEmpty());
}

// Two notes of the same pitch start at ticks 0 and 240 in one track and are released at 480 and
// 960 in the other. Pairing the oldest start with the first release gives 1 and 1.5 beats; pairing
// the newest first would give 2 and 0.5. It works only if the tracks are merged by time before
// pairing.
TEST(MIDIFile, PairsFirstInFirstOutAcrossTracksAndWarnsOfWhatItDrops) {
  Track first;
  first.event(0, {0x90, 60, 100}).event(240, {0x90, 60, 80}).event(0, {0xC0, 5}).event(0, {0xE0, 0, 64}).end();
  Track second;
  second.event(480, {0x80, 60, 0}).event(0, {0xB0, 7, 100}).event(480, {0x80, 60, 0}).end();
  const auto score = parse(file({first, second}));
  ASSERT_TRUE(score) << score.error().text.toStdString();
  ASSERT_EQ(score->notes.size(), 2u);
  EXPECT_EQ(score->notes[0].beat, 0);
  EXPECT_EQ(score->notes[0].duration, 1);
  EXPECT_EQ(score->notes[1].beat, 0.5);
  EXPECT_EQ(score->notes[1].duration, 1.5);
  // The list mixes two kinds of number: 7 is the controller of the 0xB0 event, while 224 is the
  // pitch bend status 0xE0 itself.
  EXPECT_EQ(score->warnings,
            QStringList({"MIDI program changes are not reproduced; all parts use the selected Orvanta instrument.",
                         "Unsupported MIDI controllers/expression were ignored: [7, 224]. Note, tempo and sustain "
                         "data are retained."}));
}

TEST(MIDIFile, LimitsAtTheirEdges) {
  std::vector<Track> many(256, Track{});
  for (auto& track : many) track.end();
  // One track needs a note because a score without any is refused, which would hide the result for
  // the track count.
  many[0] = note();
  EXPECT_EQ(outcome(parse(file(many))), "ok");
  many.push_back(note());
  const QString typeText =
      "Supports MIDI type 0/1 with quarter-note tick timing; type 2 and SMPTE timing are not supported";
  EXPECT_EQ(outcome(parse(file(many))), typeText);

  Track chord;
  for (int index = 0; index < 128; ++index) chord.event(0, {0x90, 60, 100});
  // Only the first release carries a delta, so all 128 notes sound together from tick 0 to tick
  // 480.
  for (int index = 0; index < 128; ++index) chord.event(index == 0 ? 480 : 0, {0x80, 60, 0});
  chord.end();
  EXPECT_EQ(outcome(parse(file({chord}))), "ok");
  Track over;
  // These notes are never released either, so the expected text also shows that the voice limit is
  // reported ahead of unterminated notes.
  for (int index = 0; index < 129; ++index) over.event(0, {0x90, 60, 100});
  over.end();
  EXPECT_EQ(outcome(parse(file({over}))), "MIDI exceeds the supported overlapping voices for one pitch");

  // 250,000 events in all, the end marker included; then one more.
  const auto eventsFile = [](int noteEvents) {
    Track track;
    // Each pass adds two events, the second a release by velocity 0 under running status.
    for (int index = 0; index < noteEvents / 2; ++index) track.event(1, {0x90, 60, 100}).event(1, {60, 0});
    // An odd count is made up with a pedal event: 249,999 gives 124,999 pairs, one pedal event and
    // the end marker, 250,000 in all.
    if (noteEvents % 2) track.event(0, {0xB0, 64, 0});
    track.end();
    return file({track});
  };
  // This file holds 124,999 notes, above the note limit tested below, so it cannot be accepted;
  // the check only rules out the event limit as the reason.
  EXPECT_NE(outcome(parse(eventsFile(249'999))), "MIDI file exceeds 250,000 events");
  EXPECT_EQ(outcome(parse(eventsFile(250'000))), "MIDI file exceeds 250,000 events");

  const auto notesFile = [](int count) {
    Track track;
    // Each note ends one tick after it starts and before the next begins, so neither the voice
    // limit nor the event limit is reached: 50,000 notes make 100,001 events.
    for (int index = 0; index < count; ++index) track.event(0, {0x90, 60, 100}).event(1, {60, 0});
    track.end();
    return file({track});
  };
  EXPECT_NE(outcome(parse(notesFile(50'000))), "MIDI exceeds 50,000 notes");
  EXPECT_EQ(outcome(parse(notesFile(50'001))), "MIDI exceeds 50,000 notes");

  Bytes exact = file({note()});
  // Zeros after the last track bring the file to exactly the limit, counted in decimal megabytes.
  // One more byte must then be refused for its size.
  exact.resize(8'000'000, 0);
  EXPECT_NE(outcome(parse(exact)), "MIDI file exceeds 8 MB");
  exact.push_back(0);
  EXPECT_EQ(outcome(parse(exact)), "MIDI file exceeds 8 MB");

  const QString longTitle(250, u'x');
  // A title over the limit is shortened rather than refused, and an empty one stays empty.
  EXPECT_EQ(parse(file({note()}), longTitle)->title.size(), 200);
  EXPECT_EQ(parse(file({note()}), "")->title, "");
}

TEST(MIDIFile, RefusesMalformedBytes) {
  // Wraps raw track data with a correct length, so that a refusal comes from the data itself. The
  // caller spells out the deltas and the end marker; many cases leave the marker out because
  // reading stops before it would be missed.
  const auto withTrack = [](const Bytes& data) {
    Bytes bytes = header(0, 1);
    Bytes chunk{'M', 'T', 'r', 'k'};
    append(chunk, big(static_cast<std::uint32_t>(data.size()), 4));
    append(chunk, data);
    append(bytes, chunk);
    return bytes;
  };
  // The three extra header bytes must be skipped by the declared length, or the track chunk would
  // be looked for in the wrong place.
  Bytes longHeader = header(0, 1, 480, 9);
  append(longHeader, note().chunk());
  Bytes foreign = header(0, 1);
  append(foreign, {'X', 'F', 'I', 'H', 0, 0, 0, 0});
  const QString typeText =
      "Supports MIDI type 0/1 with quarter-note tick timing; type 2 and SMPTE timing are not supported";
  // Each case pairs a label and bytes with the exact text expected, so a file refused for another
  // reason fails too. The division 0xE728 has its top bit set, which marks SMPTE timing. Status
  // 0x89 is a note-off on channel 9, counted from zero as in the message.
  const std::vector<std::tuple<const char*, Bytes, QString>> cases{
      {"a longer header", longHeader, "ok"},
      {"three bytes", {'M', 'T', 'h'}, "Invalid MIDI chunk length"},
      {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 6}, "Expected a Standard MIDI File (.mid)"},
      {"header of 5", header(0, 1, 480, 5), "Invalid MIDI header"},
      {"header cut short", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, "Truncated MIDI file"},
      {"type 0 with two tracks", header(0, 2), typeText},
      {"type 2", header(2, 1), typeText},
      {"division 0", header(1, 1, 0), typeText},
      {"SMPTE", header(1, 1, 0xE728), typeText},
      {"fewer tracks than announced", header(1, 1), "Invalid MIDI chunk length"},
      {"a foreign chunk", foreign, "Missing MIDI track chunk"},
      {"no end marker", withTrack({0, 0x90, 60, 100, 1, 0x80, 60, 0}), "MIDI track is missing its end marker"},
      {"five-byte delta", withTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0}),
       "MIDI variable-length value exceeds four bytes"},
      {"data byte first", withTrack({0, 60, 100}), "Invalid MIDI running status"},
      {"data byte after a meta event", withTrack({0, 0xFF, 0x01, 0, 0, 60, 100}), "Invalid MIDI running status"},
      {"system common status", withTrack({0, 0xF2, 0, 0}), "Unsupported MIDI event status"},
      {"high data byte", withTrack({0, 0x90, 0x80, 100}), "Invalid MIDI data byte"},
      {"end marker with data", withTrack({0, 0xFF, 0x2F, 1, 0}), "Invalid end-of-track event"},
      {"tempo of two bytes", withTrack({0, 0xFF, 0x51, 2, 0, 1, 0, 0xFF, 0x2F, 0}), "Invalid MIDI tempo"},
      {"tempo zero", withTrack({0, 0xFF, 0x51, 3, 0, 0, 0, 0, 0xFF, 0x2F, 0}), "MIDI tempo cannot be zero"},
      {"meta longer than the track", withTrack({0, 0xFF, 0x01, 9, 0}), "Invalid MIDI chunk length"},
      {"sysex longer than the track", withTrack({0, 0xF0, 9, 0}), "Invalid MIDI chunk length"},
      {"data ends in a message", withTrack({0, 0x90, 60}), "Truncated MIDI file"},
      {"dangling note-off", withTrack({0, 0x89, 38, 0, 0, 0xFF, 0x2F, 0}),
       "MIDI note-off has no matching note-on (channel 9, pitch 38)"},
      {"zero-length note", withTrack({0, 0x90, 60, 100, 0, 0x80, 60, 0, 0, 0xFF, 0x2F, 0}),
       "MIDI contains a zero-length note"},
      {"unterminated", withTrack({0, 0x90, 60, 100, 0, 0xFF, 0x2F, 0}),
       "MIDI contains unterminated notes; repair the score before playback"},
      {"no notes", withTrack({0, 0xFF, 0x51, 3, 7, 0xA1, 0x20, 0, 0xFF, 0x2F, 0}),
       "Score has no notes; append notes or import a MIDI score first"},
  };
  for (const auto& [name, bytes, expected] : cases) EXPECT_EQ(outcome(parse(bytes)), expected) << name;

  // A time signature after tick 0, or with exponent 6, leaves 4/4.
  for (const Bytes& signature : {Bytes{0xFF, 0x58, 0x04, 3, 6, 24, 8}}) {
    Track track;
    // The second signature comes at tick 480 and has two data bytes instead of four. Neither
    // signature makes the file fail; both are passed over.
    track.event(0, signature).event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).event(0, {0xFF, 0x58, 2, 3, 3}).end();
    EXPECT_EQ(parse(file({track}))->meter, "4/4");
  }
}

}  // namespace
