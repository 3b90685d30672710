/*
 * Runs the assistant's editing commands on a VideoEditorModel by matching a command name to a
 * helper that reads and checks its arguments before touching the model. The helpers share one
 * bundle of references to the app model, the editor and the arguments. Edits answer with the
 * editor's state text, read after the change, so the reply shows what the model really kept; the
 * two listing commands answer with a page of lines instead. Commands that finish at once go
 * through a plain dispatcher, while white balance is a coroutine, because it must wait for
 * rebuilds and frame loading and check again after each wait.
 */
#include "app/commands/media-control/AIVideoEditingControl.h"

#include <algorithm>
#include <functional>

#include "app/commands/media-control/AIMediaControlValidation.h"
#include "app/commands/media-control/AIMediaEditorReplies.h"
#include "app/commands/media-control/AIVideoEditorBeats.h"
#include "app/commands/media-control/AIVideoEditingColorSound.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/text/GraphemeText.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using Reply = AIControlReply;
template <typename T>
using Result = AIAppControlResult<T>;

AIAppControlError invalid(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

// Holds references only and owns nothing, so it must not outlive the call's arguments. In the
// white balance coroutine it binds to the by-value parameter, which lives in the coroutine frame
// across every suspension.
struct Control {
  AppModel& model;
  VideoEditorModel& editor;
  const AIControlArguments& arguments;

  // Builds the text afresh on each call, so it has to be called after the edit for the reply to
  // show its result.
  Reply state() const { return appDataScopeText(model, AIAppDataScope::videoEditor, QStringLiteral("video_editor")); }

  // Looks up the `id` argument and returns a copy of the clip, so callers can go on using its id
  // and track after an edit has changed the editor's list. Locked and offline clips are refused
  // whatever the two flags ask.
  Result<VideoEditorClip> targetClip(bool requiresAudio, bool requiresVideo) const {
    const auto id = requiredUUIDArgument("id", arguments);
    if (!id) return std::unexpected(id.error());
    const auto& clips = editor.clips();
    const auto clip = std::ranges::find(clips, *id, &VideoEditorClip::id);
    // The end test must stay first, because the later ones read through the iterator. Audio counts
    // only when the clip both has it and includes it, so a clip with its sound switched out fails
    // `requiresAudio`.
    if (clip == clips.end() || clip->isOffline || editor.isClipLocked(*id) ||
        (requiresAudio && !(clip->hasAudio && clip->includesAudio)) ||
        (requiresVideo && clip->kind != VideoEditorMediaKind::video)) {
      return std::unexpected(
          invalid("Read video_editor: target must be an existing, available, unlocked clip of the required kind"));
    }
    return *clip;
  }

  // Both ends are allowed: with an extent of 12.5, the values 0 and 12.5 pass and 12.6 is refused.
  // The key is required, so callers with an optional time must test for it first.
  Result<double> timelineTime(const char* key) const {
    const auto value = requiredNumberArgument(key, arguments);
    if (!value) return value;
    if (*value < 0 || *value > editor.timelineExtent()) {
      return std::unexpected(AIAppControlError::invalid(QString::fromUtf8(key) + QStringLiteral(" must be within the current timeline")));
    }
    return value;
  }

  // The value is compared with -1 and 1 before it is narrowed to int, so the cast cannot change
  // it.
  Result<int> direction() const {
    const auto value = requiredIntegerArgument("direction", arguments);
    if (!value) return std::unexpected(value.error());
    if (*value != -1 && *value != 1) return std::unexpected(invalid("direction must be -1 or 1"));
    return static_cast<int>(*value);
  }
};

// Wraps each element as an `id` field so that the ordinary UUID reader does the parsing and words
// the error. The first bad element ends the whole list; order and repeats are kept.
Result<std::vector<QUuid>> editingControlIDList(const std::vector<AIJSONValue>& elements) {
  std::vector<QUuid> ids;
  for (const AIJSONValue& element : elements) {
    const auto id = requiredUUIDArgument("id", AIJSONValue{{"id", element}});
    if (!id) return std::unexpected(id.error());
    ids.push_back(*id);
  }
  return ids;
}

// Reads and checks every setting before the first setter runs, so a bad `timeline_zoom` does not
// leave a new frame rate behind. A new setting belongs in both halves, and in the list of known
// fields.
Reply configure(const Control& c) {
  if (const auto known = rejectUnknownFields(
          c.arguments, {"frame_rate", "snapping", "audio_mode", "aspect", "tool", "timeline_zoom"});
      !known) {
    return std::unexpected(known.error());
  }
  // An empty object is refused, since it would otherwise answer like a successful change. The
  // object test comes first so that `empty` is asked of an object only.
  if (!c.arguments.is_object() || c.arguments.empty()) return std::unexpected(invalid("Supply project settings"));
  // Gives one of three outcomes: an error for a wrong type or unknown name, an empty optional when
  // the key is absent, or the matched enum value. Callers therefore test the result first and the
  // optional inside it second.
  const auto named = [&]<typename E>(const char* key, const char* label) -> Result<std::optional<E>> {
    const auto text = optionalStringArgument(key, c.arguments);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::optional<E>{};
    if (const auto value = fromRawValue<E>(**text)) return std::optional<E>{*value};
    return std::unexpected(AIAppControlError::invalid(QString::fromUtf8(label) + **text));
  };
  const auto frameRate = named.operator()<VideoEditorFrameRate>("frame_rate", "Invalid frame_rate: ");
  if (!frameRate) return std::unexpected(frameRate.error());
  const auto aspect = named.operator()<VideoEditorCropAspect>("aspect", "Invalid aspect: ");
  if (!aspect) return std::unexpected(aspect.error());
  const auto snapping = optionalBoolArgument("snapping", c.arguments);
  if (!snapping) return std::unexpected(snapping.error());
  const auto audioMode = optionalBoolArgument("audio_mode", c.arguments);
  if (!audioMode) return std::unexpected(audioMode.error());
  const auto tool = named.operator()<VideoEditorTool>("tool", "Invalid tool: ");
  if (!tool) return std::unexpected(tool.error());
  const auto zoom = optionalNumberArgument("timeline_zoom", c.arguments);
  if (!zoom) return std::unexpected(zoom.error());
  // Both bounds are allowed: 1 and 32 pass, 0.5 and 33 do not. An absent zoom skips the test.
  if (*zoom && (**zoom < 1 || **zoom > 32)) return std::unexpected(invalid("timeline_zoom must be 1...32"));
  // From here on each test asks whether the setting was supplied, not what it is, so an explicit
  // `false` for snapping or audio mode is still applied.
  if (*frameRate) c.editor.setFrameRate(**frameRate);
  if (*aspect) c.editor.setCropAspect(**aspect);
  if (*snapping) c.editor.setSnappingEnabled(**snapping);
  if (*audioMode) c.editor.setAudioMode(**audioMode);
  if (*tool) c.editor.setTool(**tool);
  if (*zoom) c.editor.setTimelineZoom(**zoom);
  return c.state();
}

// The request names wanted values, but the model is driven by toggles. The current flags are
// therefore compared with the asked ones, and only those that differ are flipped, which makes
// repeating the same request harmless.
Reply trackFlags(const Control& c) {
  if (const auto known = rejectUnknownFields(c.arguments, {"id", "locked", "muted", "solo"}); !known) {
    return std::unexpected(known.error());
  }
  const auto id = requiredUUIDArgument("id", c.arguments);
  if (!id) return std::unexpected(id.error());
  const auto& tracks = c.editor.tracks();
  const auto found = std::ranges::find(tracks, *id, &VideoEditorTrack::id);
  if (found == tracks.end()) return std::unexpected(invalid("Unknown track"));
  // A copy, so the comparison below rests on the flags as they were before the first toggle,
  // whatever the model does to its track list.
  const VideoEditorTrack track = *found;
  const std::pair<const char*, std::optional<bool>> flags[] = {
      {"locked", track.locked}, {"muted", track.muted}, {"solo", track.solo}};
  // All three flags are read before any toggle, so a wrongly typed `solo` leaves `locked` and
  // `muted` as they were.
  std::optional<bool> asked[3];
  for (std::size_t index = 0; index < 3; ++index) {
    const auto value = optionalBoolArgument(flags[index].first, c.arguments);
    if (!value) return std::unexpected(value.error());
    asked[index] = *value;
  }
  // Must stay in the same order as `flags`, as the two are paired by index: entry 0 reads the
  // `locked` argument and sends the `lock` toggle.
  const char* toggles[] = {"lock", "mute", "solo"};
  for (std::size_t index = 0; index < 3; ++index) {
    // An unset flag counts as false. Asking `muted: false` on a track without the flag compares
    // false with false and does nothing; asking `true` differs and toggles once.
    if (asked[index] && *asked[index] != flags[index].second.value_or(false)) {
      c.editor.toggleTrackFlag(*id, QString::fromLatin1(toggles[index]));
    }
  }
  return c.state();
}

// Moves a clip to a start time and, if asked, to another track. The time has no upper limit here,
// unlike the times checked by `timelineTime`, so a clip may be placed past the current end.
Reply placeClip(const Control& c) {
  if (const auto known = rejectUnknownFields(c.arguments, {"id", "seconds", "track_id"}); !known) {
    return std::unexpected(known.error());
  }
  const auto clip = c.targetClip(false, false);
  if (!clip) return std::unexpected(clip.error());
  const auto seconds = requiredNumberArgument("seconds", c.arguments);
  if (!seconds) return std::unexpected(seconds.error());
  const auto trackID = optionalUUIDArgument("track_id", c.arguments);
  if (!trackID) return std::unexpected(trackID.error());
  // Without `track_id` the clip stays on its own track. If it has none either, the lookup below
  // gives the end iterator and the request is refused, so `destination` holds a value wherever it
  // is read later.
  const std::optional<QUuid> destination = *trackID ? *trackID : clip->trackID;
  const auto& tracks = c.editor.tracks();
  const auto track = destination ? std::ranges::find(tracks, *destination, &VideoEditorTrack::id) : tracks.end();
  // The end test must come before the kind and lock tests, which read through the iterator. A
  // track takes only clips of its own kind.
  if (*seconds < 0 || track == tracks.end() || track->kind != clip->kind || track->locked.value_or(false)) {
    return std::unexpected(invalid("Supply nonnegative seconds and a compatible unlocked track"));
  }
  // A linked clip may move in time but not change track, and one locked member blocks the whole
  // group. The check covers every clip with the same group id, the named one included.
  if (clip->linkedGroupID) {
    const bool groupLocked = std::ranges::any_of(c.editor.clips(), [&](const VideoEditorClip& member) {
      return member.linkedGroupID == clip->linkedGroupID && c.editor.isClipLocked(member.id);
    });
    if (groupLocked || destination != clip->trackID) {
      return std::unexpected(invalid("Linked groups must stay on their tracks; all members must be unlocked"));
    }
  }
  // At this scale no snap target lies within reach: the asked start holds,
  // on the frame grid.
  c.editor.placeClip(clip->id, *seconds, *destination, 1'000'000);
  return c.state();
}

// Replaces the selection with the listed clips and titles. Every id is parsed and looked up before
// the first select call, so one unknown id leaves the old selection in place.
Reply selectMany(const Control& c) {
  if (const auto known = rejectUnknownFields(c.arguments, {"ids", "text_ids"}); !known) {
    return std::unexpected(known.error());
  }
  const auto clipList = optionalArrayArgument("ids", c.arguments);
  if (!clipList) return std::unexpected(clipList.error());
  const auto textList = optionalArrayArgument("text_ids", c.arguments);
  if (!textList) return std::unexpected(textList.error());
  // An absent list is treated like an empty one; the request fails only when both are empty.
  const auto clipElements = clipList->value_or(std::vector<AIJSONValue>{});
  const auto textElements = textList->value_or(std::vector<AIJSONValue>{});
  if (clipElements.empty() && textElements.empty()) return std::unexpected(invalid("Supply selection IDs"));
  const auto clipIDs = editingControlIDList(clipElements);
  if (!clipIDs) return std::unexpected(clipIDs.error());
  const auto textIDs = editingControlIDList(textElements);
  if (!textIDs) return std::unexpected(textIDs.error());
  // The two lists are looked up separately, so a title's id given in `ids` is refused, not matched
  // as a title.
  const auto isClip = [&](const QUuid& id) {
    return std::ranges::find(c.editor.clips(), id, &VideoEditorClip::id) != c.editor.clips().end();
  };
  const auto isText = [&](const QUuid& id) {
    return std::ranges::find(c.editor.textClips(), id, &VideoEditorTextClip::id) != c.editor.textClips().end();
  };
  if (!std::ranges::all_of(*clipIDs, isClip) || !std::ranges::all_of(*textIDs, isText)) {
    return std::unexpected(invalid("Unknown selection IDs"));
  }
  // Extending with an id already chosen keeps it selected: a repeat is harmless.
  for (std::size_t index = 0; index < clipIDs->size(); ++index) {
    // The first clip drops the earlier selection and the rest add to it.
    c.editor.selectClip((*clipIDs)[index], index == 0 ? VideoEditorSelecting::alone : VideoEditorSelecting::extending);
  }
  for (std::size_t index = 0; index < textIDs->size(); ++index) {
    // Only the very first item overall may select alone. With clips A, B and title T, A is alone
    // and B and T extend; with no clips, T is alone. Without the second test, T would clear A and
    // B.
    const bool extends = index > 0 || !clipIDs->empty();
    c.editor.selectTextClip((*textIDs)[index], extends ? VideoEditorSelecting::extending : VideoEditorSelecting::alone);
  }
  return c.state();
}

// Works on the current selection and takes no ids. Duplicating needs a selection but ignores
// locks, while both kinds of delete also require every selected clip to be unlocked.
Reply selectionEdit(const Control& c, const QString& command) {
  VideoEditorModel& editor = c.editor;
  if (command == QLatin1String("select_all")) {
    editor.selectAll();
    return c.state();
  }
  const auto status = editor.status();
  if (command == QLatin1String("duplicate_selected")) {
    if (!editor.hasMultiSelection()) return std::unexpected(invalid("Select clips first"));
    editor.duplicateSelection();
    return c.state();
  }
  const bool anyLocked =
      std::ranges::any_of(status.selectedClipIDs, [&](const QUuid& id) { return editor.isClipLocked(id); });
  // Both tests are needed: `any_of` over an empty list is false, so the lock test alone would let
  // an empty clip selection through.
  if (!editor.hasMultiSelection() || anyLocked) return std::unexpected(invalid("Select unlocked clips first"));
  if (command == QLatin1String("ripple_delete")) {
    editor.rippleDeleteSelection();
  } else {
    // Reached for `delete_selected`, the one command the dispatcher sends here that is not named
    // above.
    editor.deleteSelection();
  }
  return c.state();
}

// The clip is resolved before the command is chosen, so unlinking, closing a gap and nudging all
// refuse a locked or offline clip.
Reply clipStep(const Control& c, const QString& command) {
  const auto clip = c.targetClip(false, false);
  if (!clip) return std::unexpected(clip.error());
  if (command == QLatin1String("unlink_media")) {
    c.editor.unlinkClip(clip->id);
    return c.state();
  }
  if (command == QLatin1String("close_gap")) {
    if (!(c.editor.gapBefore(clip->id) > 0)) return std::unexpected(invalid("There is no gap before this clip"));
    c.editor.closeGap(clip->id);
    return c.state();
  }
  // Read only for `nudge`; the other two commands have returned by now and do not require a
  // direction.
  const auto direction = c.direction();
  if (!direction) return std::unexpected(direction.error());
  c.editor.nudgeClip(clip->id, *direction);
  return c.state();
}

// --- Markers, loop range, captions, title timing ---

Reply loopRange(const Control& c) {
  const auto start = c.timelineTime("start");
  if (!start) return std::unexpected(start.error());
  const auto end = c.timelineTime("end");
  if (!end) return std::unexpected(end.error());
  const auto enabled = optionalBoolArgument("enabled", c.arguments);
  if (!enabled) return std::unexpected(enabled.error());
  // The comparison is strict, so a range of zero length is refused too.
  if (!(*start < *end)) return std::unexpected(invalid("Loop end must follow start"));
  const auto current = c.editor.loopRange();
  // An absent `enabled` is no request to change it. With 2 to 5 in force and enabled, asking 2 to
  // 5 alone changes nothing, while adding `enabled: false` does call the model.
  const bool asksChange = !current || current->start != *start || current->end != *end ||
                          (*enabled && current->enabled != **enabled);
  if (!asksChange) return c.state();
  // Past the built duration (behind the extent until a rebuild ends) the
  // model ignores the range; the state reply shows the one in force.
  c.editor.setLoopRange(*start, *end, *enabled);
  return c.state();
}

constexpr qsizetype markerNameLimit = VideoEditorModel::markerNameLimit;

// The limit counts graphemes, not UTF-16 units, so a letter with a combining accent counts once. A
// name fits when cutting it to the limit leaves it unchanged.
bool fitsMarkerName(const QString& name) { return graphemePrefix(name, markerNameLimit) == name; }

// Returns a copy, so the marker's old name and time stay readable while the editor's list changes.
Result<VideoEditorMarker> namedMarker(const Control& c) {
  const auto id = requiredUUIDArgument("id", c.arguments);
  if (!id) return std::unexpected(id.error());
  const auto& markers = c.editor.markers();
  const auto marker = std::ranges::find(markers, *id, &VideoEditorMarker::id);
  if (marker == markers.end()) return std::unexpected(invalid("Unknown marker"));
  return *marker;
}

Reply markerCommand(const Control& c, const QString& command) {
  if (command == QLatin1String("add_marker")) {
    const auto seconds = c.timelineTime("seconds");
    if (!seconds) return std::unexpected(seconds.error());
    const auto name = requiredStringArgument("name", c.arguments);
    if (!name) return std::unexpected(name.error());
    // The count is tested before adding, so a list already at the maximum takes no more.
    if (!fitsMarkerName(*name) || c.editor.markers().size() >= VideoEditorModel::maximumMarkers) {
      return std::unexpected(invalid("Marker name limit 80; marker limit 500"));
    }
    c.editor.addMarker(*seconds, *name);
    return c.state();
  }
  const auto marker = namedMarker(c);
  if (!marker) return std::unexpected(marker.error());
  if (command == QLatin1String("remove_marker")) {
    c.editor.removeMarker(marker->id);
    return c.state();
  }
  // Fields left out keep their present value. The stored time is not checked again, so a marker
  // that now lies past the end of the timeline can still be renamed.
  double time = marker->time;
  if (c.arguments.contains("seconds")) {
    const auto seconds = c.timelineTime("seconds");
    if (!seconds) return std::unexpected(seconds.error());
    time = *seconds;
  }
  const auto name = optionalStringArgument("name", c.arguments);
  if (!name) return std::unexpected(name.error());
  // Trimming comes before the checks: "  Intro " becomes "Intro", and a name of spaces alone
  // becomes empty and is refused.
  const QString newName = name->value_or(marker->name).trimmed();
  if (newName.isEmpty() || !fitsMarkerName(newName)) {
    return std::unexpected(invalid("Marker name requires 1...80 characters"));
  }
  // A request that changes nothing answers with the state and never reaches the model.
  if (time == marker->time && newName == marker->name) return c.state();
  // Past the built duration the model keeps the marker as it is, which the
  // state reply shows.
  c.editor.updateMarker(marker->id, newName, time);
  return c.state();
}

// The shortest round-trip form with a fraction: 2.0, 1.5, 12.345.
QString listingTime(double seconds) { return assistantNumberText(seconds); }

// Pages through captions or markers, 50 from the start by default. The header line gives the
// total, so a caller can tell whether to ask for a further offset.
Reply listing(const Control& c, bool captions) {
  const auto offset = optionalIntegerArgument("offset", c.arguments);
  if (!offset) return std::unexpected(offset.error());
  const auto limit = optionalIntegerArgument("limit", c.arguments);
  if (!limit) return std::unexpected(limit.error());
  const std::int64_t first = offset->value_or(0);
  const std::int64_t count = limit->value_or(50);
  // The negative test must precede the casts to an unsigned type below, where -1 would become a
  // huge index.
  if (first < 0 || count < 1 || count > 100) return std::unexpected(invalid("offset >= 0; limit 1...100"));
  QStringList lines;
  const std::size_t total = captions ? c.editor.captions().size() : c.editor.markers().size();
  lines.append(QStringLiteral("%1 total %2; offset %3:")
                   .arg(captions ? QStringLiteral("Captions") : QStringLiteral("Markers"))
                   .arg(total)
                   .arg(first));
  // Ends at the total or the page size, whichever comes first: offset 100 and limit 50 of 120
  // entries lists 100 to 119. An offset past the total gives the header alone.
  for (std::size_t index = static_cast<std::size_t>(first);
       index < total && index < static_cast<std::size_t>(first + count); ++index) {
    if (captions) {
      const auto& caption = c.editor.captions()[index];
      // The values go in through one `arg` call, so a "%1" inside a caption's text is not taken
      // for a placeholder, as it could be with chained calls. The text is put on one line because
      // each line is one entry.
      lines.append(QStringLiteral("%1; %2s\u2013%3s; %4")
                       .arg(mediaIDText(caption.id), listingTime(caption.start), listingTime(caption.end),
                            oneLineText(caption.text)));
    } else {
      const auto& marker = c.editor.markers()[index];
      lines.append(QStringLiteral("%1; %2s; %3")
                       .arg(mediaIDText(marker.id), listingTime(marker.time), oneLineText(marker.name)));
    }
  }
  return lines.join(QLatin1Char('\n'));
}

constexpr qsizetype captionTextLimit = 2000;

// Captions may touch but not overlap: 2 to 4 beside 4 to 6 passes, since 4 < 4 is false, while 2
// to 4 and 3 to 5 collide. The edited caption's old self is skipped by id, or small shifts would
// collide with it.
bool overlapsAnother(const std::vector<VideoEditorCaption>& captions, const VideoEditorCaption& edited) {
  return std::ranges::any_of(captions, [&](const VideoEditorCaption& other) {
    return other.id != edited.id && edited.start < other.end && other.start < edited.end;
  });
}

// Import, offset and burn act on the whole caption list and return before `id` is read; the
// remaining commands need one existing caption.
Reply captionCommand(const Control& c, const QString& command) {
  VideoEditorModel& editor = c.editor;
  if (command == QLatin1String("import_srt")) {
    const auto text = requiredStringArgument("text", c.arguments);
    if (!text) return std::unexpected(text.error());
    if (const auto imported = editor.importCaptions(text->toUtf8()); !imported) {
      return std::unexpected(AIAppControlError::unavailable(message(imported.error())));
    }
    return c.state();
  }
  if (command == QLatin1String("offset_captions")) {
    const auto seconds = requiredNumberArgument("seconds", c.arguments);
    if (!seconds) return std::unexpected(seconds.error());
    // The model pulls a shift back to the first caption's start; the
    // assistant's shift either fits whole or is refused.
    const bool fits = std::ranges::all_of(editor.captions(), [&](VideoEditorCaption caption) {
      caption.start += *seconds;
      caption.end += *seconds;
      return isValid(caption);
    });
    // The model is asked only when every caption fits. With no captions `fits` is true, so the
    // answer rests on `shiftCaptions`.
    if (!fits || !editor.shiftCaptions(*seconds)) {
      return std::unexpected(invalid(
          "Caption timing must stay between 0 and 999:59:59.999 and cannot overlap another caption."));
    }
    return c.state();
  }
  if (command == QLatin1String("burn_captions")) {
    const auto enabled = optionalBoolArgument("enabled", c.arguments);
    if (!enabled) return std::unexpected(enabled.error());
    // The optional reader is used, so absence has to be refused here. The test is for presence;
    // `false` is a valid request to turn burning off.
    if (!*enabled) return std::unexpected(AIAppControlError::missing(QStringLiteral("enabled")));
    editor.setBurnsCaptions(**enabled);
    return c.state();
  }
  const auto id = requiredUUIDArgument("id", c.arguments);
  if (!id) return std::unexpected(id.error());
  const auto& captions = editor.captions();
  const auto found = std::ranges::find(captions, *id, &VideoEditorCaption::id);
  if (found == captions.end()) return std::unexpected(invalid("Unknown caption; read video_editor"));
  // A copy, because `caption.start` is read after `selectCaption` has run.
  const VideoEditorCaption caption = *found;
  if (command == QLatin1String("remove_caption")) {
    editor.removeCaption(*id);
    return c.state();
  }
  if (command == QLatin1String("select_caption")) {
    editor.selectCaption(*id);
    editor.seek(caption.start);
    return c.state();
  }
  // edit_caption
  VideoEditorCaption edited = caption;
  const auto start = optionalNumberArgument("start", c.arguments);
  if (!start) return std::unexpected(start.error());
  const auto end = optionalNumberArgument("end", c.arguments);
  if (!end) return std::unexpected(end.error());
  const auto text = optionalStringArgument("text", c.arguments);
  if (!text) return std::unexpected(text.error());
  edited.start = start->value_or(caption.start);
  edited.end = end->value_or(caption.end);
  edited.text = text->value_or(caption.text);
  // The merged caption is checked as a whole, so a new start given alone is judged against the
  // kept end and text.
  if (!isValid(edited) || graphemePrefix(edited.text, captionTextLimit) != edited.text ||
      overlapsAnother(captions, edited)) {
    return std::unexpected(invalid("Caption timing must stay between 0 and 999:59:59.999 and cannot overlap another "
                                   "caption. Text limit 2000."));
  }
  editor.updateCaption(edited);
  editor.breakUndoCoalescing();
  return c.state();
}

// Sets a title's opacity or its time span. Only the opacity command also changes the selection,
// making the title the sole selected item.
Reply titleTiming(const Control& c, const QString& command) {
  VideoEditorModel& editor = c.editor;
  const auto id = requiredUUIDArgument("id", c.arguments);
  if (!id) return std::unexpected(id.error());
  const auto& texts = editor.textClips();
  const auto found = std::ranges::find(texts, *id, &VideoEditorTextClip::id);
  if (found == texts.end()) return std::unexpected(invalid("Unknown text clip"));
  const VideoEditorTextClip title = *found;
  if (command == QLatin1String("text_opacity")) {
    const auto value = boundedNumberArgument("value", c.arguments, 0, 1);
    if (!value) return std::unexpected(value.error());
    // The bounded reader accepts an absent value, so the requirement is enforced here. An opacity
    // of 0 passes, as only presence is tested.
    if (!*value) return std::unexpected(invalid("Supply opacity"));
    editor.selectTextClip(*id, VideoEditorSelecting::alone);
    editor.setTextOpacity(*id, **value);
    editor.breakUndoCoalescing();
    return c.state();
  }
  // trim_text: the title's own span, whatever the lock of a linked clip's track.
  const auto start = optionalNumberArgument("start", c.arguments);
  if (!start) return std::unexpected(start.error());
  const auto end = optionalNumberArgument("end", c.arguments);
  if (!end) return std::unexpected(end.error());
  // A missing edge stays where it is, and the length gives way. For a title at 3 lasting 2, `end`
  // 6 gives 3 to 6, and `start` 4 gives 4 to 5.
  const double newStart = start->value_or(title.timelineStart);
  const double newEnd = end->value_or(title.timelineStart + title.duration);
  if (newStart < 0 || !(newEnd > newStart)) return std::unexpected(invalid("Text end must follow start"));
  editor.trimTextClip(*id, newStart, newEnd);
  // Each trim the assistant asks for is its own undo step, however soon the next comes.
  editor.breakUndoCoalescing();
  return c.state();
}

}  // namespace

// Balances colour from a point the caller names as neutral. The arguments and stop token are taken
// by value so they survive each suspension. After every wait the order is the same: stop request
// first, then the guarded pointer, and only then the editor, which may be gone by that time.
QCoro::Task<AIControlReply> runWhiteBalanceControl(AppModel& model, VideoEditorModel& editor,
                                                   AIControlArguments arguments, std::stop_token stop) {
  QPointer<VideoEditorModel> guarded(&editor);
  const Control c{model, editor, arguments};
  // Checked before the wait as well, so a bad request fails at once instead of after a long
  // rebuild.
  const auto clip = c.targetClip(false, true);
  if (!clip) co_return std::unexpected(clip.error());
  const auto x = boundedNumberArgument("x", arguments, 0, 1);
  if (!x) co_return std::unexpected(x.error());
  const auto y = boundedNumberArgument("y", arguments, 0, 1);
  if (!y) co_return std::unexpected(y.error());
  // Both coordinates are required, though the reader allows absence. Zero is a valid coordinate,
  // since presence is what is tested.
  if (!*x || !*y) co_return std::unexpected(invalid("Supply normalized x/y of a neutral patch in the clip frame"));
  const QPointF point(**x, **y);
  // The frame is read from the built timeline: an edit just made (an import,
  // a trim) is waited for, two minutes at most.
  const std::function<bool(const VideoEditorModel&)> building = [](const VideoEditorModel& e) {
    return e.isRebuilding() || e.isImporting();
  };
  auto waiting = waitWhileEditorBusy(guarded, building, 120, stop);
  co_await waiting;
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!guarded) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The media editor is not available.")));
  // The clip may have been removed, locked or taken offline during the wait, so the same test is
  // run again on the current list before the selection changes.
  const auto still = c.targetClip(false, true);
  if (!still) co_return std::unexpected(still.error());
  editor.selectClip(clip->id, VideoEditorSelecting::alone);
  auto frame = co_await editor.loadWhiteBalanceFrame(clip->id, stop);
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!guarded) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The media editor is not available.")));
  if (!frame) co_return std::unexpected(AIAppControlError::unavailable(frame.error().text));
  // The frame is moved into the call, so it must not be used afterwards.
  const auto applied = co_await editor.applyWhiteBalance(std::move(*frame), point, stop);
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!guarded) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The media editor is not available.")));
  if (!applied) co_return std::unexpected(AIAppControlError::unavailable(applied.error().text));
  co_return c.state();
}

// An empty result means the command is not handled here, while a failed one comes back as a filled
// optional holding an error. Callers must keep the two apart. Names are matched exactly, including
// case.
std::optional<AIControlReply> handleVideoEditingControl(AppModel& model, VideoEditorModel& editor,
                                                        const QString& command, const AIControlArguments& arguments) {
  const Control c{model, editor, arguments};
  const auto is = [&](const char* name) { return command == QLatin1String(name); };
  if (is("status")) return c.state();
  if (is("redo")) {
    editor.redo();
    return c.state();
  }
  if (is("configure")) return configure(c);
  if (is("track_flags")) return trackFlags(c);
  if (is("place_clip")) return placeClip(c);
  if (is("select_many")) return selectMany(c);
  if (isOneOf(command, {"select_all", "duplicate_selected", "delete_selected", "ripple_delete"})) {
    return selectionEdit(c, command);
  }
  if (isOneOf(command, {"unlink_media", "close_gap", "nudge"})) return clipStep(c, command);
  if (is("step_frame") || is("jump_edit")) {
    const auto direction = c.direction();
    if (!direction) return std::unexpected(direction.error());
    if (is("step_frame")) {
      editor.stepFrame(*direction);
    } else {
      editor.jumpToEdit(*direction);
    }
    return c.state();
  }
  if (is("loop_range")) return loopRange(c);
  if (isOneOf(command, {"add_marker", "edit_marker", "remove_marker"})) return markerCommand(c, command);
  if (isOneOf(command, {"color", "reset_color", "sound", "reset_sound", "compression"})) {
    // True for `color` and `reset_color` alone. Those need a video clip, while `sound`,
    // `reset_sound` and `compression` need one whose audio is present and included.
    const bool isColor = command.endsWith(QLatin1String("color"));
    const auto clip = c.targetClip(!isColor, isColor);
    if (!clip) return std::unexpected(clip.error());
    if (const auto applied = applyColorOrSoundCommand(editor, command, *clip, arguments); !applied) {
      return std::unexpected(applied.error());
    }
    return c.state();
  }
  if (is("retry_rebuild")) {
    editor.retryTimelineRebuild();
    return c.state();
  }
  if (is("cancel_import")) {
    editor.cancelMediaPreparation();
    return c.state();
  }
  if (isOneOf(command, {"import_srt", "edit_caption", "remove_caption", "select_caption", "offset_captions",
                             "burn_captions"})) {
    return captionCommand(c, command);
  }
  // The flag picks the list: true for captions, false for markers.
  if (is("read_captions") || is("read_markers")) return listing(c, is("read_captions"));
  if (is("text_opacity") || is("trim_text")) return titleTiming(c, command);
  return std::nullopt;
}

}  // namespace Orvanta
