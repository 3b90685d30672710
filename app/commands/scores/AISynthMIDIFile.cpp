/*
 * Turns the bytes of a MIDI file into a score in one pass over the tracks and one over the kept
 * events. A bounds-checked reader cuts each track out of the file. Tempo, meter and track ends go
 * straight into the score, while notes and sustain pedal events are collected with their absolute
 * tick and file order. Once the last track is read, these are merged into one timeline and
 * note-ons are paired with note-offs, since both halves of a note need not lie in the same track.
 * A broken rule throws, and the public function turns that into an error result.
 */
#include "app/commands/scores/AISynthMIDIFile.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <deque>

#include "app/commands/scores/AISynthScorePerformance.h"

namespace Orvanta {

namespace {

// These caps apply while reading: tracks per file, events summed over the tracks, notes sounding
// at once on one channel and pitch, and characters kept of the title.
constexpr std::size_t trackLimit = 256;
constexpr std::int64_t eventLimit = 250'000;
constexpr std::size_t openNotesPerKey = 128;
constexpr std::size_t titleLimit = 200;

// The reader unwinds with its first failure; nothing escapes this file.
struct Failure {
  // Becomes the message of the invalid-input error that parseMIDIFile returns, so it is worded for
  // the user.
  QString text;
};

[[noreturn]] void fail(const char* text) { throw Failure{QString::fromUtf8(text)}; }

// A cursor over borrowed bytes, which must outlive it. position_ never passes the end, so the
// subtraction in take cannot wrap below zero.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool atEnd() const { return position_ >= bytes_.size(); }

  // The result is a view into the same bytes, not a copy. The count is compared with what is left
  // rather than added to the position, so a huge length cannot overflow the test.
  std::span<const std::uint8_t> take(std::uint64_t count) {
    if (count > bytes_.size() - position_) fail("Invalid MIDI chunk length");
    const auto part = bytes_.subspan(position_, static_cast<std::size_t>(count));
    position_ += static_cast<std::size_t>(count);
    return part;
  }

  std::uint8_t byte() {
    if (atEnd()) fail("Truncated MIDI file");
    return bytes_[position_++];
  }

  // Most significant byte first, as MIDI stores its numbers: 01 E0 reads as 1 * 256 + 224 = 480. A
  // width of up to four bytes fits the result.
  std::uint32_t big(int width) {
    std::uint32_t value = 0;
    for (int index = 0; index < width; ++index) value = (value << 8) | byte();
    return value;
  }

  // Seven bits per byte, with the high bit set on each byte but the last: 81 48 reads as 1 * 128 +
  // 72 = 200. Four bytes give at most 28 bits.
  std::uint32_t variableLength() {
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
      const std::uint8_t next = byte();
      value = (value << 7) | (next & 0x7F);
      if ((next & 0x80) == 0) return value;
    }
    fail("MIDI variable-length value exceeds four bytes");
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Compares exactly four bytes, so the span must hold at least that many; both callers pass the
// result of take(4).
bool isChunk(std::span<const std::uint8_t> bytes, const char (&name)[5]) {
  return std::equal(bytes.begin(), bytes.end(), name, name + 4,
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

// A channel message waiting to be paired. The tick counts from the start of its track, and the
// order is its running number over the whole file, which settles ties between events on the same
// tick.
struct KeptEvent {
  std::int64_t tick = 0;
  std::int64_t order = 0;
  std::uint8_t status = 0;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
};

// Cuts at a grapheme boundary, so an accented letter or an emoji built from several code points is
// kept whole or dropped whole. A shorter title comes back unchanged.
QString cutTitle(const QString& title) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
  std::size_t count = 0;
  while (finder.toNextBoundary() != -1) {
    if (++count == titleLimit) return title.left(finder.position());
  }
  return title;
}

// The state shared by the tracks of one file. ticksPerQuarter must be set before the first track
// is read, because beats divides by it; pairNotes has to wait for the last track, and addWarnings
// uses what the tracks left behind.
struct Import {
  std::int64_t ticksPerQuarter = 0;
  std::int64_t events = 0;
  std::vector<KeptEvent> kept;
  std::set<std::uint8_t> ignored;
  bool programChange = false;
  AISynthScore score;

  double beats(std::int64_t tick) const {
    return static_cast<double>(tick) / static_cast<double>(ticksPerQuarter);
  }

  void readTrack(ByteReader& file) {
    const auto name = file.take(4);
    if (!isChunk(name, "MTrk")) fail("Missing MIDI track chunk");
    // The track gets a reader over its own chunk, so a bad length inside it cannot run into the
    // next track, and the file's cursor already stands behind the chunk.
    ByteReader track(file.take(file.big(4)));
    std::int64_t tick = 0;
    std::optional<std::uint8_t> running;
    for (;;) {
      if (track.atEnd()) fail("MIDI track is missing its end marker");
      if (events >= eventLimit) fail("MIDI file exceeds 250,000 events");
      // The counter belongs to the file, not the track, so the event limit covers the tracks
      // together and the order numbers are unique.
      const std::int64_t order = events++;
      // Each event stores the distance from the one before it. With 250,000 events of at most 28
      // bits the sum stays far below the range of 64 bits.
      tick += track.variableLength();
      std::uint8_t first = track.byte();
      std::optional<std::uint8_t> data;
      // A set high bit marks a status byte. Otherwise the byte is the first data byte of a message
      // that repeats the previous status, and it must be kept because it has already been
      // consumed.
      if (first & 0x80) {
        running = first;
      } else {
        if (!running) fail("Invalid MIDI running status");
        data = first;
      }
      const std::uint8_t status = *running;
      if (status == 0xF0 || status == 0xF7) {
        track.take(track.variableLength());
        // System exclusive and meta events end running status, so the next event has to bring a
        // status byte of its own.
        running.reset();
      } else if (status == 0xFF) {
        running.reset();
        const std::uint8_t type = track.byte();
        const auto payload = track.take(track.variableLength());
        if (type == 0x2F) {
          if (!payload.empty()) fail("Invalid end-of-track event");
          // The longest track decides the length, so silence after the last note is kept.
          score.lengthBeats = std::max(score.lengthBeats, beats(tick));
          return;
        }
        meta(type, payload, tick);
      } else if (status >= 0xF1) {
        fail("Unsupported MIDI event status");
      } else {
        const std::uint8_t kind = status & 0xF0;
        const std::uint8_t a = data ? *data : dataByte(track);
        // Program change and channel pressure carry one data byte. Reading a second would swallow
        // the start of the next event.
        const std::uint8_t b = (kind == 0xC0 || kind == 0xD0) ? 0 : dataByte(track);
        channelMessage(KeptEvent{tick, order, status, a, b});
      }
    }
  }

  static std::uint8_t dataByte(ByteReader& track) {
    const std::uint8_t value = track.byte();
    if (value & 0x80) fail("Invalid MIDI data byte");
    return value;
  }

  void meta(std::uint8_t type, std::span<const std::uint8_t> payload, std::int64_t tick) {
    if (type == 0x51) {
      if (payload.size() != 3) fail("Invalid MIDI tempo");
      // Microseconds per quarter note in three bytes: 07 A1 20 is 500,000, which gives 60,000,000
      // / 500,000 = 120 BPM.
      const std::uint32_t micros = (std::uint32_t{payload[0]} << 16) | (std::uint32_t{payload[1]} << 8) | payload[2];
      if (micros == 0) fail("MIDI tempo cannot be zero");
      score.tempos.push_back({beats(tick), 60'000'000.0 / micros});
    } else if (type == 0x58 && tick == 0 && payload.size() >= 2 && payload[1] <= 5) {
      // The denominator is stored as a power of two: 6 and 3 give 6/8. The exponent stops at 5
      // because beatsPerBar accepts denominators up to 32.
      score.meter = QString::number(payload[0]) + u'/' + QString::number(1 << payload[1]);
    }
  }

  void channelMessage(const KeptEvent& event) {
    const std::uint8_t kind = event.status & 0xF0;
    if (kind == 0x80 || kind == 0x90 || (kind == 0xB0 && event.a == 64)) {
      kept.push_back(event);
    } else if (kind == 0xC0) {
      programChange = true;
    } else if (kind == 0xB0) {
      // Controller numbers stay below 128 and the status kinds stored below start at 160, so the
      // two share one set without clashing; a pitch bend is reported as 224.
      ignored.insert(event.a);
    } else {
      ignored.insert(kind);
    }
  }

  void pairNotes() {
    // Tracks were read one after another, so their events must be merged by time before pairing.
    // On equal ticks file order decides, which lets a note end and the same pitch start again on
    // one tick.
    std::ranges::stable_sort(kept, [](const KeptEvent& l, const KeptEvent& r) {
      return l.tick != r.tick ? l.tick < r.tick : l.order < r.order;
    });
    std::unordered_map<int, std::deque<KeptEvent>> open;
    for (const auto& event : kept) {
      const std::uint8_t kind = event.status & 0xF0;
      const int channel = event.status & 0x0F;
      if (kind == 0xB0) {
        score.pedals.push_back({beats(event.tick), static_cast<std::uint8_t>(channel), event.b});
        continue;
      }
      // One queue per channel and pitch: channel 2, pitch 60 has the key 2 * 128 + 60 = 316.
      auto& notes = open[channel * 128 + event.a];
      if (kind == 0x90 && event.b > 0) {
        if (notes.size() >= openNotesPerKey) fail("MIDI exceeds the supported overlapping voices for one pitch");
        notes.push_back(event);
        continue;
      }
      // A note-on with velocity 0 also arrives here, as MIDI counts it as a note-off.
      if (notes.empty()) {
        throw Failure{QStringLiteral("MIDI note-off has no matching note-on (channel %1, pitch %2)")
                          .arg(channel)
                          .arg(event.a)};
      }
      // The oldest open note ends first. With ons at ticks 0 and 240 and offs at 480 and 720, both
      // notes last 480 ticks.
      const KeptEvent start = notes.front();
      notes.pop_front();
      const double duration = static_cast<double>(event.tick - start.tick) / static_cast<double>(ticksPerQuarter);
      if (!(duration > 0)) fail("MIDI contains a zero-length note");
      if (score.notes.size() >= aiScoreNoteLimitForImport) fail("MIDI exceeds 50,000 notes");
      score.notes.push_back({beats(start.tick), duration, start.a, start.b, static_cast<std::uint8_t>(channel), {}});
    }
    if (std::ranges::any_of(open, [](const auto& entry) { return !entry.second.empty(); })) {
      fail("MIDI contains unterminated notes; repair the score before playback");
    }
  }

  void addWarnings() {
    if (programChange) {
      score.warnings.append(QStringLiteral(
          "MIDI program changes are not reproduced; all parts use the selected Orvanta instrument."));
    }
    if (!ignored.empty()) {
      QStringList values;
      for (const auto value : ignored) values.append(QString::number(value));
      score.warnings.append(QStringLiteral("Unsupported MIDI controllers/expression were ignored: [") +
                            values.join(QStringLiteral(", ")) +
                            QStringLiteral("]. Note, tempo and sustain data are retained."));
    }
  }

  static constexpr std::size_t aiScoreNoteLimitForImport = 50'000;
};

AISynthScore readFile(std::span<const std::uint8_t> bytes, const QString& title) {
  if (bytes.size() > aiMIDIFileByteLimit) fail("MIDI file exceeds 8 MB");
  ByteReader file(bytes);
  if (!isChunk(file.take(4), "MThd")) fail("Expected a Standard MIDI File (.mid)");
  const std::uint32_t headerLength = file.big(4);
  if (headerLength < 6) fail("Invalid MIDI header");
  const std::uint32_t format = file.big(2);
  const std::uint32_t tracks = file.big(2);
  const std::uint32_t division = file.big(2);
  if (format > 1 || tracks == 0 || tracks > trackLimit || (format == 0 && tracks != 1) || division == 0 ||
      (division & 0x8000) != 0) {
    fail("Supports MIDI type 0/1 with quarter-note tick timing; type 2 and SMPTE timing are not supported");
  }
  // A header may be longer than the six bytes read here. The rest is skipped so that the cursor
  // stands on the first track.
  file.take(headerLength - 6);
  Import import;
  import.ticksPerQuarter = division;
  import.score.title = cutTitle(title);
  for (std::uint32_t track = 0; track < tracks; ++track) import.readTrack(file);
  import.pairNotes();
  import.addWarnings();
  // Notes were added in the order they ended, so a long note follows shorter ones that began after
  // it. Sorting by start restores the musical order.
  std::ranges::stable_sort(import.score.notes, {}, &AISynthScore::Note::beat);
  return std::move(import.score);
}

}  // namespace

AIAppControlResult<AISynthScore> parseMIDIFile(std::span<const std::uint8_t> bytes, const QString& title) {
  AISynthScore score;
  try {
    score = readFile(bytes, title);
  } catch (const Failure& failure) {
    return std::unexpected(AIAppControlError::invalid(failure.text));
  }
  // The performance is built for its error alone and then dropped, so a file whose score cannot be
  // performed is refused at import.
  if (const auto rendered = performance(score); !rendered) return std::unexpected(rendered.error());
  return score;
}

}  // namespace Orvanta
