#pragma once
// The modules a golden case publishes, read from its case.json: each stands
// at the interface the model holds and answers exactly what the case says.
// Keys: "recorder", "synthesizer", "djDeck" and "djScratchDeck",
// "videoEditor" (or "videoEditorOnFirstUse", made on its first read),
// "visualizer", and "weatherService" (with the model's
// "cachedWeatherForecast" and "cachedRadarFrame" state keys).
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/model/AppModelServices.h"
#include "app/support/QuietDJDeck.h"
#include "app/support/QuietSynthesizer.h"
#include "app/support/QuietVideoEditor.h"

namespace AppDataFixtures {

using Json = nlohmann::json;
using namespace Orvanta;

// Throws the JSON library's type error when the value is not a string, and that includes null, so
// a malformed case stops at the read instead of passing on an empty text.
inline QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }
// An absent key gives the fallback, but a key that is present with null still reaches the
// one-argument overload and throws. The fallback is decoded as UTF-8, which the Japanese defaults
// in weatherForecast depend on.
inline QString text(const Json& object, const char* key, const char* fallback = "") {
  return object.contains(key) ? text(object[key]) : QString::fromUtf8(fallback);
}
// A text that is not an ISO date yields an invalid QDateTime rather than an error. A text without
// a zone or offset is taken as local time, so a case that must read the same on every machine
// should carry one.
inline QDateTime instant(const Json& value) { return QDateTime::fromString(text(value), Qt::ISODate); }
// Keeps "not given" apart from "given as an empty string": the first is nullopt, the second an
// engaged optional holding an empty QString.
inline std::optional<QString> optionalText(const Json& object, const char* key) {
  if (!object.contains(key)) return std::nullopt;
  return text(object[key]);
}
// Text that does not parse as a UUID gives an engaged optional holding a null QUuid, not nullopt.
inline std::optional<QUuid> optionalID(const Json& object, const char* key) {
  if (!object.contains(key)) return std::nullopt;
  return QUuid(text(object[key]));
}
// Meant for plain JSON types such as numbers and booleans, which get can convert by itself;
// strings and identifiers go through optionalText and optionalID because they end up as Qt types.
template <typename T>
std::optional<T> optional(const Json& object, const char* key) {
  if (!object.contains(key)) return std::nullopt;
  return object[key].get<T>();
}
// Only an absent key selects the fallback. A name that is present has to be one fromRawValue
// recognises, because its result is dereferenced without a test.
template <typename E>
E enumValue(const Json& object, const char* key, E fallback) {
  return object.contains(key) ? *fromRawValue<E>(text(object[key])) : fallback;
}
// Applies read to each element in document order and keeps duplicates. An absent key and an empty
// array both give an empty vector, so a case cannot tell them apart through this reader.
template <typename Record, typename Read>
std::vector<Record> list(const Json& object, const char* key, Read&& read) {
  std::vector<Record> records;
  if (object.contains(key)) {
    for (const auto& each : object[key]) records.push_back(read(each));
  }
  return records;
}
inline std::vector<QUuid> ids(const Json& object, const char* key) {
  return list<QUuid>(object, key, [](const Json& v) { return QUuid(text(v)); });
}

// --- Audio recorder

inline AudioRecorderSource recorderSource(const Json& value) {
  const QString name = text(value);
  if (name == u"system-audio") return AudioRecorderSource::systemAudio;
  if (name == u"audio-input") return AudioRecorderSource::audioInput;
  return AudioRecorderSource::secondAudioInput;
}

// Nothing changes after construction, which is why the change callback is dropped and the start
// and stop tasks finish at once without touching the state.
class FixedRecorder final : public AudioRecorderControlling {
 public:
  explicit FixedRecorder(const Json& spec) {
    const QString phase = text(spec, "state", "idle");
    using Phase = AudioRecorderState::Phase;
    // The chain ends in idle, so an unknown phase name reads the same as a missing one.
    state_.phase = phase == u"failed"      ? Phase::failed
                   : phase == u"recording" ? Phase::recording
                   : phase == u"preparing" ? Phase::preparing
                                           : Phase::idle;
    state_.message = text(spec, "message");
    // Held outside status_ because the interface asks for it through its own getter, while the
    // audio input flag below travels inside the status.
    systemAudio_ = spec.value("capturesSystemAudio", false);
    status_.capturesAudioInput = spec.value("capturesAudioInput", false);
    // Each input needs both "id" and "name"; the const lookup does not create a missing key, so
    // these must be in the case.
    status_.availableAudioInputs = list<AudioInputDevice>(spec, "inputs", [](const Json& v) {
      return AudioInputDevice{text(v["id"]), 0, text(v["name"])};
    });
    // The two selections become empty strings when left out, unlike the optional texts further
    // down, which stay disengaged.
    status_.selectedAudioInputUID = text(spec, "first");
    status_.selectedSecondAudioInputUID = text(spec, "second");
    // A level the case does not mention reads -160 rather than 0, so an unmentioned channel is
    // reported at the low end and not as a full-scale peak.
    status_.systemAudioPeakDB = spec.value("systemPeak", -160.0);
    status_.audioInputPeakDB = spec.value("inputPeak", -160.0);
    status_.secondAudioInputPeakDB = spec.value("secondPeak", -160.0);
    status_.isTestingLevels = spec.value("testing", false);
    status_.levelTestMessage = optionalText(spec, "levelTestMessage");
    status_.playbackRecordingID = optionalID(spec, "playbackRecording");
    if (spec.contains("playbackSource")) status_.playbackSource = recorderSource(spec["playbackSource"]);
    status_.isPlaybackPlaying = spec.value("playing", false);
    status_.playbackElapsedSeconds = spec.value("elapsed", 0.0);
    status_.playbackDuration = spec.value("playbackDuration", 0.0);
    status_.playbackError = optionalText(spec, "playbackError");
    status_.recordings = list<AudioRecordingSummary>(spec, "recordings", [](const Json& v) {
      AudioRecordingSummary summary;
      summary.id = QUuid(text(v["id"]));
      summary.sources = list<AudioRecorderSource>(v, "sources", recorderSource);
      summary.startedAt = instant(v["startedAt"]);
      // Without "endedAt" the summary keeps its default end; "id" and "startedAt" are required for
      // each recording.
      if (v.contains("endedAt")) summary.endedAt = instant(v["endedAt"]);
      summary.recordedDuration = optional<double>(v, "recordedDuration");
      return summary;
    });
    // A repeated recording stands for a long list.
    if (spec.contains("repeatRecordings")) {
      // Copied by value because assign replaces the elements it would otherwise refer to. At least
      // one recording must be listed. The count becomes the whole length of the list: with two
      // recordings and a count of 3, the result is three copies of the first, all with the same
      // id, and the second is gone.
      const auto first = status_.recordings.front();
      status_.recordings.assign(spec["repeatRecordings"].get<std::size_t>(), first);
    }
    sources_ = list<AudioRecorderSource>(spec, "recordingSources", recorderSource);
  }

  AudioRecorderState state() const override { return state_; }
  bool capturesSystemAudio() const override { return systemAudio_; }
  AudioRecorderStatus status() const override { return status_; }
  std::vector<AudioRecorderSource> recordingSources() const override { return sources_; }
  void setStateDidChange(std::function<void()>) override {}
  QCoro::Task<void> startRecording(SystemAudioCaptureControlling*) override { co_return; }
  QCoro::Task<void> stopRecording() override { co_return; }
  void stopForTermination() override {}
  void stopPlayback() override {}

 private:
  AudioRecorderState state_;
  bool systemAudio_ = false;
  AudioRecorderStatus status_;
  std::vector<AudioRecorderSource> sources_;
};

// --- Synthesizer

inline SynthParameters synthParameters(const Json& v) {
  SynthParameters sound;
  sound.instrument = enumValue(v, "instrument", SynthInstrument::aetherGlass);
  sound.tuningCents = v.value("tuning", 0.0);
  sound.brightness = v.value("brightness", 0.0);
  sound.texture = v.value("texture", 0.0);
  sound.motion = v.value("motion", 0.0);
  sound.space = v.value("space", 0.0);
  sound.masterGain = v.value("gain", 0.0);
  // The design stays unset unless the case has the key, and an empty object is enough to set it:
  // that gives version 1, no sample, layer mode and both performance switches off.
  if (v.contains("design")) {
    const Json& d = v["design"];
    SynthSoundDesign design;
    design.version = d.value("version", 1);
    design.sample.assetID = optionalID(d, "sample");
    const QString mode = text(d, "mode", "layer");
    // Modes other than "ring" and "imprint" fall back to layer.
    design.sample.mode = mode == u"ring" ? SynthFusionMode::ring
                         : mode == u"imprint" ? SynthFusionMode::imprint
                                              : SynthFusionMode::layer;
    design.performance = {d.value("chords", false), d.value("arp", false)};
    sound.design = design;
  }
  return sound;
}

// "notes" is a count, not a list: 12 gives twelve default-constructed notes, enough for a reader
// that reports how many there are. "title" and "notes" are required once the key is present, while
// "id" may be left out.
inline std::optional<AISynthScore> score(const Json& spec, const char* key) {
  if (!spec.contains(key)) return std::nullopt;
  const Json& v = spec[key];
  AISynthScore score;
  score.id = QUuid(text(v, "id", "00000000-0000-0000-0000-000000000000"));
  score.title = text(v["title"]);
  score.notes.resize(v["notes"].get<std::size_t>());
  return score;
}

// Sound parameters, presets and the octave can be read at once, but status() is gated by
// refreshStatus().
class FixedSynthesizer final : public OrvantaTest::QuietSynthesizer {
 public:
  explicit FixedSynthesizer(const Json& spec) {
    // The fallback has to be an object, because value() throws when called on anything else, and
    // synthParameters calls it for each setting.
    parameters_ = synthParameters(spec.value("sound", Json::object()));
    presets_ = list<SynthFactoryPreset>(spec, "presets", [](const Json& v) {
      return SynthFactoryPreset{text(v["id"]), text(v["name"]), text(v, "category"), synthParameters(v["sound"])};
    });
    octave_ = spec.value("octave", 4);
    status_.isActive = spec.value("active", false);
    status_.generatedVisualizer = enumValue(spec, "visualizer", SynthGeneratedVisualizer::terrain);
    status_.abstractExpression = enumValue(spec, "expression", SynthAbstractExpression::soundDriven);
    status_.imprintEnabled = spec.value("imprint", false);
    status_.aiScore = score(spec, "score");
    status_.lastPerformedScore = score(spec, "lastPerformance");
    status_.isPerformingScore = spec.value("performing", false);
    // Defaults to an empty object for the same reason, so a case without a studio still gets a
    // stopped one at 120 bpm with 4 bars and no tracks.
    const Json studio = spec.value("studio", Json::object());
    status_.studioStatus.playing = studio.value("playing", false);
    status_.studioStatus.bpm = studio.value("bpm", 120);
    status_.studioStatus.bars = studio.value("bars", 4);
    status_.studioStatus.tracks = list<SynthTrackInfo>(studio, "tracks", [](const Json& v) {
      // The pedals start empty in the initializer and are filled below, since they come from a
      // nested list.
      SynthTrackInfo track{v["id"].get<int>(), v.value("hasAudio", false), v.value("recording", false),
                           v.value("queued", false), {}};
      track.pedals = list<SynthPedalSettings>(v, "pedals", [](const Json& p) {
        // A pedal is written as a bare name, which must be a known kind; the second field is false
        // for each of them.
        return SynthPedalSettings{*fromRawValue<SynthPedalKind>(text(p)), false};
      });
      return track;
    });
  }

  int keyboardOctave() const override { return octave_; }
  // The scope reads what the refresh published: before it the studio is
  // reported empty.
  void refreshStatus() override { refreshed_ = true; }
  // Until the first refresh the caller gets a default status, whatever the case says. A reader
  // that forgets to refresh first therefore shows an empty studio in its output, and later calls
  // return the full status because the flag is not reset.
  SynthesizerStatus status() const override { return refreshed_ ? status_ : SynthesizerStatus{}; }
  SynthParameters parameters() const override { return parameters_; }
  // The span views presets_, so it must not outlive this object; the vector is filled in the
  // constructor and left alone afterwards, which keeps the view valid until then.
  std::span<const SynthFactoryPreset> factoryPresets() const override { return presets_; }

 private:
  SynthParameters parameters_;
  std::vector<SynthFactoryPreset> presets_;
  int octave_ = 4;
  SynthesizerStatus status_;
  bool refreshed_ = false;
};

// --- DJ deck

class FixedDeck final : public OrvantaTest::QuietDJDeck {
 public:
  explicit FixedDeck(const Json& spec) {
    // The title also decides whether a track is loaded, as hasTrack tests only this optional. An
    // empty title still counts as a track, and a deck with a duration but no title reports none.
    title_ = optionalText(spec, "title");
    playing_ = spec.value("playing", false);
    time_ = spec.value("time", 0.0);
    duration_ = spec.value("duration", 0.0);
    // Left unset rather than 0 when the case omits it, so "no tempo detected" can be told from a
    // number.
    bpm_ = optional<double>(spec, "bpm");
    rate_ = spec.value("rate", 1.0);
    highPass_ = spec.value("highPass", 0.0);
    lowPass_ = spec.value("lowPass", false);
    analysis_.snareTimes = spec.value("snares", std::vector<double>{});
    analysis_.snareConfidence = spec.value("confidence", 0.0);
    // "peaks": a count makes a ramp, so each value shows which index it is.
    const std::size_t peaks = spec.value("peaks", std::size_t{0});
    // A count of 4 gives 0, 0.25, 0.5 and 0.75: the divisor is the count, so the ramp stops short
    // of 1. With 0 the loop does not run and the division is not reached.
    for (std::size_t index = 0; index < peaks; ++index) {
      analysis_.waveformPeaks.push_back(static_cast<float>(index) / static_cast<float>(peaks));
    }
  }

  bool hasTrack() const override { return title_.has_value(); }
  std::optional<QString> trackTitle() const override { return title_; }
  // Both time getters return the same stored value, so a case cannot make the live time differ
  // from the current time.
  double livePlaybackTime() const override { return time_; }
  double currentTime() const override { return time_; }
  double duration() const override { return duration_; }
  bool isPlaying() const override { return playing_; }
  std::optional<double> detectedBPM() const override { return bpm_; }
  double playbackRate() const override { return rate_; }
  std::vector<double> snareTimes() const override { return analysis_.snareTimes; }
  bool isLowPassEnabled() const override { return lowPass_; }
  double highPassFilterAmount() const override { return highPass_; }
  DJDeckTrackAnalysis trackAnalysis() const override { return analysis_; }

 private:
  std::optional<QString> title_;
  bool playing_ = false;
  double time_ = 0;
  double duration_ = 0;
  std::optional<double> bpm_;
  double rate_ = 1;
  double highPass_ = 0;
  bool lowPass_ = false;
  DJDeckTrackAnalysis analysis_;
};

// --- Media editor

inline VideoEditorKeyframe keyframe(const Json& v) {
  VideoEditorKeyframe frame{QUuid(text(v["id"])), v["time"].get<double>(), v.value("value", 0.0), v.value("y", 0.0),
                            {}};
  if (v.contains("curve")) {
    // A curve is an array of at least four numbers, since the elements are indexed without a
    // length check. Its presence also sets the leading flag to true.
    const auto handles = v["curve"].get<std::vector<double>>();
    frame.curve = {true, handles[0], handles[1], handles[2], handles[3]};
  }
  return frame;
}

// Each segment is an array of four numbers in the field order of VideoEditorTimeMapSegment, and
// shorter arrays are not allowed for.
inline std::vector<VideoEditorTimeMapSegment> segments(const Json& object, const char* key) {
  return list<VideoEditorTimeMapSegment>(object, key, [](const Json& v) {
    const auto s = v.get<std::vector<double>>();
    return VideoEditorTimeMapSegment{s[0], s[1], s[2], s[3]};
  });
}

// Only "id" is required; the rest falls back to a ten-second video clip at normal volume and
// speed, without sound, trims or fades.
inline VideoEditorClip clip(const Json& v) {
  VideoEditorClip c;
  c.id = QUuid(text(v["id"]));
  c.trackID = optionalID(v, "track");
  c.kind = text(v, "kind", "video") == u"audio" ? VideoEditorMediaKind::audio : VideoEditorMediaKind::video;
  c.title = text(v, "title");
  c.sourceDuration = v.value("sourceDuration", 10.0);
  c.trimStart = v.value("trimStart", 0.0);
  c.trimEnd = v.value("trimEnd", 0.0);
  c.hasAudio = v.value("hasAudio", false);
  // Must follow the line above, because it falls back to c.hasAudio: a clip given only "hasAudio":
  // true also includes its audio, and a silent one does not.
  c.includesAudio = v.value("includesAudio", c.hasAudio);
  c.volume = v.value("volume", 1.0);
  c.fadeIn = v.value("fadeIn", 0.0);
  c.fadeOut = v.value("fadeOut", 0.0);
  c.equalizer.gains = v.value("eq", std::vector<double>{});
  c.compression = enumValue(v, "compression", VideoEditorCompression::off);
  c.saturation = v.value("saturation", 1.0);
  c.cropScale = v.value("cropScale", 1.0);
  // A two-element array, horizontal and vertical in the field order of the offset; without it the
  // offset keeps its default.
  if (v.contains("cropOffset")) c.cropOffset = {v["cropOffset"][0].get<double>(), v["cropOffset"][1].get<double>()};
  c.orientation = {v.value("quarterTurns", 0), v.value("flipped", false)};
  c.animation.pan = list<VideoEditorKeyframe>(v, "pan", keyframe);
  c.animation.speed = list<VideoEditorKeyframe>(v, "speed", keyframe);
  c.animation.rate = v.value("rate", 1.0);
  c.timeMap.segments = segments(v, "segments");
  // Must follow the assignment of segments, which it copies when the case gives no separate full
  // map. A case names "fullSegments" only when the two maps should differ.
  c.timeMap.fullSegments = v.contains("fullSegments") ? segments(v, "fullSegments") : c.timeMap.segments;
  c.timeMap.origin = v.value("origin", 0.0);
  c.isOffline = v.value("offline", false);
  c.linkedGroupID = optionalID(v, "group");
  // JSON cannot hold a NaN; the case names the colour value to spoil.
  c.color.contrast = v.value("nanContrast", false) ? std::nan("") : 1.0;
  c.color.curves = {{0.0, 1.0}};
  c.sound.humHz = v.value("humHz", 0);
  c.sound.volumePoints = list<VideoEditorVolumePoint>(v, "volumePoints", [](const Json& p) {
    return VideoEditorVolumePoint{QUuid(text(p["id"])), p["sourceTime"].get<double>(), p["gain"].get<double>()};
  });
  return c;
}

// The retiming is linear within each segment; keyframes interpolate
// linearly whatever their curve.
class FixedVideoEditor final : public OrvantaTest::QuietVideoEditor {
 public:
  explicit FixedVideoEditor(const Json& spec) {
    currentTime_ = spec.value("currentTime", 0.0);
    playing_ = spec.value("playing", false);
    exporting_ = spec.value("exporting", false);
    canExport_ = spec.value("canExport", false);
    audioMode_ = spec.value("audioMode", false);
    aspect_ = enumValue(spec, "aspect", VideoEditorCropAspect::widescreen);
    VideoEditorStatus& s = status_;
    s.projectName = text(spec, "projectName");
    s.currentProjectID = QUuid(text(spec, "projectID", "00000000-0000-0000-0000-000000000001"));
    // The number is cast straight to the enum, so it has to be the value of an existing
    // enumerator.
    s.frameRate = static_cast<VideoEditorFrameRate>(spec.value("frameRateIndex", 4));
    s.snappingEnabled = spec.value("snapping", true);
    s.timelineZoom = spec.value("zoom", 1.0);
    s.preparationStatus = optionalText(spec, "preparation");
    s.saveStatus = optionalText(spec, "save");
    s.feedback = optionalText(spec, "feedback");
    // The lists of selected clips and the single selected clip below are read separately and not
    // reconciled, so a case that wants them to agree has to say so in both.
    s.selectedClipIDs = ids(spec, "selectedClips");
    s.selectedTextClipIDs = ids(spec, "selectedTextClips");
    s.selectedClipID = optionalID(spec, "selectedClip");
    s.selectedTrackID = optionalID(spec, "selectedTrack");
    if (spec.contains("loop")) {
      // Given as [start, end]; the trailing true is set whenever a loop is present.
      s.loopRange = VideoEditorLoopRange{spec["loop"][0].get<double>(), spec["loop"][1].get<double>(), true};
    }
    s.captions = list<VideoEditorCaption>(spec, "captions", [](const Json& v) {
      return VideoEditorCaption{QUuid(text(v["id"])), v["start"].get<double>(), v["end"].get<double>(),
                                text(v["text"])};
    });
    // Needs at least one caption to copy. Unlike the repeated recordings, resize keeps the
    // captions already there: two captions and a count of 5 give the two originals followed by
    // three copies of the first. A count below the current size cuts the list short.
    if (spec.contains("repeatCaptions")) s.captions.resize(spec["repeatCaptions"].get<std::size_t>(), s.captions[0]);
    s.markers = list<VideoEditorMarker>(spec, "markers", [](const Json& v) {
      return VideoEditorMarker{QUuid(text(v["id"])), v["time"].get<double>(), text(v["name"])};
    });
    s.timelineExtent = spec.value("extent", 0.0);
    s.exportProgress = spec.value("exportProgress", 0.0);
    s.tracks = list<VideoEditorTrack>(spec, "tracks", [](const Json& v) {
      return VideoEditorTrack{QUuid(text(v["id"])),
                              text(v, "kind", "video") == u"audio" ? VideoEditorMediaKind::audio
                                                                   : VideoEditorMediaKind::video,
                              text(v["name"]), optional<bool>(v, "muted"), optional<bool>(v, "solo"),
                              optional<bool>(v, "locked")};
    });
    s.clips = list<VideoEditorClip>(spec, "clips", clip);
    s.textClips = list<VideoEditorTextClip>(spec, "textClips", [](const Json& v) {
      VideoEditorTextClip t;
      t.id = QUuid(text(v["id"]));
      t.text = text(v["text"]);
      t.timelineStart = v.value("start", 0.0);
      t.duration = v.value("duration", 1.0);
      t.fontName = text(v, "font", "Helvetica");
      t.fontSize = v.value("size", 48.0);
      t.colorHex = text(v, "color", "#FFFFFF");
      t.dropShadow = v.value("shadow", false);
      t.position = {0.5, 0.8};
      t.linkedClipID = optionalID(v, "linked");
      return t;
    });
    projects_ = list<VideoEditorProjectSummary>(spec, "projects", [](const Json& v) {
      return VideoEditorProjectSummary{QUuid(text(v["id"])), text(v["name"]), {}, v["clips"].get<int>(), 0};
    });
    // An object whose keys are clip UUIDs as text and whose values are start times. Positions are
    // taken as given and not derived from the clips, so the case has to keep the two consistent.
    if (spec.contains("positions")) {
      for (const auto& [id, start] : spec["positions"].items()) {
        index_.positions.insert(QUuid(QString::fromStdString(id)), start.get<double>());
      }
    }
  }

  double currentTime() const override { return currentTime_; }
  bool isPlaying() const override { return playing_; }
  bool isExporting() const override { return exporting_; }
  bool isAudioMode() const override { return audioMode_; }
  VideoEditorCropAspect cropAspect() const override { return aspect_; }
  VideoEditorStatus status() const override { return status_; }
  bool canExport() const override { return canExport_; }
  std::vector<VideoEditorProjectSummary> savedProjectSummaries() const override { return projects_; }
  VideoEditorTimelineIndex timelineIndex() const override { return index_; }

  // Takes the offset into the segment and scales it by the segment's speed. With start 2, duration
  // 4, sourceStart 10 and sourceDuration 8, time 3 gives 10 + 1 * 8 / 4 = 12. The result is not
  // clamped: beyond the last segment it keeps extrapolating, so time 7 gives 20. An empty list
  // gives 0.
  double sourceTime(const std::vector<VideoEditorTimeMapSegment>& list, double time) const override {
    const auto* segment = segmentAt(list, time);
    if (!segment) return 0;
    return segment->sourceStart + (time - segment->start) * segment->sourceDuration / segment->duration;
  }
  // The reverse mapping. For the same segment, source 12 gives fraction 0.25 and so 2 + 0.25 * 4 =
  // 3, less the origin. Because sourceTime has no origin, the two undo each other only when the
  // origin is 0.
  double timelineTime(const std::vector<VideoEditorTimeMapSegment>& list, double source,
                      double origin) const override {
    if (list.empty()) return 0;
    // Takes the first segment whose source end reaches the value, so a source exactly on a
    // boundary belongs to the earlier segment, and one past all of them uses the last.
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& s) { return s.sourceStart + s.sourceDuration >= source; });
    const auto& s = it == list.end() ? list.back() : *it;
    // The clamp keeps the answer inside the chosen segment: source 30 in the example gives its
    // end, 6, where sourceTime would have extrapolated.
    const double fraction = std::clamp((source - s.sourceStart) / s.sourceDuration, 0.0, 1.0);
    return s.start + fraction * s.duration - origin;
  }
  // Source seconds per timeline second: 8 over 4 is a rate of 2. An empty map counts as unretimed
  // and gives 1.
  double rate(const std::vector<VideoEditorTimeMapSegment>& list, double time) const override {
    const auto* segment = segmentAt(list, time);
    return segment ? segment->sourceDuration / segment->duration : 1.0;
  }
  // Frames must be in ascending time, measured in source time; the time map argument is not used.
  // Outside the range the first or last frame's value is held, and no frames at all gives nullopt
  // rather than 0.
  std::optional<VideoEditorPoint> interpolatedValue(const std::vector<VideoEditorKeyframe>& frames, double source,
                                                    const VideoEditorTimeMap&) const override {
    if (frames.empty()) return std::nullopt;
    if (source <= frames.front().time) return VideoEditorPoint{frames.front().value, frames.front().y};
    for (std::size_t i = 1; i < frames.size(); ++i) {
      if (source <= frames[i].time) {
        const auto& a = frames[i - 1];
        const auto& b = frames[i];
        // The divisor is positive here: the source was already found to be later than a and not
        // later than b, so two frames at the same time do not divide by zero. Frames at 1 and 3
        // with values 0 and 10 give f = 0.5 and value 5 for source 2.
        const double f = (source - a.time) / (b.time - a.time);
        return VideoEditorPoint{a.value + (b.value - a.value) * f, a.y + (b.y - a.y) * f};
      }
    }
    return VideoEditorPoint{frames.back().value, frames.back().y};
  }

 private:
  // The pointer refers into the caller's list and is good only as long as that list is. Segments
  // must be ordered by start.
  static const VideoEditorTimeMapSegment* segmentAt(const std::vector<VideoEditorTimeMapSegment>& list,
                                                    double time) {
    if (list.empty()) return nullptr;
    for (const auto& s : list) {
      // The strict comparison gives a time on a boundary to the later segment. Only ends are
      // tested, so a time before the first segment, or in a gap, gets the segment that follows it.
      if (time < s.start + s.duration) return &s;
    }
    // Times at or after the last end use the last segment, so null means an empty list and nothing
    // else.
    return &list.back();
  }

  double currentTime_ = 0;
  bool playing_ = false;
  bool exporting_ = false;
  bool canExport_ = false;
  bool audioMode_ = false;
  VideoEditorCropAspect aspect_ = VideoEditorCropAspect::widescreen;
  VideoEditorStatus status_;
  std::vector<VideoEditorProjectSummary> projects_;
  VideoEditorTimelineIndex index_;
};

// --- Visualizer and weather

class FixedVisualizer final : public SystemAudioCaptureControlling {
 public:
  explicit FixedVisualizer(const Json& spec) {
    const QString phase = text(spec, "state", "idle");
    using Phase = SystemAudioVisualizerState::Phase;
    // As with the recorder, an unrecognised phase name becomes idle.
    state_.phase = phase == u"failed"      ? Phase::failed
                   : phase == u"capturing" ? Phase::capturing
                                           : Phase::idle;
    state_.message = text(spec, "message");
  }
  SystemAudioVisualizerState state() const override { return state_; }
  void setStateDidChange(std::function<void()>) override {}
  // Stays false even after setWasUserInitiated(true), because the setter discards its argument.
  bool wasUserInitiated() const override { return false; }
  void setWasUserInitiated(bool) override {}
  QCoro::Task<void> start() override { co_return; }
  QCoro::Task<void> resumeIfAllowed() override { co_return; }
  QCoro::Task<void> stop() override { co_return; }
  void setNowPlayingAvailabilityDidChange(std::function<void()>) override {}

 private:
  SystemAudioVisualizerState state_;
};

// Answers the maximum and the rain mention the case gives, whatever the
// forecast holds.
class FixedWeatherService final : public WeatherForecastServicing {
 public:
  explicit FixedWeatherService(const Json& spec)
      : maximum_(optional<int>(spec, "maximum")), rain_(spec.value("rainMention", false)) {}
  // Both forecast overloads return the same stored number and ignore the start time and the hour
  // span. Without "maximum" in the case they return nullopt, which is different from a maximum of
  // 0.
  std::optional<int> maximumPrecipitationProbability(const JMAForecast&, const QDateTime&, int) const override {
    return maximum_;
  }
  std::optional<int> maximumPrecipitationProbability(const AppleWeatherForecast&, const QDateTime&,
                                                     int) const override {
    return maximum_;
  }
  std::optional<JMARainMention> rainMention(const JMAForecast&, const QDateTime&) const override {
    return rain_ ? std::optional(JMARainMention::rain) : std::nullopt;
  }

 private:
  std::optional<int> maximum_;
  bool rain_ = false;
};

// Hourly entries every hour from "firstHour" (an instant), "count" of them.
inline ServerlessWeatherForecast weatherForecast(const Json& v) {
  // Required for both providers, since hourly and daily entries alike are counted from it.
  const QDateTime first = instant(v["firstHour"]);
  const int count = v.value("count", 0);
  // Any provider name other than "apple" builds the JMA form.
  if (text(v, "provider", "jma") == u"apple") {
    AppleWeatherForecast apple{v.value("temperature", 0.0), text(v, "condition", "Clear"), {}, {}};
    for (int hour = 0; hour < count; ++hour) {
      // The numbers climb with the index so that each entry can be recognised in the output: hour
      // 3 carries 13.0 and 3.
      apple.hourly.push_back(
          {first.addSecs(hour * 3600), text(v, "hourlyText", "Clear"), QStringLiteral("sun.max"), 10.0 + hour, hour});
    }
    for (int day = 0; day < v.value("days", 0); ++day) {
      // Days step from the first hour's instant and keep its time of day; they are not moved to
      // midnight.
      apple.daily.push_back({first.addDays(day), text(v, "dailyText", "Cloudy"), QStringLiteral("cloud"), 15.25, 4.75});
    }
    return {apple};
  }
  // Only this form needs "issuedAt"; the area and office texts may be left out and are then empty.
  JMAForecast jma{text(v, "area"), text(v, "areaEnglish"), text(v, "office"), instant(v["issuedAt"]), {}, {}, {}};
  for (int hour = 0; hour < count; ++hour) {
    // Marks the one entry that comes without its two numbers. The default of -1 matches no index,
    // so normally all entries have them.
    const bool bare = hour == v.value("bareHour", -1);
    // The offset moves entries off the full hour: with a first hour of 09:00 and an offset of
    // 1800, hour 1 falls at 10:30. The numbers are 5.0 plus the index and ten times the index, so
    // hour 3 has 8.0 and 30, and an index above 10 takes the second past 100.
    jma.hourly.push_back({first.addSecs(hour * 3600 + v.value("offsetSeconds", 0)), text(v, "hourlyText", "晴れ"),
                          bare ? std::nullopt : std::optional(5.0 + hour), bare ? std::nullopt : std::optional(hour * 10)});
  }
  for (int day = 0; day < v.value("days", 0); ++day) {
    jma.periods.push_back({first.addDays(day), QStringLiteral("100"), text(v, "dailyText", "晴れ時々曇り")});
  }
  return {jma};
}

// The services a case gives the model at construction.
inline void addModules(const Json& spec, AppModelServices& services) {
  // Each key is independent, and an absent one leaves that service as the caller set it. The JSON
  // is read during construction, so nothing built here refers back to spec.
  if (spec.contains("recorder")) services.workServices.audioRecorder = std::make_unique<FixedRecorder>(spec["recorder"]);
  if (spec.contains("synthesizer")) services.synthesizer = std::make_unique<FixedSynthesizer>(spec["synthesizer"]);
  if (spec.contains("djDeck")) services.workServices.djDeck = std::make_unique<FixedDeck>(spec["djDeck"]);
  if (spec.contains("djScratchDeck")) {
    services.workServices.djScratchDeck = std::make_unique<FixedDeck>(spec["djScratchDeck"]);
  }
  if (spec.contains("videoEditor")) services.videoEditor = std::make_unique<FixedVideoEditor>(spec["videoEditor"]);
  // The program's editor: made on its first read.
  if (spec.contains("videoEditorOnFirstUse")) {
    // The capture copies the JSON, because the factory may run long after spec has gone. The path
    // argument is ignored, and each call builds a new editor from the same description.
    services.makeVideoEditor = [editor = spec["videoEditorOnFirstUse"]](std::optional<std::filesystem::path>) -> std::unique_ptr<VideoEditorControlling> {
      return std::make_unique<FixedVideoEditor>(editor);
    };
  }
  if (spec.contains("visualizer")) {
    services.workServices.systemAudioVisualizer = std::make_unique<FixedVisualizer>(spec["visualizer"]);
  }
}

}  // namespace AppDataFixtures
