/*
 * Picks one clip with sound from the media editor, has its beats analysed off the main thread and
 * words the result for the assistant. analyzeVideoEditorAudio asks beatAnalysisClip for the clip,
 * then hands the pool copied values only, so the work never reaches back into the editor. The clip
 * travels with its analysis in the result, so a summary can use the title as it stood at the
 * start.
 */
#include "app/ai/media-control/AIVideoEditorBeats.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <stop_token>

#include "app/ai/control/AIControlArguments.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/ThreadPoolWork.h"

namespace Orvanta {

namespace {

constexpr std::size_t summaryListLimit = 96;

QString fixedList(const std::vector<double>& times) {
  QStringList items;
  // At most 96 entries are written: 200 times give the first 96, and an empty list gives an empty
  // string.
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
  // A named clip is taken or refused, never replaced by a fallback: one that is offline or whose
  // sound is unused gives the error. Only an absent audio_id goes on to the choices below.
  if (*id) {
    const auto found = std::ranges::find_if(clips, [&](const VideoEditorClip& clip) {
      return clip.id == **id && clip.hasAudio && clip.includesAudio && !clip.isOffline;
    });
    if (found == clips.end()) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown or unavailable audio_id; read video_editor")));
    }
    return *found;
  }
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
                                                                         AIControlProgress progress) {
  QPointer<VideoEditorModel> editor(&editorRef);
  auto chosen = beatAnalysisClip(*editor, arguments);
  if (!chosen) co_return std::unexpected(chosen.error());
  // A copy, because the editor's clips may change while the analysis is awaited.
  const VideoEditorClip clip = *chosen;
  const auto index = editor->timelineIndex();
  const auto position = index.positions.constFind(clip.id);
  // A clip without a timeline position is analysed as if it began at 0.
  const double start = position == index.positions.cend() ? 0 : *position;
  if (progress) progress(QStringLiteral("Analyzing the waveform and transient timing in %1\u2026").arg(clip.title));
  const QString path = editor->playbackURL(clip).toLocalFile();
  // The read stops once the editor is gone; nobody is left to hear it.
  auto stop = std::make_shared<std::stop_source>();
  const QMetaObject::Connection gone =
      QObject::connect(editor.data(), &QObject::destroyed, [stop] { stop->request_stop(); });
  // Everything is captured by value, since the editor may be destroyed while a pool thread still
  // reads.
  ThreadPoolWork<std::expected<VideoEditorBeatAnalysis, MediaError>> analysing{
      [path, clip, start, token = stop->get_token()] {
        return analyzeVideoEditorBeats(path, clip.timeMap, clip.trimStart, clip.trimEnd, start, token);
      }};
  auto analysis = co_await analysing;
  // The editor may be gone by now, so nothing below uses it; disconnecting is harmless even then.
  QObject::disconnect(gone);
  if (!analysis) co_return std::unexpected(AIAppControlError::unavailable(analysis.error().description()));
  co_return AIAnalysedAudio{clip, std::move(*analysis)};
}

QString beatAnalysisSummary(const VideoEditorBeatAnalysis& analysis, const VideoEditorClip& clip) {
  // One arg call fills all five places in a single pass, so a title that contains "%2" stays as
  // written.
  return QStringLiteral("Audio analysis for %1: estimated BPM %2, confidence %3; beat times [%4] seconds; detected "
                        "transients [%5] seconds.")
      .arg(clip.title, analysis.bpm ? assistantFixedText(*analysis.bpm) : QStringLiteral("undetermined"),
           assistantFixedText(analysis.confidence), fixedList(analysis.beatTimes), fixedList(analysis.transientTimes));
}

}  // namespace Orvanta
