/*
 * Turns project archives into JSON text and back. Encoding sends each project through small
 * writers that build a Json tree, which writeJSON then prints. Decoding parses the text and hands
 * the tree to matching readers; a reader that meets a bad value throws, and the public function
 * catches that and returns an error. The strict decode gives up at the first bad value, while the
 * tolerant one catches per project and keeps the good ones. A key stands in both a writer and a
 * reader, and the two must change together.
 */
#include "app/media-editor/projects/VideoEditorProjectArchive.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "core/Date.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Json = nlohmann::json;

// Thrown inside the decoder only; decodeArchive turns it into an error.
struct ArchiveDecodeFailure {
  // Ends up in the error text of a decoder, or as the reason kept with a project that was set
  // aside.
  std::string reason;
};

// Marked noreturn so that a reader with a result, such as readInt, may end in this call without a
// return statement. Call it only beneath the try blocks of the two decoders; nothing else here
// catches the type.
[[noreturn]] void fail(std::string reason) { throw ArchiveDecodeFailure{std::move(reason)}; }

std::string utf8(const QString& text) { return text.toStdString(); }

// --- Writing ---------------------------------------------------------------

Json uuidJSON(const QUuid& id) { return utf8(videoEditorUUIDText(id)); }

// Whole seconds only: floor drops the milliseconds, towards the past before 1970 as well, so 1500
// ms is written as second 1 and -500 ms as second -1. A date saved and read back can therefore be
// almost a second earlier than the one in memory.
Json dateJSON(const QDateTime& date) {
  return KestrelwoodCore::formatISO8601(
      KestrelwoodCore::dateFromUnixSeconds(std::floor(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0)));
}

// A float written with its own shortest digits.
Json floatJSON(float value) {
  // The value goes through text because widening a float directly shows its rounding: 0.1f would
  // be written as 0.10000000149011612, whereas its shortest text, 0.1, parses to the double that
  // prints as 0.1. A float's shortest form fits in the 32 bytes, so the error code is not looked
  // at.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  double widened = 0;
  std::from_chars(buffer, result.ptr, widened);
  // An infinite or NaN value is passed on as it is, so that the writer refuses it and encodeAny
  // reports the number.
  return std::isfinite(value) ? Json(widened) : Json(static_cast<double>(value));
}

// Enums are saved by their raw text, which readRaw looks up again, so changing a raw value makes
// archives saved with the old one fail to decode.
template <typename E>
Json rawJSON(E value) {
  return std::string(rawValue(value));
}

// nlohmann takes a brace list whose elements are all pairs starting with a string for an object,
// so this gives an object with x and y and not a list of lists. The writers below rely on the same
// rule.
Json pointJSON(const VideoEditorPoint& point) { return {{"x", point.x}, {"y", point.y}}; }

Json trackJSON(const VideoEditorTrack& track) {
  Json json{{"id", uuidJSON(track.id)}, {"kind", rawJSON(track.kind)}, {"name", utf8(track.name)}};
  // An optional flag is written only when it is set, which keeps unset and false apart: false is
  // saved as false, while an unset flag leaves no key and reads back as none.
  if (track.muted) json["muted"] = *track.muted;
  if (track.solo) json["solo"] = *track.solo;
  if (track.locked) json["locked"] = *track.locked;
  return json;
}

Json textClipJSON(const VideoEditorTextClip& clip) {
  Json json{{"id", uuidJSON(clip.id)},
            {"text", utf8(clip.text)},
            {"timelineStart", clip.timelineStart},
            {"duration", clip.duration},
            {"fadeIn", clip.fadeIn},
            {"fadeOut", clip.fadeOut},
            {"fontName", utf8(clip.fontName)},
            {"fontSize", clip.fontSize},
            {"characterSpacing", clip.characterSpacing},
            {"colorHex", utf8(clip.colorHex)},
            {"dropShadow", clip.dropShadow},
            {"position", pointJSON(clip.position)}};
  if (clip.linkedClipID) json["linkedClipID"] = uuidJSON(*clip.linkedClipID);
  if (clip.baseOpacity) json["baseOpacity"] = *clip.baseOpacity;
  return json;
}

// Each key is written whatever its value, because readKeyframe requires all of them, the five of
// the nested curve included.
Json keyframeJSON(const VideoEditorKeyframe& keyframe) {
  const auto& c = keyframe.curve;
  return {{"id", uuidJSON(keyframe.id)},
          {"time", keyframe.time},
          {"value", keyframe.value},
          {"y", keyframe.y},
          {"curve", {{"eased", c.eased}, {"x1", c.x1}, {"y1", c.y1}, {"x2", c.x2}, {"y2", c.y2}}}};
}

Json animationJSON(const VideoEditorClipAnimation& animation) {
  // An explicit empty array, because a default Json is null and `required` takes null for a
  // missing key: an animation without pan keyframes has to be saved as [] to be readable again.
  Json pan = Json::array();
  for (const auto& keyframe : animation.pan) pan.push_back(keyframeJSON(keyframe));
  Json speed = Json::array();
  for (const auto& keyframe : animation.speed) speed.push_back(keyframeJSON(keyframe));
  return {{"pan", pan}, {"speed", speed}, {"rate", animation.rate}, {"preservesPitch", animation.preservesPitch}};
}

// All nine keys are required by readSound. A setting added here and read with `required` would
// make archives saved before it fail.
Json soundJSON(const VideoEditorSound& sound) {
  Json points = Json::array();
  for (const auto& point : sound.volumePoints) {
    points.push_back({{"id", uuidJSON(point.id)}, {"sourceTime", point.sourceTime}, {"gain", point.gain}});
  }
  return {{"pan", sound.pan},
          {"highPass", sound.highPass},
          {"humHz", sound.humHz},
          {"gateEnabled", sound.gateEnabled},
          {"gateThreshold", sound.gateThreshold},
          {"gateAttack", sound.gateAttack},
          {"gateRelease", sound.gateRelease},
          {"gateReduction", sound.gateReduction},
          {"volumePoints", points}};
}

// readColor can do without any of these keys, so a new field may be added on both sides while
// older archives still open.
Json colorJSON(const VideoEditorColor& color) {
  return {{"contrast", color.contrast},       {"vibrance", color.vibrance},       {"shadows", color.shadows},
          {"highlights", color.highlights},   {"temperature", color.temperature}, {"tint", color.tint},
          {"neutralRed", color.neutralRed},   {"neutralGreen", color.neutralGreen},
          {"neutralBlue", color.neutralBlue}, {"curves", color.curves}};
}

// The fields in this first block are required on reading; those added after it are optional and
// leave no key when unset. Moving one from the second group to the first would make readSavedClip
// refuse archives that lack it.
Json savedClipJSON(const VideoEditorSavedClip& clip) {
  Json json{{"id", uuidJSON(clip.id)},
            {"sourcePath", utf8(clip.sourcePath)},
            {"title", utf8(clip.title)},
            {"kind", rawJSON(clip.kind)},
            {"sourceDuration", clip.sourceDuration},
            {"hasAudio", clip.hasAudio},
            {"volume", clip.volume},
            {"trimStart", clip.trimStart},
            {"trimEnd", clip.trimEnd},
            {"fadeIn", clip.fadeIn},
            {"fadeOut", clip.fadeOut},
            {"opacity", clip.opacity},
            {"brightness", clip.brightness},
            {"exposure", clip.exposure},
            {"saturation", clip.saturation},
            {"includesAudio", clip.includesAudio}};
  // JSON strings cannot carry raw bytes, so the bookmark goes out as Base64, a third longer than
  // the data: 300 bytes become 400 characters.
  if (clip.bookmarkData) json["bookmarkData"] = clip.bookmarkData->toBase64().toStdString();
  if (clip.renderedPath) json["renderedPath"] = utf8(*clip.renderedPath);
  if (clip.cropScale) json["cropScale"] = *clip.cropScale;
  if (clip.cropOffset) json["cropOffset"] = pointJSON(*clip.cropOffset);
  if (clip.orientation) {
    json["orientation"] = {{"quarterTurns", clip.orientation->quarterTurns},
                           {"flippedHorizontally", clip.orientation->flippedHorizontally}};
  }
  if (clip.animation) json["animation"] = animationJSON(*clip.animation);
  if (clip.timelineDuration) json["timelineDuration"] = *clip.timelineDuration;
  if (clip.waveformPeaks) {
    Json peaks = Json::array();
    for (float peak : *clip.waveformPeaks) peaks.push_back(floatJSON(peak));
    json["waveformPeaks"] = peaks;
  }
  if (clip.equalizer) json["equalizer"] = clip.equalizer->gains;
  if (clip.compression) json["compression"] = rawJSON(*clip.compression);
  if (clip.sound) json["sound"] = soundJSON(*clip.sound);
  if (clip.color) json["color"] = colorJSON(*clip.color);
  if (clip.trackID) json["trackID"] = uuidJSON(*clip.trackID);
  if (clip.timelineStart) json["timelineStart"] = *clip.timelineStart;
  if (clip.linkedGroupID) json["linkedGroupID"] = uuidJSON(*clip.linkedGroupID);
  if (clip.isReversed) json["isReversed"] = *clip.isReversed;
  return json;
}

// `write` turns one record into Json. An empty vector gives [] and not null, so an optional list
// that is present but empty reads back that way and is not confused with an absent one.
template <typename Record, typename Write>
Json listJSON(const std::vector<Record>& records, Write write) {
  Json list = Json::array();
  for (const auto& record : records) list.push_back(write(record));
  return list;
}

// The order in which keys are added has no effect on the text, since encodeAny asks for sorted
// keys. Lists do keep the order of their vectors, and it matters: summary lays out a lane's clips
// in that order.
Json projectJSON(const VideoEditorSavedProject& project) {
  Json json{{"id", uuidJSON(project.id)},
            {"name", utf8(project.name)},
            {"createdAt", dateJSON(project.createdAt)},
            {"updatedAt", dateJSON(project.updatedAt)},
            {"previewScale", project.previewScale},
            {"previewOffset", pointJSON(project.previewOffset)},
            {"clips", listJSON(project.clips, savedClipJSON)}};
  if (project.cropAspect) json["cropAspect"] = rawJSON(*project.cropAspect);
  if (project.timelineExtent) json["timelineExtent"] = *project.timelineExtent;
  if (project.tracks) json["tracks"] = listJSON(*project.tracks, trackJSON);
  if (project.textClips) json["textClips"] = listJSON(*project.textClips, textClipJSON);
  if (project.frameRate) json["frameRate"] = rawJSON(*project.frameRate);
  if (project.captions) {
    json["captions"] = listJSON(*project.captions, [](const VideoEditorCaption& caption) {
      return Json{{"id", uuidJSON(caption.id)}, {"start", caption.start}, {"end", caption.end},
                  {"text", utf8(caption.text)}};
    });
  }
  if (project.burnsCaptions) json["burnsCaptions"] = *project.burnsCaptions;
  if (project.markers) {
    json["markers"] = listJSON(*project.markers, [](const VideoEditorMarker& marker) {
      return Json{{"id", uuidJSON(marker.id)}, {"time", marker.time}, {"name", utf8(marker.name)}};
    });
  }
  if (project.loopRange) {
    json["loopRange"] = {{"start", project.loopRange->start},
                         {"end", project.loopRange->end},
                         {"enabled", project.loopRange->enabled}};
  }
  return json;
}

// --- Reading ---------------------------------------------------------------

// The JSON reader refuses a number past a double's range for the whole
// text; the archive instead reads it as this string, so only the value
// holding it fails. The NUL keeps it from meaning anything a save writes.
const std::string overflowMark("\0number out of range", 20);

bool isOverflowMark(const Json& value) {
  return value.is_string() && value.get_ref<const std::string&>() == overflowMark;
}

// The text with every number token outside a string that overflows a
// double replaced by the mark; none when there is none.
std::optional<std::string> withOverflowsMarked(std::string_view text) {
  // `copied` tells how much of the text is already in `out`. In {"a":1e999,"b":2} the token runs
  // from 5 to 10, so the first five characters and the mark go to `out`, `copied` becomes 10, and
  // the rest, from the comma on, is added after the loop.
  std::string out;
  bool changed = false;
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '"') {
      // Past the string, escapes included.
      for (++at; at < text.size() && text[at] != '"'; ++at) {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string. Otherwise the scan would lose track of what is inside a string and could replace
        // digits in a name or caption.
        if (text[at] == '\\') ++at;
      }
      ++at;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) {
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                 text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-')) {
      ++end;
    }
    // strtod needs a terminating NUL, which a string_view does not promise, hence the copy. On
    // overflow it returns an infinity, so 1e999 is caught, while 1e-999 comes out as zero or close
    // to it and stays as written.
    const std::string token(text.substr(at, end - at));
    const double value = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(value)) {
      out.append(text.substr(copied, at - copied));
      // Written with the JSON escape for NUL, which the parser turns back into the first character
      // of overflowMark. The two texts must stay the same, or isOverflowMark no longer recognises
      // the value.
      out += "\"\\u0000number out of range\"";
      copied = end;
      changed = true;
    }
    at = end;
  }
  if (!changed) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

std::optional<Json> parsedArchiveJSON(std::string_view bytes) {
  // The text goes to the parser unchanged first, so the scan only runs on text that was refused.
  // If it finds no overflowing number, the refusal had another cause and the result is none.
  if (auto json = KestrelwoodCore::parseJSON(bytes)) return json;
  if (const auto marked = withOverflowsMarked(bytes)) return KestrelwoodCore::parseJSON(*marked);
  return std::nullopt;
}

// Null counts as missing, so a key saved as null fails here just as an absent one does. The
// reference points into `object` and is good only as long as that tree lives.
const Json& required(const Json& object, const char* key) {
  if (!object.is_object()) fail("expected an object");
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) fail(std::string("missing key \"") + key + "\"");
  return *found;
}

// Gives nullptr for a missing or null key, but a value that is no object still fails: a colour
// saved as 5 is an error and not a neutral grade.
const Json* optional(const Json& object, const char* key) {
  if (!object.is_object()) fail("expected an object");
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

// A number past the type's range reads as infinite, which no save could
// write back: it fails here, as any other undecodable value does.
double readDouble(const Json& value, const char* key) {
  // Tested before the type because the mark is a string: the next test would refuse it too, but
  // would say that it is not a number, when it is one that is too large.
  if (isOverflowMark(value)) fail(std::string("\"") + key + "\" is not a finite number");
  if (!value.is_number()) fail(std::string("\"") + key + "\" is not a number");
  const double number = value.get<double>();
  if (!std::isfinite(number)) fail(std::string("\"") + key + "\" is not a finite number");
  return number;
}

// Takes no key, unlike the other readers, because it only reads elements of waveformPeaks; that
// lets readList call it directly.
float readFloat(const Json& value) {
  if (isOverflowMark(value)) fail("a waveform peak is not a finite Float");
  if (!value.is_number()) fail("a waveform peak is not a number");
  const auto peak = static_cast<float>(value.get<double>());
  if (!std::isfinite(peak)) fail("a waveform peak is not a finite Float");
  return peak;
}

int readInt(const Json& value, const char* key) {
  if (value.is_number_integer()) {
    const auto wide = value.get<std::int64_t>();
    if (wide >= INT32_MIN && wide <= INT32_MAX) return static_cast<int>(wide);
  } else if (value.is_number_float()) {
    // A whole number written with a fraction or an exponent is accepted: 30.0 and 3e1 both read as
    // 30, while 30.5 fails. The size is tested before the cast, because casting a double outside
    // the range of int is undefined.
    const double number = value.get<double>();
    if (std::trunc(number) == number && std::abs(number) <= INT32_MAX) return static_cast<int>(number);
  }
  fail(std::string("\"") + key + "\" is not an integer");
}

bool readBool(const Json& value, const char* key) {
  if (!value.is_boolean()) fail(std::string("\"") + key + "\" is not a Boolean");
  return value.get<bool>();
}

QString readString(const Json& value, const char* key) {
  if (!value.is_string()) fail(std::string("\"") + key + "\" is not a string");
  return QString::fromStdString(value.get<std::string>());
}

QUuid readUUID(const Json& value, const char* key) {
  const QString text = readString(value, key);
  // The shape is tested first because QUuid::fromString gives a null id, and no error, for text it
  // cannot parse, and because it also takes forms that a save does not write, such as one in
  // braces.
  if (!isUUIDText(text)) fail(std::string("\"") + key + "\" is not a UUID");
  return QUuid::fromString(text);
}

QDateTime readDate(const Json& value, const char* key) {
  const auto text = readString(value, key).toStdString();
  const auto date = KestrelwoodCore::parseISO8601(text);
  // Only UTC times ending in Z pass; one with an offset such as +02:00 fails. The test for empty
  // text has to come before back(), which is undefined on an empty string.
  if (!date || text.empty() || text.back() != 'Z') fail(std::string("\"") + key + "\" is not a date");
  // Rounded and not truncated, so that a value such as 1699999999.9999998 becomes 1700000000 and
  // not the second before it.
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::llround(KestrelwoodCore::unixSeconds(*date))),
                                       Qt::UTC);
}

// A raw text that fromRawValue does not know fails and is not replaced by a default, so a save
// cannot silently overwrite a choice this code does not understand.
template <typename E>
E readRaw(const Json& value, const char* key) {
  const auto parsed = fromRawValue<E>(readString(value, key));
  if (!parsed) fail(std::string("\"") + key + "\" has an unknown value");
  return *parsed;
}

// The element type is whatever `read` returns; the call inside decltype is never run. One bad
// element ends the whole list, since its exception passes straight through.
template <typename Read>
auto readList(const Json& value, const char* key, Read read) {
  if (!value.is_array()) fail(std::string("\"") + key + "\" is not a list");
  std::vector<decltype(read(value))> list;
  list.reserve(value.size());
  for (const auto& element : value) list.push_back(read(element));
  return list;
}

// `read` is called only with a value that is present and not null, so it need not deal with
// absence. A value that is present but malformed still fails and is not treated as absent.
template <typename Read>
auto readOptional(const Json& object, const char* key, Read read) -> std::optional<decltype(read(object))> {
  const Json* value = optional(object, key);
  if (value == nullptr) return std::nullopt;
  return read(*value);
}

VideoEditorPoint readPoint(const Json& json) {
  return {readDouble(required(json, "x"), "x"), readDouble(required(json, "y"), "y")};
}

VideoEditorTrack readTrack(const Json& json) {
  VideoEditorTrack track;
  track.id = readUUID(required(json, "id"), "id");
  track.kind = readRaw<VideoEditorMediaKind>(required(json, "kind"), "kind");
  track.name = readString(required(json, "name"), "name");
  track.muted = readOptional(json, "muted", [](const Json& v) { return readBool(v, "muted"); });
  track.solo = readOptional(json, "solo", [](const Json& v) { return readBool(v, "solo"); });
  track.locked = readOptional(json, "locked", [](const Json& v) { return readBool(v, "locked"); });
  return track;
}

VideoEditorTextClip readTextClip(const Json& json) {
  VideoEditorTextClip clip;
  clip.id = readUUID(required(json, "id"), "id");
  clip.text = readString(required(json, "text"), "text");
  clip.timelineStart = readDouble(required(json, "timelineStart"), "timelineStart");
  clip.duration = readDouble(required(json, "duration"), "duration");
  clip.fadeIn = readDouble(required(json, "fadeIn"), "fadeIn");
  clip.fadeOut = readDouble(required(json, "fadeOut"), "fadeOut");
  clip.fontName = readString(required(json, "fontName"), "fontName");
  clip.fontSize = readDouble(required(json, "fontSize"), "fontSize");
  clip.characterSpacing = readDouble(required(json, "characterSpacing"), "characterSpacing");
  clip.colorHex = readString(required(json, "colorHex"), "colorHex");
  clip.dropShadow = readBool(required(json, "dropShadow"), "dropShadow");
  clip.position = readPoint(required(json, "position"));
  clip.linkedClipID = readOptional(json, "linkedClipID", [](const Json& v) { return readUUID(v, "linkedClipID"); });
  clip.baseOpacity = readOptional(json, "baseOpacity", [](const Json& v) { return readDouble(v, "baseOpacity"); });
  return clip;
}

VideoEditorKeyframe readKeyframe(const Json& json) {
  VideoEditorKeyframe keyframe;
  keyframe.id = readUUID(required(json, "id"), "id");
  keyframe.time = readDouble(required(json, "time"), "time");
  keyframe.value = readDouble(required(json, "value"), "value");
  keyframe.y = readDouble(required(json, "y"), "y");
  const Json& curve = required(json, "curve");
  keyframe.curve.eased = readBool(required(curve, "eased"), "eased");
  keyframe.curve.x1 = readDouble(required(curve, "x1"), "x1");
  keyframe.curve.y1 = readDouble(required(curve, "y1"), "y1");
  keyframe.curve.x2 = readDouble(required(curve, "x2"), "x2");
  keyframe.curve.y2 = readDouble(required(curve, "y2"), "y2");
  return keyframe;
}

VideoEditorClipAnimation readAnimation(const Json& json) {
  VideoEditorClipAnimation animation;
  animation.pan = readList(required(json, "pan"), "pan", readKeyframe);
  animation.speed = readList(required(json, "speed"), "speed", readKeyframe);
  animation.rate = readDouble(required(json, "rate"), "rate");
  animation.preservesPitch = readBool(required(json, "preservesPitch"), "preservesPitch");
  return animation;
}

VideoEditorSound readSound(const Json& json) {
  VideoEditorSound sound;
  sound.pan = readDouble(required(json, "pan"), "pan");
  sound.highPass = readDouble(required(json, "highPass"), "highPass");
  sound.humHz = readInt(required(json, "humHz"), "humHz");
  sound.gateEnabled = readBool(required(json, "gateEnabled"), "gateEnabled");
  sound.gateThreshold = readDouble(required(json, "gateThreshold"), "gateThreshold");
  sound.gateAttack = readDouble(required(json, "gateAttack"), "gateAttack");
  sound.gateRelease = readDouble(required(json, "gateRelease"), "gateRelease");
  sound.gateReduction = readDouble(required(json, "gateReduction"), "gateReduction");
  sound.volumePoints = readList(required(json, "volumePoints"), "volumePoints", [](const Json& point) {
    return VideoEditorVolumePoint{readUUID(required(point, "id"), "id"),
                                  readDouble(required(point, "sourceTime"), "sourceTime"),
                                  readDouble(required(point, "gain"), "gain")};
  });
  return sound;
}

// Each key may be missing or null (an older project's grade): its neutral
// value stands in; a value of another type still fails.
VideoEditorColor readColor(const Json& json) {
  VideoEditorColor color = neutralColor();
  // Pairs each key with a pointer to its member, so that one loop reads all nine numbers. Only the
  // first entry spells out std::pair; the others take their type from it. A new number in the
  // grade needs an entry here as well as in colorJSON.
  for (const auto& [key, field] : {std::pair{"contrast", &VideoEditorColor::contrast},
                                   {"vibrance", &VideoEditorColor::vibrance},
                                   {"shadows", &VideoEditorColor::shadows},
                                   {"highlights", &VideoEditorColor::highlights},
                                   {"temperature", &VideoEditorColor::temperature},
                                   {"tint", &VideoEditorColor::tint},
                                   {"neutralRed", &VideoEditorColor::neutralRed},
                                   {"neutralGreen", &VideoEditorColor::neutralGreen},
                                   {"neutralBlue", &VideoEditorColor::neutralBlue}}) {
    if (const Json* value = optional(json, key)) color.*field = readDouble(*value, key);
  }
  if (const Json* curves = optional(json, "curves")) {
    // A list of curves, each a list of numbers. Both levels pass the same key, so the reason for a
    // failure does not tell which of them was wrong.
    color.curves = readList(*curves, "curves", [](const Json& curve) {
      return readList(curve, "curves", [](const Json& point) { return readDouble(point, "curves"); });
    });
  }
  // Has to come after the fields are set, so that the values from the file are normalised and not
  // just the neutral ones.
  normalize(color);
  return color;
}

// Fields are read one after another and the first bad one throws, so the reason names that one
// only, even when later fields are bad as well.
VideoEditorSavedClip readSavedClip(const Json& json) {
  VideoEditorSavedClip clip;
  clip.id = readUUID(required(json, "id"), "id");
  clip.bookmarkData = readOptional(json, "bookmarkData", [](const Json& v) {
    // With this option Qt reports a character outside the Base64 alphabet; by default it would
    // skip it and return damaged bytes as if nothing had happened.
    const auto decoded =
        QByteArray::fromBase64Encoding(readString(v, "bookmarkData").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) fail("\"bookmarkData\" is not Base64");
    return *decoded;
  });
  clip.sourcePath = readString(required(json, "sourcePath"), "sourcePath");
  clip.renderedPath = readOptional(json, "renderedPath", [](const Json& v) { return readString(v, "renderedPath"); });
  clip.title = readString(required(json, "title"), "title");
  clip.kind = readRaw<VideoEditorMediaKind>(required(json, "kind"), "kind");
  clip.sourceDuration = readDouble(required(json, "sourceDuration"), "sourceDuration");
  clip.hasAudio = readBool(required(json, "hasAudio"), "hasAudio");
  clip.volume = readDouble(required(json, "volume"), "volume");
  clip.trimStart = readDouble(required(json, "trimStart"), "trimStart");
  clip.trimEnd = readDouble(required(json, "trimEnd"), "trimEnd");
  clip.fadeIn = readDouble(required(json, "fadeIn"), "fadeIn");
  clip.fadeOut = readDouble(required(json, "fadeOut"), "fadeOut");
  clip.opacity = readDouble(required(json, "opacity"), "opacity");
  clip.brightness = readDouble(required(json, "brightness"), "brightness");
  clip.exposure = readDouble(required(json, "exposure"), "exposure");
  clip.saturation = readDouble(required(json, "saturation"), "saturation");
  clip.cropScale = readOptional(json, "cropScale", [](const Json& v) { return readDouble(v, "cropScale"); });
  clip.cropOffset = readOptional(json, "cropOffset", readPoint);
  clip.orientation = readOptional(json, "orientation", [](const Json& v) {
    return VideoEditorOrientation{readInt(required(v, "quarterTurns"), "quarterTurns"),
                                  readBool(required(v, "flippedHorizontally"), "flippedHorizontally")};
  });
  clip.animation = readOptional(json, "animation", readAnimation);
  clip.timelineDuration =
      readOptional(json, "timelineDuration", [](const Json& v) { return readDouble(v, "timelineDuration"); });
  clip.waveformPeaks =
      readOptional(json, "waveformPeaks", [](const Json& v) { return readList(v, "waveformPeaks", readFloat); });
  clip.equalizer = readOptional(json, "equalizer", [](const Json& v) {
    // A list of another length is not an error: it is cut or padded to 31 gains, each brought
    // within -12...12, so [20, 3] becomes 12, 3 and 29 zeros.
    return normalizedEqualizer(readList(v, "equalizer", [](const Json& gain) { return readDouble(gain, "equalizer"); }));
  });
  clip.compression =
      readOptional(json, "compression", [](const Json& v) { return readRaw<VideoEditorCompression>(v, "compression"); });
  clip.sound = readOptional(json, "sound", readSound);
  clip.color = readOptional(json, "color", readColor);
  clip.includesAudio = readBool(required(json, "includesAudio"), "includesAudio");
  clip.trackID = readOptional(json, "trackID", [](const Json& v) { return readUUID(v, "trackID"); });
  clip.timelineStart = readOptional(json, "timelineStart", [](const Json& v) { return readDouble(v, "timelineStart"); });
  clip.linkedGroupID = readOptional(json, "linkedGroupID", [](const Json& v) { return readUUID(v, "linkedGroupID"); });
  clip.isReversed = readOptional(json, "isReversed", [](const Json& v) { return readBool(v, "isReversed"); });
  return clip;
}

// Checks that fields are present and of the right type. Repeated ids and bad captions are left to
// isValidProject, which lets the decoders report unreadable data and broken rules as different
// errors.
VideoEditorSavedProject readProject(const Json& json) {
  VideoEditorSavedProject project;
  project.id = readUUID(required(json, "id"), "id");
  project.name = readString(required(json, "name"), "name");
  project.createdAt = readDate(required(json, "createdAt"), "createdAt");
  project.updatedAt = readDate(required(json, "updatedAt"), "updatedAt");
  project.previewScale = readDouble(required(json, "previewScale"), "previewScale");
  project.previewOffset = readPoint(required(json, "previewOffset"));
  project.cropAspect =
      readOptional(json, "cropAspect", [](const Json& v) { return readRaw<VideoEditorCropAspect>(v, "cropAspect"); });
  project.timelineExtent =
      readOptional(json, "timelineExtent", [](const Json& v) { return readDouble(v, "timelineExtent"); });
  project.tracks = readOptional(json, "tracks", [](const Json& v) { return readList(v, "tracks", readTrack); });
  project.clips = readList(required(json, "clips"), "clips", readSavedClip);
  project.textClips =
      readOptional(json, "textClips", [](const Json& v) { return readList(v, "textClips", readTextClip); });
  project.frameRate =
      readOptional(json, "frameRate", [](const Json& v) { return readRaw<VideoEditorFrameRate>(v, "frameRate"); });
  project.captions = readOptional(json, "captions", [](const Json& v) {
    return readList(v, "captions", [](const Json& caption) {
      return VideoEditorCaption{readUUID(required(caption, "id"), "id"),
                                readDouble(required(caption, "start"), "start"),
                                readDouble(required(caption, "end"), "end"),
                                readString(required(caption, "text"), "text")};
    });
  });
  project.burnsCaptions =
      readOptional(json, "burnsCaptions", [](const Json& v) { return readBool(v, "burnsCaptions"); });
  project.markers = readOptional(json, "markers", [](const Json& v) {
    return readList(v, "markers", [](const Json& marker) {
      return VideoEditorMarker{readUUID(required(marker, "id"), "id"), readDouble(required(marker, "time"), "time"),
                               readString(required(marker, "name"), "name")};
    });
  });
  project.loopRange = readOptional(json, "loopRange", [](const Json& v) {
    return VideoEditorLoopRange{readDouble(required(v, "start"), "start"), readDouble(required(v, "end"), "end"),
                                readBool(required(v, "enabled"), "enabled")};
  });
  return project;
}

// For an archive that can be read but breaks a rule, such as a repeated id; unreadableArchive is
// for one that cannot be read. The description also serves as the reason for a project set aside.
VideoEditorArchiveError corruptFileError() {
  return {VideoEditorArchiveError::Code::corruptFile,
          QCoreApplication::translate("VideoEditor",
                                      "The file couldn\u2019t be opened because it isn\u2019t in the correct format.")};
}

// Stops at the first id met a second time. `id` fetches the key, so the template serves records
// with an id member as well as projects reached through projectOf.
template <typename Record, typename ID>
bool idsRepeat(const std::vector<Record>& records, ID id) {
  QSet<QUuid> seen;
  for (const auto& record : records) {
    const QUuid key = id(record);
    if (seen.contains(key)) return true;
    seen.insert(key);
  }
  return false;
}

auto byID = [](const auto& record) { return record.id; };

// The check's rules of one project: unique ids of each kind, valid captions.
bool isValidProject(const VideoEditorSavedProject& project) {
  // Each kind is compared only with itself: a clip and a track may share an id, two clips may not.
  // An absent list passes. captionFailure returns a value when something is wrong, so an empty
  // result is the good case.
  return !idsRepeat(project.clips, byID) && !(project.tracks && idsRepeat(*project.tracks, byID)) &&
         !(project.textClips && idsRepeat(*project.textClips, byID)) &&
         !(project.captions && idsRepeat(*project.captions, byID)) &&
         !(project.captions && captionFailure(*project.captions));
}

// Both archive forms go through the same writers, with projectOf giving the record of either one's
// elements. Nothing is validated here, so a caller who wants only valid archives saved has to run
// validate first.
template <typename Archive>
std::expected<std::string, VideoEditorArchiveError> encodeAny(const Archive& archive) {
  Json projects = Json::array();
  for (const auto& project : archive.projects) projects.push_back(projectJSON(projectOf(project)));
  const Json json{
      {"version", archive.version}, {"activeProjectID", uuidJSON(archive.activeProjectID)}, {"projects", projects}};
  auto bytes = KestrelwoodCore::writeJSON(json, {KestrelwoodCore::JSONKeyOrder::sorted,
                                                 KestrelwoodCore::JSONLayout::compact,
                                                 KestrelwoodCore::JSONSlashes::escaped});
  // JSON has no way to write an infinity or NaN, so such a number anywhere in the tree fails the
  // whole archive, and the caller gets no partial text.
  if (!bytes) {
    return std::unexpected(VideoEditorArchiveError{
        VideoEditorArchiveError::Code::nonFiniteNumber,
        QCoreApplication::translate("VideoEditor", "The project holds a number that is not finite.")});
  }
  return std::move(*bytes);
}

// Goes from the cheapest test to the dearest: the version, ids across projects, then the inside of
// each project. The first broken rule ends it, and all of them give the same error, so the result
// does not tell which rule it was.
template <typename Archive>
std::expected<void, VideoEditorArchiveError> validateAny(const Archive& archive) {
  if (archive.version != VideoEditorProjectArchive::currentVersion) return std::unexpected(corruptFileError());
  if (idsRepeat(archive.projects, [](const auto& p) { return projectOf(p).id; })) return std::unexpected(corruptFileError());
  for (const auto& shared : archive.projects) {
    if (!isValidProject(projectOf(shared))) return std::unexpected(corruptFileError());
  }
  return {};
}

}  // namespace

// Takes the archive by value and moves its projects on, so a caller who is done with the archive
// should pass it with std::move; passing a named one copies it first and leaves the original as it
// was.
VideoEditorSharedArchive sharedArchive(VideoEditorProjectArchive archive) {
  VideoEditorSharedArchive shared{archive.version, archive.activeProjectID, {}};
  shared.projects.reserve(archive.projects.size());
  for (auto& project : archive.projects) {
    shared.projects.push_back(sharedProject(std::move(project)));
  }
  return shared;
}

std::expected<std::string, VideoEditorArchiveError> encodeArchive(const VideoEditorProjectArchive& archive) {
  return encodeAny(archive);
}
std::expected<std::string, VideoEditorArchiveError> encodeArchive(const VideoEditorSharedArchive& archive) {
  return encodeAny(archive);
}
std::expected<void, VideoEditorArchiveError> validate(const VideoEditorProjectArchive& archive) {
  return validateAny(archive);
}
std::expected<void, VideoEditorArchiveError> validate(const VideoEditorSharedArchive& archive) {
  return validateAny(archive);
}


bool isUUIDText(const QString& text) {
  if (text.size() != 36) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    // Positions 8, 13, 18 and 23 must hold a dash and the others a hex digit: 32 digits in groups
    // of 8, 4, 4, 4 and 12, plus 4 dashes, make the 36. Both letter cases pass, though saves write
    // upper case.
    if ((i == 8 || i == 13 || i == 18 || i == 23) ? c != u'-' : !hex) return false;
  }
  return true;
}

// QUuid by itself writes lower case in braces, 38 characters. This is the bare form of 36 that
// isUUIDText accepts.
QString videoEditorUUIDText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

namespace {

// Returns the bare std::unexpected, which converts to the result of either decoder although their
// value types differ. The reason is put in for %1 as given.
std::unexpected<VideoEditorArchiveError> unreadableArchive(const std::string& reason) {
  return std::unexpected(VideoEditorArchiveError{
      VideoEditorArchiveError::Code::unreadable,
      QCoreApplication::translate("VideoEditor", "The data couldn\u2019t be read because it isn\u2019t in the correct "
                                                 "format (%1).")
          .arg(QString::fromStdString(reason))});
}

}  // namespace

// One bad value in a field that is read fails the whole archive. The version is only read as a
// number, and repeated ids pass: a caller has to run validate on the result for those rules.
std::expected<VideoEditorProjectArchive, VideoEditorArchiveError> decodeArchive(std::string_view bytes) {
  const auto json = parsedArchiveJSON(bytes);
  const auto unreadable = unreadableArchive;
  if (!json) return unreadable("not JSON, or nested too deeply");
  try {
    VideoEditorProjectArchive archive;
    archive.version = readInt(required(*json, "version"), "version");
    archive.activeProjectID = readUUID(required(*json, "activeProjectID"), "activeProjectID");
    archive.projects = readList(required(*json, "projects"), "projects", readProject);
    return archive;
  } catch (const ArchiveDecodeFailure& failure) {
    return unreadable(failure.reason);
  } catch (const nlohmann::json::exception&) {
    // Library exceptions are turned into an error value as well, so that callers only have to look
    // at the result.
    return unreadable("a value of another type");
  }
}

std::expected<VideoEditorReadArchive, VideoEditorArchiveError> decodeArchiveSettingAside(std::string_view bytes) {
  const auto json = parsedArchiveJSON(bytes);
  if (!json) return unreadableArchive("not JSON, or nested too deeply");
  VideoEditorReadArchive read;
  // Points into `json`, which lives until the function returns. Declared before the try so that
  // the loop after it can use it. The version, the active id and the list itself must be readable;
  // from there on projects are judged one by one.
  const Json* projects = nullptr;
  try {
    read.archive.version = readInt(required(*json, "version"), "version");
    read.archive.activeProjectID = readUUID(required(*json, "activeProjectID"), "activeProjectID");
    projects = &required(*json, "projects");
    if (!projects->is_array()) fail("\"projects\" is not a list");
  } catch (const ArchiveDecodeFailure& failure) {
    return unreadableArchive(failure.reason);
  } catch (const nlohmann::json::exception&) {
    return unreadableArchive("a value of another type");
  }
  // Tested before any project is read, so that an archive of another version fails as a whole and
  // does not come back as a list of projects set aside.
  if (read.archive.version != VideoEditorProjectArchive::currentVersion) return std::unexpected(corruptFileError());
  // Holds the ids of kept projects only. Of two good projects with one id, the first is kept and
  // the second set aside, while a project that is set aside itself does not block its id for a
  // later one.
  QSet<QUuid> seen;
  for (std::size_t index = 0; index < projects->size(); ++index) {
    const Json& element = (*projects)[index];
    VideoEditorUnreadableProject aside;
    // The name the user knows it by, where that much can be read.
    const auto name = element.is_object() ? element.find("name") : element.end();
    // Filled in before readProject can throw, so that a broken project has a label too. Without a
    // usable name its place in the list stands in, counted from 1: the element at index 2 becomes
    // "Project 3".
    aside.name = element.is_object() && name != element.end() && name->is_string()
                     ? QString::fromStdString(name->get<std::string>())
                     : QCoreApplication::translate("VideoEditor", "Project %1").arg(index + 1);
    try {
      VideoEditorSavedProject project = readProject(element);
      if (seen.contains(project.id)) {
        aside.reason = QCoreApplication::translate("VideoEditor", "its id is another project\u2019s");
      } else if (!isValidProject(project)) {
        aside.reason = corruptFileError().description;
      } else {
        seen.insert(project.id);
        read.archive.projects.push_back(std::move(project));
        // Skips the push below, which is reached by the refused projects, whether a rule or an
        // exception stopped them.
        continue;
      }
    } catch (const ArchiveDecodeFailure& failure) {
      aside.reason = QString::fromStdString(failure.reason);
    } catch (const nlohmann::json::exception&) {
      aside.reason = QCoreApplication::translate("VideoEditor", "a value of another type");
    }
    read.setAside.push_back(std::move(aside));
  }
  // Nothing left to open: the file as a whole fails, as the strict read says.
  if (read.archive.projects.empty() && !read.setAside.empty()) {
    // Reads again strictly to get the error that decodeArchive would give for the first bad
    // project. When all of them parse but break a rule, validate supplies it, and the last return
    // covers a case that neither refuses. An archive whose list was empty from the start does not
    // come here and is returned as read.
    const auto strict = decodeArchive(bytes);
    if (!strict) return std::unexpected(strict.error());
    if (auto valid = validate(*strict); !valid) return std::unexpected(valid.error());
    return unreadableArchive(read.setAside.front().reason.toStdString());
  }
  return read;
}

// Works from the saved record alone. The count takes in text clips as well as media clips, and the
// duration reaches to the later of the two ends.
VideoEditorProjectSummary summary(const VideoEditorSavedProject& project) {
  VideoEditorProjectSummary line{project.id, project.name, project.updatedAt, 0, 0};
  const std::size_t textCount = project.textClips ? project.textClips->size() : 0;
  line.clipCount = static_cast<int>(project.clips.size() + textCount);

  // One lane per track, or one for video and one for audio when the project has no tracks, since
  // each lane keeps its own running position. The pointers refer to project.clips and are used
  // only while it stands unchanged.
  std::vector<std::vector<const VideoEditorSavedClip*>> lanes;
  if (project.tracks && !project.tracks->empty()) {
    for (const auto& track : *project.tracks) {
      auto& lane = lanes.emplace_back();
      for (const auto& clip : project.clips) {
        if (clip.trackID == track.id) lane.push_back(&clip);
      }
    }
  } else {
    for (const auto kind : {VideoEditorMediaKind::video, VideoEditorMediaKind::audio}) {
      auto& lane = lanes.emplace_back();
      for (const auto& clip : project.clips) {
        if (clip.kind == kind) lane.push_back(&clip);
      }
    }
  }
  double mediaEnd = 0;
  for (const auto& lane : lanes) {
    double cursor = 0;
    for (const auto* clip : lane) {
      // A saved start can move a clip later, but not before the end of the one ahead of it. With
      // lengths 4, 2 and 1 and starts none, 3 and 10, the clips begin at 0, 4 and 10 and the lane
      // ends at 11.
      const double start = clip->timelineStart ? std::max(cursor, *clip->timelineStart) : cursor;
      double length = 0;
      if (clip->timelineDuration) {
        length = *clip->timelineDuration;
      } else {
        const auto animation = clip->animation.value_or(VideoEditorClipAnimation{});
        // trimEnd is an amount cut off the end and not a position: a 10 s source with trims of 2
        // and 3 is used from 2 to 7. Only clips without a stored length need the map built.
        length = timelineLength(buildTimeMap(clip->trimStart, clip->sourceDuration - clip->trimEnd, animation));
      }
      cursor = start + length;
    }
    // Lanes run side by side, so the one that ends last counts and their lengths are not added up.
    mediaEnd = std::max(mediaEnd, cursor);
  }
  double textEnd = 0;
  if (project.textClips) {
    // Text clips are not laid end to end: each stands at its own start and may overlap others, so
    // its end is start plus duration with no running position.
    for (const auto& text : *project.textClips) textEnd = std::max(textEnd, text.timelineStart + text.duration);
  }
  line.duration = std::max(mediaEnd, textEnd);
  return line;
}

}  // namespace Orvanta
