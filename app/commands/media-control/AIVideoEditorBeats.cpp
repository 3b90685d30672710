/*
 * Picks one audio-bearing clip, has its beats analysed on the thread pool and, for an alignment,
 * moves the video cuts onto them. alignVideoToBeats builds on analyzeVideoEditorAudio, which takes
 * its clip from beatAnalysisClip; the times found may be replaced by an even tempo grid, are
 * thinned by the stride and then reach alignVideoCutsToBeats. The editor can be destroyed while a
 * coroutine is suspended, so it is held in a QPointer and tested after a wait before it is touched
 * again. One stop source joins the two reasons to end a read: the caller's cancel and the editor's
 * destruction.
 */
#include "app/commands/media-control/AIVideoEditorBeats.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/commands/control/AIControlArguments.h"
#include "app/commands/media-control/AIMediaEditorReplies.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/clocks/ClockSleep.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

constexpr std::size_t summaryListLimit = 96;
// Caps the listed changes, not the count: with 40 changes the reply says 40 and lists the first
// 32.
constexpr std::size_t changeListLimit = 32;

QString fixedList(const std::vector<double>& times) {
  QStringList items;
  for (std::size_t index = 0; index < std::min(times.size(), summaryListLimit); ++index) {
    items << assistantFixedText(times[index]);
  }
  return items.join(QStringLiteral(", "));
}

}  // namespace

AIAppControlResult<VideoEditorClip> beatAnalysisClip(const VideoEditorModel& editor,
                                                     const AIControlArguments& arguments) {
  const auto id = optionalUUIDArgument("audio_id", arguments);
  if (!id) return std::unexpected(id.error());
  const auto& clips = editor.clips();
  // A given audio_id is final: when it matches no usable clip the answer is an error, and the
  // fallbacks below are not tried.
  if (*id) {
    const auto found = std::ranges::find_if(clips, [&](const VideoEditorClip& clip) {
      return clip.id == **id && clip.hasAudio && clip.includesAudio && !clip.isOffline;
    });
    if (found == clips.end()) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown or unavailable audio_id; read video_editor")));
    }
    return *found;
  }
  // The fallbacks run from the most specific choice to the least, and the first match in list
  // order wins.
  if (auto selected = editor.selectedClip(); selected && selected->hasAudio) return *selected;
  const auto audio = std::ranges::find(clips, VideoEditorMediaKind::audio, &VideoEditorClip::kind);
  if (audio != clips.end()) return *audio;
  const auto video = std::ranges::find_if(clips, [](const VideoEditorClip& clip) {
    return clip.kind == VideoEditorMediaKind::video && clip.hasAudio && clip.includesAudio;
  });
  if (video != clips.end()) return *video;
  return std::unexpected(AIAppControlError::unavailable(QStringLiteral("No audio-bearing clip is available for beat analysis.")));
}

QCoro::Task<AIAppControlResult<AIAnalysedAudio>> analyzeVideoEditorAudio(VideoEditorModel& editorRef,
                                                                         AIControlArguments arguments,
                                                                         AIControlProgress progress,
                                                                         std::stop_token cancel) {
  QPointer<VideoEditorModel> editor(&editorRef);
  auto chosen = beatAnalysisClip(*editor, arguments);
  if (!chosen) co_return std::unexpected(chosen.error());
  // The worker gets its own copy of this value, so it never reads the editor's clip list from
  // another thread.
  const VideoEditorClip clip = *chosen;
  const auto index = editor->timelineIndex();
  const auto position = index.positions.constFind(clip.id);
  // A clip that is absent from the timeline index is analysed as if it started at 0.
  const double start = position == index.positions.cend() ? 0 : *position;
  if (progress) progress(QStringLiteral("Analyzing the waveform and transient timing in %1\u2026").arg(oneLineText(clip.title)));
  const QString path = editor->playbackURL(clip).toLocalFile();
  // The read stops once the editor is gone; nobody is left to hear it.
  auto stop = std::make_shared<std::stop_source>();
  // The lambda shares ownership of the stop source, so a late signal still finds it alive.
  const QMetaObject::Connection gone =
      QObject::connect(editor.data(), &QObject::destroyed, [stop] { stop->request_stop(); });
  ThreadPoolWork<std::expected<VideoEditorBeatAnalysis, MediaError>> analysing{
      [path, clip, start, token = stop->get_token()] {
        return analyzeVideoEditorBeats(path, clip.timeMap, clip.trimStart, clip.trimEnd, start, token);
      }};
  // A cancelled call ends the read too.
  std::optional<std::stop_callback<std::function<void()>>> cancelling;
  // If cancel was already requested, the callback runs right here inside the constructor, and the
  // read starts out stopped.
  cancelling.emplace(cancel, std::function<void()>([stop] { stop->request_stop(); }));
  auto analysis = co_await analysing;
  // Destroying the callback waits for one that is running on another thread, so no cancel handler
  // is active past this line.
  cancelling.reset();
  QObject::disconnect(gone);
  // Tested before the result, so a read cut short by the caller is answered as a cancellation and
  // not as a media failure.
  if (cancel.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!analysis) co_return std::unexpected(AIAppControlError::unavailable(analysis.error().description()));
  co_return AIAnalysedAudio{clip, std::move(*analysis)};
}

Clock& mediaCommandPollClock() {
  static SystemClock clock;
  return clock;
}

QCoro::Task<void> waitWhileEditorBusy(QPointer<VideoEditorModel> editor,
                                      std::function<bool(const VideoEditorModel&)> busy, double seconds,
                                      std::stop_token stop) {
  // An infinite wait cannot be converted to clock ticks. It gets a dummy deadline of now, which
  // the loop ignores because bounded is false.
  const bool bounded = std::isfinite(seconds);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(bounded ? seconds : 0));
  ClockSleepSlot slot;
  // The null test must come first, since busy dereferences the editor. The conditions are read
  // before each sleep, so an editor that is idle at entry returns without one, and so does a
  // bounded wait of 0 seconds.
  while (editor && busy(*editor) && !stop.stop_requested() &&
         (!bounded || std::chrono::steady_clock::now() < deadline)) {
    co_await ClockSleep{mediaCommandPollClock(), 0.05, slot, &stop};
  }
}

QCoro::Task<AIControlReply> alignVideoToBeats(VideoEditorModel& editorRef, AIControlArguments arguments,
                                              AIControlProgress progress, std::stop_token stop) {
  using namespace std::chrono_literals;
  QPointer<VideoEditorModel> editor(&editorRef);
  auto analysing = analyzeVideoEditorAudio(editorRef, arguments, progress, stop);
  const auto analysed = co_await analysing;
  if (!analysed) co_return std::unexpected(analysed.error());
  if (!editor) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The media editor is not available.")));
  // These names refer into analysed, which stays in the coroutine frame across the later wait.
  const auto& [clip, analysis] = *analysed;
  const auto bpm = optionalNumberArgument("bpm", arguments);
  if (!bpm) co_return std::unexpected(bpm.error());
  std::vector<double> beats = analysis.beatTimes;
  // A given bpm wins over the estimate. With neither, the detected beat times are used as they
  // are.
  if (const auto tempo = bpm->has_value() ? *bpm : analysis.bpm) {
    const auto positions = editor->timelineIndex().positions;
    // The grid is pinned to the first transient, or to the clip's timeline start when none was
    // found, so that its beats fall on the music and not on timeline zero.
    const double anchor =
        analysis.transientTimes.empty() ? positions.value(clip.id, 0) : analysis.transientTimes.front();
    beats = beatGrid(*tempo, anchor, editor->timelineExtent());
  }
  const auto strideArgument = optionalIntegerArgument("beat_stride", arguments);
  if (!strideArgument) co_return std::unexpected(strideArgument.error());
  // Out-of-range strides are clamped, not refused: 0 becomes 1 and 40 becomes 16. The lower bound
  // also keeps the loop below from standing still.
  const auto stride = static_cast<std::size_t>(std::clamp<std::int64_t>(strideArgument->value_or(1), 1, 16));
  std::vector<double> kept;
  // A stride of 4 keeps indexes 0, 4, 8 and so on: beats at 0, 0.5, 1, 1.5 and 2 s leave 0 and 2
  // s. The first beat is kept whatever the stride.
  for (std::size_t index = 0; index < beats.size(); index += stride) kept.push_back(beats[index]);
  if (kept.empty()) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("No reliable beats were found. Supply bpm explicitly or choose a clearer audio track.")));
  }
  if (progress) progress(QStringLiteral("Snapping video cut points to the detected beat grid\u2026"));
  const auto changes = alignVideoCutsToBeats(*editor, kept);
  // An empty list means that no cut moved, so there is no rebuild to wait for and the reply gives
  // the analysis instead.
  if (changes.empty()) {
    co_return QStringLiteral("No video transitions needed adjustment for %1. %2")
        .arg(oneLineText(clip.title), beatAnalysisSummary(analysis, clip));
  }
  // The edit stands; "Aligned" only once the timeline is rebuilt, however
  // long that takes (a cancel ends the wait).
  const std::function<bool(const VideoEditorModel&)> rebuilding = [](const VideoEditorModel& e) {
    return e.isRebuilding();
  };
  auto waiting = waitWhileEditorBusy(editor, rebuilding, std::numeric_limits<double>::infinity(), stop);
  co_await waiting;
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  // The wait also ends when the editor is destroyed, and it does not say why it ended, so both
  // causes are tested here.
  if (!editor) co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The media editor is not available.")));
  QStringList listed;
  for (std::size_t index = 0; index < std::min(changes.size(), changeListLimit); ++index) {
    listed << beatAlignmentChangeSummary(changes[index]);
  }
  const QString phrase = stride == 1 ? QStringLiteral("the beat") : QStringLiteral("every %1 beats").arg(stride);
  co_return QStringLiteral("Aligned %1 video transition(s) to %2 using %3. Changes: %4.")
      .arg(QString::number(changes.size()), phrase, oneLineText(clip.title), listed.join(QStringLiteral(", ")));
}

QString beatAlignmentChangeSummary(const VideoEditorBeatAlignmentChange& change) {
  return QStringLiteral("%1: %2s \u2192 %3s")
      .arg(change.clipID.toString(QUuid::WithoutBraces).toUpper(), assistantFixedText(change.previousEnd),
           assistantFixedText(change.alignedEnd));
}

QString beatAnalysisSummary(const VideoEditorBeatAnalysis& analysis, const VideoEditorClip& clip) {
  // A missing tempo estimate is written as "undetermined", which keeps it apart from a measured
  // number.
  return QStringLiteral("Audio analysis for %1: estimated BPM %2, confidence %3; beat times [%4] seconds; detected "
                        "transients [%5] seconds.")
      .arg(oneLineText(clip.title), analysis.bpm ? assistantFixedText(*analysis.bpm) : QStringLiteral("undetermined"),
           assistantFixedText(analysis.confidence), fixedList(analysis.beatTimes), fixedList(analysis.transientTimes));
}

}  // namespace Orvanta
