/*
 * Turns the app's working state into a JSON snapshot in the user defaults and rebuilds it from
 * there. Saving encodes the state part by part, writes the text and synchronizes the defaults;
 * loading parses the bytes, decodes them, then adapts what older snapshots stored differently.
 * Each part has an encoder and a decoder that must agree on key names and on which keys may be
 * absent. Decoding stops at the first error, so a caller gets a complete state or none. The
 * adaptation must follow the decoding, because it reads the raw JSON again and changes the decoded
 * state.
 */
#include "app/model/AppUpdateRestartState.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>

#include "app/platform/desktop/FileSaveError.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::DateCodingStrategy;
using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;
using KestrelwoodCore::dataCorrupted;
using KestrelwoodCore::typeMismatch;

// Shared by the date encoders and decoders here. Changing it affects snapshots already stored,
// since their dates were written with the earlier strategy.
constexpr auto dates = DateCodingStrategy::deferredToDate;

// Returns the failure of a decoding step from the enclosing function.
#define ORVANTA_DECODE(variable, expression)                           \
  auto variable##Result = (expression);                                \
  if (!variable##Result) return std::unexpected(variable##Result.error()); \
  auto variable = std::move(*variable##Result)

// Gives the JSON key of a coding key enumerator, so that the encoder and decoder of the whole
// state take their names from one enumeration.
template <typename E>
std::string_view key(E codingKey) {
  return rawValue(codingKey);
}

std::string text(const QString& value) { return value.toStdString(); }
QString qtext(const std::string& value) { return QString::fromStdString(value); }

// QUuid reports malformed text by returning the null UUID, which is also what the all-zero text
// gives. Comparing the text tells the two apart: "abc" is an error, while the written-out zero
// UUID is accepted as a value.
std::expected<QUuid, DecodingError> uuidFrom(const std::string& value, std::string_view name) {
  const QUuid id = QUuid::fromString(QString::fromStdString(value));
  if (id.isNull() && value != "00000000-0000-0000-0000-000000000000") {
    return std::unexpected(dataCorrupted(name, "Attempted to decode UUID from invalid UUID string."));
  }
  return id;
}

std::expected<QUuid, DecodingError> requiredStateUUID(const KeyedDecoder& decoder, std::string_view name) {
  // The macro expands to several statements, among them a hidden return, and declares both value
  // and valueResult. It therefore cannot be the unbraced body of an if, and each name can be used
  // once per scope.
  ORVANTA_DECODE(value, decoder.requiredString(name));
  return uuidFrom(value, name);
}

// Absence is a valid answer here, but text that is present must still be a proper UUID; a damaged
// value fails instead of being treated as missing.
std::expected<std::optional<QUuid>, DecodingError> optionalUUID(const KeyedDecoder& decoder, std::string_view name) {
  ORVANTA_DECODE(value, decoder.optionalString(name));
  if (!value) return std::optional<QUuid>{};
  ORVANTA_DECODE(id, uuidFrom(*value, name));
  return std::optional<QUuid>(id);
}

// Full encoding matters because urlFrom parses strictly: a space in a file name is written as %20
// and is read back without complaint.
std::string urlText(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

std::expected<QUrl, DecodingError> urlFrom(const std::string& value, std::string_view name) {
  const QUrl url(QString::fromStdString(value), QUrl::StrictMode);
  // Empty text is refused explicitly, so a URL that may be missing has to be left out of the JSON
  // and not written as an empty string.
  if (value.empty() || !url.isValid()) return std::unexpected(dataCorrupted(name, "Invalid URL string."));
  return url;
}

std::expected<QUrl, DecodingError> requiredURL(const KeyedDecoder& decoder, std::string_view name) {
  ORVANTA_DECODE(value, decoder.requiredString(name));
  return urlFrom(value, name);
}

// Follows the same rule as optionalUUID: a missing value gives an empty optional, an invalid one
// an error.
std::expected<std::optional<QUrl>, DecodingError> optionalURL(const KeyedDecoder& decoder, std::string_view name) {
  ORVANTA_DECODE(value, decoder.optionalString(name));
  if (!value) return std::optional<QUrl>{};
  ORVANTA_DECODE(url, urlFrom(*value, name));
  return std::optional<QUrl>(url);
}

// A whole number; an integral floating form counts.
std::expected<std::optional<int>, DecodingError> optionalInteger(const KeyedDecoder& decoder, std::string_view name) {
  // Null and absent both mean no value. This test also makes the dereference of the find result on
  // the next line valid.
  if (decoder.isNullOrAbsent(name)) return std::optional<int>{};
  const auto& value = *decoder.find(name);
  if (value.is_number_integer()) {
    const auto whole = value.get<std::int64_t>();
    // The range is checked before narrowing to int. A number outside it, such as 3000000000, falls
    // through to the type mismatch at the end.
    if (whole >= INT32_MIN && whole <= INT32_MAX) return std::optional<int>(static_cast<int>(whole));
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    // Accepts 3.0 as 3 and refuses 3.5. NaN fails the first comparison because it equals nothing,
    // and infinity fails the second, so neither reaches the cast.
    if (std::trunc(number) == number && std::abs(number) <= INT32_MAX) {
      return std::optional<int>(static_cast<int>(number));
    }
  }
  return std::unexpected(typeMismatch(name, "an integer"));
}

// A single-precision number as its own shortest form, so that 0.8 stays 0.8.
double floatNumber(float value) {
  // The shortest form of a float fits easily into 32 characters. Parsing that text as a double
  // gives 0.8, where widening the float directly would give about 0.800000012 and put those digits
  // into the JSON.
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double number = value;
  std::from_chars(buffer, written.ptr, number);
  return number;
}

std::expected<KestrelwoodCore::Date, DecodingError> requiredDate(const KeyedDecoder& decoder, std::string_view name) {
  return decoder.requiredDate(name, dates);
}

// A missing name gives no module, but an unknown one is an error that makes the whole snapshot
// unreadable. This is stricter than requiredRawValue, which replaces unknown text with a fallback.
std::expected<std::optional<DesktopModule>, DecodingError> optionalModule(const KeyedDecoder& decoder,
                                                                          std::string_view name) {
  ORVANTA_DECODE(value, decoder.optionalString(name));
  if (!value) return std::optional<DesktopModule>{};
  // The audio editor of older versions lives on in the media editor.
  if (*value == "audioClipEditor") return std::optional(DesktopModule::videoEditor);
  const auto module = fromRawValue<DesktopModule>(std::string_view(*value));
  if (!module) return std::unexpected(dataCorrupted(name, "Unknown module: " + *value));
  return std::optional(*module);
}

// Decodes a required child value with the given function. A missing key and an explicit null give
// different errors, and an error from the child is passed on unchanged, without the parent's name
// added.
template <typename Decode>
auto nested(const KeyedDecoder& decoder, std::string_view name, Decode decode)
    -> decltype(decode(std::declval<const nlohmann::json&>())) {
  const auto* value = decoder.find(name);
  if (value == nullptr) return std::unexpected(KestrelwoodCore::keyNotFound(name));
  if (value->is_null()) {
    return std::unexpected(DecodingError{DecodingError::Kind::valueNotFound, std::string(name), "Found null."});
  }
  return decode(*value);
}

// Here a missing key and an explicit null both give an empty optional. A child that is present but
// broken still fails, so damaged data is not mistaken for absent data.
template <typename Decode>
auto optionalNested(const KeyedDecoder& decoder, std::string_view name, Decode decode)
    -> std::expected<std::optional<typename decltype(decode(std::declval<const nlohmann::json&>()))::value_type>,
                     DecodingError> {
  using Value = typename decltype(decode(std::declval<const nlohmann::json&>()))::value_type;
  if (decoder.isNullOrAbsent(name)) return std::optional<Value>{};
  ORVANTA_DECODE(value, decode(*decoder.find(name)));
  return std::optional<Value>(std::move(value));
}

// Module parts.

std::expected<DJDeckRestartState, DecodingError> decodeDeck(const nlohmann::json& json) {
  // The fields are decoded into locals in a fixed order and copied to the state only at the end.
  // When several are bad, the first in this order decides the error.
  ORVANTA_DECODE(decoder, KeyedDecoder::make(json));
  DJDeckRestartState state;
  ORVANTA_DECODE(source, requiredURL(decoder, "sourceURL"));
  ORVANTA_DECODE(currentTime, decoder.requiredDouble("currentTime"));
  ORVANTA_DECODE(rate, decoder.requiredDouble("playbackRate"));
  ORVANTA_DECODE(gain, decoder.requiredDouble("outputGain"));
  ORVANTA_DECODE(highPass, decoder.requiredDouble("highPassAmount"));
  ORVANTA_DECODE(lowPass, decoder.requiredBool("lowPassEnabled"));
  ORVANTA_DECODE(playing, decoder.requiredBool("wasPlaying"));
  state.sourceURL = source;
  state.currentTime = currentTime;
  state.playbackRate = rate;
  state.outputGain = gain;
  state.highPassAmount = highPass;
  state.lowPassEnabled = lowPass;
  state.wasPlaying = playing;
  return state;
}

// The two selections may be absent, as encodeJSON leaves them out when nothing is selected; the
// time and the playing flag must be there.
std::expected<VideoEditorRestartState, DecodingError> decodeVideoEditor(const nlohmann::json& json) {
  ORVANTA_DECODE(decoder, KeyedDecoder::make(json));
  VideoEditorRestartState state;
  ORVANTA_DECODE(currentTime, decoder.requiredDouble("currentTime"));
  ORVANTA_DECODE(clip, optionalUUID(decoder, "selectedClipID"));
  ORVANTA_DECODE(textClip, optionalUUID(decoder, "selectedTextClipID"));
  ORVANTA_DECODE(playing, decoder.requiredBool("wasPlaying"));
  state.currentTime = currentTime;
  state.selectedClipID = clip;
  state.selectedTextClipID = textClip;
  state.wasPlaying = playing;
  return state;
}

std::expected<PodcastEpisode, DecodingError> decodeEpisode(const nlohmann::json& json) {
  ORVANTA_DECODE(decoder, KeyedDecoder::make(json));
  PodcastEpisode episode;
  // The episode's id is free text and is not checked as a UUID, unlike the ids of clips and
  // conversations.
  ORVANTA_DECODE(id, decoder.requiredString("id"));
  ORVANTA_DECODE(title, decoder.requiredString("title"));
  ORVANTA_DECODE(description, decoder.optionalString("descriptionText"));
  ORVANTA_DECODE(audio, requiredURL(decoder, "audioURL"));
  ORVANTA_DECODE(artwork, optionalURL(decoder, "artworkURL"));
  ORVANTA_DECODE(published, decoder.optionalDate("publishedAt", dates));
  ORVANTA_DECODE(duration, decoder.optionalDouble("duration"));
  episode.id = qtext(id);
  episode.title = qtext(title);
  if (description) episode.descriptionText = qtext(*description);
  episode.audioURL = audio;
  episode.artworkURL = artwork;
  episode.publishedAt = published;
  episode.duration = duration;
  return episode;
}

// Writes the fields that decodeEpisode reads. Unset optionals are left out altogether, so no null
// is stored for them.
nlohmann::ordered_json encodeEpisode(const PodcastEpisode& episode) {
  nlohmann::ordered_json json;
  json["id"] = text(episode.id);
  json["title"] = text(episode.title);
  if (episode.descriptionText) json["descriptionText"] = text(*episode.descriptionText);
  json["audioURL"] = urlText(episode.audioURL);
  if (episode.artworkURL) json["artworkURL"] = urlText(*episode.artworkURL);
  if (episode.publishedAt) json["publishedAt"] = KestrelwoodCore::encodeDate(*episode.publishedAt, dates);
  if (episode.duration) json["duration"] = *episode.duration;
  return json;
}

std::expected<PodcastRestartState, DecodingError> decodePodcasts(const nlohmann::json& json) {
  ORVANTA_DECODE(decoder, KeyedDecoder::make(json));
  PodcastRestartState state;
  const auto* episodes = decoder.find("episodes");
  if (episodes == nullptr) return std::unexpected(KestrelwoodCore::keyNotFound("episodes"));
  // An empty array is accepted and gives no episodes, while null counts as the wrong type.
  if (!episodes->is_array()) return std::unexpected(typeMismatch("episodes", "an array"));
  for (const auto& element : *episodes) {
    // The macro returns from the whole function, so one unreadable episode makes the podcast state
    // fail; none is skipped.
    ORVANTA_DECODE(episode, decodeEpisode(element));
    state.episodes.push_back(std::move(episode));
  }
  // The current episode is stored as a full copy and not as an index or id, so it can be restored
  // even when the list does not contain it.
  ORVANTA_DECODE(current, optionalNested(decoder, "currentEpisode", decodeEpisode));
  ORVANTA_DECODE(currentTime, decoder.requiredDouble("currentTime"));
  ORVANTA_DECODE(duration, decoder.requiredDouble("duration"));
  ORVANTA_DECODE(artwork, optionalURL(decoder, "artworkURL"));
  ORVANTA_DECODE(playing, decoder.requiredBool("wasPlaying"));
  state.currentEpisode = std::move(current);
  state.currentTime = currentTime;
  state.duration = duration;
  state.artworkURL = artwork;
  state.wasPlaying = playing;
  return state;
}

// The speed and the body are kept as their texts: one that names no case
// (an older or edited snapshot) restores as `fallback`, never fails.
template <typename E>
std::expected<E, DecodingError> requiredRawValue(const KeyedDecoder& decoder, std::string_view name, E fallback) {
  // The key itself must still be present and hold a string. Only text that matches no case of the
  // enumeration is replaced by the fallback.
  ORVANTA_DECODE(value, decoder.requiredString(name));
  return fromRawValue<E>(std::string_view(value)).value_or(fallback);
}

std::expected<AstronomyRestartState, DecodingError> decodeAstronomy(const nlohmann::json& json) {
  ORVANTA_DECODE(decoder, KeyedDecoder::make(json));
  AstronomyRestartState state;
  // Required even when the state follows the current date, because the encoder writes it in both
  // cases.
  ORVANTA_DECODE(reference, requiredDate(decoder, "referenceDate"));
  ORVANTA_DECODE(follows, decoder.requiredBool("followsCurrentDate"));
  ORVANTA_DECODE(offset, decoder.requiredDouble("offsetDays"));
  // Speed text that names no case becomes month, and body text that names no case becomes earth on
  // the next line.
  ORVANTA_DECODE(speed, requiredRawValue(decoder, "speed", AstronomySpeed::month));
  ORVANTA_DECODE(body, requiredRawValue(decoder, "selectedBody", AstronomyBody::earth));
  ORVANTA_DECODE(zoom, decoder.requiredDouble("zoom"));
  ORVANTA_DECODE(yaw, decoder.requiredDouble("yaw"));
  ORVANTA_DECODE(tilt, decoder.requiredDouble("tilt"));
  ORVANTA_DECODE(playing, decoder.requiredBool("wasPlaying"));
  state.referenceDate = reference;
  state.followsCurrentDate = follows;
  state.offsetDays = offset;
  state.speed = speed;
  state.selectedBody = body;
  state.zoom = zoom;
  state.yaw = yaw;
  state.tilt = tilt;
  state.wasPlaying = playing;
  return state;
}

std::expected<RetiredAudioWorkspace::Clip, DecodingError> decodeClip(const nlohmann::json& json) {
  ORVANTA_DECODE(decoder, KeyedDecoder::make(json));
  RetiredAudioWorkspace::Clip clip;
  ORVANTA_DECODE(id, requiredStateUUID(decoder, "id"));
  ORVANTA_DECODE(source, requiredURL(decoder, "sourceURL"));
  ORVANTA_DECODE(title, decoder.requiredString("title"));
  ORVANTA_DECODE(duration, decoder.requiredDouble("duration"));
  ORVANTA_DECODE(start, decoder.requiredDouble("timelineStart"));
  // The selection is a nested object with its own start and end. Its decoder is an inline function
  // whose macro returns leave only that function; nested then hands the error to the outer macro.
  ORVANTA_DECODE(selection, nested(decoder, "selection",
                                   [](const nlohmann::json& value)
                                       -> std::expected<RetiredAudioWorkspace::Selection, DecodingError> {
                                     ORVANTA_DECODE(inner, KeyedDecoder::make(value));
                                     ORVANTA_DECODE(from, inner.requiredDouble("start"));
                                     ORVANTA_DECODE(to, inner.requiredDouble("end"));
                                     return RetiredAudioWorkspace::Selection{from, to};
                                   }));
  ORVANTA_DECODE(gain, decoder.requiredDouble("gain"));
  ORVANTA_DECODE(fadeIn, decoder.requiredBool("usesFadeIn"));
  ORVANTA_DECODE(fadeOut, decoder.requiredBool("usesFadeOut"));
  // May be missing, in which case the clip is restored without a track index.
  ORVANTA_DECODE(track, optionalInteger(decoder, "trackIndex"));
  clip.id = id;
  clip.sourceURL = source;
  clip.title = qtext(title);
  clip.duration = duration;
  clip.timelineStart = start;
  clip.selection = selection;
  // The JSON holds a double while the clip keeps a float. Since floatNumber wrote the short form,
  // 0.8 narrows back to the float it came from.
  clip.gain = static_cast<float>(gain);
  clip.usesFadeIn = fadeIn;
  clip.usesFadeOut = fadeOut;
  clip.trackIndex = track;
  return clip;
}

// Older snapshots: the audio editor's state, the flag that had it expanded,
// and the game that is no longer offered.
void applyOlderSnapshotRules(const nlohmann::json& object, AppUpdateRestartState& state) {
  const auto fullModule = object.find("fullDesktopModule");
  const auto expandedAudio = object.find("expandedAudioEditor");
  const auto expandedVideo = object.find("expandedVideoEditor");
  // Works on the raw JSON because optionalModule has already turned "audioClipEditor" into the
  // video editor, so the decoded state no longer shows which one it was. The type is tested before
  // the value is read, as get would throw on a value that is not a string.
  const bool fullWasAudioEditor =
      fullModule != object.end() && fullModule->is_string() && fullModule->get<std::string>() == "audioClipEditor";
  const bool audioWasExpanded = expandedAudio != object.end() && expandedAudio->is_boolean() &&
                                expandedAudio->get<bool>();
  const bool videoWasExpanded = expandedVideo != object.end() && expandedVideo->is_boolean() &&
                                expandedVideo->get<bool>();
  // With the audio editor not full, expandedAudioEditor true and expandedVideoEditor false give
  // true; if both flags are true the result is false.
  state.retiredAudioWasPresented = fullWasAudioEditor || (audioWasExpanded && !videoWasExpanded);
  // An expanded audio editor becomes an expanded video editor, in line with the module name that
  // optionalModule maps.
  if (audioWasExpanded) state.expandedVideoEditor = true;
}

AppUpdateRestartStateError readError(const DecodingError& error) {
  return {QString::fromStdString(error.message())};
}

}  // namespace

// Keys written here must match those in decodeDeck, which requires all of them. The ordered JSON
// type keeps them in the order of insertion.
nlohmann::ordered_json encodeJSON(const DJDeckRestartState& state) {
  nlohmann::ordered_json json;
  json["sourceURL"] = urlText(state.sourceURL);
  json["currentTime"] = state.currentTime;
  json["playbackRate"] = state.playbackRate;
  json["outputGain"] = state.outputGain;
  json["highPassAmount"] = state.highPassAmount;
  json["lowPassEnabled"] = state.lowPassEnabled;
  json["wasPlaying"] = state.wasPlaying;
  return json;
}

nlohmann::ordered_json encodeJSON(const VideoEditorRestartState& state) {
  nlohmann::ordered_json json;
  json["currentTime"] = state.currentTime;
  // An unset selection writes no key, which optionalUUID reads back as no selection.
  if (state.selectedClipID) json["selectedClipID"] = uuidText(*state.selectedClipID);
  if (state.selectedTextClipID) json["selectedTextClipID"] = uuidText(*state.selectedTextClipID);
  json["wasPlaying"] = state.wasPlaying;
  return json;
}

nlohmann::ordered_json encodeJSON(const PodcastRestartState& state) {
  nlohmann::ordered_json json;
  // Set to an array before the loop so that an empty list is written as [] and not as null, which
  // decodePodcasts would refuse.
  json["episodes"] = nlohmann::ordered_json::array();
  for (const auto& episode : state.episodes) json["episodes"].push_back(encodeEpisode(episode));
  if (state.currentEpisode) json["currentEpisode"] = encodeEpisode(*state.currentEpisode);
  json["currentTime"] = state.currentTime;
  json["duration"] = state.duration;
  if (state.artworkURL) json["artworkURL"] = urlText(*state.artworkURL);
  json["wasPlaying"] = state.wasPlaying;
  return json;
}

nlohmann::ordered_json encodeJSON(const AstronomyRestartState& state) {
  nlohmann::ordered_json json;
  json["referenceDate"] = KestrelwoodCore::encodeDate(state.referenceDate, dates);
  json["followsCurrentDate"] = state.followsCurrentDate;
  json["offsetDays"] = state.offsetDays;
  // The raw text of the case is stored, so renaming a raw value would make older snapshots fall
  // back to the defaults in decodeAstronomy.
  json["speed"] = std::string(rawValue(state.speed));
  json["selectedBody"] = std::string(rawValue(state.selectedBody));
  json["zoom"] = state.zoom;
  json["yaw"] = state.yaw;
  json["tilt"] = state.tilt;
  json["wasPlaying"] = state.wasPlaying;
  return json;
}

nlohmann::ordered_json encodeJSON(const RetiredAudioWorkspace& workspace) {
  nlohmann::ordered_json json;
  // As with the episodes, an empty workspace must still write an array, since decoding requires
  // one.
  json["clips"] = nlohmann::ordered_json::array();
  for (const auto& clip : workspace.clips) {
    nlohmann::ordered_json entry;
    entry["id"] = uuidText(clip.id);
    entry["sourceURL"] = urlText(clip.sourceURL);
    entry["title"] = text(clip.title);
    entry["duration"] = clip.duration;
    entry["timelineStart"] = clip.timelineStart;
    // The JSON library reads a list made up of pairs that start with a string as an object, so
    // this becomes the start and end keys that decodeClip expects.
    entry["selection"] = {{"start", clip.selection.start}, {"end", clip.selection.end}};
    entry["gain"] = floatNumber(clip.gain);
    entry["usesFadeIn"] = clip.usesFadeIn;
    entry["usesFadeOut"] = clip.usesFadeOut;
    if (clip.trackIndex) entry["trackIndex"] = *clip.trackIndex;
    json["clips"].push_back(std::move(entry));
  }
  if (workspace.selectedClipID) json["selectedClipID"] = uuidText(*workspace.selectedClipID);
  json["playhead"] = workspace.playhead;
  json["wasPlaying"] = workspace.wasPlaying;
  if (workspace.trackCount) json["trackCount"] = *workspace.trackCount;
  if (workspace.selectedTrack) json["selectedTrack"] = *workspace.selectedTrack;
  return json;
}

// Serves both the current key for the retired workspace and the older "audioEditor" key, so a
// change to its required fields affects both forms. The track count and the selected track are
// optional; the playhead and the playing flag are not.
std::expected<RetiredAudioWorkspace, DecodingError> decodeRetiredAudioWorkspace(const nlohmann::json& json) {
  ORVANTA_DECODE(decoder, KeyedDecoder::make(json));
  RetiredAudioWorkspace workspace;
  const auto* clips = decoder.find("clips");
  if (clips == nullptr) return std::unexpected(KestrelwoodCore::keyNotFound("clips"));
  if (!clips->is_array()) return std::unexpected(typeMismatch("clips", "an array"));
  for (const auto& element : *clips) {
    // One unreadable clip fails the whole workspace, so no clip is dropped silently.
    ORVANTA_DECODE(clip, decodeClip(element));
    workspace.clips.push_back(std::move(clip));
  }
  ORVANTA_DECODE(selected, optionalUUID(decoder, "selectedClipID"));
  ORVANTA_DECODE(playhead, decoder.requiredDouble("playhead"));
  ORVANTA_DECODE(playing, decoder.requiredBool("wasPlaying"));
  ORVANTA_DECODE(trackCount, optionalInteger(decoder, "trackCount"));
  ORVANTA_DECODE(selectedTrack, optionalInteger(decoder, "selectedTrack"));
  workspace.selectedClipID = selected;
  workspace.playhead = playhead;
  workspace.wasPlaying = playing;
  workspace.trackCount = trackCount;
  workspace.selectedTrack = selectedTrack;
  return workspace;
}

nlohmann::ordered_json encodeJSON(const AppUpdateRestartState& state) {
  using Key = AppUpdateRestartStateCodingKey;
  // Copies the key's view into an owned string for the JSON's index operator.
  auto k = [](Key codingKey) { return std::string(key(codingKey)); };
  nlohmann::ordered_json json;
  json[k(Key::calculator)] = encodeJSON(state.calculator);
  json[k(Key::chatDraft)] = text(state.chatDraft);
  json[k(Key::conversationID)] = uuidText(state.conversationID);
  json[k(Key::videoEditor)] = encodeJSON(state.videoEditor);
  // Optional parts are written only when set, here and for the other optionals below, and the
  // decoder takes a missing key as unset.
  if (state.firstDeck) json[k(Key::firstDeck)] = encodeJSON(*state.firstDeck);
  if (state.secondDeck) json[k(Key::secondDeck)] = encodeJSON(*state.secondDeck);
  json[k(Key::decksAreSwapped)] = state.decksAreSwapped;
  json[k(Key::crossfader)] = state.crossfader;
  json[k(Key::podcasts)] = encodeJSON(state.podcasts);
  json[k(Key::astronomy)] = encodeJSON(state.astronomy);
  if (state.expandedModule) json[k(Key::expandedModule)] = std::string(rawValue(*state.expandedModule));
  if (state.fullDesktopModule) json[k(Key::fullDesktopModule)] = std::string(rawValue(*state.fullDesktopModule));
  json[k(Key::expandedSynth)] = state.expandedSynth;
  json[k(Key::expandedDJ)] = state.expandedDJ;
  json[k(Key::expandedVideoEditor)] = state.expandedVideoEditor;
  if (state.session) json[k(Key::session)] = KestrelwoodCore::encodeJSON(*state.session, dates);
  json[k(Key::timeZoneConverterActive)] = state.timeZoneConverterActive;
  if (state.timeZoneConverterAnchor) {
    json[k(Key::timeZoneConverterAnchor)] = KestrelwoodCore::encodeDate(*state.timeZoneConverterAnchor, dates);
  }
  json[k(Key::timeZoneConverterOffset)] = state.timeZoneConverterOffset;
  if (state.synthSessionURL) json[k(Key::synthSessionURL)] = urlText(*state.synthSessionURL);
  if (state.retiredAudioWorkspace) json[k(Key::retiredAudioWorkspace)] = encodeJSON(*state.retiredAudioWorkspace);
  if (state.retiredAudioWasPresented) json[k(Key::retiredAudioWasPresented)] = *state.retiredAudioWasPresented;
  return json;
}

// Reads the keys that encodeJSON writes. A missing required key rejects the whole snapshot, so a
// field added later has to be optional if snapshots stored before it are to stay readable.
std::expected<AppUpdateRestartState, DecodingError> decodeAppUpdateRestartState(const nlohmann::json& json) {
  using Key = AppUpdateRestartStateCodingKey;
  ORVANTA_DECODE(decoder, KeyedDecoder::make(json));
  AppUpdateRestartState state;
  ORVANTA_DECODE(calculator, nested(decoder, key(Key::calculator), decodeCalculatorState));
  ORVANTA_DECODE(draft, decoder.requiredString(key(Key::chatDraft)));
  ORVANTA_DECODE(conversation, requiredStateUUID(decoder, key(Key::conversationID)));
  ORVANTA_DECODE(videoEditor, nested(decoder, key(Key::videoEditor), decodeVideoEditor));
  ORVANTA_DECODE(firstDeck, optionalNested(decoder, key(Key::firstDeck), decodeDeck));
  ORVANTA_DECODE(secondDeck, optionalNested(decoder, key(Key::secondDeck), decodeDeck));
  ORVANTA_DECODE(swapped, decoder.requiredBool(key(Key::decksAreSwapped)));
  ORVANTA_DECODE(crossfader, decoder.requiredDouble(key(Key::crossfader)));
  ORVANTA_DECODE(podcasts, nested(decoder, key(Key::podcasts), decodePodcasts));
  ORVANTA_DECODE(astronomy, nested(decoder, key(Key::astronomy), decodeAstronomy));
  ORVANTA_DECODE(expandedModule, optionalModule(decoder, key(Key::expandedModule)));
  ORVANTA_DECODE(fullModule, optionalModule(decoder, key(Key::fullDesktopModule)));
  ORVANTA_DECODE(expandedSynth, decoder.requiredBool(key(Key::expandedSynth)));
  ORVANTA_DECODE(expandedDJ, decoder.requiredBool(key(Key::expandedDJ)));
  ORVANTA_DECODE(expandedVideo, decoder.requiredBool(key(Key::expandedVideoEditor)));
  // The wrapper supplies the date strategy, because optionalNested calls its decoder with the JSON
  // value alone.
  ORVANTA_DECODE(session, optionalNested(decoder, key(Key::session), [](const nlohmann::json& value) {
                   return KestrelwoodCore::decodeSession(value, dates);
                 }));
  ORVANTA_DECODE(converterActive, decoder.requiredBool(key(Key::timeZoneConverterActive)));
  ORVANTA_DECODE(anchor, decoder.optionalDate(key(Key::timeZoneConverterAnchor), dates));
  ORVANTA_DECODE(offset, decoder.requiredDouble(key(Key::timeZoneConverterOffset)));
  ORVANTA_DECODE(synthURL, optionalURL(decoder, key(Key::synthSessionURL)));
  ORVANTA_DECODE(retired, optionalNested(decoder, key(Key::retiredAudioWorkspace), decodeRetiredAudioWorkspace));
  ORVANTA_DECODE(presented, decoder.optionalBool(key(Key::retiredAudioWasPresented)));
  // All parts have been decoded by now, so nothing from here on can return an error.
  state.calculator = std::move(calculator);
  state.chatDraft = qtext(draft);
  state.conversationID = conversation;
  state.videoEditor = videoEditor;
  state.firstDeck = firstDeck;
  state.secondDeck = secondDeck;
  state.decksAreSwapped = swapped;
  state.crossfader = crossfader;
  state.podcasts = std::move(podcasts);
  state.astronomy = astronomy;
  state.expandedModule = expandedModule;
  state.fullDesktopModule = fullModule;
  state.expandedSynth = expandedSynth;
  state.expandedDJ = expandedDJ;
  state.expandedVideoEditor = expandedVideo;
  state.session = session;
  state.timeZoneConverterActive = converterActive;
  state.timeZoneConverterAnchor = anchor;
  state.timeZoneConverterOffset = offset;
  state.synthSessionURL = synthURL;
  state.retiredAudioWorkspace = std::move(retired);
  state.retiredAudioWasPresented = presented;
  return state;
}

std::expected<void, AppUpdateRestartStateError> saveAppUpdateRestartState(const AppUpdateRestartState& state,
                                                                          UserDefaults& defaults) {
  // The text is produced before the defaults are touched, so a state that cannot be written leaves
  // the earlier snapshot in place.
  const auto written = KestrelwoodCore::writeJSON(encodeJSON(state));
  if (!written) {
    return std::unexpected(AppUpdateRestartStateError{
        QCoreApplication::translate("AppUpdateRestartState", "The data couldn’t be written because it isn’t in the correct format.")});
  }
  defaults.set(appUpdateRestartStateKey, QByteArray::fromStdString(*written));
  // Success is reported only once the defaults have been synchronized. The value set just before
  // is not taken back when this fails.
  if (!defaults.synchronize()) {
    return std::unexpected(AppUpdateRestartStateError{fileCouldNotBeSavedText()});
  }
  return {};
}

std::expected<AppUpdateRestartState, AppUpdateRestartStateError> readAppUpdateRestartState(const QByteArray& data) {
  // The view carries an explicit size, so the bytes need no terminator, and it borrows them from
  // data, which must stay alive during parsing.
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
  if (!parsed) {
    return std::unexpected(AppUpdateRestartStateError{QCoreApplication::translate(
        "AppUpdateRestartState", "The data couldn’t be read because it isn’t in the correct format.")});
  }
  auto decoded = decodeAppUpdateRestartState(*parsed);
  // Parsing errors get one general message, while decoding errors keep the message of the field
  // that failed.
  if (!decoded) return std::unexpected(readError(decoded.error()));
  AppUpdateRestartState state = std::move(*decoded);
  if (parsed->is_object()) {
    // A workspace under the older key replaces one decoded under the current key. Only a missing
    // key is skipped: a null or damaged value makes the whole read fail.
    if (const auto audioEditor = parsed->find("audioEditor"); audioEditor != parsed->end()) {
      auto workspace = decodeRetiredAudioWorkspace(*audioEditor);
      if (!workspace) return std::unexpected(readError(workspace.error()));
      state.retiredAudioWorkspace = std::move(*workspace);
    }
    applyOlderSnapshotRules(*parsed, state);
  }
  // Cleared after decoding and not refused in optionalModule, so a snapshot that names this module
  // still restores everything else. An unset optional compares unequal and is left alone.
  if (state.expandedModule == DesktopModule::rorirEvizar) state.expandedModule.reset();
  if (state.fullDesktopModule == DesktopModule::rorirEvizar) state.fullDesktopModule.reset();
  return state;
}

// Separates three outcomes: no stored data or empty data is a success without a state, unreadable
// data is an error, and anything else gives the state. The stored snapshot is left in the
// defaults, so removing it is up to the caller.
std::expected<std::optional<AppUpdateRestartState>, AppUpdateRestartStateError> loadAppUpdateRestartState(
    const UserDefaults& defaults) {
  const auto data = defaults.data(appUpdateRestartStateKey);
  if (!data || data->isEmpty()) return std::optional<AppUpdateRestartState>{};
  auto state = readAppUpdateRestartState(*data);
  if (!state) return std::unexpected(state.error());
  return std::optional(std::move(*state));
}

#undef ORVANTA_DECODE

}  // namespace Orvanta
