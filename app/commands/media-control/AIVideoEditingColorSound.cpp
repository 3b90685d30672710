/*
 * Applies a colour, sound or compression command to one clip. Colour and sound start from a copy
 * of the clip's settings, or from the neutral or default ones on a reset, and change that copy
 * field by field. The editor receives it only once the arguments have been accepted, so a refused
 * command leaves the clip as it was. Both then call breakUndoCoalescing, in that order after the
 * change.
 */
#include "app/commands/media-control/AIVideoEditingColorSound.h"

#include <set>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

AIAppControlError invalidText(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

// An argument name, its limits and the place its value goes. The pointer aims into the caller's
// working copy, which must outlive the read.
struct BoundedField {
  const char* key;
  double lower, upper;
  double* field;
};

// Stops at the first bad value, when earlier fields may already be written. The targets must
// therefore belong to a copy that is dropped on error.
AIAppControlResult<void> readBounded(const AIControlArguments& arguments, std::initializer_list<BoundedField> fields) {
  for (const BoundedField& field : fields) {
    const auto value = boundedNumberArgument(field.key, arguments, field.lower, field.upper);
    if (!value) return std::unexpected(value.error());
    // An absent argument leaves the field at its starting value.
    if (*value) *field.field = **value;
  }
  return {};
}

AIAppControlResult<std::vector<std::vector<double>>> colorCurvesArgument(const std::vector<AIJSONValue>& rows) {
  if (rows.size() != 4) return std::unexpected(invalidText("curves requires master/red/green/blue rows"));
  std::vector<std::vector<double>> curves;
  for (const AIJSONValue& row : rows) {
    if (!row.is_array() || row.size() != 5) return std::unexpected(invalidText("Each curve requires five values"));
    // The reference is used only until the next row is added, which may move the rows in memory.
    std::vector<double>& curve = curves.emplace_back();
    for (const AIJSONValue& point : row) {
      // The reader looks values up by name, so the bare number is wrapped in an object with one
      // key.
      const auto value = boundedNumberArgument("value", AIJSONValue{{"value", point}}, 0, 1);
      if (!value) return std::unexpected(value.error());
      curve.push_back(**value);
    }
  }
  return curves;
}

// Takes a time counted from the clip's start on the timeline and returns a point placed in source
// time, with a fresh id.
AIAppControlResult<VideoEditorVolumePoint> volumePointArgument(const AIJSONValue& element, const VideoEditorClip& clip) {
  if (!element.is_object()) return std::unexpected(invalidText("points requires {time,gain} objects"));
  if (const auto known = rejectUnknownFields(element, {"time", "gain"}); !known) return std::unexpected(known.error());
  const auto time = optionalNumberArgument("time", element);
  if (!time) return std::unexpected(time.error());
  if (!*time) return std::unexpected(AIAppControlError::missing(QStringLiteral("time")));
  const auto gain = boundedNumberArgument("gain", element, 0, 3);
  if (!gain) return std::unexpected(gain.error());
  // Both ends of the clip are allowed: at a timeline length of 10, times 0 and 10 pass and 10.5 is
  // refused. A missing gain gets this error too, while a missing time has its own.
  if (!*gain || **time < 0 || **time > timelineLength(clip.timeMap)) {
    return std::unexpected(invalidText("Automation time must be clip-local; gain 0...3"));
  }
  return VideoEditorVolumePoint{QUuid::createUuid(), sourceTimeAt(clip.timeMap.segments, **time), **gain};
}

AIAppControlResult<void> color(VideoEditorModel& editor, const VideoEditorClip& clip, const AIControlArguments& arguments,
                               bool resets) {
  // A reset ignores the arguments altogether, so extra fields are not refused there.
  VideoEditorColor grade = resets ? neutralColor() : clip.color;
  if (!resets) {
    // `id` is listed because this is the command's whole argument object. A misspelt name is
    // refused instead of being silently ignored.
    if (const auto known = rejectUnknownFields(
            arguments, {"id", "contrast", "vibrance", "shadows", "highlights", "temperature", "tint", "curves"});
        !known) {
      return known;
    }
    // With only a contrast of 1.2 given, the other values stay as the clip has them.
    if (const auto read = readBounded(arguments, {{"contrast", 0, 2, &grade.contrast},
                                                  {"vibrance", -1, 1, &grade.vibrance},
                                                  {"shadows", -1, 1, &grade.shadows},
                                                  {"highlights", 0, 1, &grade.highlights},
                                                  {"temperature", -4000, 4000, &grade.temperature},
                                                  {"tint", -150, 150, &grade.tint}});
        !read) {
      return read;
    }
    // Four rows in the order master, red, green, blue.
    const auto rows = optionalArrayArgument("curves", arguments);
    if (!rows) return std::unexpected(rows.error());
    if (*rows) {
      auto curves = colorCurvesArgument(**rows);
      if (!curves) return std::unexpected(curves.error());
      // Curves are replaced as a full set; a single row cannot be changed alone.
      grade.curves = std::move(*curves);
    }
  }
  editor.setClipColor(clip.id, grade, VideoEditorEditReach::clipAlone);
  editor.breakUndoCoalescing();
  return {};
}

AIAppControlResult<void> sound(VideoEditorModel& editor, const VideoEditorClip& clip, const AIControlArguments& arguments,
                               bool resets) {
  VideoEditorSound repaired = resets ? defaultSound() : clip.sound;
  if (!resets) {
    if (const auto known = rejectUnknownFields(arguments, {"id", "pan", "high_pass", "hum_hz", "gate", "gate_threshold",
                                                           "gate_attack", "gate_release", "gate_reduction", "points"});
        !known) {
      return known;
    }
    if (const auto read = readBounded(arguments, {{"pan", -1, 1, &repaired.pan}, {"high_pass", 0, 400, &repaired.highPass}});
        !read) {
      return read;
    }
    const auto hum = optionalIntegerArgument("hum_hz", arguments);
    if (!hum) return std::unexpected(hum.error());
    if (*hum) {
      if (**hum != 0 && **hum != 50 && **hum != 60) return std::unexpected(invalidText("hum_hz must be 0, 50 or 60"));
      // Only 0, 50 or 60 gets this far, so the cast loses nothing.
      repaired.humHz = static_cast<int>(**hum);
    }
    const auto gate = optionalBoolArgument("gate", arguments);
    if (!gate) return std::unexpected(gate.error());
    if (*gate) repaired.gateEnabled = **gate;
    // The gate's values are read and stored whether the gate is on or off.
    if (const auto read = readBounded(arguments, {{"gate_threshold", -80, -10, &repaired.gateThreshold},
                                                  {"gate_attack", 0.5, 50, &repaired.gateAttack},
                                                  {"gate_release", 20, 1000, &repaired.gateRelease},
                                                  {"gate_reduction", 0, 80, &repaired.gateReduction}});
        !read) {
      return read;
    }
    const auto points = optionalArrayArgument("points", arguments);
    if (!points) return std::unexpected(points.error());
    if (*points) {
      if ((*points)->size() > 64) return std::unexpected(invalidText("At most 64 automation points"));
      std::vector<VideoEditorVolumePoint> volumePoints;
      std::set<double> times;
      for (const AIJSONValue& element : **points) {
        const auto point = volumePointArgument(element, clip);
        if (!point) return std::unexpected(point.error());
        // Compared after conversion, so two timeline times that map to one source time clash as
        // well. Only exactly equal values count as the same.
        if (!times.insert(point->sourceTime).second) {
          return std::unexpected(invalidText("Automation times must be distinct"));
        }
        volumePoints.push_back(*point);
      }
      // The given list replaces the old points, and an empty array removes them all. Without
      // `points` the existing ones stay.
      repaired.volumePoints = std::move(volumePoints);
    }
  }
  editor.setSound(repaired, clip.id, VideoEditorEditReach::clipAlone);
  editor.breakUndoCoalescing();
  return {};
}

}  // namespace

// A name other than the four tested below is handled as compression, so the caller must pass only
// commands that belong here.
AIAppControlResult<void> applyColorOrSoundCommand(VideoEditorModel& editor, const QString& command,
                                                  const VideoEditorClip& clip, const AIControlArguments& arguments) {
  if (command == QLatin1String("color") || command == QLatin1String("reset_color")) {
    return color(editor, clip, arguments, command == QLatin1String("reset_color"));
  }
  if (command == QLatin1String("sound") || command == QLatin1String("reset_sound")) {
    return sound(editor, clip, arguments, command == QLatin1String("reset_sound"));
  }
  // compression
  const auto text = optionalStringArgument("value", arguments);
  if (!text) return std::unexpected(text.error());
  // Unlike the colour and sound fields, the value is required: there is no starting copy to fall
  // back on.
  if (!*text) return std::unexpected(invalidText("Supply compression value"));
  const auto value = fromRawValue<VideoEditorCompression>(**text);
  if (!value) return std::unexpected(AIAppControlError::invalid(QStringLiteral("Invalid value: ") + **text));
  editor.setCompression(*value, clip.id);
  return {};
}

}  // namespace Orvanta
