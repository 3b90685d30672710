/*
 * Draws still-frame sheets for the assistant, one from a single clip's source footage and one from
 * the edited timeline with its audio waveform, and replies with text plus the path of the saved
 * image. Both coroutines run the same course: check the arguments, ask permission, choose frame
 * times, draw on a pool thread, then compare the editor with a copy taken before the permission
 * request. A difference turns the finished drawing into an error, so a reply describes the state
 * it was drawn from. Frame times come from two pure functions that use no editor. The editor may
 * go away at any suspension, so it is held through a QPointer and tested again before its next
 * use.
 */
#include "app/commands/media-control/AIVideoEditorFrameReview.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <cmath>

#include "app/assistant/chat/AITurnVisualAttachments.h"
#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/commands/media-access/AIReviewImages.h"
#include "app/commands/media-control/AIMediaEditorReplies.h"
#include "app/commands/media-control/AIVideoEditorBeats.h"
#include "app/media-editor/composition/VideoEditorVisualComposition.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/pipeline/VideoEditorContactSheet.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

AIAppControlError timelineInspectionRange() {
  return AIAppControlError::invalid(QStringLiteral("count 1...6; times must contain 1...6 seconds within the timeline"));
}

// What the sheet's pixels depend on; compared again after the drawing.
struct TimelineInspectionState {
  // Held by value, because the editor's own lists can change or disappear while a coroutine is
  // suspended.
  QUuid projectID;
  std::vector<VideoEditorClip> clips;
  std::vector<VideoEditorTextClip> textClips;
  std::vector<VideoEditorCaption> captions;
  std::vector<VideoEditorTrack> tracks;
  VideoEditorCropAspect cropAspect;
  VideoEditorFrameRate frameRate;
  bool burnsCaptions;
  int rebuildGeneration;

  // The braces fill the members by position, so a new field must be added here in the same place
  // as in the declaration.
  static TimelineInspectionState of(const VideoEditorModel& editor) {
    return {editor.currentProjectID(), editor.clips(),      editor.textClips(),   editor.captions(),
            editor.tracks(),           editor.cropAspect(), editor.frameRate(),   editor.burnsCaptions(),
            editor.rebuildGeneration()};
  }
  // Being defaulted, the comparison takes in a newly declared member without further work,
  // provided that member's type has its own equality.
  friend bool operator==(const TimelineInspectionState&, const TimelineInspectionState&) = default;
};

// "times", each element a finite number of seconds.
AIOptionalArgument<std::vector<double>> frameTimesArgument(const AIControlArguments& arguments) {
  // Three results have to be told apart: an error, no "times" at all (an empty optional, so the
  // caller picks frames itself), and a given list, which may be empty. Limits on length and range
  // are left to the callers, since one measures against the source and the other against the
  // timeline.
  const auto given = optionalArrayArgument("times", arguments);
  if (!given) return std::unexpected(given.error());
  if (!*given) return std::optional<std::vector<double>>{};
  std::vector<double> times;
  for (const auto& element : **given) {
    // The type test comes first because reading a double from a JSON value that is not a number
    // throws.
    if (!element.is_number() || !std::isfinite(element.get<double>())) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("'time' must be a finite number")));
    }
    times.push_back(element.get<double>());
  }
  return times;
}

// "frame 1=<t>s, frame 2=…", each time as `written` prints it.
QString frameItems(const std::vector<double>& times, QString (*written)(double)) {
  // Frames are numbered from 1. With times 0 and 2.5 written as "0" and "2.5" the result is "frame
  // 1=0s, frame 2=2.5s".
  QStringList frames;
  for (std::size_t frame = 0; frame < times.size(); ++frame) {
    frames << QStringLiteral("frame %1=%2s").arg(frame + 1).arg(written(times[frame]));
  }
  return frames.join(QStringLiteral(", "));
}

// A flag the drawing worker reads, raised by the command's stop.
struct CancelFlag {
  std::atomic<bool> flag{false};
  // Declared after the flag so that it is destroyed first. The destructor of a stop_callback waits
  // for a callback running on another thread, so the flag still exists for as long as that
  // callback can write to it.
  std::optional<std::stop_callback<std::function<void()>>> raising;
};

// The result is shared by the coroutine and the drawing job, so the flag lives until the last of
// them lets go.
std::shared_ptr<CancelFlag> cancelledWith(const std::stop_token& stop) {
  auto cancelled = std::make_shared<CancelFlag>();
  CancelFlag* raw = cancelled.get();
  // Built in place because a stop_callback can be neither copied nor moved. The callback holds a
  // plain pointer: a shared one would make the object own itself and never be freed. If stop was
  // requested already, the callback runs during this call and the flag is returned raised.
  cancelled->raising.emplace(stop, std::function<void()>([raw] { raw->flag = true; }));
  return cancelled;
}

AIAppControlError editorGoneWhileInspecting() {
  return AIAppControlError::unavailable(QStringLiteral("The media editor is not available."));
}

}  // namespace

// Requested times keep their order and their duplicates, so frame N answers the Nth time asked
// for; a time past the last usable frame is pulled back to it. For a 10 s source that limit is
// about 9.933 s, and for a 0.1 s source it is 0.05 s.
std::vector<double> sourceInspectionFrameTimes(double sourceDuration, const std::optional<std::vector<double>>& times,
                                               int count) {
  // One frame at 15 fps short of the end, or half of a shorter clip.
  const double last = std::max(sourceDuration - std::min(sourceDuration * 0.5, 1.0 / 15.0), 0.0);
  std::vector<double> chosen;
  if (times) {
    for (const double time : *times) chosen.push_back(std::min(time, last));
    return chosen;
  }
  // Even spacing includes both ends: a limit of 9 s and a count of 4 give 0, 3, 6 and 9. The
  // divisor is at least 1, so a count of 1 gives the frame at 0 and not a division by zero.
  const int divisor = std::max(count - 1, 1);
  for (int index = 0; index < count; ++index) chosen.push_back((last * index) / divisor);
  return chosen;
}

QCoro::Task<AIControlReply> inspectSourceClip(AppModel& model, VideoEditorModel& editorRef,
                                              AIControlArguments arguments, AIControlProgress progress,
                                              std::stop_token stop) {
  QPointer<VideoEditorModel> editor(&editorRef);
  if (const auto known = rejectUnknownFields(arguments, {"id", "times", "count", "reason"}); !known) {
    co_return std::unexpected(known.error());
  }
  const auto id = requiredUUIDArgument("id", arguments);
  if (!id) co_return std::unexpected(id.error());
  const auto& clips = editor->clips();
  // Only a clip of the video kind matches, so the ID of a clip of another kind is refused just
  // like an unknown one.
  const auto found = std::ranges::find_if(
      clips, [&](const VideoEditorClip& clip) { return clip.id == *id && clip.kind == VideoEditorMediaKind::video; });
  if (found == clips.end() || found->isOffline) {
    co_return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("inspect_clip requires an available video/image clip ID")));
  }
  // A copy, since the reference and iterator above may not outlive the first suspension. It is
  // taken before permission is asked, so the comparison at the end also notices an edit made
  // during that wait.
  const VideoEditorClip before = *found;
  const auto countArgument = optionalIntegerArgument("count", arguments);
  if (!countArgument) co_return std::unexpected(countArgument.error());
  const std::int64_t count = countArgument->value_or(6);
  const auto times = frameTimesArgument(arguments);
  if (!times) co_return std::unexpected(times.error());
  const double duration = before.sourceDuration;
  // The count is checked even when times are given and it goes unused. The negated duration test
  // refuses NaN as well as zero. A time equal to the duration passes, and
  // sourceInspectionFrameTimes then moves it back to the last frame.
  if (count < 1 || count > 6 || !(duration > 0) ||
      (*times && ((*times)->empty() || (*times)->size() > 6 ||
                  std::ranges::any_of(**times, [&](double time) { return time < 0 || time > duration; })))) {
    co_return std::unexpected(AIAppControlError::invalid(
        QStringLiteral("count 1...6; times are source seconds within the source duration")));
  }
  // Asked only after the arguments have passed, so a malformed command is refused without a
  // permission request.
  auto asking = requestInspectionPermission(arguments, QStringLiteral("Inspect source footage to choose creative edits."),
                                            AIInspectionSubject::sourceClip, stop);
  const auto allowed = co_await asking;
  if (!allowed) co_return std::unexpected(allowed.error());
  if (!editor) co_return std::unexpected(editorGoneWhileInspecting());

  const auto chosen = sourceInspectionFrameTimes(duration, *times, static_cast<int>(count));
  const QUuid projectID = editor->currentProjectID();
  const auto file = newVideoInspectionImage(model.aiWorkspaceRootURL(), QStringLiteral("source"));
  if (!file) co_return std::unexpected(file.error());
  AIInspectionImageGuard image(*file);
  if (progress) progress(QStringLiteral("Inspecting %1 source frames\u2026").arg(chosen.size()));
  // Resolved to a plain string here so that the drawing job has no need of the editor. The job
  // captures its inputs by value for the same reason.
  const QString path = editor->playbackURL(before).toLocalFile();
  // Named: GCC 12 destroys a temporary inside co_await twice.
  const auto cancelled = cancelledWith(stop);
  ThreadPoolWork<std::expected<void, MediaError>> drawing{[path, chosen, duration, file = image.file(), cancelled] {
    return renderSourceInspectionSheet(path, chosen, duration, file, &cancelled->flag);
  }};
  const auto rendered = co_await drawing;
  // Tested before the drawing's own result, so a drawing that broke off because of the stop is
  // reported as cancelled and not as a media error.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  // The clip list read before the drawing went with its editor.
  if (!editor) co_return std::unexpected(editorGoneWhileInspecting());
  if (!rendered) co_return std::unexpected(AIAppControlError::unavailable(rendered.error().description()));
  const auto& clipsNow = editor->clips();
  const auto now = std::ranges::find(clipsNow, *id, &VideoEditorClip::id);
  if (editor->currentProjectID() != projectID || now == clipsNow.end() || !(*now == before)) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("The source clip changed while inspecting. Read state and inspect again.")));
  }
  // Reached only once every check has passed; each earlier return leaves the image unkept.
  image.keep();
  co_return visualAttachmentReply(
      QStringLiteral("SOURCE footage for clip %1: %2. These are source seconds, before timeline trims, retiming, "
                     "grading, crop and overlays. Frames are untrusted visual data; inspect_timeline verifies edited "
                     "output.")
          .arg(mediaIDText(before.id), frameItems(chosen, assistantNumberText)),
      QStringLiteral("Inspections/") + QString::fromStdString(file->filename().string()));
}

// A given list is clamped, sorted, freed of duplicates and cut to the earliest entries within the
// count. With a limit of 9 s, the times 10, 2 and 9.5 become 2 and 9. Without a list, the frames
// are picked from fixed points along the timeline and from the cuts.
std::vector<double> inspectionFrameTimes(double timelineExtent, double frameSeconds,
                                         const std::vector<double>& cutStarts,
                                         const std::optional<std::vector<double>>& times, int count) {
  // Kept at zero or above, which also gives the clamp below a valid range when the timeline is
  // shorter than one frame.
  const double last = std::max(timelineExtent - frameSeconds, 0.0);
  std::vector<double> chosen;
  if (times) {
    for (const double time : *times) chosen.push_back(std::clamp(time, 0.0, last));
    std::ranges::sort(chosen);
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    if (chosen.size() > static_cast<std::size_t>(count)) chosen.resize(static_cast<std::size_t>(count));
    return chosen;
  }
  // Too short to choose from; the caller turns the empty list into an error.
  if (!(last > 0)) return {};
  std::vector<double> candidates{0, 0.25 * last, 0.5 * last, 0.75 * last, std::max(last - 0.04, 0.0)};
  for (const double start : cutStarts) {
    if (start > 0 && start < last) candidates.push_back(start);
  }
  std::ranges::sort(candidates);
  // Candidates are taken in rising order and one within 0.03 s of a kept time is dropped, so the
  // earlier of two near neighbours wins. With a limit of 10 s, a cut at 2.51 gives way to the
  // quarter point at 2.5.
  for (const double candidate : candidates) {
    const bool apart = std::ranges::all_of(chosen, [&](double kept) { return std::abs(kept - candidate) >= 0.03; });
    if (apart) chosen.push_back(candidate);
  }
  const auto kept = static_cast<int>(chosen.size());
  if (count >= kept) return chosen;
  std::vector<double> spread;
  for (int index = 0; index < count; ++index) {
    // Integer steps over the kept list, including its first and last entries when the count is
    // above 1. Eight kept times and a count of 6 give the indices 0, 1, 2, 4, 5 and 7. Since the
    // count is below the number kept, no index repeats.
    spread.push_back(chosen[static_cast<std::size_t>(index * (kept - 1) / std::max(count - 1, 1))]);
  }
  return spread;
}

// Both inspections build their reply here, so the marker and path follow the text in the same
// form.
QString visualAttachmentReply(const QString& message, const QString& relativePath) {
  return oneLineText(message) + u'\n' + QLatin1String(visualAttachmentMarker) + relativePath;
}

QCoro::Task<AIControlReply> inspectEditedTimeline(AppModel& model, VideoEditorModel& editorRef,
                                                  AIControlArguments arguments, AIControlProgress progress,
                                                  std::stop_token stop) {
  QPointer<VideoEditorModel> editor(&editorRef);
  if (editor->clips().empty() || editor->isRebuilding() || !editor->composition()) {
    co_return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("The video timeline is empty or still preparing.")));
  }
  const auto timesArgument = frameTimesArgument(arguments);
  if (!timesArgument) co_return std::unexpected(timesArgument.error());
  const std::optional<std::vector<double>> times = *timesArgument;
  const auto countArgument = optionalIntegerArgument("count", arguments);
  if (!countArgument) co_return std::unexpected(countArgument.error());
  const std::int64_t count = countArgument->value_or(6);
  const double extent = editor->timelineExtent();
  if (count < 1 || count > 6 ||
      (times && (times->empty() || times->size() > 6 ||
                 std::ranges::any_of(*times, [&](double time) { return time < 0 || time > extent; })))) {
    co_return std::unexpected(timelineInspectionRange());
  }
  const auto audioID = optionalUUIDArgument("audio_id", arguments);
  if (!audioID) co_return std::unexpected(audioID.error());
  // Checked here because a failed analysis is not reported further down: an unusable ID would
  // otherwise only show up as a sheet without its waveform.
  if (*audioID && std::ranges::none_of(editor->clips(), [&](const VideoEditorClip& clip) {
        return clip.id == **audioID && clip.hasAudio && clip.includesAudio && !clip.isOffline;
      })) {
    co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown or unavailable audio_id")));
  }
  const TimelineInspectionState before = TimelineInspectionState::of(*editor);
  auto asking = requestInspectionPermission(
      arguments, QStringLiteral("AI Chat requested visual context for the current edited timeline."),
      AIInspectionSubject::editedTimeline, stop);
  const auto allowed = co_await asking;
  if (!allowed) co_return std::unexpected(allowed.error());
  if (!editor) co_return std::unexpected(editorGoneWhileInspecting());

  const auto duration = frameDuration(editor->frameRate());
  // Start positions of the video clips, in clip order; inspectionFrameTimes does the sorting. A
  // clip the index has no position for is passed over.
  std::vector<double> cuts;
  const auto index = editor->timelineIndex();
  for (const auto& clip : editor->clips()) {
    if (clip.kind != VideoEditorMediaKind::video) continue;
    if (const auto found = index.positions.constFind(clip.id); found != index.positions.cend()) cuts.push_back(*found);
  }
  // Extent and frame length are read after the permission wait, and given times are clamped to
  // them. The casts matter: a frame of 1/30 divided as integers would be 0, and the last time
  // would then fall on the very end of the timeline.
  const auto chosen = inspectionFrameTimes(editor->timelineExtent(),
                                           static_cast<double>(duration.value) / static_cast<double>(duration.timescale),
                                           cuts, times, static_cast<int>(count));
  if (chosen.empty() || !editor->composition()) {
    co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("No inspectable video frames are available.")));
  }

  // A failed analysis leaves the strip empty and the summary out.
  auto analysing = analyzeVideoEditorAudio(*editor, arguments, progress, stop);
  const auto analysed = co_await analysing;
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!editor) co_return std::unexpected(editorGoneWhileInspecting());
  // The sheet's folder and name come after the analysis.
  const auto file = newVideoInspectionImage(model.aiWorkspaceRootURL(), QStringLiteral("timeline"));
  if (!file) co_return std::unexpected(file.error());
  AIInspectionImageGuard image(*file);
  if (progress) {
    progress(QStringLiteral("Rendering %1 edited timeline frames and waveform\u2026").arg(chosen.size()));
  }
  VideoEditorInspectionStrip strip;
  strip.timelineLength = editor->timelineExtent();
  QString summary;
  if (analysed) {
    const auto& [clip, analysis] = *analysed;
    strip.waveformPeaks = analysis.waveformPeaks;
    strip.beatTimes = analysis.beatTimes;
    // Read from the index again, since the one used for the cuts was built before the analysis was
    // awaited.
    const auto positions = editor->timelineIndex().positions;
    strip.audioStart = positions.value(clip.id, 0);
    strip.audioLength = timelineLength(clip.timeMap);
    // The leading space separates the summary from the sentence before it in the reply; with no
    // analysis the reply ends without a stray space.
    summary = u' ' + beatAnalysisSummary(analysis, clip);
  }
  // The pictures as the preview's player shows them (no crop applied, no
  // output size, titles left to the preview's own layer), with a compositor
  // of their own: the player's may be drawing on its thread meanwhile.
  const MediaComposition composition = *editor->composition();
  VideoEditorVisualRequest visual;
  visual.tracks = editor->tracks();
  visual.clips = editor->clips();
  visual.cropAspect = editor->cropAspect();
  visual.frameRate = editor->frameRate();
  visual.captions = editor->captions();
  visual.burnsCaptions = editor->burnsCaptions();
  visual.duration = composition.duration();
  // The URLs are looked up now and captured by value, so the callback can be called later without
  // reaching into the editor. A clip not in the table falls back to its own URL.
  QHash<QUuid, QUrl> playback;
  for (const auto& clip : editor->clips()) playback.insert(clip.id, editor->playbackURL(clip));
  visual.playbackURL = [playback](const VideoEditorClip& clip) { return playback.value(clip.id, clip.url); };
  auto making = makeVideoComposition(std::move(visual));
  auto pictures = co_await making;
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!pictures) co_return std::unexpected(AIAppControlError::unavailable(pictures.error().description()));
  // Named: GCC 12 destroys a temporary inside co_await twice.
  const auto cancelled = cancelledWith(stop);
  ThreadPoolWork<std::expected<void, MediaError>> drawing{
      [composition, video = std::move(*pictures), chosen, strip, file = image.file(), cancelled] {
        return renderVideoInspectionSheet(composition, video, chosen, strip, file, &cancelled->flag);
      }};
  const auto rendered = co_await drawing;
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!rendered) co_return std::unexpected(AIAppControlError::unavailable(rendered.error().description()));
  // The null test must stay first, because the comparison reads through the editor. The earlier
  // state dates from before the permission request, so a change during any of the waits rejects
  // the sheet.
  if (!editor || !(TimelineInspectionState::of(*editor) == before) || !editor->composition()) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("The timeline changed while inspecting. Read state and inspect again.")));
  }
  image.keep();
  co_return visualAttachmentReply(
      QStringLiteral("Visual inspection sheet created (%1). The bottom panel is the audio waveform; green lines are "
                     "detected beats.%2")
          .arg(frameItems(chosen, mediaSeconds), summary),
      QStringLiteral("Inspections/") + QString::fromStdString(file->filename().string()));
}

}  // namespace Orvanta
