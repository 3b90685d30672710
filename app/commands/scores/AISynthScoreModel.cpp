/*
 * Holds the rules of a score and its two JSON forms. Events written by the assistant are read
 * field by field with messages it can act on, while stored scores go through a stricter keyed
 * decoder that mirrors the encoder. Decoding checks shape and storage range; the musical limits
 * are the work of validate. Timing is derived in steps: tempo changes become a sorted map, the map
 * becomes start times in seconds, and a beat is looked up in both. Nothing here keeps state
 * between calls.
 */
#include "app/commands/scores/AISynthScoreModel.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/commands/control/AIControlArguments.h"
#include "app/platform/text/GraphemeText.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::DecodingError;

AIAppControlError invalid(QString text) { return AIAppControlError::invalid(std::move(text)); }

QString keyText(const char* key) { return QString::fromUtf8(key); }

// Null means that the key is absent or the value is no object. A key holding JSON null still
// returns a pointer, so the assistant's readers refuse an explicit null instead of using their
// default.
const AIJSONValue* member(const AIJSONValue& fields, const char* key) {
  if (!fields.is_object()) return nullptr;
  const auto found = fields.find(key);
  return found == fields.end() ? nullptr : &*found;
}

bool finiteNonnegative(double value) { return std::isfinite(value) && value >= 0; }

// Comparing the start with the computed end catches durations lost to rounding: at beat 1e17
// neighbouring doubles are 16 apart, so adding 1 gives the same beat and the note would have no
// length.
bool noteInRange(const AISynthScore::Note& note) {
  const double end = note.beat + note.duration;
  return finiteNonnegative(note.beat) && std::isfinite(note.duration) && note.duration > 0 && std::isfinite(end) &&
         note.beat < end && note.pitch >= 0 && note.pitch <= 127 && note.velocity >= 1 && note.velocity <= 127 &&
         note.channel <= 15;
}

// Upper case without braces, 36 characters long, which is the length uuidMember insists on when
// the score is read back.
std::string scoreUUIDText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }

// An integer member within lo...hi; a fraction or a value outside fails.
template <typename T>
std::expected<T, DecodingError> integerMember(const KestrelwoodCore::KeyedDecoder& decoder, const char* key,
                                              std::int64_t lower, std::int64_t upper) {
  // A missing key and an explicit null count alike here, unlike in the member helper above.
  const auto* value = decoder.find(key);
  if (!value || value->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  if (!value->is_number()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "integer"));
  std::int64_t number = 0;
  // Unsigned values come first because the JSON library also calls them integers, and one above
  // the signed range would turn negative when read as signed. Comparing before the cast needs an
  // upper bound that is not negative.
  if (value->is_number_unsigned()) {
    const auto raw = value->get<std::uint64_t>();
    if (raw > static_cast<std::uint64_t>(upper)) return std::unexpected(KestrelwoodCore::dataCorrupted(key, "out of range"));
    number = static_cast<std::int64_t>(raw);
  } else if (value->is_number_integer()) {
    number = value->get<std::int64_t>();
  } else {
    const double raw = value->get<double>();
    // A whole number written as a fraction passes, so 60.0 reads as 60 and 60.5 fails. The bounds
    // lie just inside the 64-bit range, which keeps the cast below defined.
    if (!std::isfinite(raw) || raw != std::trunc(raw) || raw < -9.2e18 || raw > 9.2e18) {
      return std::unexpected(KestrelwoodCore::typeMismatch(key, "integer"));
    }
    number = static_cast<std::int64_t>(raw);
  }
  if (number < lower || number > upper) return std::unexpected(KestrelwoodCore::dataCorrupted(key, "out of range"));
  return static_cast<T>(number);
}

// An empty array passes but a missing one does not, which is why encodeJSON writes its arrays even
// when they are empty.
std::expected<const nlohmann::json*, DecodingError> arrayMember(const KestrelwoodCore::KeyedDecoder& decoder,
                                                                 const char* key) {
  const auto* value = decoder.find(key);
  if (!value || value->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  if (!value->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "array"));
  return value;
}

std::expected<AISynthScore::Note, DecodingError> decodeNote(const nlohmann::json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  AISynthScore::Note note;
  const auto beat = decoder->requiredDouble("beat");
  if (!beat) return std::unexpected(beat.error());
  const auto duration = decoder->requiredDouble("duration");
  if (!duration) return std::unexpected(duration.error());
  // Pitch accepts the full 64-bit range here, so a pitch of 200 decodes and is refused later by
  // noteInRange. Velocity and channel are held to 0...255 because they are stored in one byte,
  // where 256 would otherwise wrap to 0.
  const auto pitch = integerMember<std::int64_t>(*decoder, "pitch", INT64_MIN, INT64_MAX);
  if (!pitch) return std::unexpected(pitch.error());
  const auto velocity = integerMember<std::uint8_t>(*decoder, "velocity", 0, 255);
  if (!velocity) return std::unexpected(velocity.error());
  const auto channel = integerMember<std::uint8_t>(*decoder, "channel", 0, 255);
  if (!channel) return std::unexpected(channel.error());
  const auto instrument = decoder->optionalString("instrument");
  if (!instrument) return std::unexpected(instrument.error());
  // The outer result says whether the member could be read, the inner optional whether it was
  // there. An unknown instrument fails the note, and with it the whole score.
  if (*instrument) {
    const auto known = fromRawValue<SynthInstrument>(qtext(**instrument));
    if (!known) return std::unexpected(KestrelwoodCore::dataCorrupted("instrument", "unknown instrument"));
    note.instrument = *known;
  }
  note.beat = *beat;
  note.duration = *duration;
  note.pitch = *pitch;
  note.velocity = *velocity;
  note.channel = *channel;
  return note;
}

std::expected<QUuid, DecodingError> uuidMember(const std::string& text, const char* key) {
  const QUuid id = QUuid::fromString(qtext(text));
  // The length test refuses forms the parser also takes, such as one in braces with 38 characters.
  // Text that is no UUID parses to the null UUID, so a stored null UUID is refused too.
  if (id.isNull() || text.size() != 36) return std::unexpected(KestrelwoodCore::dataCorrupted(key, "not a UUID"));
  return id;
}

}  // namespace

// The score's own BPM is the point at beat 0 unless a tempo change there replaces it, and of
// several changes on one beat the last wins. With 120 BPM and changes (0, 90), (4, 60), (4, 100)
// the map is (0, 90), (4, 100). It is never empty and its beats strictly increase; for nonnegative
// beats it starts at 0. NaN beats must be ruled out first, as they have no order.
std::vector<AISynthTempoPoint> tempoMap(const AISynthScore& score) {
  std::map<double, double> points{{0.0, score.bpm}};
  for (const auto& tempo : score.tempos) points[tempo.beat == 0 ? 0.0 : tempo.beat] = tempo.bpm;
  std::vector<AISynthTempoPoint> map;
  map.reserve(points.size());
  for (const auto& [beat, bpm] : points) map.push_back({beat, bpm});
  return map;
}

// The time in seconds at which each tempo point is reached, index for index with the map. For (0,
// 120), (4, 60), (8, 90) the starts are 0, 2 and 6. No BPM may be zero.
std::vector<double> segmentStarts(const std::vector<AISynthTempoPoint>& map) {
  std::vector<double> starts;
  starts.reserve(map.size());
  double elapsed = 0;
  for (std::size_t index = 0; index < map.size(); ++index) {
    // The stretch before a point is played at the previous point's tempo; the new tempo counts
    // from its own beat on.
    if (index > 0) elapsed += (map[index].beat - map[index - 1].beat) * 60 / map[index - 1].bpm;
    starts.push_back(elapsed);
  }
  return starts;
}

// Finds the last tempo point at or before the beat by halving, then adds the rest at that point's
// tempo. With points (0, 120), (4, 60) and starts 0 and 2, beat 6 is 2 + 2 * 60 / 60 = 4 seconds.
// The map must not be empty and the starts must come from the same map.
double secondsAtBeat(double beat, const std::vector<AISynthTempoPoint>& map, const std::vector<double>& starts) {
  std::size_t lo = 0;
  std::size_t hi = map.size();
  // The point at lo is at or before the beat, given a beat that is not before the first point, and
  // hi is the end of the map or a point after the beat. The loop ends when the two are neighbours.
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (map[mid].beat <= beat) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return starts[lo] + (beat - map[lo].beat) * 60 / map[lo].bpm;
}

// Builds the map and its starts anew on each call. For many beats of one score, build them once
// and use the overload above.
double secondsAtBeat(const AISynthScore& score, double beat) {
  const auto map = tempoMap(score);
  return secondsAtBeat(beat, map, segmentStarts(map));
}

// The latest of the stated length, the note ends, the pedal events and the tempo changes, so a
// pedal or tempo event after the last note lengthens the score. An empty score ends at 0.
double endBeat(const AISynthScore& score) {
  double end = std::max(0.0, score.lengthBeats);
  for (const auto& note : score.notes) end = std::max(end, note.beat + note.duration);
  for (const auto& pedal : score.pedals) end = std::max(end, pedal.beat);
  for (const auto& tempo : score.tempos) end = std::max(end, tempo.beat);
  return end;
}

// The length of a bar in quarter-note beats, the unit of the score's beats: 6/8 gives 6 * 4 / 8 =
// 3 and 12/8 gives 6.
AIAppControlResult<double> beatsPerBar(const QString& meter) {
  // Empty pieces are dropped ("4//4" reads as 4 and 4); each piece is a
  // signed decimal integer with nothing around it.
  const QStringList pieces = meter.split(u'/', Qt::SkipEmptyParts);
  // The pattern comes before the conversion because Qt's number parsing ignores surrounding
  // spaces, which a meter may not have. The end anchor also refuses a trailing line break.
  static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
  if (pieces.size() == 2 && integer.match(pieces[0]).hasMatch() && integer.match(pieces[1]).hasMatch()) {
    bool numeratorRead = false;
    bool denominatorRead = false;
    // Digits too many for 64 bits pass the pattern but fail the conversion, so its flag is part of
    // the test below.
    const qlonglong numerator = pieces[0].toLongLong(&numeratorRead);
    const qlonglong denominator = pieces[1].toLongLong(&denominatorRead);
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0,
    // while 6 & 5 is 4. The test for a positive value comes first because 0 would pass the bit
    // test.
    const bool powerOfTwo = denominator > 0 && denominator <= 32 && (denominator & (denominator - 1)) == 0;
    if (numeratorRead && denominatorRead && numerator >= 1 && numerator <= 32 && powerOfTwo) {
      return static_cast<double>(numerator) * 4.0 / static_cast<double>(denominator);
    }
  }
  return std::unexpected(invalid(QStringLiteral("time_signature must be a meter such as 4/4, 3/4, 6/8, 9/8 or 12/8")));
}

// The order matters: the size limits bound the loops, and the range checks make sure that the
// timing at the end works on finite beats and a BPM of at least 10. Empty event lists are valid.
AIAppControlResult<void> validate(const AISynthScore& score) {
  const bool bpmInRange = std::isfinite(score.bpm) && score.bpm >= 10 && score.bpm <= 600;
  if (!bpmInRange || !finiteNonnegative(score.lengthBeats) || score.notes.size() > aiScoreNoteLimit ||
      score.tempos.size() > aiScoreTempoLimit || score.pedals.size() > aiScorePedalLimit) {
    return std::unexpected(
        invalid(QStringLiteral("Score limits: BPM 10...600, 50,000 notes, 10,000 tempo changes, 50,000 pedal events")));
  }
  // The bar length itself is not needed here; the call checks that the meter can be read.
  if (const auto bar = beatsPerBar(score.meter); !bar) return std::unexpected(bar.error());
  const bool eventsInRange =
      std::ranges::all_of(score.notes, noteInRange) &&
      std::ranges::all_of(score.tempos,
                          [](const auto& tempo) {
                            return finiteNonnegative(tempo.beat) && std::isfinite(tempo.bpm) && tempo.bpm >= 10 &&
                                   tempo.bpm <= 600;
                          }) &&
      std::ranges::all_of(score.pedals, [](const auto& pedal) {
        return finiteNonnegative(pedal.beat) && pedal.channel <= 15 && pedal.value <= 127;
      });
  if (!eventsInRange) {
    return std::unexpected(invalid(
        QStringLiteral("Invalid score event: check finite nonnegative beats, positive durations, pitches, channels and tempo")));
  }
  // Written as a negated comparison so that a NaN fails as well. At a steady 120 BPM one hour is
  // 7,200 beats, but tempo changes shift that, so the limit is tested in seconds.
  if (!(secondsAtBeat(score, endBeat(score)) <= aiScoreSecondsLimit)) {
    return std::unexpected(invalid(QStringLiteral("Score exceeds the one-hour performance limit")));
  }
  return {};
}

AIAppControlResult<double> requiredScoreNumber(const AIJSONValue& fields, const char* key,
                                               std::optional<double> fallback) {
  const auto* value = member(fields, key);
  if (!value) {
    // The default stands in for an absent key and not for a wrong value: text or null under the
    // key is an error even when there is a default.
    if (fallback) return *fallback;
    return std::unexpected(invalid(QStringLiteral("Missing score field '%1'").arg(keyText(key))));
  }
  if (value->is_number() && std::isfinite(value->get<double>())) return value->get<double>();
  return std::unexpected(invalid(keyText(key) + QStringLiteral(" must be finite numeric data")));
}

AIAppControlResult<std::int64_t> requiredScoreInteger(const AIJSONValue& fields, const char* key,
                                                      std::optional<std::int64_t> fallback, std::int64_t lower,
                                                      std::int64_t upper) {
  // Reads through the floating-point path, so 88.0 is taken as 88, and a default has to pass the
  // same range test as a given value.
  const auto number = requiredScoreNumber(
      fields, key, fallback ? std::optional<double>(static_cast<double>(*fallback)) : std::nullopt);
  if (!number) return std::unexpected(number.error());
  const double value = *number;
  if (std::round(value) == value && value >= static_cast<double>(lower) && value <= static_cast<double>(upper)) {
    return static_cast<std::int64_t>(value);
  }
  return std::unexpected(
      invalid(QStringLiteral("%1 must be an integer in %2...%3").arg(keyText(key)).arg(lower).arg(upper)));
}

AIAppControlResult<std::vector<AIJSONValue>> scoreEventArray(const AIJSONValue& fields, const char* key) {
  const auto* value = member(fields, key);
  // A score without this kind of event may leave the key out, which reads as an empty list. A null
  // under the key is an error.
  if (!value) return std::vector<AIJSONValue>{};
  // The size is checked before the elements are copied. The note limit serves whichever event list
  // is read.
  if (value->is_array() && value->size() <= aiScoreNoteLimit) {
    return std::vector<AIJSONValue>(value->begin(), value->end());
  }
  return std::unexpected(invalid(keyText(key) + QStringLiteral(" must be an array of at most 50,000 events")));
}

AIAppControlResult<std::optional<SynthInstrument>> scoreEventInstrument(const AIJSONValue& fields) {
  const auto* value = member(fields, "instrument");
  // Success with an empty optional: the note names no instrument of its own. This differs from an
  // unknown name, which is an error.
  if (!value) return std::optional<SynthInstrument>{};
  if (value->is_string()) {
    const QString text = qtext(value->get<std::string>());
    // Characters as a reader sees them: a flag of two code points counts once.
    if (graphemeCount(text) <= 200) {
      // The length has been checked by now, so the message can repeat the text without growing
      // past a bounded size. Longer text falls through to the error at the end, which does not
      // quote it.
      if (const auto instrument = fromRawValue<SynthInstrument>(text)) return std::optional{*instrument};
      return std::unexpected(
          invalid(QStringLiteral("Unknown instrument '%1'; use an instrument ID from the tool schema").arg(text)));
    }
  }
  return std::unexpected(invalid(QStringLiteral("instrument must be text of at most 200 characters")));
}

// Builds a note from one of the assistant's event objects, moved by offset beats. Fields are
// checked one at a time, and the first that fails decides the message.
AIAppControlResult<AISynthScore::Note> scoreNoteEvent(const AIJSONValue& value, double offset) {
  if (!value.is_object()) return std::unexpected(invalid(QStringLiteral("Score event must be an object")));
  std::optional<int> named;
  // The pitch may come as a note name or a number. A name that is not recognised falls through to
  // the number check, which reports that the field must be numeric.
  if (const auto* note = member(value, "note"); note && note->is_string()) {
    named = midiNoteNumber(qtext(note->get<std::string>()));
  }
  std::int64_t pitch = 0;
  if (named) {
    pitch = *named;
  } else {
    const auto number = requiredScoreInteger(value, "note", std::nullopt, 0, 127);
    if (!number) return std::unexpected(number.error());
    pitch = *number;
  }
  const auto beat = requiredScoreNumber(value, "beat");
  if (!beat) return std::unexpected(beat.error());
  const auto duration = requiredScoreNumber(value, "duration");
  if (!duration) return std::unexpected(duration.error());
  // The sign is tested after the offset is added: with offset 8 a beat of -2 starts at 6 and is
  // accepted, while with offset 0 it is refused.
  const double start = offset + *beat;
  if (!finiteNonnegative(start)) {
    return std::unexpected(
        invalid(QStringLiteral("beat must be nonnegative; received ") + assistantNumberText(start)));
  }
  if (!(*duration > 0)) {
    return std::unexpected(invalid(QStringLiteral("duration must be greater than 0 quarter-note beats; received ") +
                                   assistantNumberText(*duration) +
                                   QStringLiteral(". Supply the intended note length; zero does not mean sustain or a rest")));
  }
  const double end = start + *duration;
  // A positive duration can still vanish when added to a very large start, or push the end to
  // infinity. This is the rule noteInRange applies, reported here with its own message.
  if (!std::isfinite(end) || !(end > start)) {
    return std::unexpected(invalid(QStringLiteral("duration is outside representable timing precision")));
  }
  // Velocity defaults to 88 and channel to 0 when left out. The ranges fit one byte, so the casts
  // below lose nothing.
  const auto velocity = requiredScoreInteger(value, "velocity", 88, 1, 127);
  if (!velocity) return std::unexpected(velocity.error());
  const auto channel = requiredScoreInteger(value, "channel", 0, 0, 15);
  if (!channel) return std::unexpected(channel.error());
  const auto instrument = scoreEventInstrument(value);
  if (!instrument) return std::unexpected(instrument.error());
  return AISynthScore::Note{start, *duration, pitch, static_cast<std::uint8_t>(*velocity),
                            static_cast<std::uint8_t>(*channel), *instrument};
}

// Writes the stored form that decodeAISynthScore reads, so key names and types must change in both
// together. Optional members are left out when unset rather than written as null.
AIJSONValue encodeJSON(const AISynthScore& score) {
  AIJSONValue object = AIJSONValue::object();
  object["id"] = scoreUUIDText(score.id);
  object["title"] = utf8(score.title);
  object["key"] = utf8(score.key);
  object["meter"] = utf8(score.meter);
  object["bpm"] = score.bpm;
  object["lengthBeats"] = score.lengthBeats;
  AIJSONValue notes = AIJSONValue::array();
  for (const auto& note : score.notes) {
    AIJSONValue entry = {{"beat", note.beat}, {"duration", note.duration}, {"pitch", note.pitch},
                         {"velocity", note.velocity}, {"channel", note.channel}};
    // Stored by raw value, the same text decodeNote turns back into the instrument.
    if (note.instrument) entry["instrument"] = std::string(rawValue(*note.instrument));
    notes.push_back(std::move(entry));
  }
  object["notes"] = std::move(notes);
  AIJSONValue tempos = AIJSONValue::array();
  for (const auto& tempo : score.tempos) tempos.push_back({{"beat", tempo.beat}, {"bpm", tempo.bpm}});
  object["tempos"] = std::move(tempos);
  AIJSONValue pedals = AIJSONValue::array();
  for (const auto& pedal : score.pedals) {
    pedals.push_back({{"beat", pedal.beat}, {"channel", pedal.channel}, {"value", pedal.value}});
  }
  object["pedals"] = std::move(pedals);
  AIJSONValue warnings = AIJSONValue::array();
  for (const auto& warning : score.warnings) warnings.push_back(utf8(warning));
  object["warnings"] = std::move(warnings);
  if (score.parentLibraryID) object["parentLibraryID"] = scoreUUIDText(*score.parentLibraryID);
  if (score.sound) object["sound"] = encodeJSON(*score.sound);
  return object;
}

// The counterpart of encodeJSON. The first member that fails ends the decoding, and no partly
// filled score is returned. The result has not been through validate, so a BPM of 0 or a meter
// that cannot be read may still be in it.
std::expected<AISynthScore, DecodingError> decodeAISynthScore(const nlohmann::json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  AISynthScore score;
  const auto id = decoder->requiredString("id");
  if (!id) return std::unexpected(id.error());
  const auto uuid = uuidMember(*id, "id");
  if (!uuid) return std::unexpected(uuid.error());
  score.id = *uuid;
  // Each key is paired with the field it fills, so the texts share one path for reading and
  // errors. The meter is taken as plain text here.
  for (auto [key, field] : {std::pair{"title", &score.title}, std::pair{"key", &score.key},
                            std::pair{"meter", &score.meter}}) {
    const auto text = decoder->requiredString(key);
    if (!text) return std::unexpected(text.error());
    *field = qtext(*text);
  }
  for (auto [key, field] : {std::pair{"bpm", &score.bpm}, std::pair{"lengthBeats", &score.lengthBeats}}) {
    const auto number = decoder->requiredDouble(key);
    if (!number) return std::unexpected(number.error());
    *field = *number;
  }
  const auto notes = arrayMember(*decoder, "notes");
  if (!notes) return std::unexpected(notes.error());
  score.notes.reserve((*notes)->size());
  for (const auto& entry : **notes) {
    auto note = decodeNote(entry);
    if (!note) return std::unexpected(note.error());
    score.notes.push_back(*note);
  }
  const auto tempos = arrayMember(*decoder, "tempos");
  if (!tempos) return std::unexpected(tempos.error());
  // Order and duplicates are kept as stored; sorting and choosing between changes on one beat is
  // left to tempoMap.
  for (const auto& entry : **tempos) {
    auto tempo = KestrelwoodCore::KeyedDecoder::make(entry);
    if (!tempo) return std::unexpected(tempo.error());
    const auto beat = tempo->requiredDouble("beat");
    if (!beat) return std::unexpected(beat.error());
    const auto bpm = tempo->requiredDouble("bpm");
    if (!bpm) return std::unexpected(bpm.error());
    score.tempos.push_back({*beat, *bpm});
  }
  const auto pedals = arrayMember(*decoder, "pedals");
  if (!pedals) return std::unexpected(pedals.error());
  for (const auto& entry : **pedals) {
    auto pedal = KestrelwoodCore::KeyedDecoder::make(entry);
    if (!pedal) return std::unexpected(pedal.error());
    const auto beat = pedal->requiredDouble("beat");
    if (!beat) return std::unexpected(beat.error());
    // Bounded to one byte so that the value cannot wrap. The limits of 15 for the channel and 127
    // for the pedal value belong to validate.
    const auto channel = integerMember<std::uint8_t>(*pedal, "channel", 0, 255);
    if (!channel) return std::unexpected(channel.error());
    const auto level = integerMember<std::uint8_t>(*pedal, "value", 0, 255);
    if (!level) return std::unexpected(level.error());
    score.pedals.push_back({*beat, *channel, *level});
  }
  const auto warnings = arrayMember(*decoder, "warnings");
  if (!warnings) return std::unexpected(warnings.error());
  for (const auto& entry : **warnings) {
    // One entry that is not text fails the whole score instead of being skipped.
    if (!entry.is_string()) return std::unexpected(KestrelwoodCore::typeMismatch("warnings", "string"));
    score.warnings.append(qtext(entry.get<std::string>()));
  }
  const auto parent = decoder->optionalString("parentLibraryID");
  if (!parent) return std::unexpected(parent.error());
  // An absent parent is fine, but one that is present must be a valid UUID; a malformed one is not
  // treated as missing.
  if (*parent) {
    const auto parentID = uuidMember(**parent, "parentLibraryID");
    if (!parentID) return std::unexpected(parentID.error());
    score.parentLibraryID = *parentID;
  }
  // Null and absent both mean that the score carries no sound. The test also guards the
  // dereference below, since find has nothing to return for an absent key.
  if (!decoder->isNullOrAbsent("sound")) {
    auto sound = decodeSynthParameters(*decoder->find("sound"));
    if (!sound) return std::unexpected(sound.error());
    score.sound = std::move(*sound);
  }
  return score;
}

}  // namespace Orvanta
