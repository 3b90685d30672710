// The media editor scope: the open project, the editor's state, the saved
// projects, the tracks, every media clip with its whole editing state and
// keyframes, and the text clips. It carries every id the editor's commands
// take. Names, titles and texts are bounded and keep their line breaks; the
// open project's name stands as it is.
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>

#include "app/assistant/prompts/AIAppData.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/model/AppModel.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using namespace AIAppData;
using Json = nlohmann::ordered_json;

// Captions and markers past these are paged with read_captions and
// read_markers.
constexpr std::size_t listedCaptions = 50;
// The state text spells these limits out as "first 50" in its own sentences, so a change to either
// number has to be made there too.
constexpr std::size_t listedMarkers = 50;

QString f2(double value) { return fixed(value, 2); }

QString kindText(VideoEditorMediaKind kind) {
  return kind == VideoEditorMediaKind::audio ? QStringLiteral("audio") : QStringLiteral("video");
}

// The switch has no default on purpose of coverage: a value outside the listed rates falls through
// to an empty text, and the state line then reads "frame rate ;".
QString frameRateText(VideoEditorFrameRate rate) {
  switch (rate) {
    case VideoEditorFrameRate::fps23976: return QStringLiteral("23.976");
    case VideoEditorFrameRate::fps24: return QStringLiteral("24");
    case VideoEditorFrameRate::fps25: return QStringLiteral("25");
    case VideoEditorFrameRate::fps2997: return QStringLiteral("29.97");
    case VideoEditorFrameRate::fps30: return QStringLiteral("30");
    case VideoEditorFrameRate::fps50: return QStringLiteral("50");
    case VideoEditorFrameRate::fps5994: return QStringLiteral("59.94");
    case VideoEditorFrameRate::fps60: return QStringLiteral("60");
    case VideoEditorFrameRate::fps120: return QStringLiteral("120");
  }
  return {};
}

// Sorting the texts makes the line independent of the order in which clips were selected. An empty
// selection gives an empty text, not "none", so the state then reads "Selected media IDs: ;".
QString sortedIDs(const std::vector<QUuid>& ids) {
  QStringList texts;
  for (const auto& id : ids) texts.append(uuidText(id));
  texts.sort();
  return texts.join(u',');
}

// A list's lines, or its placeholder when it is empty.
template <typename Record, typename Line>
QString linesOr(const std::vector<Record>& records, Line&& line, const QString& none) {
  // The placeholder depends on the number of lines, not on their content, so a record whose line
  // comes out empty still keeps the placeholder away.
  QStringList lines;
  for (const auto& record : records) lines.append(line(record));
  return lines.isEmpty() ? none : lines.join(u'\n');
}

// Unlike linesOr this has no placeholder: an empty list gives an empty text, which leaves a blank
// line in the state. With 70 records and a limit of 50, records 0 to 49 are written and `line` is
// not called for the rest.
template <typename Record, typename Line>
QString firstLines(const std::vector<Record>& records, std::size_t limit, Line&& line) {
  QStringList lines;
  for (std::size_t index = 0; index < std::min(records.size(), limit); ++index) lines.append(line(records[index]));
  return lines.join(u'\n');
}

// The record's compact JSON, or "unavailable" for a non-finite number.
QString jsonText(const Json& value) {
  const auto text = KestrelwoodCore::writeJSON(value);
  return text ? QString::fromStdString(*text) : QStringLiteral("unavailable");
}

// The keys come out in the order written here, because ordered_json keeps insertion order. One
// non-finite number costs the whole record, not just its own field: the clip's color then reads
// "unavailable" while the rest of its line stands.
QString appDataJSONText(const VideoEditorColor& color) {
  // Started as an explicit array because a default Json value is null; without it a color with no
  // curves would be written as null instead of [].
  Json curves = Json::array();
  for (const auto& curve : color.curves) curves.push_back(curve);
  return jsonText(Json{{"contrast", color.contrast},     {"vibrance", color.vibrance},
                       {"shadows", color.shadows},       {"highlights", color.highlights},
                       {"temperature", color.temperature}, {"tint", color.tint},
                       {"neutralRed", color.neutralRed}, {"neutralGreen", color.neutralGreen},
                       {"neutralBlue", color.neutralBlue}, {"curves", curves}});
}

// The gate, hum and pan settings are followed by the volume points, each with its id. Points are
// placed in source time, not timeline time, and keep their stored order.
QString appDataJSONText(const VideoEditorSound& sound) {
  Json points = Json::array();
  for (const auto& point : sound.volumePoints) {
    // The id goes through std::string because the JSON library has no conversion from QString of
    // its own.
    points.push_back(
        Json{{"id", uuidText(point.id).toStdString()}, {"sourceTime", point.sourceTime}, {"gain", point.gain}});
  }
  return jsonText(Json{{"pan", sound.pan},
                       {"highPass", sound.highPass},
                       {"humHz", sound.humHz},
                       {"gateEnabled", sound.gateEnabled},
                       {"gateThreshold", sound.gateThreshold},
                       {"gateAttack", sound.gateAttack},
                       {"gateRelease", sound.gateRelease},
                       {"gateReduction", sound.gateReduction},
                       {"volumePoints", points}});
}

QString appDataJSONText(const VideoEditorLoopRange& loop) {
  return jsonText(Json{{"start", loop.start}, {"end", loop.end}, {"enabled", loop.enabled}});
}

QString videoEditorProjectLine(const VideoEditorProjectSummary& project) {
  return QStringLiteral("- id ") + uuidText(project.id) + QStringLiteral("; ") + boundedText(project.name, 300) +
         QStringLiteral("; ") + QString::number(project.clipCount) + QStringLiteral(" clip(s)");
}

// The three flags are optional in the track; an unset one is written as false, so a reader can't
// tell "unset" from "switched off".
QString videoEditorTrackLine(const VideoEditorTrack& track) {
  return QStringLiteral("- id ") + uuidText(track.id) + QStringLiteral("; ") + kindText(track.kind) +
         QStringLiteral("; ") + boundedText(track.name, 300) + QStringLiteral("; locked ") +
         trueFalse(track.locked.value_or(false)) + QStringLiteral("; muted ") + trueFalse(track.muted.value_or(false)) +
         QStringLiteral("; solo ") + trueFalse(track.solo.value_or(false));
}

// The two fades share one field, in before out, as in "fades 0.50s/1.00s". The font name has a
// tighter bound than the text, and a clip tied to no video goes through uuidOrNone.
QString videoEditorTextClipLine(const VideoEditorTextClip& clip) {
  return QStringLiteral("- id ") + uuidText(clip.id) + QStringLiteral("; text ") + boundedText(clip.text, 500) +
         QStringLiteral("; timeline ") + f2(clip.timelineStart) + QStringLiteral("s; duration ") + f2(clip.duration) +
         QStringLiteral("s; fades ") + f2(clip.fadeIn) + QStringLiteral("s/") + f2(clip.fadeOut) +
         QStringLiteral("s; position x ") + f2(clip.position.x) + QStringLiteral(", y ") + f2(clip.position.y) +
         QStringLiteral("; font ") + boundedText(clip.fontName, 100) + u' ' + f2(clip.fontSize) +
         QStringLiteral("pt; spacing ") + f2(clip.characterSpacing) + QStringLiteral("; color ") + clip.colorHex +
         QStringLiteral("; shadow ") + (clip.dropShadow ? QStringLiteral("on") : QStringLiteral("off")) +
         QStringLiteral("; linked video ") + uuidOrNone(clip.linkedClipID);
}

QString videoEditorCaptionLine(const VideoEditorCaption& caption) {
  return QStringLiteral("- caption ") + uuidText(caption.id) + QStringLiteral("; ") + plain(caption.start) +
         QStringLiteral("s\u2013") + plain(caption.end) + QStringLiteral("s; ") + boundedText(caption.text, 300);
}

QString videoEditorMarkerLine(const VideoEditorMarker& marker) {
  return QStringLiteral("- marker ") + uuidText(marker.id) + QStringLiteral("; ") + plain(marker.time) +
         QStringLiteral("s; ") + boundedText(marker.name, 80);
}

// Mixes two sources: the playhead, tool, undo state and preparation flags are asked of the editor,
// the rest comes from the status the caller took. Both describe the same moment only because
// everything happens in one main-thread call.
QString videoEditorStateText(const VideoEditorControlling& editor, const VideoEditorStatus& status) {
  // The caption and marker counts are those of the full lists, so a count above 50 tells the
  // reader that paging is needed. Unset status texts fall back to "idle", an unset feedback to
  // "none". Captions come before markers, with one line feed between the blocks even when either
  // is empty.
  return QStringLiteral("Playhead: ") + plain(editor.currentTime()) + QStringLiteral("s; frame rate ") +
         frameRateText(status.frameRate) + QStringLiteral("; snapping ") + trueFalse(status.snappingEnabled) +
         QStringLiteral("; audio mode ") + trueFalse(editor.isAudioMode()) + QStringLiteral("; tool ") +
         rawValueString(editor.tool()) + QStringLiteral("; timeline zoom ") + plain(status.timelineZoom) +
         QStringLiteral("; undo ") + trueFalse(editor.canUndo()) + QStringLiteral("; redo ") +
         trueFalse(editor.canRedo()) + QStringLiteral(".\nPreparation: importing ") + trueFalse(editor.isImporting()) +
         QStringLiteral(", rebuilding ") + trueFalse(editor.isRebuilding()) + QStringLiteral(", rebuild failed ") +
         trueFalse(status.rebuildFailed) + QStringLiteral(", can export ") + trueFalse(editor.canExport()) +
         QStringLiteral("; ") + boundedText(status.preparationStatus.value_or(QStringLiteral("idle")), 300) +
         QStringLiteral("; save ") + boundedText(status.saveStatus.value_or(QStringLiteral("idle")), 300) +
         QStringLiteral("; feedback ") + boundedText(status.feedback.value_or(QStringLiteral("none")), 500) +
         QStringLiteral(".\nSelected media IDs: ") + sortedIDs(status.selectedClipIDs) +
         QStringLiteral("; selected text IDs: ") + sortedIDs(status.selectedTextClipIDs) +
         QStringLiteral("; selected caption ") + uuidOrNone(status.selectedCaptionID) + QStringLiteral(".\nLoop: ") +
         (status.loopRange ? appDataJSONText(*status.loopRange) : QStringLiteral("none")) +
         QStringLiteral(". Captions: ") + QString::number(status.captions.size()) + QStringLiteral(", burn-in ") +
         trueFalse(status.burnsCaptions) +
         QStringLiteral("; first 50 below; read_captions {offset,limit} for more. Markers: ") +
         QString::number(status.markers.size()) +
         QStringLiteral(", first 50 below; read_markers {offset,limit} for more.\n") +
         firstLines(status.captions, listedCaptions, videoEditorCaptionLine) + u'\n' +
         firstLines(status.markers, listedMarkers, videoEditorMarkerLine);
}

// The crop pan at the playhead, held inside the zoomed crop; an unzoomed
// clip always pans by zero. A NaN component stays NaN.
VideoEditorPoint evaluatedPan(const VideoEditorControlling& editor, const VideoEditorClip& clip, double localTime) {
  // The clip's fixed offset is the starting value and stands whenever the clip has no pan
  // keyframes.
  VideoEditorPoint pan = clip.cropOffset;
  const auto& keyframes = clip.animation.pan;
  if (!keyframes.empty()) {
    // Pan keyframes are placed in source time, so the clip-local time is mapped through the time
    // map before interpolating. localTime may be negative or past the clip's end, since the caller
    // passes the playhead minus the clip's position without clamping it.
    const double source = editor.sourceTime(clip.timeMap.segments, localTime);
    // When interpolation yields no value, the fixed offset is used again, so the pan always has
    // something to hold.
    pan = editor.interpolatedValue(keyframes, source, clip.timeMap).value_or(clip.cropOffset);
  }
  // Half the amount by which the zoom exceeds 1, with the zoom capped at 4. A scale of 2 gives (2
  // - 1) * 0.5 = 0.5, a scale of 4 or more gives 1.5, and a scale of 1 or less gives 0.
  const double limit = clip.cropScale <= 1 ? 0.0 : (std::min(clip.cropScale, 4.0) - 1) * 0.5;
  const auto held = [limit](double value) {
    // This test has to come first: at a limit of 0 the next line would turn a NaN into 0.0 and
    // hide it from the reader.
    if (std::isnan(value)) return value;
    // The zero limit is answered directly because clamping a negative pan against -0.0 would
    // return negative zero. Otherwise a pan of 0.8 at scale 2 is held to 0.5.
    return limit == 0 ? 0.0 : std::clamp(value, -limit, limit);
  };
  return {held(pan.x), held(pan.y)};
}

QString keyframeLine(const VideoEditorControlling& editor, const VideoEditorClip& clip,
                     const VideoEditorKeyframe& keyframe, const QString& property) {
  const auto& map = clip.timeMap;
  // trimEnd is an amount cut from the end, not a position. A 10 s source with trimStart 2 and
  // trimEnd 3 keeps 2 to 7, so a keyframe at exactly 7 is visible and one at 7.5 is outside the
  // trim.
  const bool outsideTrim = keyframe.time < clip.trimStart || keyframe.time > clip.sourceDuration - clip.trimEnd;
  const auto& curve = keyframe.curve;
  // The local time goes through fullSegments and the map's origin, while the playhead values use
  // segments. It is written for keyframes outside the trim as well. The same layout serves pan and
  // speed keyframes, so `y` is written for a speed keyframe too.
  return QStringLiteral("  keyframe ") + uuidText(keyframe.id) + QStringLiteral("; ") + property +
         QStringLiteral("; local time ") + f2(editor.timelineTime(map.fullSegments, keyframe.time, map.origin)) +
         QStringLiteral("s; source time ") + f2(keyframe.time) + QStringLiteral("s; value ") + f2(keyframe.value) +
         QStringLiteral(", y ") + f2(keyframe.y) + QStringLiteral("; ") +
         (curve.eased ? QStringLiteral("eased") : QStringLiteral("linear")) + QStringLiteral("; handles ") +
         plain(curve.x1) + u',' + plain(curve.y1) + u',' + plain(curve.x2) + u',' + plain(curve.y2) +
         QStringLiteral("; ") + (outsideTrim ? QStringLiteral("outside trim") : QStringLiteral("visible"));
}

// Builds one line that grows by parts, some of them conditional, and then the indented keyframe
// lines below it. Whatever depends on the playhead is worked out from localTime, so the entry
// describes this instant and not the clip as a whole.
QString videoEditorClipEntry(const VideoEditorControlling& editor, const VideoEditorTimelineIndex& index,
                             const VideoEditorClip& clip) {
  // A clip the index does not hold is written at 0.00s, the same as one that really starts the
  // timeline.
  const double position = index.positions.value(clip.id, 0.0);
  const auto& segments = clip.timeMap.segments;
  // The end of the last segment is the clip's length on the timeline, which holds only while
  // segments are ordered by start. Segments starting at 0 and 4 that last 4 and 2 seconds give
  // 6.00s; no segments give 0.
  const double timelineDuration = segments.empty() ? 0.0 : segments.back().start + segments.back().duration;
  // With the playhead at 12 and the clip at 15 this is -3. It is left unclamped, so pan and
  // current rate are also asked for when the playhead is off the clip.
  const double localTime = editor.currentTime() - position;
  const VideoEditorPoint pan = evaluatedPan(editor, clip, localTime);
  // Gains within 0.001 of zero count as flat, so tiny leftovers from arithmetic don't read as an
  // adjustment. An equalizer with no gains is flat as well, while a NaN gain makes it "adjusted",
  // because its comparison is false.
  const bool flatEQ = std::all_of(clip.equalizer.gains.begin(), clip.equalizer.gains.end(),
                                  [](double gain) { return std::abs(gain) < 0.001; });

  QString line = QStringLiteral("- id ") + uuidText(clip.id) + QStringLiteral("; track ") + uuidOrNone(clip.trackID) +
                 QStringLiteral("; ") + kindText(clip.kind) + QStringLiteral("; ") + boundedText(clip.title, 300) +
                 QStringLiteral("; timeline ") + f2(position) + QStringLiteral("s; duration ") + f2(timelineDuration) +
                 QStringLiteral("s; source trim start/end ") + f2(clip.trimStart) + QStringLiteral("s/") +
                 f2(clip.trimEnd) + u's';
  // Three cases are kept apart: media without sound has "audio none" and no sound levels, while
  // media with sound reads "active" or "detached" and keeps its volume and fades in both.
  if (!clip.hasAudio) {
    line += QStringLiteral("; audio none");
  } else {
    line += QStringLiteral("; audio ") + (clip.includesAudio ? QStringLiteral("active") : QStringLiteral("detached")) +
            QStringLiteral(", volume ") + f2(clip.volume) + QStringLiteral(", fades ") + f2(clip.fadeIn) +
            QStringLiteral("s/") + f2(clip.fadeOut) + QStringLiteral("s, EQ ") +
            (flatEQ ? QStringLiteral("flat") : QStringLiteral("adjusted")) + QStringLiteral(", compression ") +
            rawValueString(clip.compression);
  }
  line += QStringLiteral("; opacity ") + f2(clip.opacity) + QStringLiteral("; brightness ") + f2(clip.brightness) +
          QStringLiteral("; exposure ") + f2(clip.exposure) + QStringLiteral("; saturation ") + f2(clip.saturation);
  if (clip.kind == VideoEditorMediaKind::video) {
    // The remainder of a negative number is negative in C++, hence the added 4 and the second
    // remainder. A turn count of -1 becomes 3 and reads 270 degrees; 5 becomes 1 and reads 90.
    const int quarterTurns = (clip.orientation.quarterTurns % 4 + 4) % 4;
    // The wording fixes the order, turn first and flip second, because a quarter turn and a flip
    // give a different picture when swapped. The view x and y here are the fixed offset; the pan
    // at the playhead follows further on.
    line += QStringLiteral("; crop scale ") + f2(clip.cropScale) + QStringLiteral(", view x ") +
            f2(clip.cropOffset.x) + QStringLiteral(", view y ") + f2(clip.cropOffset.y) +
            QStringLiteral("; clockwise rotation ") + QString::number(quarterTurns * 90) +
            QStringLiteral(" degrees before horizontal flip ") + trueFalse(clip.orientation.flippedHorizontally);
  }
  // This part is written for audio clips as well, so their lines carry an evaluated pan and a
  // color record although the crop fields above are left out. The base rate is the clip's setting,
  // the current rate the one at the playhead.
  line += QStringLiteral("; base rate ") + plain(clip.animation.rate) + QStringLiteral("\u00D7; current rate ") +
          plain(editor.rate(segments, localTime)) + QStringLiteral("\u00D7; preserve pitch ") +
          trueFalse(clip.animation.preservesPitch) + QStringLiteral("; evaluated pan x ") + plain(pan.x) +
          QStringLiteral(", y ") + plain(pan.y) + QStringLiteral("; source duration ") + plain(clip.sourceDuration) +
          QStringLiteral("s; offline ") + trueFalse(clip.isOffline) + QStringLiteral("; linked group ") +
          uuidOrNone(clip.linkedGroupID) + QStringLiteral("; color ") + appDataJSONText(clip.color) +
          QStringLiteral("; sound ") + appDataJSONText(clip.sound);

  // Pan keyframes come before speed keyframes, each group in its stored order; the two are not
  // merged by time.
  QStringList keyframes;
  for (const auto& keyframe : clip.animation.pan) {
    keyframes.append(keyframeLine(editor, clip, keyframe, QStringLiteral("cropPan")));
  }
  for (const auto& keyframe : clip.animation.speed) {
    keyframes.append(keyframeLine(editor, clip, keyframe, QStringLiteral("speed")));
  }
  // The line feed is added even without keyframes, so such an entry ends in one and a blank line
  // separates it from the next clip.
  return line + u'\n' + keyframes.join(u'\n');
}

QString exportText(const VideoEditorControlling& editor, double progress) {
  // Progress is looked at only during an export, so a value left from an earlier one can't show.
  if (!editor.isExporting()) return QStringLiteral("idle");
  // Has to precede the conversion below, because casting NaN to int is undefined. The cast also
  // cuts off fractions: 0.999 reads 99%, and 100% appears only at 1.0.
  if (!std::isfinite(progress)) return QStringLiteral("unavailable");
  // A fraction by contract; held there so the whole percent always fits.
  return QString::number(static_cast<int>(std::clamp(progress, 0.0, 1.0) * 100)) + u'%';
}

}  // namespace

std::optional<QString> videoEditorAppDataText(const AppModel& model) {
  // Checked only in builds where Q_ASSERT is active; elsewhere the caller alone keeps to the main
  // thread.
  Q_ASSERT(model.thread() == QThread::currentThread());
  const auto* editor = model.videoEditor();
  if (!editor) return std::nullopt;
  // Status and index are taken once and used for the whole text, so that clip list, selection and
  // positions agree. The index has to belong to the same clips as the status, since
  // videoEditorClipEntry looks each clip up in it by id.
  const VideoEditorStatus status = editor->status();
  const VideoEditorTimelineIndex index = editor->timelineIndex();
  // The single selected clip named here is separate from the selected sets in the state text. Each
  // list brings its own heading and placeholder, so the headings stay in place even for an empty
  // project.
  return QStringLiteral("Project: ") + status.projectName + QStringLiteral(" (id ") +
         uuidText(status.currentProjectID) + QStringLiteral(")\n") + videoEditorStateText(*editor, status) +
         QStringLiteral("\nTimeline: ") + f2(status.timelineExtent) + QStringLiteral(" seconds; playing: ") +
         yesNo(editor->isPlaying()) + QStringLiteral("; selected media clip: ") + uuidOrNone(status.selectedClipID) +
         QStringLiteral("; selected text clip: ") + uuidOrNone(status.selectedTextClipID) +
         QStringLiteral("; selected track: ") + uuidOrNone(status.selectedTrackID) + QStringLiteral("; project aspect: ") +
         rawValueString(editor->cropAspect()) + QStringLiteral("; export: ") +
         exportText(*editor, status.exportProgress) + QStringLiteral("\nProjects:\n") +
         linesOr(editor->savedProjectSummaries(), videoEditorProjectLine, QStringLiteral("- none")) +
         QStringLiteral("\nTracks:\n") + linesOr(status.tracks, videoEditorTrackLine, QStringLiteral("- none")) +
         QStringLiteral("\nMedia clips:\n") +
         linesOr(
             status.clips, [&](const VideoEditorClip& clip) { return videoEditorClipEntry(*editor, index, clip); },
             QStringLiteral("- none; import media in the Video Editor first")) +
         QStringLiteral("\nText clips:\n") +
         linesOr(status.textClips, videoEditorTextClipLine, QStringLiteral("- none"));
}

}  // namespace Orvanta
