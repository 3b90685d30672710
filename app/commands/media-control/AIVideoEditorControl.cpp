/*
 * Carries out the media editor's assistant commands and answers each with a status line, a summary
 * or an error. handleModuleCommand sends white balance and project creation to their own
 * coroutines; other commands go first to handleVideoEditorMediaCommand and, if it leaves them, to
 * controlVideoEditor. That one tries handleVideoEditingControl, then validates, selects the clip
 * where needed and lets chain pick the function by command name. Those functions rely on the
 * validation having run. Apart from project creation, which saves for itself, replies pass through
 * answeredAfterSave, which compares the edit count taken before the command.
 */
#include "app/commands/media-control/AIVideoEditorControl.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include <QPointer>

#include "app/commands/media-control/AIMediaClipReferences.h"
#include "app/commands/media-control/AIMediaControlValidation.h"
#include "app/commands/media-control/AIMediaEditorReplies.h"
#include "app/commands/media-control/AIVideoEditingControl.h"
#include "app/commands/media-control/AIVideoEditorMediaCommands.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using Reply = AIControlReply;

// The commands whose edits must reach the named clip alone.
const std::initializer_list<const char*> preselectedCommands = {
    "trim", "volume", "mute", "fades", "visual", "equalizer", "reset_equalizer", "rotate", "flip_horizontal",
    "reset_crop"};

// The pointer leads into the editor's own list, so an edit to that list may leave it stale. Read
// what is needed before the first edit, or copy the clip as playbackSpeed and keyframe do. A null
// result means no clip has this id.
const VideoEditorClip* clipWithID(const VideoEditorModel& editor, const QUuid& id) {
  const auto& clips = editor.clips();
  const auto found = std::ranges::find(clips, id, &VideoEditorClip::id);
  return found == clips.end() ? nullptr : &*found;
}

const VideoEditorTextClip* textClipWithID(const VideoEditorModel& editor, const QUuid& id) {
  const auto& texts = editor.textClips();
  const auto found = std::ranges::find(texts, id, &VideoEditorTextClip::id);
  return found == texts.end() ? nullptr : &*found;
}

// One call's context: the editor and the command's arguments.
struct Call {
  // Both members are references, so a Call must stay within the synchronous controlVideoEditor
  // that builds it and must not be kept across a co_await.
  VideoEditorModel& editor;
  const AIControlArguments& arguments;

  // Built anew on each call, so it shows the editor after the edit when it is called last.
  Reply status() const { return editorStatusLine(editor); }
};

Reply setMode(Call& call) {
  const auto mode = requiredStringArgument("mode", call.arguments);
  if (!mode) return std::unexpected(mode.error());
  // The mode is compared in its normalized form, while addTrack compares its kind exactly as
  // given.
  const QString key = normalizedControlName(*mode);
  if (key != QLatin1String("audio") && key != QLatin1String("video")) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("mode must be audio or video")));
  }
  call.editor.setAudioMode(key == QLatin1String("audio"));
  return call.status();
}

Reply addTrack(Call& call) {
  const auto kind = requiredStringArgument("kind", call.arguments);
  if (!kind) return std::unexpected(kind.error());
  const auto refused = [] {
    return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("The requested video-editor track could not be added.")));
  };
  // Stays empty for an unknown kind, which then gets the same answer as a track the model declines
  // to add.
  std::optional<VideoEditorMediaKind> mediaKind;
  if (*kind == QLatin1String("video")) mediaKind = VideoEditorMediaKind::video;
  if (*kind == QLatin1String("audio")) mediaKind = VideoEditorMediaKind::audio;
  if (!mediaKind || !call.editor.addTrack(*mediaKind)) return refused();
  return call.status();
}

Reply moveClip(Call& call) {
  const auto id = requiredClipIDArgument(call.editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  const auto before = optionalUUIDArgument("before", call.arguments);
  if (!before) return std::unexpected(before.error());
  const auto trackID = optionalUUIDArgument("track_id", call.arguments);
  if (!trackID) return std::unexpected(trackID.error());
  // An absent track_id takes the overload without a track, so the model is not handed an empty
  // track id. An absent before is passed on as an empty optional in both cases.
  if (*trackID) {
    call.editor.moveClip(*id, *before, **trackID);
  } else {
    call.editor.moveClip(*id, *before);
  }
  return call.status();
}

Reply split(Call& call) {
  const auto id = requiredClipIDArgument(call.editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  const auto fraction = requiredNumberArgument("fraction", call.arguments);
  if (!fraction) return std::unexpected(fraction.error());
  // A cut too near an edge changes nothing and is no error.
  call.editor.splitClip(*id, *fraction);
  return call.status();
}

// Trims one video clip to a whole number of beats and duplicates it until count loops stand. The
// arguments and the clip's length are checked before the trim, so a refused loop leaves the
// timeline as it was.
Reply loop(Call& call, const AIControlProgress& progress) {
  VideoEditorModel& editor = call.editor;
  const auto id = requiredClipIDArgument(editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  const VideoEditorClip* clip = clipWithID(editor, *id);
  if (!clip || clip->kind != VideoEditorMediaKind::video) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("loop requires a video clip id")));
  }
  // The optional readers answer in two layers: a failed result is a bad value, an empty optional
  // is an absent argument. All three arguments are needed here, so absence is turned into its own
  // error.
  const auto count = optionalIntegerArgument("count", call.arguments);
  if (!count) return std::unexpected(count.error());
  if (!*count) return std::unexpected(AIAppControlError::missing(QStringLiteral("count")));
  const auto bpm = optionalNumberArgument("bpm", call.arguments);
  if (!bpm) return std::unexpected(bpm.error());
  if (!*bpm) return std::unexpected(AIAppControlError::missing(QStringLiteral("bpm")));
  const auto beats = optionalNumberArgument("beats_per_loop", call.arguments);
  if (!beats) return std::unexpected(beats.error());
  if (!*beats) return std::unexpected(AIAppControlError::missing(QStringLiteral("beats_per_loop")));
  if (**count < 2 || **count > 32 || **bpm < 20 || **bpm > 300 || !(**beats > 0)) {
    return std::unexpected(AIAppControlError::invalid(
        QStringLiteral("count must be 2...32, bpm 20...300, and beats_per_loop positive")));
  }
  // Beats to seconds: 4 beats at 120 BPM are 4 * 60 / 120 = 2 s.
  const double length = **beats * 60 / **bpm;
  const double clipLength = timelineLength(clip->timeMap);
  // The 0.01 s tolerance lets rounding pass: for a 2 s loop a clip of 1.995 s is accepted and one
  // of 1.98 s is refused. Within the tolerance on either side the clip is used at its present
  // length, without a trim.
  if (length > clipLength + 0.01) {
    return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("The clip is %1 seconds, shorter than the requested %2-second beat loop.")
            .arg(mediaSeconds(clipLength), mediaSeconds(length))));
  }
  // The end trim reaches the clip's edit targets (its selection, when it is
  // part of one) and leaves the selection as it is; only the clip is copied.
  if (length + 0.01 < clipLength) {
    // The loop length is in timeline seconds but the trim counts source seconds from the end, so
    // the time map converts first. For an untrimmed 10 s clip at normal speed and a 2 s loop,
    // sourceEnd is 2 and the end trim 8. Both clip fields are read before the call changes the
    // clip.
    const double sourceEnd = sourceTimeAt(clip->timeMap.segments, length);
    editor.setClipTrimEnd(*id, clip->sourceDuration - sourceEnd);
  }
  // The clip itself is the first loop, so a count of 4 makes three copies.
  for (std::int64_t copy = 1; copy < **count; ++copy) editor.duplicateClip(*id);
  // The progress callback may be empty, and calling an empty std::function throws.
  if (progress) {
    progress(QStringLiteral("Created %1 loops of %2 seconds (%3 beats each at %4 BPM).")
                 .arg(**count)
                 .arg(mediaSeconds(length), mediaSeconds(**beats), mediaSeconds(**bpm)));
  }
  return call.status();
}

Reply trim(Call& call) {
  const auto id = requiredClipIDArgument(call.editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  // Both trims are read before either is applied, so a bad end cannot leave a changed start
  // behind. An absent one leaves that side as it is.
  const auto start = optionalNumberArgument("start", call.arguments);
  if (!start) return std::unexpected(start.error());
  const auto end = optionalNumberArgument("end", call.arguments);
  if (!end) return std::unexpected(end.error());
  // The model keeps the trims within the source: an asked trim is clamped,
  // never refused.
  if (*start) call.editor.setClipTrimStart(*id, **start);
  if (*end) call.editor.setClipTrimEnd(*id, **end);
  return call.status();
}

Reply volume(Call& call) {
  const auto value = requiredNumberArgument("value", call.arguments);
  if (!value) return std::unexpected(value.error());
  const auto id = requiredClipIDArgument(call.editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  call.editor.setClipVolume(*id, *value);
  return call.status();
}

// Shared frame of mute and reset_equalizer: the edit runs only after the id has passed the
// audible-clip check, and its outcome shows in the status line alone.
Reply audibleEdit(Call& call, const std::function<void(const QUuid&)>& edit) {
  const auto id = requiredAudibleClipIDArgument(call.editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  edit(*id);
  return call.status();
}

Reply fades(Call& call) {
  const auto id = requiredClipIDArgument(call.editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  // As in trim, both values are read first. An absent fade keeps its length, while a given 0 is
  // passed on as a value.
  const auto fadeIn = optionalNumberArgument("in", call.arguments);
  if (!fadeIn) return std::unexpected(fadeIn.error());
  const auto fadeOut = optionalNumberArgument("out", call.arguments);
  if (!fadeOut) return std::unexpected(fadeOut.error());
  if (*fadeIn) call.editor.setClipFadeIn(*id, **fadeIn);
  if (*fadeOut) call.editor.setClipFadeOut(*id, **fadeOut);
  return call.status();
}

// Sets one gain, addressed either by band (0...30) or by one of five positions (0...4). A given
// band wins, and position is then not read at all; without a band, position is required.
Reply equalizer(Call& call) {
  const auto id = requiredAudibleClipIDArgument(call.editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  const auto gain = requiredNumberArgument("value", call.arguments);
  if (!gain) return std::unexpected(gain.error());
  const auto band = optionalIntegerArgument("band", call.arguments);
  if (!band) return std::unexpected(band.error());
  // After the block below either position is set or band holds a checked number. The choice of
  // setter relies on that when it dereferences one of them.
  std::optional<int> position;
  if (*band) {
    if (**band < 0 || **band > 30) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("equalizer band must be 0...30")));
    }
  } else {
    const auto asked = requiredIntegerArgument("position", call.arguments);
    if (!asked) return std::unexpected(asked.error());
    // The range must be checked before the narrowing cast and before the number is used as an
    // index into positionBands.
    if (*asked < 0 || *asked > 4) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("equalizer position must be 0...4")));
    }
    position = static_cast<int>(*asked);
  }
  const int stored =
      position ? VideoEditorEqualizer::positionBands[static_cast<std::size_t>(*position)] : static_cast<int>(**band);
  if (position) {
    call.editor.setClipEqualizerPosition(*position, *id, *gain);
  } else {
    call.editor.setClipEqualizerBand(stored, *id, *gain);
  }
  return call.status();
}

// The video counterpart of audibleEdit, used by visual, rotate, flip_horizontal and reset_crop.
// The edit is called at most once, and only with an id that passed the video-clip check.
Reply videoEdit(Call& call, const std::function<void(const QUuid&)>& edit) {
  const auto id = requiredVideoClipIDArgument(call.editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  edit(*id);
  return call.status();
}

Reply visual(Call& call) {
  struct Value {
    const char* key;
    void (VideoEditorModel::*setter)(const QUuid&, double);
  };
  // The table ties each argument name to its setter. Giving opacity and exposure makes two calls,
  // in table order, and leaves brightness and saturation alone.
  const Value values[] = {{"opacity", &VideoEditorModel::setClipOpacity},
                          {"brightness", &VideoEditorModel::setClipBrightness},
                          {"exposure", &VideoEditorModel::setClipExposure},
                          {"saturation", &VideoEditorModel::setClipSaturation}};
  return videoEdit(call, [&](const QUuid& id) {
    // The validation has checked every given value as a finite number.
    for (const auto& value : values) {
      const auto asked = optionalNumberArgument(value.key, call.arguments);
      // The outer parentheses are required, because a function call binds tighter than the
      // member-pointer operator.
      if (asked && *asked) (call.editor.*value.setter)(id, **asked);
    }
  });
}

// --- Keyframes ---

AIAppControlResult<VideoEditorKeyframeCurve> keyframeCurveArgument(const AIControlArguments& arguments,
                                                                   VideoEditorKeyframeCurve curve) {
  // The curve comes in by value as the starting point, and the given arguments are laid over it.
  // New keyframes start from defaultKeyframeCurve, an edited one from its own curve, so leaving an
  // argument out means "default" in the first case and "unchanged" in the second.
  const auto easing = optionalStringArgument("easing", arguments);
  if (!easing) return std::unexpected(easing.error());
  if (*easing) {
    if (**easing != QLatin1String("linear") && **easing != QLatin1String("eased")) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("easing must be linear or eased")));
    }
    curve.eased = **easing == QLatin1String("eased");
  }
  // Each pair holds a pointer into the local copy, so writing through it changes the curve that is
  // returned. Handles do not switch easing on: eased changes only through the easing argument.
  for (auto [key, field] : {std::pair{"x1", &curve.x1}, std::pair{"y1", &curve.y1}, std::pair{"x2", &curve.x2},
                            std::pair{"y2", &curve.y2}}) {
    const auto value = optionalNumberArgument(key, arguments);
    if (!value) return std::unexpected(value.error());
    if (*value) *field = **value;
  }
  const auto unit = [](double value) { return value >= 0 && value <= 1; };
  // The merged curve is checked, not the arguments alone. On the default curve an x1 of 0.8 by
  // itself is refused, because x2 stays at 0.67; sending x2 as 0.9 with it passes.
  if (!unit(curve.x1) || !unit(curve.y1) || !unit(curve.x2) || !unit(curve.y2) || curve.x1 > curve.x2 ||
      curve.y1 > curve.y2) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("easing handles must be ordered, normalized 0...1")));
  }
  return curve;
}

// Linear, handles at a third and two thirds.
constexpr VideoEditorKeyframeCurve defaultKeyframeCurve{false, 0.33, 0, 0.67, 1};

AIAppControlResult<void> checkClipTime(const VideoEditorClip& clip, double time) {
  // The time counts from the clip's start in timeline seconds, and both ends are allowed. The
  // length comes from the time map, so it follows the clip's speed: 10 s of source at a steady
  // double speed accept times up to 5.
  if (time >= 0 && time <= timelineLength(clip.timeMap)) return {};
  return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("time must be within the clip's current timeline duration")));
}

// Turns the model's empty answer into an error that carries the editor's own feedback, or a fixed
// text when there is none.
AIAppControlResult<QUuid> addedKeyframe(VideoEditorModel& editor, std::optional<QUuid> keyframe) {
  if (keyframe) return *keyframe;
  return std::unexpected(
      AIAppControlError::unavailable(oneLineText(editor.feedback().value_or(QStringLiteral("Keyframe could not be added")))));
}

// Sets aspect, scale and view offset for a whole clip or, when time is given, stores the offset as
// a pan keyframe. Aspect and scale apply to the whole clip in both cases.
Reply crop(Call& call) {
  VideoEditorModel& editor = call.editor;
  const auto id = requiredVideoClipIDArgument(editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  const auto time = optionalNumberArgument("time", call.arguments);
  if (!time) return std::unexpected(time.error());
  const auto curve = keyframeCurveArgument(call.arguments, defaultKeyframeCurve);
  if (!curve) return std::unexpected(curve.error());
  // The time is checked before the selection below, so a time outside the clip changes nothing.
  // The dereference counts on requiredVideoClipIDArgument having found the clip in this editor.
  if (*time) {
    if (const auto inside = checkClipTime(*clipWithID(editor, *id), **time); !inside) {
      return std::unexpected(inside.error());
    }
  }
  // setCropAspect, setCropScale and setCropOffset take no clip id, so the clip has to be the sole
  // selection before they are called.
  editor.selectClip(*id, VideoEditorSelecting::alone);
  const auto aspectText = optionalStringArgument("aspect", call.arguments);
  if (!aspectText) return std::unexpected(aspectText.error());
  if (*aspectText) {
    const auto aspect = fromRawValue<VideoEditorCropAspect>(**aspectText);
    if (!aspect) return std::unexpected(AIAppControlError::invalid(QStringLiteral("unknown crop aspect")));
    editor.setCropAspect(*aspect);
  }
  // The validation has checked these as finite numbers.
  if (const auto scale = optionalNumberArgument("scale", call.arguments); scale && *scale) editor.setCropScale(**scale);
  // The star removes only the result layer. x and y remain optionals, which keeps an absent axis
  // apart from a given 0.
  const auto x = *optionalNumberArgument("x", call.arguments);
  const auto y = *optionalNumberArgument("y", call.arguments);
  // The keyframe gets x and y as they came, absent axes included. The reply then ends here, so the
  // clip-wide offset below is not touched.
  if (*time) {
    const auto keyframe =
        addedKeyframe(editor, editor.addKeyframe(VideoEditorKeyframeProperty::cropPan, *id, *time, x, y, *curve));
    if (!keyframe) return std::unexpected(keyframe.error());
    return QStringLiteral("Set crop pan keyframe %1. Scale remains clip-wide.").arg(mediaIDText(*keyframe));
  }
  // One axis alone keeps the other where the preview shows it: with the view at (0.3, 0.1), an x
  // of 0.2 sets (0.2, 0.1). With neither, the offset is not written at all.
  if (x || y) {
    const VideoEditorPoint shown = editor.previewOffset();
    editor.setCropOffset(x.value_or(shown.x), y.value_or(shown.y));
  }
  // Read again after the edits, so the reply reports what the clip now holds and not what was
  // asked for. Without a selected clip it falls back to scale 1 and offset 0.
  const auto selected = editor.selectedClip();
  return QStringLiteral("Updated crop for video clip %1: aspect %2, scale %3, view x %4, view y %5.")
      .arg(mediaIDText(*id), rawValueString(editor.cropAspect()), mediaSeconds(selected ? selected->cropScale : 1),
           mediaSeconds(selected ? selected->cropOffset.x : 0), mediaSeconds(selected ? selected->cropOffset.y : 0));
}

// Without time this sets the clip's base speed; with time it adds a speed keyframe and leaves the
// base rate alone.
Reply playbackSpeed(Call& call) {
  VideoEditorModel& editor = call.editor;
  const auto id = requiredClipIDArgument(editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  // A copy, because the checks and the fallback rate further down must not depend on the editor's
  // list once edits begin.
  const VideoEditorClip clip = *clipWithID(editor, *id);
  const auto rateArgument = optionalNumberArgument("rate", call.arguments);
  if (!rateArgument) return std::unexpected(rateArgument.error());
  // An absent rate means the current one, so preserve_pitch can be changed by itself without
  // altering the speed.
  const double rate = rateArgument->value_or(clip.animation.rate);
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(rate >= 0.1 && rate <= 4)) return std::unexpected(AIAppControlError::invalid(QStringLiteral("rate must be 0.1...4")));
  const auto time = optionalNumberArgument("time", call.arguments);
  if (!time) return std::unexpected(time.error());
  const auto curve = keyframeCurveArgument(call.arguments, defaultKeyframeCurve);
  if (!curve) return std::unexpected(curve.error());
  if (*time) {
    if (const auto inside = checkClipTime(clip, **time); !inside) return std::unexpected(inside.error());
  }
  editor.selectClip(*id, VideoEditorSelecting::alone);
  const auto pitch = optionalBoolArgument("preserve_pitch", call.arguments);
  if (!pitch) return std::unexpected(pitch.error());
  // preserve_pitch is passed on as an optional, so the model can tell "not given" from false.
  if (!*time) {
    editor.setClipSpeed(*id, rate, *pitch);
    return QStringLiteral("Set base playback rate to %1\u00d7. Existing speed keyframes, if any, override base speed.")
        .arg(QString::number(rate, 'f', 2));
  }
  // Pitch belongs to the whole clip and not to a keyframe, so it is set through setClipSpeed with
  // the rate the clip already has. For a base rate of 1 with rate 2, time 3 and preserve_pitch
  // true, this calls setClipSpeed with 1 and true, and the 2 goes only into the keyframe at 3 s.
  if (*pitch) {
    const auto selected = editor.selectedClip();
    editor.setClipSpeed(*id, selected ? selected->animation.rate : clip.animation.rate, *pitch);
  }
  // Speed has a single value, so the second coordinate is empty; crop fills both for its pan.
  const auto keyframe =
      addedKeyframe(editor, editor.addKeyframe(VideoEditorKeyframeProperty::speed, *id, *time, rate, std::nullopt, *curve));
  if (!keyframe) return std::unexpected(keyframe.error());
  return QStringLiteral("Set speed keyframe %1. Read video_editor for updated duration and keyframe times.")
      .arg(mediaIDText(*keyframe));
}

// Edits or deletes one existing keyframe. Both need the clip, the property and the keyframe id to
// agree before anything changes.
Reply keyframe(Call& call, bool deletes) {
  VideoEditorModel& editor = call.editor;
  const auto id = requiredClipIDArgument(editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  const auto unknown = [] {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("unknown keyframe or property")));
  };
  const auto propertyText = requiredStringArgument("property", call.arguments);
  if (!propertyText) return std::unexpected(propertyText.error());
  const auto property = fromRawValue<VideoEditorKeyframeProperty>(*propertyText);
  if (!property) return unknown();
  const auto keyframeText = requiredStringArgument("keyframe_id", call.arguments);
  if (!keyframeText) return std::unexpected(keyframeText.error());
  // A malformed id gets the same answer as a well-formed one that names no keyframe.
  const auto keyframeID = canonicalUUID(*keyframeText);
  if (!keyframeID) return unknown();
  // Held by value, so the keyframe found below is read from this copy and not from the list that
  // the delete or the edit changes.
  const VideoEditorClip clip = *clipWithID(editor, *id);
  const auto& list = keyframesOf(clip, *property);
  // Only the named property's keyframes are searched, so the id of a speed keyframe given with the
  // crop pan property counts as unknown.
  const auto found = std::ranges::find(list, *keyframeID, &VideoEditorKeyframe::id);
  if (found == list.end()) return unknown();
  if (deletes) {
    editor.deleteKeyframe(*keyframeID, *property, *id);
    return QStringLiteral("Deleted keyframe %1.").arg(mediaIDText(*keyframeID));
  }
  // Starting from the stored keyframe makes the edit partial: each argument that is left out keeps
  // its present value.
  VideoEditorKeyframe edited = *found;
  const auto time = optionalNumberArgument("time", call.arguments);
  if (!time) return std::unexpected(time.error());
  if (*time) {
    if (!(**time >= 0 && **time <= timelineLength(clip.timeMap))) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("time must be within the clip")));
    }
    // Keyframes hold source time while the argument is in the clip's timeline seconds, hence the
    // conversion. On an untrimmed clip at a steady double speed, 3 s on the timeline is 6 s in the
    // source. Storing the argument directly would misplace the keyframe on a clip whose speed is
    // not 1 or whose start is trimmed.
    edited.time = sourceTimeAt(clip.timeMap.segments, **time);
  }
  for (auto [key, field] : {std::pair{"value", &edited.value}, std::pair{"y", &edited.y}}) {
    const auto value = optionalNumberArgument(key, call.arguments);
    if (!value) return std::unexpected(value.error());
    if (*value) *field = **value;
  }
  const auto curve = keyframeCurveArgument(call.arguments, edited.curve);
  if (!curve) return std::unexpected(curve.error());
  edited.curve = *curve;
  // The three calls work in sequence through state kept in the editor: the commit takes no
  // arguments, so it depends on the draft and the selection made just before it. They come after
  // the last check, so a refused argument leaves no half-made draft.
  editor.selectKeyframe(*keyframeID, *property, *id);
  editor.updateKeyframeDraft(edited);
  editor.commitKeyframeEdit();
  return QStringLiteral("Updated keyframe %1.").arg(mediaIDText(*keyframeID));
}

// --- Titles ---

QString textClipSummary(const VideoEditorModel& editor, const QUuid& id, const char* verb) {
  const VideoEditorTextClip* text = textClipWithID(editor, id);
  // The title may be gone by the time it is described; the status line is then the answer, and no
  // null pointer is read.
  if (!text) return editorStatusLine(editor);
  return QStringLiteral("%1 text clip %2: %3; timeline %4 seconds; position x %5, y %6; font %7 %8 pt; linked video %9.")
      .arg(QString::fromLatin1(verb), mediaIDText(id), oneLineText(text->text), mediaSeconds(text->timelineStart),
           mediaSeconds(text->position.x), mediaSeconds(text->position.y), oneLineText(text->fontName),
           mediaSeconds(text->fontSize),
           text->linkedClipID ? mediaIDText(*text->linkedClipID) : QStringLiteral("none"));
}

// The title style arguments, all read before the first change.
struct TextStyle {
  // An empty field means that the argument was absent and the property stays as it is. A fade of 0
  // or a drop shadow of false is a given value and is applied.
  std::optional<QString> text, font, color;
  std::optional<double> fontSize, spacing, x, y, fadeIn, fadeOut, start;
  std::optional<bool> dropShadow;
};

// Stops at the first bad argument and returns its error, touching no title. addText and text_style
// share it, and applyTextStyle takes the result.
AIAppControlResult<TextStyle> textStyleArguments(const AIControlArguments& arguments) {
  TextStyle style;
  const auto readText = [&](const char* key, std::optional<QString>& into) -> AIAppControlResult<void> {
    const auto value = optionalStringArgument(key, arguments);
    if (!value) return std::unexpected(value.error());
    // The optional is copied whole, so an absent argument arrives as an empty field and is not an
    // error.
    into = *value;
    return {};
  };
  const auto readNumber = [&](const char* key, std::optional<double>& into) -> AIAppControlResult<void> {
    const auto value = optionalNumberArgument(key, arguments);
    if (!value) return std::unexpected(value.error());
    into = *value;
    return {};
  };
  if (auto r = readText("text", style.text); !r) return std::unexpected(r.error());
  if (auto r = readText("font", style.font); !r) return std::unexpected(r.error());
  if (auto r = readNumber("font_size", style.fontSize); !r) return std::unexpected(r.error());
  if (auto r = readNumber("character_spacing", style.spacing); !r) return std::unexpected(r.error());
  if (auto r = readText("color", style.color); !r) return std::unexpected(r.error());
  const auto shadow = optionalBoolArgument("drop_shadow", arguments);
  if (!shadow) return std::unexpected(shadow.error());
  style.dropShadow = *shadow;
  if (auto r = readNumber("x", style.x); !r) return std::unexpected(r.error());
  if (auto r = readNumber("y", style.y); !r) return std::unexpected(r.error());
  if (auto r = readNumber("fade_in", style.fadeIn); !r) return std::unexpected(r.error());
  if (auto r = readNumber("fade_out", style.fadeOut); !r) return std::unexpected(r.error());
  if (auto r = readNumber("start", style.start); !r) return std::unexpected(r.error());
  return style;
}

void applyTextStyle(VideoEditorModel& editor, const QUuid& id, const TextStyle& style) {
  if (style.text) editor.setTextClipText(id, *style.text);
  if (style.font) editor.setTextClipFont(id, *style.font);
  if (style.fontSize) editor.applyTextFontSize(id, *style.fontSize);
  if (style.spacing) editor.applyTextSpacing(id, *style.spacing);
  // Colours are handed over in upper case, so "#ffaa00" reaches the model as "#FFAA00".
  if (style.color) editor.setTextClipColor(id, style.color->toUpper());
  if (style.dropShadow) editor.applyTextDropShadow(id, *style.dropShadow);
  // Position is set as a pair, so an axis that was not given is filled from the title's present
  // position. That position is copied out before the edit; if the title is not found, the missing
  // axis becomes the default point's value.
  if (style.x || style.y) {
    const VideoEditorTextClip* text = textClipWithID(editor, id);
    const VideoEditorPoint current = text ? text->position : VideoEditorPoint{};
    editor.applyTextPosition(id, style.x.value_or(current.x), style.y.value_or(current.y));
  }
  if (style.fadeIn) editor.setTextFadeIn(id, *style.fadeIn);
  if (style.fadeOut) editor.setTextFadeOut(id, *style.fadeOut);
  if (style.start) editor.moveTextClip(id, *style.start);
  // Comes last and runs even when no style field was given, so the title ends up as the sole
  // selection either way.
  editor.selectTextClip(id, VideoEditorSelecting::alone);
}

Reply addText(Call& call) {
  VideoEditorModel& editor = call.editor;
  // Read before the title is made, so a bad style argument does not leave an unstyled title on the
  // timeline.
  const auto style = textStyleArguments(call.arguments);
  if (!style) return std::unexpected(style.error());
  // addTextClip is not asked for an id, so the new title is recognised by the selection. If none
  // was added, the selection may still name an older title; the ids noted beforehand expose that
  // case, and the older title is not restyled by mistake.
  QSet<QUuid> known;
  for (const auto& text : editor.textClips()) known.insert(text.id);
  editor.addTextClip();
  const auto added = editor.makeUndoState().selectedTextClipID;
  if (!added || known.contains(*added)) {
    return std::unexpected(AIAppControlError::unavailable(
        oneLineText(editor.feedback().value_or(QStringLiteral("A text clip requires video in the timeline.")))));
  }
  applyTextStyle(editor, *added, *style);
  return textClipSummary(editor, *added, "Added");
}

// Handles seven title commands. The id is resolved first for all of them, and whatever matches no
// branch is treated as text_style, so chain must pass in only the names it lists.
Reply textCommand(Call& call, const QString& command) {
  VideoEditorModel& editor = call.editor;
  const auto id = requiredTextClipIDArgument(editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  if (command == QLatin1String("select_text")) {
    editor.selectTextClip(*id, VideoEditorSelecting::alone);
    return call.status();
  }
  if (command == QLatin1String("remove_text")) {
    editor.removeTextClip(*id);
    return call.status();
  }
  if (command == QLatin1String("unlink_text")) {
    editor.unlinkTextClip(*id);
    return textClipSummary(editor, *id, "Unlinked");
  }
  if (command == QLatin1String("duplicate_text")) {
    editor.duplicateTextClip(*id);
    // Success is read from the selection: the copy is expected to be selected, so no selection or
    // the source's own id means that nothing was duplicated.
    const auto copy = editor.makeUndoState().selectedTextClipID;
    if (!copy || *copy == *id) {
      return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The text clip could not be duplicated.")));
    }
    return textClipSummary(editor, *copy, "Duplicated");
  }
  if (command == QLatin1String("move_text")) {
    const auto seconds = requiredNumberArgument("seconds", call.arguments);
    if (!seconds) return std::unexpected(seconds.error());
    editor.moveTextClip(*id, *seconds);
    return textClipSummary(editor, *id, "Moved");
  }
  if (command == QLatin1String("text_fades")) {
    // The validation has checked both as finite numbers.
    if (const auto fadeIn = optionalNumberArgument("in", call.arguments); fadeIn && *fadeIn) editor.setTextFadeIn(*id, **fadeIn);
    if (const auto fadeOut = optionalNumberArgument("out", call.arguments); fadeOut && *fadeOut) {
      editor.setTextFadeOut(*id, **fadeOut);
    }
    return textClipSummary(editor, *id, "Updated");
  }
  // text_style
  const auto style = textStyleArguments(call.arguments);
  if (!style) return std::unexpected(style.error());
  applyTextStyle(editor, *id, *style);
  return textClipSummary(editor, *id, "Updated");
}

// Links exactly one video clip with one title. Both ids are looked up before the selection
// changes, so an unknown title leaves the user's selection as it was.
Reply interlink(Call& call) {
  VideoEditorModel& editor = call.editor;
  const auto videoID = requiredUUIDArgument("video_id", call.arguments);
  if (!videoID) return std::unexpected(videoID.error());
  const VideoEditorClip* video = clipWithID(editor, *videoID);
  if (!video || video->kind != VideoEditorMediaKind::video) {
    return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("Video clip %1 was not found. Read video_editor again.").arg(mediaIDText(*videoID))));
  }
  const auto textID = requiredUUIDArgument("text_id", call.arguments);
  if (!textID) return std::unexpected(textID.error());
  if (!textClipWithID(editor, *textID)) return std::unexpected(textClipNotFound(*textID));
  // interlinkSelectedClips takes no ids and works on the selection. Selecting the video alone
  // clears what was selected before, and the title must then be added with extending, since
  // selecting it alone would not keep the pair together.
  editor.selectClip(*videoID, VideoEditorSelecting::alone);
  editor.selectTextClip(*textID, VideoEditorSelecting::extending);
  editor.interlinkSelectedClips();
  return QStringLiteral("Interlinked video clip %1 and text clip %2.").arg(mediaIDText(*videoID), mediaIDText(*textID));
}

Reply detachAudio(Call& call) {
  VideoEditorModel& editor = call.editor;
  const auto id = requiredClipIDArgument(editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  const VideoEditorClip* clip = clipWithID(editor, *id);
  if (!clip || clip->kind != VideoEditorMediaKind::video || !clip->hasAudio || !clip->includesAudio) {
    return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("detach_audio requires a video clip with attached audio")));
  }
  // The number of clips beforehand is one of two signs of success: 3 clips should have become 4,
  // and the selection should have moved to the new audio clip. If either is missing, the editor's
  // feedback is answered as the error.
  const std::size_t before = editor.clips().size();
  editor.detachAudio(*id);
  const auto selected = editor.selectedClip();
  if (editor.clips().size() == before || !selected || selected->id == *id) {
    return std::unexpected(
        AIAppControlError::unavailable(oneLineText(editor.feedback().value_or(QStringLiteral("The audio could not be detached.")))));
  }
  // The position is looked up after the edit, for the new clip; a clip without a timeline position
  // is reported at 0 seconds.
  return QStringLiteral("Detached audio as clip %1 at %2 seconds.")
      .arg(mediaIDText(selected->id), mediaSeconds(editor.timelinePosition(selected->id).value_or(0)));
}

Reply clipboardOrRemoval(Call& call, const QString& command) {
  VideoEditorModel& editor = call.editor;
  const auto id = requiredClipIDArgument(editor, call.arguments);
  if (!id) return std::unexpected(id.error());
  // The tests need no else, because chain passes in only these four names and at most one of them
  // matches.
  if (command == QLatin1String("select")) editor.selectClip(*id, VideoEditorSelecting::alone);
  if (command == QLatin1String("copy")) editor.copyClip(*id);
  if (command == QLatin1String("remove")) editor.removeClip(*id);
  // A locked track declines the copy; the status line shows the timeline as it is.
  if (command == QLatin1String("duplicate")) editor.duplicateClip(*id);
  return call.status();
}

// Maps a command name to its function. It expects validateMediaEditCommand to have passed already:
// some branches dereference argument results without testing them, so calling it without that step
// could read an id that is not there.
Reply chain(Call& call, const QString& command, const AIControlProgress& progress) {
  VideoEditorModel& editor = call.editor;
  const auto is = [&](const char* name) { return command == QLatin1String(name); };
  if (is("set_mode")) return setMode(call);
  // The grouped names are tested again inside the called function, so a new name has to be added
  // in both places.
  if (isOneOf(command, {"select", "duplicate", "copy", "remove"})) return clipboardOrRemoval(call, command);
  if (isOneOf(command, {"select_text", "duplicate_text", "remove_text", "unlink_text", "move_text", "text_style",
                        "text_fades"})) {
    return textCommand(call, command);
  }
  if (isOneOf(command, {"select_track", "duplicate_track", "delete_track"})) {
    // The validation found the track.
    const QUuid id = *requiredUUIDArgument("id", call.arguments);
    if (is("select_track")) editor.selectTrack(id, VideoEditorSelecting::alone);
    if (is("delete_track")) editor.deleteTrack(id);
    // Select and delete go straight to the status line, while a declined duplicate is answered as
    // an error.
    if (is("duplicate_track") && !editor.duplicateTrack(id)) {
      return std::unexpected(
          AIAppControlError::unavailable(QStringLiteral("The requested video-editor track could not be duplicated.")));
    }
    return call.status();
  }
  if (is("add_track")) return addTrack(call);
  if (is("move_clip")) return moveClip(call);
  if (is("split")) return split(call);
  if (is("loop")) return loop(call, progress);
  if (is("trim")) return trim(call);
  if (is("volume")) return volume(call);
  // This is a toggle: sending mute twice brings the clip back to its first state.
  if (is("mute")) return audibleEdit(call, [&](const QUuid& id) { editor.toggleClipMute(id); });
  if (is("fades")) return fades(call);
  if (is("visual")) return visual(call);
  if (is("equalizer")) return equalizer(call);
  if (is("reset_equalizer")) return audibleEdit(call, [&](const QUuid& id) { editor.resetClipEqualizer(id); });
  if (is("rotate")) return videoEdit(call, [&](const QUuid& id) { editor.rotateClip(id); });
  if (is("flip_horizontal")) return videoEdit(call, [&](const QUuid& id) { editor.flipClip(id); });
  if (is("crop")) return crop(call);
  if (is("playback_speed")) return playbackSpeed(call);
  // The flag decides between deletion and edit, so the lookup of clip, property and keyframe stays
  // the same for both.
  if (is("keyframe") || is("keyframe_delete")) return keyframe(call, is("keyframe_delete"));
  if (is("add_text")) return addText(call);
  if (is("interlink")) return interlink(call);
  if (is("paste")) {
    editor.pasteClips();
    return call.status();
  }
  if (is("detach_audio")) return detachAudio(call);
  if (is("play") || is("pause") || is("undo")) {
    // The outcome is not checked: a play the model refuses (a timeline that
    // is empty, building or exporting) and an undo with an empty history
    // change nothing, and the status line says how the editor stands.
    if (is("play")) editor.play();
    if (is("pause")) editor.pause();
    if (is("undo")) editor.undo();
    return call.status();
  }
  if (is("seek")) {
    const auto seconds = requiredNumberArgument("seconds", call.arguments);
    if (!seconds) return std::unexpected(seconds.error());
    editor.seek(*seconds);
    return call.status();
  }
  if (is("reset_crop")) {
    return videoEdit(call, [&](const QUuid& id) {
      // resetCrop takes no id and works on the selected clip, so the selection must come before
      // it.
      editor.selectClip(id, VideoEditorSelecting::alone);
      editor.resetCrop();
    });
  }
  if (is("clear")) {
    editor.clearTimeline();
    return call.status();
  }
  if (is("rename_project")) {
    const auto name = requiredStringArgument("name", call.arguments);
    if (!name) return std::unexpected(name.error());
    editor.renameProject(*name);
    return call.status();
  }
  if (is("split_at_cursor")) {
    // Asked beforehand because the outcome of splitAtPlayhead is not read; without this test a
    // split that is not possible would be answered like a finished one.
    if (!editor.canSplitAtPlayhead()) {
      return std::unexpected(AIAppControlError::unavailable(
          QStringLiteral("No selected unlocked media track can be split at the playhead.")));
    }
    editor.splitAtPlayhead();
    return call.status();
  }
  if (is("switch_project") || is("delete_project")) {
    // Relies on the validation having found a well-formed id, as the track commands above do.
    const QUuid id = *requiredUUIDArgument("id", call.arguments);
    if (is("switch_project")) editor.openProject(id);
    if (is("delete_project")) editor.deleteProject(id);
    return call.status();
  }
  // Reached only when no branch above took the command; the name is put on one line for the
  // message.
  return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("unsupported video editor command '%1'").arg(oneLineText(command))));
}

AIAppControlError editorUnavailable() {
  return AIAppControlError::unavailable(QStringLiteral("The media editor is not available."));
}

// A new project opens once the open one is saved, so its making is awaited
// before the name goes to it; the answer comes once both are on disk.
QCoro::Task<AIControlReply> newOrDuplicateProject(VideoEditorModel& editorRef, AIControlArguments arguments,
                                                  bool duplicates) {
  // Read before any project is made, so a bad name argument does not leave a new project behind.
  const auto name = optionalStringArgument("name", arguments);
  if (!name) co_return std::unexpected(name.error());
  QPointer<VideoEditorModel> editor(&editorRef);
  // Remembered so that success can be judged twice: the call must report true and the current
  // project must have changed. The same id afterwards is treated as a failure.
  const QUuid before = editor->currentProjectID();
  bool opened = false;
  if (duplicates) {
    opened = editor->duplicateCurrentProject();
  } else {
    // Only the new project has to be awaited; the duplicate answers at once.
    auto starting = editor->startNewProject();
    opened = co_await starting;
  }
  // The editor may have been destroyed during the wait, and the reads below would then go through
  // a null pointer.
  if (!editor) co_return std::unexpected(editorUnavailable());
  if (!opened || editor->currentProjectID() == before) {
    co_return std::unexpected(AIAppControlError::unavailable(
        oneLineText(editor->feedback().value_or(QStringLiteral("The project could not be saved.")))));
  }
  // Renaming comes before the save so that the file written holds the asked name.
  if (*name) editor->renameProject(**name);
  auto saving = editor->saveProjectOffThread();
  const auto saved = co_await saving;
  if (!editor) co_return std::unexpected(editorUnavailable());
  // At this point the project exists and is open, so the error says so; a bare failure could lead
  // the caller to make a second one.
  if (!saved) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("Project '%1' was made and opened, but it could not be saved: %2")
            .arg(oneLineText(editor->projectName()), oneLineText(saved.error()))));
  }
  co_return editorStatusLine(*editor);
}

// An edit is answered once the project holding it is on disk; after a failed
// load nothing is saved, so an edit made then is answered as not saved.
QCoro::Task<AIControlReply> answeredAfterSave(QPointer<VideoEditorModel> editor, std::uint64_t editsBefore,
                                              AIControlReply reply) {
  // A count that has moved from 7 to 8 shows that the command did change the project, so success
  // would be misleading while its load error stands. With an unchanged count, as after a selection
  // or a listing that makes no edit, the reply goes on to the next test.
  if (reply && editor && editor->projectLoadError() && editor->projectEditCount() != editsBefore) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("The change was made, but the project could not be saved: %1")
            .arg(oneLineText(editor->feedback().value_or(editor->projectLoadError()->description)))));
  }
  // A failed reply, a destroyed editor or a project with nothing left to save needs no wait. The
  // editor is tested before it is asked about pending saves, and the order must stay so.
  if (!reply || !editor || !editor->hasPendingProjectSave()) co_return reply;
  auto saving = editor->saveProjectOffThread();
  const auto saved = co_await saving;
  // Only the save's own result is used after the wait, so the editor does not have to be tested
  // again here.
  if (!saved) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("The change was made, but the project could not be saved: %1").arg(oneLineText(saved.error()))));
  }
  co_return reply;
}

}  // namespace

AIControlReply controlVideoEditor(AppModel& model, VideoEditorModel& editor, const QString& command,
                                  const AIControlArguments& arguments, const AIControlProgress& progress) {
  // Comes first because the editing set checks its own arguments. A command it takes is answered
  // here, without the validation and the preselection below.
  if (auto handled = handleVideoEditingControl(model, editor, command, arguments)) return std::move(*handled);
  // Must run before the selection and before chain, both of which assume a known command with
  // usable arguments.
  if (const auto valid = validateMediaEditCommand(editor, command, arguments); !valid) {
    return std::unexpected(valid.error());
  }
  // Selected alone before the branch's own checks, so the edit reaches this
  // clip only; a check that fails after it leaves the clip selected.
  if (isOneOf(command, preselectedCommands)) {
    const auto id = requiredUUIDArgument("id", arguments);
    if (!id) return std::unexpected(id.error());
    editor.selectClip(*id, VideoEditorSelecting::alone);
  }
  Call call{editor, arguments};
  return chain(call, command, progress);
}

// The command, its arguments and the callback are taken by value, so they live in the coroutine
// frame and outlast the caller's own objects across the waits.
QCoro::Task<AIControlReply> AIVideoEditorControl::handleModuleCommand(AppModel& model, QString command,
                                                                      AIControlArguments arguments,
                                                                      AIControlProgress progress, std::stop_token stop) {
  // The cast gives null both when there is no editor and when the object is of another type; both
  // are answered as unavailable.
  auto* editor = dynamic_cast<VideoEditorModel*>(model.videoEditor());
  if (!editor) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The media editor is not available.")));
  const QPointer<VideoEditorModel> guarded(editor);
  // Has to be read before any command runs, since answeredAfterSave finds an edit only by
  // comparing with this number.
  const std::uint64_t editsBefore = editor->projectEditCount();
  if (command == QLatin1String("white_balance")) {
    auto balancing = runWhiteBalanceControl(model, *editor, arguments, stop);
    auto balanced = co_await balancing;
    auto answering = answeredAfterSave(guarded, editsBefore, std::move(balanced));
    co_return co_await answering;
  }
  // These two go past answeredAfterSave, because newOrDuplicateProject saves the project itself
  // before it answers.
  if (command == QLatin1String("new_project") || command == QLatin1String("duplicate_project")) {
    auto making = newOrDuplicateProject(*editor, arguments, command == QLatin1String("duplicate_project"));
    co_return co_await making;
  }
  auto handling = handleVideoEditorMediaCommand(model, *editor, command, arguments, progress, std::move(stop));
  auto waited = co_await handling;
  // The media command may have waited long enough for the editor to be destroyed, and guarded is
  // dereferenced on the next line.
  if (!guarded) co_return std::unexpected(editorUnavailable());
  // An empty optional means that the command is not one of the media commands, and the synchronous
  // path takes it. A reply that is present, even a failed one, is final.
  AIControlReply reply = waited ? std::move(*waited) : controlVideoEditor(model, *guarded, command, arguments, progress);
  // Both paths meet here, so an edit made by either is answered after its save.
  auto answering = answeredAfterSave(guarded, editsBefore, std::move(reply));
  co_return co_await answering;
}

void installVideoEditorControl() {
  installModuleCommandHandler(DesktopModule::videoEditor, std::make_shared<AIVideoEditorControl>());
}

}  // namespace Orvanta
