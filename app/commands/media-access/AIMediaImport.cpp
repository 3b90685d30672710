/*
 * Brings one file into the video editor by starting its import and then polling the model, because
 * the outcome is read from the clip list, the busy flags and the feedback text. A file already in
 * the timeline is just selected. The wait ends with the new clip's id, or with an error for a
 * stop, a timeout, editor feedback or a destroyed editor. The summary is a separate step that
 * reads the selection at the time of its call.
 */
#include "app/commands/media-access/AIMediaImport.h"

#include <qcoro/qcorotimer.h>

#include <QPointer>
#include <QSet>

#include "app/assistant/prompts/AIAppData.h"
#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

namespace {

// The end of the last segment, so the segments must be in time order: a last one starting at 4 and
// lasting 2.5 gives 6.5, and no segments give 0.
double clipEnd(const VideoEditorClip& clip) {
  const auto& segments = clip.timeMap.segments;
  return segments.empty() ? 0 : segments.back().start + segments.back().duration;
}

}  // namespace

QCoro::Task<AIAppControlResult<QUuid>> importMediaIntoVideoEditor(VideoEditorModel& editorRef, QUrl url,
                                                                  AIControlProgress progress, std::stop_token stop,
                                                                  std::chrono::milliseconds deadline) {
  const auto report = [&progress](const QString& text) {
    if (progress) progress(text);
  };
  // The editor can be destroyed while the coroutine is suspended; this pointer then turns null,
  // where the reference would dangle. The loop tests it after each wait.
  QPointer<VideoEditorModel> editor(&editorRef);
  const QString name = AIAppData::singleLineText(url.fileName());
  for (const auto& clip : editor->clips()) {
    if (clip.url != url) continue;
    editor->selectClip(clip.id, VideoEditorSelecting::alone);
    report(QStringLiteral("%1 is already in the timeline; selected its existing clip.").arg(name));
    co_return clip.id;
  }
  QSet<QUuid> before;
  for (const auto& clip : editor->clips()) before.insert(clip.id);
  report(QStringLiteral("Importing %1 into the Video Editor\u2026").arg(name));
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  editor->importMedia({url}, std::nullopt, std::nullopt);
  auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await turn;

  const auto until = std::chrono::steady_clock::now() + deadline;
  const auto gone = [] {
    return AIAppControlError::unavailable(QStringLiteral("The media editor is not available."));
  };
  // The file's own clip: a second file queued meanwhile is not ours.
  const auto addedClip = [&]() -> std::optional<QUuid> {
    for (const auto& clip : editor->clips()) {
      if (!before.contains(clip.id) && clip.url == url) return clip.id;
    }
    return std::nullopt;
  };
  for (;;) {
    if (!editor) co_return std::unexpected(gone());
    if (stop.stop_requested()) {
      editor->withdrawImport(url);
      // A read that ended before the stop was heard has added its clip:
      // that is what was done, not a cancellation.
      if (const auto added = addedClip()) {
        report(QStringLiteral("Media import finished."));
        co_return *added;
      }
      co_return std::unexpected(controlCancelled());
    }
    if (std::chrono::steady_clock::now() >= until) {
      co_return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The media import timed out.")));
    }
    // A clip can be listed while the editor still imports or rebuilds, so success needs both the
    // clip and an idle editor.
    const bool busy = editor->isImporting() || editor->isRebuilding();
    const std::optional<QUuid> added = addedClip();
    if (added && !busy) {
      report(QStringLiteral("Media import finished."));
      co_return *added;
    }
    // Feedback ends the wait as a failure when the editor is idle and the clip is absent. Without
    // feedback the polling goes on until the deadline.
    if (!busy && editor->feedback() && !editor->feedback()->isEmpty()) {
      co_return std::unexpected(AIAppControlError::unavailable(AIAppData::singleLineText(*editor->feedback())));
    }
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(100));
    co_await pause;
  }
}

QString mediaImportSummary(const VideoEditorModel& editor, const QString& fileName) {
  const QString name = AIAppData::singleLineText(fileName);
  const auto& selected = editor.selectedClipID();
  for (const auto& clip : editor.clips()) {
    if (!selected || clip.id != *selected) continue;
    // This form of arg fills the places in one pass, so a "%2" inside a file name stays plain
    // text. A kind other than audio reads as video.
    return QStringLiteral("Imported %1. Selected clip: %2; kind: %3; duration: %4 seconds.")
        .arg(name, clip.id.toString(QUuid::WithoutBraces).toUpper(),
             clip.kind == VideoEditorMediaKind::audio ? QStringLiteral("audio") : QStringLiteral("video"),
             assistantFixedText(clipEnd(clip)));
  }
  return QStringLiteral("Imported %1, but no clip is selected.").arg(name);
}

}  // namespace Orvanta
