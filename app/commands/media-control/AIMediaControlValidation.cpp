/*
 * Checks an editing command against its arguments and the current project and returns the first
 * error it meets. validateMediaEditCommand goes from argument types to fonts, colours and crop
 * aspects, then to track, project and clip ids with their locks, and last to linked clips.
 * Commands are recognised by name, so a command that no branch names passes untouched. The helpers
 * only read the model, and the find functions answer an unknown id with null.
 */
#include "app/commands/media-control/AIMediaControlValidation.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>
#include <string_view>

#include "app/commands/control/AIModuleControl.h"
#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

namespace {

using Keys = std::vector<const char*>;

// The optional argument names of one command, sorted by the type each value must have.
struct KeyGroups {
  Keys numbers;
  Keys texts;
  Keys flags;
};

// A command without an entry gets three empty lists, so checkKinds accepts it without looking at
// its arguments.
KeyGroups keyGroups(const QString& command) {
  if (command == QLatin1String("trim")) return {{"start", "end"}, {}, {}};
  if (isOneOf(command, {"fades", "text_fades"})) return {{"in", "out"}, {}, {}};
  if (command == QLatin1String("visual")) return {{"opacity", "brightness", "exposure", "saturation"}, {}, {}};
  if (command == QLatin1String("crop")) return {{"scale", "x", "y", "time"}, {"aspect", "easing"}, {}};
  if (command == QLatin1String("playback_speed")) return {{"rate", "time"}, {"easing"}, {"preserve_pitch"}};
  if (isOneOf(command, {"add_text", "text_style"})) {
    return {{"font_size", "character_spacing", "x", "y", "fade_in", "fade_out", "start"},
            {"text", "font", "color"},
            {"drop_shadow"}};
  }
  return {};
}

// Judges types only and drops the values it reads. A text in `start` of "trim" is refused here,
// but a start of 5 with an end of 2 passes, since the two are not compared.
AIAppControlResult<void> checkKinds(const QString& command, const AIControlArguments& arguments) {
  const KeyGroups groups = keyGroups(command);
  for (const char* key : groups.numbers) {
    if (const auto value = optionalNumberArgument(key, arguments); !value) return std::unexpected(value.error());
  }
  for (const char* key : groups.texts) {
    if (const auto value = optionalStringArgument(key, arguments); !value) return std::unexpected(value.error());
  }
  for (const char* key : groups.flags) {
    if (const auto value = optionalBoolArgument(key, arguments); !value) return std::unexpected(value.error());
  }
  return {};
}

bool isHexColor(const QString& text) {
  // The length test comes first, so front() is not reached on an empty text. "#1a2B3c" passes;
  // "#fff" fails for its length.
  if (text.size() != 7 || text.front() != QLatin1Char('#')) return false;
  return std::all_of(text.begin() + 1, text.end(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  });
}

AIAppControlResult<void> checkTextStyle(const AIControlArguments& arguments) {
  // The kinds were checked already; only given texts are judged.
  if (const auto font = optionalStringArgument("font", arguments); font && *font) {
    if (!availableTextFontNames().contains(**font)) {
      return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("Unknown text font; read video_editor for available fonts")));
    }
  }
  if (const auto color = optionalStringArgument("color", arguments); color && *color && !isHexColor(**color)) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("text color must use #RRGGBB")));
  }
  return {};
}

const VideoEditorClip* findClip(const VideoEditorModel& editor, const QUuid& id) {
  const auto& clips = editor.clips();
  const auto found = std::ranges::find(clips, id, &VideoEditorClip::id);
  return found == clips.end() ? nullptr : &*found;
}

// An unset id gives null just as an unknown one does, so callers need a single test for both.
const VideoEditorTrack* findTrack(const VideoEditorModel& editor, const std::optional<QUuid>& id) {
  if (!id) return nullptr;
  const auto& tracks = editor.tracks();
  const auto found = std::ranges::find(tracks, *id, &VideoEditorTrack::id);
  return found == tracks.end() ? nullptr : &*found;
}

AIAppControlError lockedClip() { return AIAppControlError::unavailable(QStringLiteral("The clip's track is locked")); }

// Works out which track the clip would land on and checks that the track suits it. The lock on the
// track the clip comes from is tested by the caller beforehand.
AIAppControlResult<void> checkMoveDestination(const VideoEditorModel& editor, const VideoEditorClip& clip,
                                              const AIControlArguments& arguments) {
  const auto before = optionalUUIDArgument("before", arguments);
  if (!before) return std::unexpected(before.error());
  const VideoEditorClip* beforeClip = *before ? findClip(editor, **before) : nullptr;
  // A clip cannot be placed before itself, so its own id is refused along with unknown ones.
  if (*before && (!beforeClip || **before == clip.id)) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("before must name another existing clip")));
  }
  const auto trackID = optionalUUIDArgument("track_id", arguments);
  if (!trackID) return std::unexpected(trackID.error());
  std::optional<QUuid> destination = *trackID;
  // A given track_id wins, then the track of the before clip, then the clip's own. With the clip
  // on track A, a before clip on track B and no track_id, the destination is B.
  if (!destination) destination = beforeClip && beforeClip->trackID ? beforeClip->trackID : clip.trackID;
  const VideoEditorTrack* track = findTrack(editor, destination);
  // The last condition catches a track_id that disagrees with `before`: track A with a before clip
  // on track B is refused. A before clip that has no track fails here as well, because its unset
  // id equals no track's id.
  if (!track || track->kind != clip.kind || (beforeClip && beforeClip->trackID != track->id)) {
    return std::unexpected(AIAppControlError::invalid(
        QStringLiteral("Destination must be a compatible track containing the before clip")));
  }
  // A track whose lock was never set counts as unlocked.
  if (track->locked.value_or(false)) {
    return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The destination track is locked")));
  }
  return {};
}

// The clip and every clip of its linked group.
bool linkedSetIsLocked(const VideoEditorModel& editor, const VideoEditorClip& link) {
  return std::ranges::any_of(editor.clips(), [&](const VideoEditorClip& clip) {
    // The group id must be set before it is compared. Two unset ids are equal, so without that
    // test all ungrouped clips would count as members of one group.
    const bool member = clip.id == link.id || (link.linkedGroupID && clip.linkedGroupID == link.linkedGroupID);
    return member && editor.isClipLocked(clip.id);
  });
}

AIAppControlResult<void> checkLinkedTitle(const VideoEditorModel& editor, const AIControlArguments& arguments) {
  const auto id = requiredUUIDArgument("id", arguments);
  if (!id) return std::unexpected(id.error());
  return checkTitleLinkUnlocked(editor, *id);
}

// Commands whose `id` must name an existing media clip that is not locked. A command missing from
// this list gets neither check.
const std::initializer_list<const char*> clipCommands = {
    "move_clip", "split",    "loop",  "trim",      "volume",         "mute",     "fades",
    "visual",    "equalizer", "reset_equalizer", "rotate", "flip_horizontal", "crop", "reset_crop",
    "playback_speed", "keyframe", "keyframe_delete", "detach_audio", "remove"};

}  // namespace

AIAppControlResult<void> checkTitleLinkUnlocked(const VideoEditorModel& editor, const QUuid& textClipID) {
  const auto& texts = editor.textClips();
  const auto text = std::ranges::find(texts, textClipID, &VideoEditorTextClip::id);
  // An unknown title passes, as does one without a link or, further down, one whose linked clip is
  // gone. Only locks are judged here.
  if (text == texts.end() || !text->linkedClipID) return {};
  const VideoEditorClip* link = findClip(editor, *text->linkedClipID);
  if (link && linkedSetIsLocked(editor, *link)) {
    return std::unexpected(AIAppControlError::unavailable(QStringLiteral("A linked clip's track is locked")));
  }
  return {};
}

AIAppControlResult<void> validateMediaEditCommand(const VideoEditorModel& editor, const QString& command,
                                                  const AIControlArguments& arguments) {
  // This has to run first: the font, colour and aspect checks below skip a value they cannot read,
  // so a number given as `font` would otherwise go unreported.
  if (const auto kinds = checkKinds(command, arguments); !kinds) return kinds;
  if (isOneOf(command, {"add_text", "text_style"})) {
    if (const auto style = checkTextStyle(arguments); !style) return style;
  }
  if (command == QLatin1String("crop")) {
    if (const auto aspect = optionalStringArgument("aspect", arguments);
        aspect && *aspect && !fromRawValue<VideoEditorCropAspect>(**aspect)) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("unknown crop aspect")));
    }
  }
  if (isOneOf(command, {"select_track", "delete_track", "duplicate_track"})) {
    const auto id = requiredUUIDArgument("id", arguments);
    if (!id) return std::unexpected(id.error());
    const VideoEditorTrack* track = findTrack(editor, *id);
    if (!track) return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown track ID; read video_editor again")));
    // Only deletion is limited. Selecting or duplicating a locked track passes, and with two
    // unlocked tracks one can go, after which the size of 1 blocks the next.
    if (command == QLatin1String("delete_track") && (track->locked.value_or(false) || editor.tracks().size() < 2)) {
      return std::unexpected(AIAppControlError::unavailable(
          QStringLiteral("Unlock the track before deleting it; the final track cannot be deleted")));
    }
  }
  if (isOneOf(command, {"switch_project", "delete_project"})) {
    const auto id = requiredUUIDArgument("id", arguments);
    if (!id) return std::unexpected(id.error());
    const auto summaries = editor.savedProjectSummaries();
    if (std::ranges::none_of(summaries, [&](const VideoEditorProjectSummary& s) { return s.id == *id; })) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown project ID; read video_editor again")));
    }
  }
  if (isOneOf(command, clipCommands)) {
    const auto id = requiredUUIDArgument("id", arguments);
    if (!id) return std::unexpected(id.error());
    const VideoEditorClip* clip = findClip(editor, *id);
    // Tested before the lock, so an unknown id is reported as unknown and checkMoveDestination
    // gets a clip it can dereference.
    if (!clip) return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown clip ID; read video_editor again")));
    if (editor.isClipLocked(*id)) return std::unexpected(lockedClip());
    if (command == QLatin1String("move_clip")) {
      if (const auto destination = checkMoveDestination(editor, *clip, arguments); !destination) return destination;
    }
  }
  // This command names its clip by `video_id`, which the check on `id` above does not cover.
  if (command == QLatin1String("interlink")) {
    const auto videoID = requiredUUIDArgument("video_id", arguments);
    if (!videoID) return std::unexpected(videoID.error());
    if (editor.isClipLocked(*videoID)) return std::unexpected(lockedClip());
  }
  // Restyling counts only when it also sets `start`. A new colour or font alone is accepted even
  // while a linked clip's track is locked.
  if (command == QLatin1String("move_text") ||
      (command == QLatin1String("text_style") && arguments.is_object() && arguments.contains("start"))) {
    if (const auto linked = checkLinkedTitle(editor, arguments); !linked) return linked;
  }
  return {};
}

}  // namespace Orvanta
