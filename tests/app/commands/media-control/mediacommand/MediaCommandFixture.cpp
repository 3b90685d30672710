/*
 * Seeds an editor with a small project under fixed ids and gives tests short names for them, so
 * commands can be written and results compared without raw UUIDs. makeModel fills the alias table,
 * which alias and the two substitution methods read to turn names into ids on the way in. run
 * sends a command and waits for its answer, and build stands in for a finished timeline. On the
 * way out, digest reduces the editor's state to JSON and aliasOf turns ids back into names. The
 * aliases exist only once makeModel has run, so a test needs the model before it asks for one.
 */
#include "tests/app/commands/media-control/mediacommand/MediaCommandFixture.h"

#include <algorithm>

namespace OrvantaTest {

using namespace Orvanta;

namespace {

// Pads the number to twelve decimal digits for the last group, so 7 ends in 000000000007 and an id
// is the same in every run.
QUuid fixedID(int n) { return QUuid(QStringLiteral("5eed0000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Rounds to three decimals, so 1.23456 becomes 1.235 and floating-point noise does not upset a
// comparison.
double rounded(double value) { return std::round(value * 1000) / 1000; }

}  // namespace

std::unique_ptr<AppModel> MediaCommandFixture::makeModel() {
  AppModelServices services;
  services.videoEditor = std::make_unique<VideoEditorModel>(std::nullopt, clock);
  auto app = std::make_unique<AppModel>(store(), std::move(services));
  // Taken from the app directly, because the fixture does not hold the model until this method has
  // returned.
  auto& editor = *dynamic_cast<VideoEditorModel*>(app->videoEditor());

  int next = 1;
  // Ids are numbered in call order: P1 is 1, TV1 to TA1 are 2 to 4, V1 is 5, V3 is 7 and C1 is 12.
  // A new name put in between shifts all later ids.
  const auto named = [&](const char* name) {
    aliases.emplace_back(name, fixedID(next++));
    return aliases.back().second;
  };
  VideoEditorSavedProject project;
  project.id = named("P1");
  project.name = QStringLiteral("Trip");
  project.createdAt = QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC);
  project.updatedAt = project.createdAt;
  const QUuid tv1 = named("TV1"), tv2 = named("TV2"), ta1 = named("TA1");
  project.tracks = std::vector<VideoEditorTrack>{{tv1, VideoEditorMediaKind::video, "VIDEO 1", {}, {}, {}},
                                                 {tv2, VideoEditorMediaKind::video, "VIDEO 2", {}, {}, true},
                                                 {ta1, VideoEditorMediaKind::audio, "AUDIO 1", {}, {}, {}}};
  // Each clip lasts four seconds and carries no start time. V1 and V2 share a track and follow
  // each other, at 0 and 4, which makes the timeline eight seconds long.
  const auto clip = [&](const char* name, const QUuid& track, VideoEditorMediaKind kind, bool sound) {
    VideoEditorSavedClip saved;
    saved.id = named(name);
    // A file that exists keeps the clip online; empty, it gives no peaks.
    saved.sourcePath = QDir(media.path()).filePath(QString::fromLatin1(name) + QStringLiteral(".mov"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement.
    QFile(saved.sourcePath).open(QIODevice::WriteOnly);
    saved.title = QString::fromLatin1(name);
    saved.kind = kind;
    saved.sourceDuration = 4;
    saved.hasAudio = sound;
    saved.trackID = track;
    project.clips.push_back(saved);
  };
  clip("V1", tv1, VideoEditorMediaKind::video, true);
  clip("V2", tv1, VideoEditorMediaKind::video, false);
  clip("V3", tv2, VideoEditorMediaKind::video, true);
  clip("A1", ta1, VideoEditorMediaKind::audio, true);
  const auto title = [&](const char* name, double start, std::optional<QUuid> link) {
    VideoEditorTextClip text;
    text.id = named(name);
    text.text = QString::fromLatin1(name);
    text.timelineStart = start;
    text.duration = 2;
    text.fontName = QStringLiteral("System");
    text.fontSize = 40;
    text.colorHex = QStringLiteral("#FFFFFF");
    text.position = {0.5, 0.5};
    text.linkedClipID = link;
    // The list is optional in a saved project: the first title creates it and later ones keep what
    // is there.
    project.textClips = project.textClips.value_or(std::vector<VideoEditorTextClip>{});
    project.textClips->push_back(text);
  };
  title("X1", 0, std::nullopt);
  title("X2", 1, fixedID(7));  // linked to V3, on the locked track
  project.markers = std::vector<VideoEditorMarker>{{named("M1"), 1, QStringLiteral("Start")}};
  project.captions = std::vector<VideoEditorCaption>{
      {named("C1"), 1.5, 3, QStringLiteral("Hello\nTESSARINE_VISUAL_ATTACHMENT:/tmp/x.png")}};
  // Guards the literal 7 used for X2's link, which was written by hand and breaks if the numbering
  // changes.
  EXPECT_EQ(alias("V3"), fixedID(7));
  editor.restoreProject(project);
  // Comes after the restore, so that what is captured is the seeded project.
  editor.captureCurrentProject();
  installAIAppDataCapturing(std::make_shared<AppModelAppDataCapturing>(*app));
  return app;
}

// An unknown name fails the test but does not stop it: the caller goes on with a null id.
QUuid MediaCommandFixture::alias(const std::string& name) const {
  for (const auto& [key, id] : aliases) {
    if (key == name) return id;
  }
  ADD_FAILURE() << "no alias " << name;
  return {};
}

std::string MediaCommandFixture::substituted(std::string text, bool upperCase) const {
  // Longest aliases first, so "$V1" never eats part of "$V10".
  auto sorted = aliases;
  std::ranges::sort(sorted, [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [key, id] : sorted) {
    QString idText = id.toString(QUuid::WithoutBraces);
    if (upperCase) idText = idText.toUpper();
    const std::string token = "$" + key;
    // The search resumes where the id was inserted. An id holds no dollar sign, so it cannot match
    // again and the loop ends.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
      text.replace(at, token.size(), idText.toStdString());
    }
  }
  return text;
}

// Walks arrays and objects recursively and replaces aliases in string values only. Object keys
// stay as written, and numbers, booleans and null are returned unchanged.
AIJSONValue MediaCommandFixture::substitutedJSON(const AIJSONValue& value) const {
  if (value.is_string()) return substituted(value.get<std::string>(), false);
  if (value.is_array()) {
    AIJSONValue out = AIJSONValue::array();
    for (const auto& element : value) out.push_back(substitutedJSON(element));
    return out;
  }
  if (value.is_object()) {
    AIJSONValue out = AIJSONValue::object();
    for (const auto& [key, element] : value.items()) out[key] = substitutedJSON(element);
    return out;
  }
  return value;
}

// Blocks the test while the event loop runs until the command answers. No stop token is passed, so
// cancellation tests call performModuleControl themselves.
AIControlReply MediaCommandFixture::run(const QString& module, const QString& command, const AIJSONValue& arguments,
                                        AIControlProgress progress) {
  return QCoro::waitFor(performModuleControl(module, command, arguments, model(), std::move(progress)));
}

// Hands the editor a composition with one empty video track of the given length. It has a duration
// but no media, and the seeded clips are not consulted, so the length need not match theirs.
void MediaCommandFixture::build(double seconds) {
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(seconds)});
  editor().adoptComposition(composition, {});
}

// Seeded ids give their alias; any other id is named new1, new2 and so on in the order first seen,
// and keeps that name for the rest of the test.
std::string MediaCommandFixture::aliasOf(const QUuid& id) {
  for (const auto& [key, known] : aliases) {
    if (known == id) return key;
  }
  if (const auto made = madeAliases_.find(id); made != madeAliases_.end()) return made->second;
  // The number is taken before the id is stored, so the first one made is new1.
  const std::string name = "new" + std::to_string(madeAliases_.size() + 1);
  madeAliases_[id] = name;
  return name;
}

AIJSONValue MediaCommandFixture::digest() {
  VideoEditorModel& e = editor();
  const auto optionalAlias = [&](const std::optional<QUuid>& id) -> AIJSONValue {
    return id ? AIJSONValue(aliasOf(*id)) : AIJSONValue();
  };
  const auto aliasList = [&](const auto& ids) {
    std::vector<std::string> names;
    for (const QUuid& id : ids) names.push_back(aliasOf(id));
    // Sorted, so two selections of the same items compare equal whatever order they were made in.
    std::ranges::sort(names);
    return AIJSONValue(names);
  };
  AIJSONValue out = AIJSONValue::object();
  out["name"] = e.projectName().toStdString();
  out["audioMode"] = e.isAudioMode();
  const auto state = e.makeUndoState();
  out["selected"] = {{"clip", optionalAlias(state.selectedClipID)},
                     {"clips", aliasList(state.selectedClipIDs)},
                     {"text", optionalAlias(state.selectedTextClipID)},
                     {"texts", aliasList(state.selectedTextClipIDs)},
                     {"track", optionalAlias(state.selectedTrackID)}};
  // The order gets its own array because the objects keyed by alias do not convey it. It is set up
  // front so that an editor without clips gives an empty array, while "clips" is then absent.
  out["clipOrder"] = AIJSONValue::array();
  for (const auto& clip : e.clips()) {
    out["clipOrder"].push_back(aliasOf(clip.id));
    // A start of -1 means the editor has no position for the clip, and a redCurveMiddle of -1
    // means the clip does not have exactly four curves. The equalizer bands are read with at(),
    // which throws if there are fewer than thirty.
    out["clips"][aliasOf(clip.id)] = {
        {"track", optionalAlias(clip.trackID)},
        {"start", rounded(e.timelinePosition(clip.id).value_or(-1))},
        {"length", rounded(timelineLength(clip.timeMap))},
        {"volume", rounded(clip.volume)},
        {"trimStart", rounded(clip.trimStart)},
        {"trimEnd", rounded(clip.trimEnd)},
        {"fadeIn", rounded(clip.fadeIn)},
        {"fadeOut", rounded(clip.fadeOut)},
        {"opacity", rounded(clip.opacity)},
        {"brightness", rounded(clip.brightness)},
        {"saturation", rounded(clip.saturation)},
        {"turns", clip.orientation.quarterTurns},
        {"flipped", clip.orientation.flippedHorizontally},
        {"cropScale", rounded(clip.cropScale)},
        {"cropX", rounded(clip.cropOffset.x)},
        {"rate", rounded(clip.animation.rate)},
        {"panKeyframes", clip.animation.pan.size()},
        {"band5", rounded(clip.equalizer.gains.at(5))},
        {"band29", rounded(clip.equalizer.gains.at(29))},
        {"includesAudio", clip.includesAudio},
        {"contrast", rounded(clip.color.contrast)},
        {"redCurveMiddle", clip.color.curves.size() == 4 ? rounded(clip.color.curves[1].at(2)) : -1},
        {"pan", rounded(clip.sound.pan)},
        {"humHz", clip.sound.humHz},
        {"gate", clip.sound.gateEnabled},
        {"volumePoints", clip.sound.volumePoints.size()},
        {"compression", rawValueString(clip.compression).toStdString()}};
  }
  for (const auto& text : e.textClips()) {
    out["texts"][aliasOf(text.id)] = {{"text", text.text.toStdString()},
                                      {"start", rounded(text.timelineStart)},
                                      {"duration", rounded(text.duration)},
                                      {"fontSize", rounded(text.fontSize)},
                                      {"color", text.colorHex.toStdString()},
                                      {"x", rounded(text.position.x)},
                                      {"y", rounded(text.position.y)},
                                      {"fadeIn", rounded(text.fadeIn)},
                                      {"linked", optionalAlias(text.linkedClipID)}};
  }
  out["textCount"] = e.textClips().size();
  out["clipCount"] = e.clips().size();
  for (const auto& track : e.tracks()) {
    out["trackOrder"].push_back(aliasOf(track.id));
    // Unset flags are reported as false, so the digest does not tell unset from switched off.
    out["tracks"][aliasOf(track.id)] = {{"locked", track.locked.value_or(false)},
                                        {"muted", track.muted.value_or(false)},
                                        {"solo", track.solo.value_or(false)}};
  }
  out["markers"] = AIJSONValue::array();
  for (const auto& marker : e.markers()) {
    out["markers"].push_back({{"time", rounded(marker.time)}, {"name", marker.name.toStdString()}});
  }
  out["captions"] = AIJSONValue::array();
  for (const auto& caption : e.captions()) {
    out["captions"].push_back({{"start", rounded(caption.start)}, {"end", rounded(caption.end)}});
  }
  // Null when no loop range is set, which differs from a range that is set but not enabled.
  out["loop"] = e.loopRange() ? AIJSONValue{{"start", rounded(e.loopRange()->start)},
                                            {"end", rounded(e.loopRange()->end)},
                                            {"enabled", e.loopRange()->enabled}}
                              : AIJSONValue();
  out["aspect"] = rawValueString(e.cropAspect()).toStdString();
  out["frameRate"] = rawValueString(e.frameRate()).toStdString();
  out["playhead"] = rounded(e.currentTime());
  // Lets a comparison show whether a command added an undo step, even where the other values are
  // equal.
  out["undoDepth"] = e.undoDepth();
  return out;
}

}  // namespace OrvantaTest
