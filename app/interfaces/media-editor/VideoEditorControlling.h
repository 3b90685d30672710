#pragma once
// The media editor as the application model drives it: the busy flags of
// the restart wait, the project save and the restart state of an update
// relaunch, termination, the state and commands of its Rado Redozuz menus
// and file drops, and the open project as the assistant reads it. The media
// editor implements it; the model skips it while absent.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only; the waiting calls resume on it.
// Failures: the save and the import give the error's localized text.
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <array>
#include <expected>
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorAgentAccess.h"
#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/interfaces/media-editor/VideoEditorRestartState.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class VideoEditorTool { select, split };

template <>
struct RawValues<VideoEditorTool> {
  static constexpr std::array<std::string_view, 2> values{"select", "split"};
};

enum class VideoEditorCropAspect { cinema, widescreen, photo, classic, print, square, portrait, vertical };

template <>
struct RawValues<VideoEditorCropAspect> {
  static constexpr std::array<std::string_view, 8> values{"21:9", "16:9", "3:2", "4:3", "5:4", "1:1", "4:5", "9:16"};
};

enum class VideoEditorExportResolution { uhd8K, uhd4K, fullHD, hd };

template <>
struct RawValues<VideoEditorExportResolution> {
  static constexpr std::array<std::string_view, 4> values{"uhd8K", "uhd4K", "fullHD", "hd"};
};

// The label an export item names a resolution by.
inline QString label(VideoEditorExportResolution resolution) {
  switch (resolution) {
    case VideoEditorExportResolution::uhd8K: return QStringLiteral("8K (HEVC)");
    case VideoEditorExportResolution::uhd4K: return QStringLiteral("4K");
    case VideoEditorExportResolution::fullHD: return QStringLiteral("1080p");
    case VideoEditorExportResolution::hd: return QStringLiteral("720p");
  }
  return {};
}

class VideoEditorControlling {
 public:
  virtual ~VideoEditorControlling() = default;
  virtual bool isExporting() const = 0;
  virtual bool isImporting() const = 0;
  // Rebuilding the timeline's composition.
  virtual bool isRebuilding() const = 0;
  // Ends a clip move or trim in progress and saves the project.
  virtual void prepareForTermination() = 0;

  // Writes the current project to the archive at once.
  virtual std::expected<void, QString> saveProjectNow() = 0;
  // The same write on a worker, ending once it is on disk.
  virtual QCoro::Task<std::expected<void, QString>> saveProjectOffThread() { co_return saveProjectNow(); }
  // Ends once the archive read at start is in.
  virtual QCoro::Task<void> untilProjectsLoad() { co_return; }
  virtual VideoEditorRestartState restartState() const = 0;
  // Puts the editor back to that time, selection and playback once the
  // project is ready.
  virtual QCoro::Task<void> restore(VideoEditorRestartState state) = 0;
  // True when the project has neither clips nor text clips.
  virtual bool isEmpty() const = 0;
  // Creates and saves the project "Recovered Audio Project", the writes on
  // a worker; may hand back the new project's restart state.
  virtual QCoro::Task<std::expected<std::optional<VideoEditorRestartState>, QString>> importRecoveredAudioProject(
      RetiredAudioWorkspace workspace, bool presents) = 0;

  // The Rado Redozuz menus and file drops.
  virtual bool isAudioMode() const = 0;
  virtual bool hasClips() const = 0;
  // Whether a clip whose media kind is video is on the timeline.
  virtual bool hasVideoClips() const = 0;
  virtual bool isPlaying() const = 0;
  // A feedback or export-result message is shown.
  virtual bool showsMessage() const = 0;
  virtual bool canUndo() const = 0;
  virtual bool canRedo() const = 0;
  virtual VideoEditorTool tool() const = 0;
  virtual void setTool(VideoEditorTool tool) = 0;
  virtual VideoEditorCropAspect cropAspect() const = 0;
  // One undoable change; an equal aspect changes nothing.
  virtual void setCropAspect(VideoEditorCropAspect aspect) = 0;
  // The playhead, seconds.
  virtual double currentTime() const = 0;
  // A clip or a text clip is selected.
  virtual bool hasMultiSelection() const = 0;
  // Whether a split at `time` would cut a clip.
  virtual bool hasSplittableClips(double time) const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;
  virtual void selectAllClips() = 0;
  virtual void rippleDelete() = 0;
  virtual void copySelectedClip() = 0;
  virtual void paste() = 0;
  virtual void removeSelectedClips() = 0;
  virtual void splitClips(double time) = 0;
  virtual void resetPreviewCrop() = 0;
  virtual void newProject() = 0;
  // The same, ending once the new project is open: false when none was
  // made (the open project's save failed, which the editor shows, or the
  // editor cannot start one now).
  virtual QCoro::Task<bool> startNewProject() {
    newProject();
    co_return true;
  }
  // The open project's name; its save is scheduled.
  virtual void setProjectName(const QString&) {}
  // The audio-only workspace.
  virtual void setAudioMode(bool) {}
  // A message on the editor's feedback line.
  virtual void showFeedback(const QString&) {}
  virtual void duplicateProject() = 0;
  // Queues the files as imports for the selected unlocked track; ignored
  // after shutdown.
  virtual void importMedia(const QList<QUrl>& urls) = 0;
  // The whole timeline as a movie, with the options of the editor's own
  // whole-timeline export; refusals reach the user through the editor.
  virtual void exportMovie(const QUrl& destination, VideoEditorExportResolution resolution) = 0;
  // The editor's audio export: its own save or folder dialog, then the export.
  virtual void runAudioExportPanel() = 0;

  // The open project as the assistant reads it.
  virtual VideoEditorStatus status() const = 0;
  // Clips, no missing media, nothing importing, rebuilding or exporting, and
  // a current composition that did not fail.
  virtual bool canExport() const = 0;
  // Newest update first; the open project with its live name, clip count
  // and duration.
  virtual std::vector<VideoEditorProjectSummary> savedProjectSummaries() const = 0;
  virtual VideoEditorTimelineIndex timelineIndex() const = 0;
  // The retiming over a segment list: the source time at a clip-local time,
  // the clip-local time of a source time (less `origin`), and the rate at a
  // clip-local time; 0, 0 and 1 for an empty list.
  virtual double sourceTime(const std::vector<VideoEditorTimeMapSegment>& segments, double timelineTime) const = 0;
  virtual double timelineTime(const std::vector<VideoEditorTimeMapSegment>& segments, double sourceTime,
                              double origin) const = 0;
  virtual double rate(const std::vector<VideoEditorTimeMapSegment>& segments, double timelineTime) const = 0;
  // The keyframes' value at a source time; none for an empty list.
  virtual std::optional<VideoEditorPoint> interpolatedValue(const std::vector<VideoEditorKeyframe>& keyframes,
                                                            double sourceTime, const VideoEditorTimeMap& timeMap) const = 0;

  // The read and export outside agents use; none where the editor has none.
  virtual VideoEditorAgentAccess* agentAccess() { return nullptr; }
};

// The desktop card's compact height before it is measured and before
// scaling: 146 empty (also before the editor is made), else 134 in audio
// mode or 157, +17 with a message line; +29 while exporting.
inline double videoEditorCompactHeight(const VideoEditorControlling* editor) {
  if (editor == nullptr) return 146;
  const double exporting = editor->isExporting() ? 29 : 0;
  if (!editor->hasClips()) return exporting + 146;
  return exporting + (editor->isAudioMode() ? 134 : 157) + (editor->showsMessage() ? 17 : 0);
}

}  // namespace Orvanta
