/*
 * Resolves the `id` argument of a command to the UUID of a clip or title that exists in the editor
 * right now. Each lookup parses the argument first and passes a parse error on unchanged, then
 * scans the model's media or text clips. The media lookups go through findClip, whose test can
 * narrow the match; the audible one adds a second scan of its own.
 */
#include "app/commands/media-control/AIMediaClipReferences.h"

#include <algorithm>

#include "app/commands/media-control/AIMediaEditorReplies.h"
#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

namespace {

template <typename Test>
AIAppControlResult<QUuid> findClip(const VideoEditorModel& editor, const AIControlArguments& arguments, Test test) {
  const auto id = requiredUUIDArgument("id", arguments);
  if (!id) return id;
  const auto& clips = editor.clips();
  // The id and the test must hold for the same clip. A clip that exists but fails the test gets
  // the same "not found" error as an unknown id.
  if (std::ranges::any_of(clips, [&](const VideoEditorClip& clip) { return clip.id == *id && test(clip); })) return id;
  return std::unexpected(videoClipNotFound(*id));
}

}  // namespace

AIAppControlError videoClipNotFound(const QUuid& id) {
  return AIAppControlError::unavailable(
      QStringLiteral("Video clip %1 was not found. Read the video_editor scope again.").arg(mediaIDText(id)));
}

AIAppControlError textClipNotFound(const QUuid& id) {
  return AIAppControlError::unavailable(
      QStringLiteral("Text clip %1 was not found. Read video_editor again.").arg(mediaIDText(id)));
}

AIAppControlResult<QUuid> requiredClipIDArgument(const VideoEditorModel& editor, const AIControlArguments& arguments) {
  return findClip(editor, arguments, [](const VideoEditorClip&) { return true; });
}

AIAppControlResult<QUuid> requiredTextClipIDArgument(const VideoEditorModel& editor,
                                                     const AIControlArguments& arguments) {
  const auto id = requiredUUIDArgument("id", arguments);
  if (!id) return id;
  if (std::ranges::any_of(editor.textClips(), [&](const VideoEditorTextClip& text) { return text.id == *id; })) {
    return id;
  }
  return std::unexpected(textClipNotFound(*id));
}

AIAppControlResult<QUuid> requiredAudibleClipIDArgument(const VideoEditorModel& editor,
                                                        const AIControlArguments& arguments) {
  // Existence is settled first, so an unknown id is reported as not found and only a silent clip
  // as having no active audio.
  const auto id = requiredClipIDArgument(editor, arguments);
  if (!id) return id;
  const bool audible = std::ranges::any_of(editor.clips(), [&](const VideoEditorClip& clip) {
    // hasAudio is needed for both kinds. A video clip with includesAudio off is refused, while for
    // an audio clip that flag is not looked at.
    return clip.id == *id && clip.hasAudio && (clip.kind == VideoEditorMediaKind::audio || clip.includesAudio);
  });
  if (audible) return id;
  return std::unexpected(AIAppControlError::unavailable(
      QStringLiteral("Clip %1 has no active audio. Read video_editor again.").arg(mediaIDText(*id))));
}

AIAppControlResult<QUuid> requiredVideoClipIDArgument(const VideoEditorModel& editor,
                                                      const AIControlArguments& arguments) {
  return findClip(editor, arguments, [](const VideoEditorClip& clip) { return clip.kind == VideoEditorMediaKind::video; });
}

}  // namespace Orvanta
