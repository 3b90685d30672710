#pragma once
// The media editor's one model: the open project (tracks, clips, text clips,
// captions, markers, loop range), the selection, the undo history, the saved
// projects and their archive, and the state of the background work. Every
// edit is one undoable step (same-key edits within 0.75 s join) and schedules
// a save of the whole archive 0.18 s later; an archive that failed to load is
// never written over, and the session's projects go beside it at shutdown.
// Its members are split over partial files by concern (VideoEditorModel*.cpp).
//
// Owner: the application model (`AppModelServices::videoEditor`); agent copies
// and tests make store-less instances (no projects folder: nothing is read or
// written). Thread: main thread only; archive writes run on the store's save
// queue and report back on the main thread. Edits never fail: a refused edit
// changes nothing and reports in `feedback` where it has a message.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/media-editor/composition/VideoEditorExport.h"
#include "app/media-editor/composition/VideoEditorMP3Export.h"
#include "app/media-editor/composition/VideoEditorTimelineComposer.h"
#include "app/media-editor/composition/VideoEditorVisualComposition.h"
#include "app/media-editor/model/VideoEditorAudioMixing.h"
#include "app/media-editor/model/VideoEditorPreviewCropState.h"
#include "app/media-editor/model/VideoEditorWhiteBalance.h"
#include "app/media-editor/pipeline/VideoEditorEqualizerTap.h"
#include "app/media-editor/pipeline/VideoEditorPreparedAudio.h"
#include "app/media-editor/pipeline/VideoEditorRemovalRanges.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorProjectStore.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/media-editor/projects/VideoEditorTimelineLayout.h"
#include "app/media-editor/rendering/VideoEditorLaneLayout.h"
#include "app/media-editor/rendering/VideoEditorPlaybackSeek.h"
#include "app/media-editor/rendering/VideoEditorTitleImages.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

// A clip's hold on a file the pipeline made, and the file's handle back
// from it (the model makes every hold it reads back).
inline VideoEditorSharedMedia clipMedia(const VideoEditorPreparedAudioHandle& media) {
  return media ? VideoEditorSharedMedia(media, media->url()) : VideoEditorSharedMedia();
}
inline VideoEditorSharedStill clipStill(const VideoEditorPreparedAudioHandle& media) {
  return media ? VideoEditorSharedStill(media, media->url()) : VideoEditorSharedStill();
}
inline VideoEditorPreparedAudioHandle mediaHandle(const VideoEditorSharedMedia& media) {
  return std::static_pointer_cast<const VideoEditorPreparedAudio>(media.owner());
}

class MediaVideoSurface;

enum class VideoEditorSelectionKind { media, text };

// Whether a selection replaces the current one or adds to it.
enum class VideoEditorSelecting { alone, extending };

// Whether a clip edit reaches the clip's multi-selection or the clip alone.
enum class VideoEditorEditReach { selection, clipAlone };

// The titles selected after a title edit: those selected before, or only
// the ones the edit reached; the edited title either way.
enum class VideoEditorTitleSelection { kept, edited };

// Whether a list write with equal contents still tells its observers: the
// sort and the edits do, so a view that asked for one hears an answer.
enum class VideoEditorObservedWrite { whenChanged, always };

// The colour grade's six sliders.
enum class VideoEditorColorControl { contrast, vibrance, shadows, highlights, temperature, tint };

// A clip a split at some time would cut, as it was, and where along its
// timeline length (0 < fraction < 1).
struct VideoEditorSplitCandidate {
  VideoEditorClip clip;
  double fraction = 0;
};

// The 19 undoable fields. The clip and text-clip lists are shared, never
// changed once made, so a snapshot costs a pointer until an edit writes them.
struct VideoEditorUndoState {
  std::shared_ptr<const std::vector<VideoEditorClip>> clips;
  std::shared_ptr<const std::vector<VideoEditorTextClip>> textClips;
  std::vector<VideoEditorTrack> tracks;
  std::optional<QUuid> selectedClipID;
  QSet<QUuid> selectedClipIDs;
  std::optional<QUuid> selectedTextClipID;
  QSet<QUuid> selectedTextClipIDs;
  VideoEditorSelectionKind selectionKind = VideoEditorSelectionKind::media;
  std::optional<QUuid> selectedTrackID;
  QSet<QUuid> selectedTrackIDs;
  double timelineExtent = 0;
  double previewScale = 1;
  VideoEditorPoint previewOffset;
  VideoEditorCropAspect cropAspect = VideoEditorCropAspect::widescreen;
  VideoEditorFrameRate frameRate = VideoEditorFrameRate::fps30;
  std::vector<VideoEditorCaption> captions;
  bool burnsCaptions = true;
  std::vector<VideoEditorMarker> markers;
  std::optional<VideoEditorLoopRange> loopRange;

  friend bool operator==(const VideoEditorUndoState& a, const VideoEditorUndoState& b);
};

// The preview's player as the transport drives it: the application gives
// the engine's MediaPlayer, tests a fake. Seeks go through `seeking`.
struct VideoEditorPreviewPlayer {
  std::function<bool()> hasItem;
  // A new item on the built composition (after a release or a trim preview).
  std::function<void()> loadComposition;
  // A new item on one clip's own media, for the trim preview.
  std::function<void(const QUrl&)> loadSource;
  std::function<void()> releaseItem;
  std::function<void()> play;
  std::function<void()> pause;
  // Seconds; NaN while unknown.
  std::function<double()> currentTime;
  VideoEditorPlaybackSeeker::Player seeking;
  // A new item with the model's audio mix and video composition, in place
  // of the current one (none: nothing), paused at its start; may be empty.
  std::function<void()> refreshItem;
  // The shown frame composed again where it is, when the current item has
  // pictures of the timeline; may be empty.
  std::function<void()> redrawFrame;
  // While paused, the decoders close and the shown frame stays until the
  // next play or seek; may be empty.
  std::function<void()> releaseDecoders;
};

class VideoEditorModel final : public QObject, public VideoEditorControlling, public VideoEditorAgentAccess {
  Q_OBJECT

 public:
  static constexpr std::size_t undoLimit = 40;
  static constexpr double undoMergeWindowSeconds = 0.75;
  static constexpr double saveDelaySeconds = 0.18;
  // However the edits keep coming, the first unsaved one is written within this.
  static constexpr double maximumSaveDelaySeconds = 0.5;
  static constexpr double rebuildDelaySeconds = 0.06;

  // Without a folder the model keeps its projects in memory only. Opens an
  // "Untitled Project" and reads the archive on the separate-arena worker
  // (SeparateArenaWorker.h); once read (`projectsLoaded`), its active project
  // opens unless this one was edited meanwhile, and the archive is saved.
  explicit VideoEditorModel(std::optional<std::filesystem::path> projectsFolder,
                            std::shared_ptr<Clock> clock = nullptr, QObject* parent = nullptr);
  ~VideoEditorModel() override;

  // --- VideoEditorControlling ---
  bool isExporting() const override { return isExporting_; }
  bool isImporting() const override { return isImporting_; }
  bool isRebuilding() const override { return isRebuilding_; }
  void prepareForTermination() override;
  std::expected<void, QString> saveProjectNow() override;
  QCoro::Task<std::expected<void, QString>> saveProjectOffThread() override;
  // The status row's Retry: the archive queued for the save worker at once;
  // the status and the feedback line tell how it went.
  void retryProjectSave();
  QCoro::Task<void> untilProjectsLoad() override;
  VideoEditorRestartState restartState() const override;
  QCoro::Task<void> restore(VideoEditorRestartState state) override;
  bool isEmpty() const override;
  QCoro::Task<std::expected<std::optional<VideoEditorRestartState>, QString>> importRecoveredAudioProject(
      RetiredAudioWorkspace workspace, bool presents) override;
  bool isAudioMode() const override { return isAudioMode_; }
  bool hasClips() const override { return !clips_->empty(); }
  bool hasVideoClips() const override;
  bool isPlaying() const override { return isPlaying_; }
  bool showsMessage() const override { return feedback_.has_value() || exportResultMessage_.has_value(); }
  bool canUndo() const override { return canUndo_; }
  bool canRedo() const override { return canRedo_; }
  VideoEditorTool tool() const override { return tool_; }
  void setTool(VideoEditorTool tool) override;
  VideoEditorCropAspect cropAspect() const override { return cropAspect_; }
  void setCropAspect(VideoEditorCropAspect aspect) override;
  double currentTime() const override { return currentTime_; }
  bool hasMultiSelection() const override;
  bool hasSplittableClips(double time) const override;
  void play() override;
  void pause() override;
  void undo() override;
  void redo() override;
  void selectAllClips() override { selectAll(); }
  void rippleDelete() override { rippleDeleteSelection(); }
  void copySelectedClip() override { copySelection(); }
  void paste() override { pasteClips(); }
  void removeSelectedClips() override { deleteSelection(); }
  void splitClips(double time) override;
  void resetPreviewCrop() override { resetCrop(); }
  void newProject() override;
  QCoro::Task<bool> startNewProject() override;
  void showFeedback(const QString& text) override { setFeedback(text); }
  void duplicateProject() override { duplicateCurrentProject(); }
  void importMedia(const QList<QUrl>& urls) override { importMedia(urls, std::nullopt, std::nullopt); }
  void exportMovie(const QUrl& destination, VideoEditorExportResolution resolution) override;
  void runAudioExportPanel() override { runAudioExportPanel(std::nullopt); }
  // The audio export panel for the whole timeline, or for `range` alone.
  void runAudioExportPanel(std::optional<std::pair<double, double>> range);
  VideoEditorStatus status() const override;
  bool canExport() const override;
  std::vector<VideoEditorProjectSummary> savedProjectSummaries() const override;
  // How many lines those are, without making them.
  std::size_t savedProjectCount() const;
  VideoEditorTimelineIndex timelineIndex() const override;
  double sourceTime(const std::vector<VideoEditorTimeMapSegment>& segments, double timelineTime) const override;
  double timelineTime(const std::vector<VideoEditorTimeMapSegment>& segments, double sourceTime,
                      double origin) const override;
  double rate(const std::vector<VideoEditorTimeMapSegment>& segments, double timelineTime) const override;
  std::optional<VideoEditorPoint> interpolatedValue(const std::vector<VideoEditorKeyframe>& keyframes, double sourceTime,
                                                    const VideoEditorTimeMap& timeMap) const override;
  VideoEditorAgentAccess* agentAccess() override { return this; }

  // --- Agent access (VideoEditorModelAgent.cpp) ---
  std::expected<VideoEditorAgentProjectState, VideoEditorAgentFailure> agentProjectState() override;
  std::expected<std::unique_ptr<VideoEditorAgentExportCopy>, VideoEditorAgentFailure> makeAgentExportCopy(
      QUuid projectID, QString expectedRevision) override;
  // The open project as saved, its update date at the distant past.
  std::expected<VideoEditorSavedProject, VideoEditorAgentFailure> currentAgentProject();

  // --- Reads ---
  const std::vector<VideoEditorClip>& clips() const { return *clips_; }
  const std::vector<VideoEditorTextClip>& textClips() const { return *textClips_; }
  // The clips of one kind, in `clips` order.
  std::vector<VideoEditorClip> videoClips() const { return clipsOfKind(VideoEditorMediaKind::video); }
  std::vector<VideoEditorClip> audioClips() const { return clipsOfKind(VideoEditorMediaKind::audio); }
  const std::vector<VideoEditorTrack>& tracks() const { return tracks_; }
  const std::vector<VideoEditorCaption>& captions() const { return captions_; }
  bool burnsCaptions() const { return burnsCaptions_; }
  const QString& projectName() const { return projectName_; }
  const QUuid& currentProjectID() const { return currentProjectID_; }
  const std::vector<VideoEditorSharedProject>& savedProjects() const { return savedProjects_; }
  const std::optional<QString>& saveStatus() const { return saveStatus_; }
  // The last save's outcome, whatever words the status shows.
  bool saveFailed() const { return saveFailed_; }
  const std::optional<QString>& feedback() const { return feedback_; }
  const std::optional<VideoEditorArchiveError>& projectLoadError() const { return projectLoadError_; }
  // After a failed load, projects.backup.json read: Open Backup is offered.
  bool canOpenBackup() const { return projectLoadError_.has_value() && backupOffer_.has_value(); }
  // Moves the damaged projects.json aside and opens the backup's projects
  // (with this session's beside them), saving them as projects.json; false
  // when there is no offer or the move failed (the reason in `feedback`).
  QCoro::Task<bool> openBackup();
  bool isLoadingProjects() const { return isLoadingProjects_; }
  double timelineExtent() const { return timelineExtent_; }
  std::size_t undoDepth() const { return undoStack_.size(); }
  const std::optional<VideoEditorProjectStore>& projectStore() const { return store_; }
  double previewScale() const { return previewScale_; }
  VideoEditorSelectionKind selectionKind() const { return selectionKind_; }
  VideoEditorPoint previewOffset() const { return previewOffset_; }
  // Shared with the frame renderer; the composition build fills it.
  const std::shared_ptr<VideoEditorPreviewCropState>& previewCropState() const { return previewCropState_; }
  // The preview's scale and offset from the selected clip at the playhead:
  // 1 and centred for none or an audio clip, else its crop, panned by its
  // keyframes, within what its zoom allows.
  void syncPreviewCrop();

  // --- Projects ---
  // The open project written into `savedProjects` (skipped while restoring);
  // an unchanged project keeps its update date.
  void captureCurrentProject();
  void restoreProject(const VideoEditorSavedProject& project);
  // Stops every piece of work that could still write into the model and
  // empties everything the open project fills (VideoEditorModelSwitch.cpp);
  // the mode, view settings, clipboard and project list stay.
  void resetForProjectSwitch();
  // Also breaks the coalescing, so the next edit is a step of its own.
  void clearUndoHistory();
  VideoEditorSavedProject makeEmptyProject(const QString& name) const;
  QString uniqueProjectName() const;
  void scheduleProjectSave();
  // A save waits on its timer or runs on the writer: what an answer to the
  // assistant awaits (through saveProjectOffThread) before it says done.
  bool hasPendingProjectSave() const {
    return store_ && !projectLoadError_ && !isLoadingProjects_ && (unsavedEdits_ || saveQueued_);
  }
  // Edits that asked for a save so far, also those refused after a failed
  // load: an answer compares it to tell whether its command changed anything.
  std::uint64_t projectEditCount() const { return projectEdits_; }
  // Commits and stops saving; the last save goes to the save queue's worker,
  // which finishes it before the store goes. When it fails, and after a
  // failed load, the session's projects go beside the archive.
  void shutdown();

  // --- Update relaunch (VideoEditorModelRestart.cpp) ---
  // The restore waits for a rebuild in these steps, then gives up quietly.
  static constexpr double restartWaitStepSeconds = 0.1;
  static constexpr int restartWaitSteps = 1200;

  // --- The project list (VideoEditorModelProjectList.cpp) ---
  static constexpr qsizetype projectNameLimit = 80;
  // Saves, then writes the archive with "<name> Copy" (numbered when taken)
  // as its active project before opening it; false when a save failed.
  bool duplicateCurrentProject();
  // Unknown ids and the open project change nothing; each switch saves.
  void openProject(QUuid projectID);
  // The archive always keeps one project; deleting the open one opens the
  // newest left.
  void deleteProject(QUuid projectID);
  // Empties the open project under its id and name, with a fresh history.
  void clearTimeline();
  // At most 80 user-perceived characters; not undoable.
  void renameProject(const QString& name);
  // Shows projects.json in the file manager, once it exists and when the
  // project is one of the archive's; nothing without a store.
  void revealProjectArchive(QUuid projectID) const;
  using FileRevealer = std::function<void(const std::filesystem::path&)>;
  // The desktop's file manager unless set.
  void setFileRevealer(FileRevealer revealer) { fileRevealer_ = std::move(revealer); }

  // --- Edits (each one undoable step; non-finite numbers refused) ---
  void setProjectName(const QString& name) override;
  // Replaces every caption by the file's cues, selects the first and turns
  // burn-in on; a refused file changes nothing.
  std::expected<void, VideoEditorCaptionFailure> importCaptions(const QByteArray& srt);
  void updateCaption(const VideoEditorCaption& caption);
  void removeCaption(const QUuid& captionID);
  bool shiftCaptions(double offset);
  void setBurnsCaptions(bool burns);
  // The file's first 2,000,001 bytes, read on a worker, replace the captions
  // as importCaptions does; dropped when another project opened meanwhile.
  // The outcome goes into `feedback`.
  QCoro::Task<void> importCaptionsFile(QString path);
  // Writes the captions as SRT on a worker; only a failure sets `feedback`.
  QCoro::Task<void> exportCaptionsFile(QString path);
  // The selected caption's place in `captions`; none when nothing valid is
  // selected.
  std::optional<std::size_t> selectedCaptionIndex() const;
  // The caption `step` places on (negative: earlier), clamped to the list;
  // from no selection the last for a negative step, else the first. Selects
  // it and moves the playhead to its start.
  void selectAdjacentCaption(int step);

  // --- Media ---
  // Marks clips whose source file is gone as offline; never clears the mark.
  void refreshMediaAvailability();
  // In audio mode, the first empty video track without flags, which a new
  // audio track may replace; none otherwise.
  std::optional<std::size_t> reusableVideoTrackIndex() const;

  // --- Audio mode ---
  // Switching in keeps the selection to what the mode shows and, when a clip
  // was selected and none is left, selects the first audio clip (else the
  // first clip whose sound is included). Records no step, saves nothing.
  void setAudioMode(bool audioOnly) override;
  // In audio mode: the audio tracks and the video tracks holding a clip whose
  // sound is included; else every track.
  std::vector<VideoEditorTrack> displayedTracks() const;
  void constrainSelectionToAudioMode();
  // The clip heard at `time` (the audio overview shows its sound): of the
  // clips heard there, the selected one, else the first audio clip, else the
  // first.
  std::optional<VideoEditorClip> audioClip(double time) const;

  // --- Clip order ---
  // The clip itself, or a clip of the anchor's linked group.
  static bool isInLinkedGroup(const VideoEditorClip& clip, const VideoEditorClip& anchor);
  // Sorts `clips` by one total order: the track's position (no track or an
  // unknown one as the first), then the start (none as 0), then the previous
  // place; one write of `clips` even when nothing moved.
  void sortClipsByTrackOrder();

  // --- The edit cycle ---
  VideoEditorUndoState makeUndoState() const;
  void pushUndo(VideoEditorUndoState before, std::optional<QString> key);
  void applyUndoState(const VideoEditorUndoState& state);
  void breakUndoCoalescing();
  // Grows the extent to the content's end; with `mayShrink`, sets it to it.
  void updateTimelineExtent(bool mayShrink = false);
  double contentDuration() const;
  void requestTimelineRebuild();
  bool isClipLocked(const QUuid& clipID) const;
  QSet<QUuid> targetClipIDs(const QUuid& clipID) const;
  // Runs several edits as one undo step, one save and one rebuild; inside
  // another batch it only runs them. Nothing changed: nothing recorded.
  void performBatch(const std::function<void()>& work);
  // Replaces the clip list (a new shared list; the old one stays with the
  // snapshots that hold it).
  void setClips(std::vector<VideoEditorClip> clips,
                VideoEditorObservedWrite write = VideoEditorObservedWrite::whenChanged);

  // --- Clip edits (VideoEditorModelClipEdits.cpp) ---
  // Every clip edit runs through updateClips: the targets (the clip's
  // multi-selection or the clip alone, never clips on locked tracks), one
  // snapshot, the mutation on each target written and told to the clips'
  // observers whether or not it changed them, and only when a clip changed
  // one undo step under `undoKey`, then as asked the gap clear and save and
  // the rebuild. Answers whether a clip changed; the callers run the refresh the
  // property needs. Numbers are refused when not finite, before any clamp.
  struct ClipEdit {
    std::optional<QString> undoKey = std::nullopt;
    bool savesProject = true;
    bool rebuildsTimeline = false;
    VideoEditorEditReach reach = VideoEditorEditReach::selection;
  };
  bool updateClips(const QUuid& clipID, const ClipEdit& edit, const std::function<void(VideoEditorClip&)>& mutation);
  // Source seconds cut at the start or the end, keeping 0.05 s between; the
  // fades shrink to fit. Each call its own step.
  void setClipTrimStart(const QUuid& clipID, double seconds) { setClipTrim(clipID, &VideoEditorClip::trimStart, seconds); }
  void setClipTrimEnd(const QUuid& clipID, double seconds) { setClipTrim(clipID, &VideoEditorClip::trimEnd, seconds); }
  void setClipTrim(const QUuid& clipID, double VideoEditorClip::*trim, double seconds);
  // 0...3; refreshes the mix, or rebuilds while no composition is built.
  void setClipVolume(const QUuid& clipID, double volume);
  // Silent at 0.001 or below; unmuting brings back the level the mute kept, else 1.
  void toggleClipMute(const QUuid& clipID);
  void setClipFadeIn(const QUuid& clipID, double seconds) { setClipFade(clipID, true, seconds); }
  void setClipFadeOut(const QUuid& clipID, double seconds) { setClipFade(clipID, false, seconds); }
  void setClipFade(const QUuid& clipID, bool isFadeIn, double seconds);
  void setClipOpacity(const QUuid& clipID, double opacity);
  void setClipBrightness(const QUuid& clipID, double brightness);
  void setClipExposure(const QUuid& clipID, double exposure);
  void setClipSaturation(const QUuid& clipID, double saturation);
  void setClipColor(const QUuid& clipID, const VideoEditorColor& color, VideoEditorEditReach reach);
  void setClipColorControl(const QUuid& clipID, VideoEditorColorControl control, double value);
  // The grade given, or changed in place, then normalised, on the edit's
  // targets; whether a clip changed.
  bool commitColor(const VideoEditorColor& color, const QUuid& clipID, const ClipEdit& edit);
  bool changeColor(const QUuid& clipID, const ClipEdit& edit, const std::function<void(VideoEditorColor&)>& change);
  // A quarter turn clockwise on screen (counter-clockwise in the stored turns
  // of a mirrored clip); video clips only.
  void rotateClip(const QUuid& clipID);
  void flipClip(const QUuid& clipID);
  void setCompression(VideoEditorCompression compression, const QUuid& clipID);
  // A band of the clip's list (else nothing) within -12...12 dB; a gain
  // that is no number stores 0, at a position too.
  void setClipEqualizerBand(int band, const QUuid& clipID, double gain);
  // Position 0...4 moves band 5, 11, 17, 23 or 29 and redraws the bands
  // between as straight lines.
  void setClipEqualizerPosition(int position, const QUuid& clipID, double gain);
  void resetClipEqualizer(const QUuid& clipID);
  // The sound chain; every value normalised before it is compared and stored.
  void setSound(const VideoEditorSound& sound, const QUuid& clipID, VideoEditorEditReach reach);
  void setSoundPan(const QUuid& clipID, VideoEditorEditReach reach, double pan);
  void setSoundHighPass(const QUuid& clipID, VideoEditorEditReach reach, double hertz);
  void setSoundHumFilter(const QUuid& clipID, VideoEditorEditReach reach, int hertz);
  void setSoundGateEnabled(const QUuid& clipID, VideoEditorEditReach reach, bool enabled);
  void setSoundGateThreshold(const QUuid& clipID, VideoEditorEditReach reach, double decibels);
  void setSoundGateAttack(const QUuid& clipID, VideoEditorEditReach reach, double value);
  void setSoundGateRelease(const QUuid& clipID, VideoEditorEditReach reach, double value);
  void setSoundGateReduction(const QUuid& clipID, VideoEditorEditReach reach, double decibels);
  void resetSoundVolumePoints(const QUuid& clipID, VideoEditorEditReach reach);
  void updateSound(const QUuid& clipID, VideoEditorEditReach reach, const std::function<void(VideoEditorSound&)>& change);
  // Base rate 0.1...4; an unchanged rate and pitch records nothing.
  void setClipSpeed(const QUuid& clipID, double rate, std::optional<bool> preservesPitch = std::nullopt);
  // The end of an audio-control drag: the next edit starts a new step, and
  // the save and the mix happen now.
  void commitAudioEdit();

  // --- White balance (VideoEditorModelWhiteBalance.cpp) ---
  // The selected video clip's frame at the playhead (the player's time while
  // playing), rendered on a worker with the clip's look; pauses playback.
  // selectFrame when the playhead is outside that clip or a build or import
  // runs; changed when the project, the selection or the clip changed
  // meanwhile; a cancellation once `stop` is asked for.
  QCoro::Task<std::expected<VideoEditorWhiteBalanceFrame, VideoEditorWhiteBalanceFailure>> loadWhiteBalanceFrame(
      QUuid clipID, std::stop_token stop = {});
  // Balances the frame's clip alone on the patch around `samplePoint`
  // (normalised, from the top left), sampled on a worker, as one "color:"
  // step that the next edit does not join; changed or unsuitable change
  // nothing, nor does a stop asked for while the patch is sampled (a
  // failure without error or text).
  QCoro::Task<std::expected<void, VideoEditorWhiteBalanceFailure>> applyWhiteBalance(
      VideoEditorWhiteBalanceFrame frame, QPointF samplePoint, std::stop_token stop = {});

  // --- Selection, tracks and placement (VideoEditorModelSelection.cpp) ---
  // Selecting never changes the project: no step, no save, no rebuild.
  void selectClip(const QUuid& clipID, VideoEditorSelecting selecting = VideoEditorSelecting::alone);
  void selectTextClip(const QUuid& textClipID, VideoEditorSelecting selecting = VideoEditorSelecting::alone);
  void toggleClipSelection(const QUuid& clipID);
  void toggleTextClipSelection(const QUuid& textClipID);
  void selectAll();
  // The empty span on the clip's track before it; nothing when there is none.
  void selectGap(const QUuid& beforeClipID);
  double gapBefore(const QUuid& clipID) const;
  const std::optional<QUuid>& selectedGapBeforeClipID() const { return selectedGapBeforeClipID_; }
  const QSet<QUuid>& selectedClipIDs() const { return selectedClipIDs_; }
  const QSet<QUuid>& selectedTextClipIDs() const { return selectedTextClipIDs_; }
  const std::optional<QUuid>& selectedClipID() const { return selectedClipID_; }
  const std::optional<QUuid>& selectedTextClipID() const { return selectedTextClipID_; }
  const QSet<QUuid>& selectedTrackIDs() const { return selectedTrackIDs_; }
  bool hasSelection() const { return hasMultiSelection(); }
  void selectTrack(const QUuid& trackID, VideoEditorSelecting selecting = VideoEditorSelecting::alone);
  // "mute", "solo" or "lock", compared exactly; each toggle its own step.
  void toggleTrackFlag(const QUuid& trackID, const QString& flag);
  // In audio mode, the soloed tracks it does not show.
  std::vector<VideoEditorTrack> hiddenSoloTracks() const;
  std::vector<VideoEditorClip> clipsOnTrack(const QUuid& trackID) const;
  std::optional<double> timelinePosition(const QUuid& clipID) const;
  // The selected clips' and text clips' span; 0 to the content's end for none.
  std::pair<double, double> selectionRange() const;
  // 0, then each video clip's start and end, less the dragged text clip's
  // linked clip and its group when `excludingLinked`. Unsorted.
  std::vector<double> textSnapTargets(const QUuid& textClipID, bool excludingLinked) const;
  std::optional<QUuid> linkedGroupID(const QUuid& clipID) const;
  void loopSelection();
  void toggleLoop();
  const std::optional<VideoEditorLoopRange>& loopRange() const { return loopRange_; }

  // --- Crop and splits (VideoEditorModelCrop.cpp) ---
  // The selected video clip's crop: scale 1...4, offset within
  // (min(scale, 4) - 1) / 2 each way.
  void setCropScale(double scale);
  void setCropOffset(double x, double y);
  void resetCrop();
  // A pinch or pan step on the viewer: only the preview changes until the
  // gesture is committed as one step (or dropped).
  void updatePreviewCropScale(double scale);
  void updatePreviewCropOffset(double x, double y);
  void beginCropGesture();
  void commitCropGesture();
  bool hasPendingCropGesture() const { return cropGestureUndoState_.has_value(); }
  bool applyCropScale(double scale);
  bool applyCropOffset(double x, double y);
  void updatePreviewCrop(const QUuid& clipID, double scale, VideoEditorPoint offset);
  const std::shared_ptr<VideoEditorPreviewColorState>& previewColorState() const { return previewColorState_; }
  void updatePreviewColors(const QUuid& clipID);
  // Clips a split at `time` cuts: with two or more clips selected only those,
  // else every clip under it, on the selected unlocked tracks, at least 0.05 s
  // from either end; none while text is selected.
  std::vector<VideoEditorSplitCandidate> splittableClips(double time) const;
  // At a fraction of the clip's timeline length; a clip of a multi-selection
  // splits the selection at that time.
  void splitClip(const QUuid& clipID, double fraction);

  // --- Audio mix and picture refresh (VideoEditorModelAudioMix.cpp) ---
  double effectiveVolume(const VideoEditorClip& clip) const { return Orvanta::effectiveVolume(clip, tracks_); }
  // Rebuilds the preview's mix from the tracks and clips and advances the
  // revision; nothing inside a batch or without a composition.
  void refreshAudioMix();
  // refreshAudioMix 90 ms after the last call, with the gap clear and save.
  void scheduleAudioMixRefresh();
  int meterUsers() const { return meterUsers_; }
  void addMeterUser();
  void removeMeterUser();
  // The timeline rebuild's result: the composition and its audio lanes.
  void adoptComposition(MediaComposition composition, std::vector<VideoEditorAudioLane> lanes);
  bool hasComposition() const { return composition_.has_value(); }
  // The built composition the player shows; none before the first build.
  const std::optional<MediaComposition>& composition() const { return composition_; }
  const MediaAudioMix& audioMix() const { return audioMix_; }
  int audioMixRevision() const { return audioMixRevision_; }
  void setLaneTapMaker(VideoEditorLaneTapMaker maker) { laneTapMaker_ = std::move(maker); }
  // A new picture of the timeline 30 ms after the last call; nothing inside
  // a batch or without a composition.
  void scheduleVisualRefresh();
  int visualGeneration() const { return visualGeneration_; }
  // One redraw of the paused frame 33 ms after the first colour edit of a
  // burst; nothing while playing, when every frame reads the table anyway.
  void scheduleColorPreviewRefresh();
  bool isColorPreviewRefreshPending() const { return colorPreviewTimer_ != nullptr; }
  // The paused frame drawn again with the live crop and colour tables.
  void refreshPreviewFrame();

  // --- The timeline rebuild's composition and the player's item (VideoEditorModelRebuild.cpp) ---
  // What the player plays: the built composition with its mix; null before
  // a rebuild has published one.
  std::shared_ptr<const MediaPlayerItem> makePlayerItem() const;
  // The engine's player behind the preview, made on the first item.
  void attachMediaPlayer();
  int builtGeneration() const { return builtGeneration_; }
  const std::optional<MediaVideoComposition>& videoComposition() const { return videoComposition_; }
  // One lane's clips as its tap sees them, in timeline order (VideoEditorModelSound.cpp).
  std::vector<VideoEditorEqualizerSegment> equalizerSegments(const QUuid& trackID, bool preservesPitch) const;
  // What every metering tap records; the meters view reads it.
  const std::shared_ptr<VideoEditorOutputMeter>& outputMeter() const { return outputMeter_; }
  int rebuildGeneration() const { return rebuildGeneration_; }

  // --- Import and media preparation (VideoEditorModelImport.cpp, VideoEditorModelPreparation.cpp) ---
  // One queued file; `start` is finite and not negative when present.
  struct ImportRequest {
    QUrl url;
    std::optional<QUuid> trackID;
    std::optional<double> start;
    QUuid batch;
  };
  // Local files only, each once per call, for the given track (else the
  // selected one) at the given start; one import run works the queue.
  void importMedia(const QList<QUrl>& urls, std::optional<QUuid> trackID, std::optional<double> start);
  // The file leaves the queue; the one being read now is not added once its
  // read ends. Other files go on.
  void withdrawImport(const QUrl& url);
  const std::vector<ImportRequest>& pendingImports() const { return pendingImports_; }
  const std::optional<QString>& preparationStatus() const { return preparationStatus_; }
  const std::optional<double>& preparationProgress() const { return preparationProgress_; }
  // The selected track when it has the kind and is unlocked, else the first
  // unlocked track of the kind.
  std::optional<QUuid> insertionTrackID(VideoEditorMediaKind kind) const;
  VideoEditorClip makeImportedClip(const ImportRequest& request, VideoEditorMediaKind kind, bool hasAudio,
                                   double duration, const std::optional<QUrl>& still, const QUuid& trackID) const;
  // On the frame grid at the free start nearest the request's; the batch's
  // later files are asked to follow it.
  void placeImportedClip(VideoEditorClip& clip, const ImportRequest& request);
  void orderClipsAfterImport(const QHash<QUuid, double>& positions);
  // A project switch or shutdown: the import run and the workers go stale.
  void cancelBackgroundWork();
  QString stillsFolder() const;
  QUrl playbackURL(const VideoEditorClip& clip) const;
  VideoEditorPreparedAudioHandle preparedAudio(const QUuid& clipID) const;
  void scheduleWaveform(const QUuid& clipID, const QUrl& url, std::optional<double> duration);
  bool hasWaveformTask(const QUuid& clipID) const { return waveformTasks_.contains(clipID); }
  // The MP3 clips' PCM copies, made once per source and shared; a source
  // that cannot be decoded fails the build (its clips stay online). False
  // when the build ends here: stopped, overtaken or failed (reported).
  QCoro::Task<bool> prepareAudioSources(int generation, std::stop_token stop);
  // Pictures whose still went missing or lies elsewhere get one again (or
  // share another clip's). False when the build ends here: stopped,
  // overtaken, or a picture that cannot be rendered (reported).
  QCoro::Task<bool> repairStillImages(int generation, std::stop_token stop);
  // Reversed clips get one reversed copy per working media and kind, shared.
  // False when the build ends here: stopped, overtaken, or a reversal that
  // failed (reported; no clip changes).
  QCoro::Task<bool> prepareReversedSources(int generation, std::stop_token stop);
  VideoEditorPreparedAudioHandle reversedMedia(const QUuid& clipID) const;
  // The prepared copy, else the still, else the source; a reversed clip
  // plays its reversed copy once there is one.
  QUrl workingMediaURL(const VideoEditorClip& clip) const;
  // Points an offline clip, and the other offline clips of its source, at
  // another file that fits them; one undo step. Nothing while importing.
  QCoro::Task<void> relinkMedia(QUuid clipID, QUrl url);
  // Asks the chooser for the file (none: nothing happens), then relinks.
  using RelinkChooser = std::function<QCoro::Task<std::optional<QUrl>>(QString title)>;
  void setRelinkChooser(RelinkChooser chooser) { relinkChooser_ = std::move(chooser); }
  QCoro::Task<void> locateMissingMedia(QUuid clipID);
  // Stops the imports, relinks and rebuild in flight; the timeline counts as
  // failed until a retry.
  void cancelMediaPreparation();
  // Offline clips whose files are readable again come back; then a rebuild.
  void retryTimelineRebuild();
  bool rebuildFailed() const { return rebuildFailed_; }

  // --- Drags and snapping (VideoEditorModelTrims.cpp, VideoEditorModelMoves.cpp) ---
  // Option (Alt) held at an update turns snapping off; read at each update.
  using ModifierSource = std::function<Qt::KeyboardModifiers()>;
  void setModifierSource(ModifierSource source) { modifierSource_ = std::move(source); }
  struct TrimDraft {
    double start = 0;
    // Seconds cut from the source's end.
    double end = 0;
    double duration = 0;
    double timelineStart = 0;
    friend bool operator==(const TrimDraft&, const TrimDraft&) = default;
  };
  // `value` is the absolute trim asked for (the new trimStart, or the new
  // trimEnd), never a delta. The first call on a clip opens the session;
  // none for a locked or unknown clip or a non-finite value.
  std::optional<TrimDraft> updateTrim(const QUuid& clipID, bool isStart, double value, double pointsPerSecond);
  // Writes the draft as one undo step; always closes the session.
  void endTrim();
  bool isTrimming() const { return trimSession_.has_value(); }
  // The source time a video trim shows in the viewer; none otherwise.
  const std::optional<double>& trimPreviewSourceTime() const { return trimPreviewSourceTime_; }
  // The selected clip, carrying an open trim's draft.
  std::optional<VideoEditorClip> selectedClip() const;
  struct MoveDraft {
    double start = 0;
    QUuid trackID;
    int trackOffset = 0;
    bool isReordering = false;
    std::optional<QUuid> insertBeforeID;
    friend bool operator==(const MoveDraft&, const MoveDraft&) = default;
  };
  // `timeDelta` is measured from where the clip was when the drag began;
  // `trackOffset` in lanes (the lane's height / 80, rounded half away from 0).
  std::optional<MoveDraft> updateMove(const QUuid& clipID, int trackOffset, double timeDelta, double pointsPerSecond);
  // Writes the draft as one undo step (a group move, a reorder or a single
  // move); always closes the session first.
  void endMove();
  // Closes the session without writing: the move became a drag that a drop
  // will write.
  void cancelMove();
  void nudgeClip(const QUuid& clipID, int frames);
  void placeClip(const QUuid& clipID, double start, const QUuid& trackID, double pointsPerSecond);
  bool isMoving() const { return moveSession_.has_value(); }
  const QHash<QUuid, double>& linkedMoveOffsets() const { return linkedMoveOffsets_; }
  int groupMoveTrackOffset() const { return groupMoveTrackOffset_; }
  // 0, the playhead when asked, then the edges of every clip, text clip and
  // caption other than `excluding` and `excludedIDs` (and text clips linked
  // to those).
  std::vector<double> snapTargets(const std::optional<QUuid>& excluding, bool includesPlayhead,
                                  const QSet<QUuid>& excludedIDs = {}) const;
  double snappedTime(double time, const std::optional<QUuid>& excluding, bool includesPlayhead,
                     double pointsPerSecond, bool alignsToFrames) const;
  // To the previous (direction < 0) or next edit point; none: stays.
  void jumpToEdit(int direction);
  // The track's clips along x at this zoom; kept per track until the zoom or
  // the clips change.
  const VideoEditorLaneLayout& laneLayout(const QUuid& trackID, double pointsPerSecond) const;

  // --- Transport and timeline settings (VideoEditorModelTransport.cpp) ---
  void seek(double time);
  VideoEditorFrameRate frameRate() const { return frameRate_; }
  // One step; only the picture is refreshed, nothing is rebuilt.
  void setFrameRate(VideoEditorFrameRate rate);
  bool snappingEnabled() const { return snappingEnabled_; }
  void setSnappingEnabled(bool enabled);
  double timelineZoom() const { return timelineZoom_; }
  void setTimelineZoom(double zoom);

  // --- Export (VideoEditorModelExport.cpp) ---
  // A closed range of timeline seconds.
  using ExportRange = std::pair<double, double>;
  // Checks, then starts the export and returns; progress and the outcome
  // arrive through the export fields. `destination` is a file, or for
  // separate tracks the folder that receives a new "Orvanta-Tracks-" folder.
  void exportTimeline(const QUrl& destination, VideoEditorExportResolution resolution, bool audioOnly,
                      std::optional<MP3ExportSettings> mp3Settings, std::optional<ExportRange> range,
                      bool separateTracks);
  // Nothing while no export runs.
  void cancelExport();
  double exportProgress() const { return exportProgress_; }
  // Changes with each export started or abandoned: tells one run from the next.
  int exportGeneration() const { return exportGeneration_; }
  const std::optional<QUrl>& lastExportURL() const { return lastExportURL_; }
  const std::optional<QString>& exportResultMessage() const { return exportResultMessage_; }
  std::vector<VideoEditorClip> offlineClips() const;
  // Not muted, obeying solo, and heard in the built composition; track order.
  std::vector<VideoEditorTrack> audibleLaneTracks() const;
  // The media files every clip may read; no export may write over one.
  std::vector<std::filesystem::path> exportSourcePaths() const;
  // The audio export's dialog, set by the workbench; none: nothing happens.
  using AudioExportPanel = std::function<void(VideoEditorModel& model, std::optional<ExportRange> range)>;
  void setAudioExportPanel(AudioExportPanel panel) { audioExportPanel_ = std::move(panel); }
  // Where export silence and pass files go (the private working folder).
  void setExportWorkingFolder(std::filesystem::path folder) { exportWorkingFolder_ = std::move(folder); }

  // --- Reversal (VideoEditorModelReversal.cpp) ---
  // Plays the clip backwards (or forwards again): the trims swap and the
  // keyframes, level points and peaks are mirrored in source time, so the
  // same stretch of source stays. One step on the clip alone; nothing for an
  // unknown, offline, still or locked clip. The reversed media is made at
  // the next rebuild.
  void reverseClip(const QUuid& clipID);

  // --- Clipboard (VideoEditorModelClipboard.cpp) ---
  // Titles keep at most this many user-perceived characters.
  static constexpr qsizetype textLimit = 500;
  // The selected clips (each at its laid-out start) and titles; "Clip
  // copied." when anything was selected.
  void copySelection();
  // The selection when the clip is in it, else that clip alone.
  void copyClip(QUuid clipID);
  // One copied clip goes after the selected clip of its kind (else after the
  // last clip of its track); a group goes to the free place nearest the
  // playhead. False when nothing was pasted (an empty clipboard, or no
  // unlocked track of a copied kind). One undo step; fresh ids each time.
  bool pasteClips();
  // The group as one step at the free start nearest `time` (the playhead when
  // none) that keeps every pasted clip clear of what was there; linked groups
  // stay together under new ids, titles follow their clips.
  bool pasteCopiedItems(std::optional<double> time);
  void duplicateClip(QUuid clipID);
  // Pasted after the selection's end; the clipboard stays as it was.
  void duplicateSelection();
  const std::optional<VideoEditorClip>& copiedClip() const { return copiedClip_; }
  const std::vector<VideoEditorClip>& copiedMedia() const { return copiedMedia_; }
  const std::vector<VideoEditorTextClip>& copiedTexts() const { return copiedTexts_; }

  // --- Tracks and links (VideoEditorModelTracks.cpp) ---
  static constexpr std::size_t maximumTracks = 4;
  // "VIDEO n" or "AUDIO n", the smallest n no track of the kind is named.
  QString nextTrackName(VideoEditorMediaKind kind) const;
  // A fifth track is refused with a message, except that in audio mode an
  // audio track takes the place of an empty video track without flags.
  std::optional<QUuid> addTrack(VideoEditorMediaKind kind);
  // Right below the source, holding copies of its clips at their starts.
  std::optional<QUuid> duplicateTrack(QUuid trackID);
  // Never the last or a locked track; the titles of its clips stay, unlinked.
  void deleteTrack(QUuid trackID);
  bool canInterlinkSelection() const;
  // The selected clips and every group they touch become one group; a
  // selected title follows the selected clip.
  void interlinkSelectedClips();
  void unlinkClip(QUuid clipID);
  // The title, or every selected title when it is one of them; what it
  // reached becomes the selection.
  void unlinkTextClip(QUuid textClipID);
  // The video's sound as an audio clip at the same start on an empty audio
  // track (the one below, else a new one, else any empty one).
  void detachAudio(QUuid clipID);

  // --- Markers, loop and frame steps (VideoEditorModelMarkers.cpp) ---
  static constexpr std::size_t maximumMarkers = 500;
  static constexpr qsizetype markerNameLimit = 80;
  const std::vector<VideoEditorMarker>& markers() const { return markers_; }
  // At the time (the playhead when none) within the extent; "Marker n" when
  // unnamed. Nothing once 500 exist.
  void addMarker(std::optional<double> time = std::nullopt, std::optional<QString> name = std::nullopt);
  // The name trimmed and cut to 80 characters (blank: refused), the time
  // within the extent.
  void updateMarker(QUuid markerID, const QString& name, double time);
  // An unknown id records nothing.
  void removeMarker(QUuid markerID);
  // Within the built duration, never clamped; without a flag a loop keeps
  // its own. Changes within 0.75 s join into one step.
  void setLoopRange(double start, double end, std::optional<bool> enabled = std::nullopt);
  void selectCaption(std::optional<QUuid> captionID);
  const std::optional<QUuid>& selectedCaptionID() const { return selectedCaptionID_; }
  // One frame back (direction < 1) or forward, within the built timeline.
  void stepFrame(int direction);

  // --- Titles (VideoEditorModelTitles.cpp) ---
  std::optional<VideoEditorTextClip> selectedTextClip() const;
  // The titles showing at `time` in list order; none for a time that is not
  // finite. One renderer (with its pictures) serves until the titles change.
  std::vector<VideoEditorTextClip> previewTitles(double time) const;
  std::shared_ptr<VideoEditorTitleRenderer> previewTitleRenderer() const;
  // At the playhead for up to 5 s of the built timeline, selected; "Add a
  // video before adding text." without video or a build.
  void addTextClip();
  // 0.25 s later, unlinked, every value in its range.
  void duplicateTextClip(QUuid textClipID);
  // The one title edit: the title's multi-selection (the title alone for a
  // "textTrim:" key) changed and told to the titles' observers, equal or not
  // (the preview's titles are drawn anew); only a real change records a
  // step, selects the title and saves, and a moved span grows the extent and
  // rebuilds.
  void updateTextClip(QUuid textClipID, std::optional<QString> undoKey,
                      const std::function<void(VideoEditorTextClip&)>& change,
                      VideoEditorTitleSelection selects = VideoEditorTitleSelection::kept);
  // At most 500 user-perceived characters; fonts and colours as given.
  void setTextClipText(QUuid textClipID, const QString& text);
  void setTextClipFont(QUuid textClipID, const QString& fontName);
  void setTextClipColor(QUuid textClipID, const QString& colorHex);
  // Numbers that are not finite are refused; the rest are clamped.
  void setTextFadeIn(QUuid textClipID, double seconds);
  void setTextFadeOut(QUuid textClipID, double seconds);
  void setTextOpacity(QUuid textClipID, double value);
  // At least 0.05 s, never before 0.
  void trimTextClip(QUuid textClipID, double start, double end);
  void applyTextFontSize(QUuid textClipID, double size);
  void applyTextSpacing(QUuid textClipID, double spacing);
  void applyTextPosition(QUuid textClipID, double x, double y);
  void applyTextDropShadow(QUuid textClipID, bool on);

  // --- Moves by order (VideoEditorModelOrder.cpp) ---
  // In front of `beforeID` on the track, else after the track's last clip;
  // video (and everything in audio mode) closes up both lanes from 0, and
  // titles linked to the clips of both lanes follow.
  void moveClip(QUuid clipID, std::optional<QUuid> beforeID, QUuid trackID);
  // On the track of `beforeID`, else the clip's own.
  void moveClip(QUuid clipID, std::optional<QUuid> beforeID);
  // The title, with its linked clip's group and the group's titles, by one
  // shift as near the asked start as keeps the group clear of other clips.
  void moveTextClip(QUuid textClipID, double start);

  // --- Removal (VideoEditorModelRemoval.cpp) ---
  // Each one undo step; clips on locked tracks stay.
  void removeClip(QUuid clipID);
  void removeTextClip(QUuid textClipID);
  // Moves the clip and the later clips of its track left by the gap before it.
  void closeGap(QUuid beforeClipID);
  void removeItems(const QSet<QUuid>& clipIDs, const QSet<QUuid>& textClipIDs);
  // Closes a selected gap, else removes the selected clips and titles.
  void deleteSelection();
  // Cuts the selection's time out of every unlocked track: clips across it
  // are split (pieces under 0.05 s dropped, the first keeps the id), and
  // titles, captions, markers, the loop range and the playhead move left.
  void rippleDeleteSelection();
  void rippleRemove(const std::vector<VideoEditorTimeRange>& removed, const QHash<QUuid, double>& positions);

  // --- Keyframes (VideoEditorModelKeyframes.cpp) ---
  // Crop-pan (video only) and speed keyframes, anchored to source time. `time`
  // is clip time on its retimed span (none: the playhead); within 0.001 s of
  // a keyframe it updates that one. At most 64 a property ("Maximum 64
  // keyframes per property."). Each add or delete is one step and selects.
  std::optional<QUuid> addKeyframe(VideoEditorKeyframeProperty property, const QUuid& clipID,
                                   std::optional<double> time, std::optional<double> value, std::optional<double> y,
                                   const VideoEditorKeyframeCurve& curve);
  void deleteKeyframe(const QUuid& keyframeID, VideoEditorKeyframeProperty property, const QUuid& clipID);
  // Selects the clip and the keyframe and moves the playhead onto it.
  void selectKeyframe(const QUuid& keyframeID, VideoEditorKeyframeProperty property, const QUuid& clipID);
  const std::optional<QUuid>& selectedKeyframeID() const { return selectedKeyframeID_; }
  VideoEditorKeyframeProperty selectedKeyframeProperty() const { return selectedKeyframeProperty_; }
  // A drag of the selected keyframe: only the draft changes, kept 0.001 s
  // from its neighbours and inside the trims, until the commit writes it as
  // one step.
  void updateKeyframeDraft(const VideoEditorKeyframe& keyframe);
  void commitKeyframeEdit();
  const std::optional<VideoEditorKeyframe>& keyframeDraft() const { return keyframeDraft_; }
  // Seeks with no player, or while the item is being seeked, only move the
  // playhead; play resumes once the newest seek settles.
  void setPreviewPlayer(VideoEditorPreviewPlayer player);
  double duration() const;
  bool isScrubbing() const { return isScrubbing_; }
  void beginScrubbing();
  void endScrubbing();
  void setPreviewPresented(bool presented);
  bool isPreviewPresented() const { return previewIsPresented_; }
  // The widget the preview's pictures go to (VideoEditorModelPreviewSurface.cpp):
  // the newest one shown wins; one that is destroyed lets go by itself.
  void setPreviewSurface(MediaVideoSurface* surface);
  MediaVideoSurface* previewSurface() const { return previewSurface_; }
  // The surface's size in device pixels, which the preview renders for
  // (VideoEditorModelPreviewSurface.cpp); none before a surface had a size.
  std::optional<QSize> previewPixels() const { return previewPixels_; }
  void playbackTick();
  // The player reached its item's end.
  void playbackEnded();
  bool playbackSeekPending() const { return playbackSeekPending_; }
  bool isPreviewSuspended() const { return previewIsSuspended_; }
  bool canReleasePreview() const;
  bool canSplitAtPlayhead() const { return hasSplittableClips(currentTime_); }
  void splitAtPlayhead() { splitClips(currentTime_); }

 signals:
  void clipsChanged();
  void textClipsChanged();
  void tracksChanged();
  void captionsChanged();
  void burnsCaptionsChanged();
  void projectNameChanged();
  void currentProjectIDChanged();
  void savedProjectsChanged();
  // The archive read at start is in (or failed; see projectLoadError).
  void projectsLoaded();
  void saveStatusChanged();
  void feedbackChanged();
  void canUndoChanged();
  void canRedoChanged();
  void toolChanged();
  void cropAspectChanged();
  void timelineExtentChanged();
  void isRebuildingChanged();
  void selectionChanged();
  void previewScaleChanged();
  void previewOffsetChanged();
  void meterUsersChanged();
  void isImportingChanged();
  void preparationStatusChanged();
  void preparationProgressChanged();
  void isPlayingChanged();
  void isScrubbingChanged();
  void currentTimeChanged();
  void durationChanged();
  void isTrimmingChanged();
  void isMovingChanged();
  void linkedMoveOffsetsChanged();
  void groupMoveTrackOffsetChanged();
  void frameRateChanged();
  void snappingEnabledChanged();
  void timelineZoomChanged();
  void keyframeSelectionChanged();
  void keyframeDraftChanged();
  void isAudioModeChanged();
  void isExportingChanged();
  void exportProgressChanged();
  void lastExportURLChanged();
  void exportResultMessageChanged();
  void markersChanged();
  void loopRangeChanged();

 private:
  std::vector<VideoEditorClip> clipsOfKind(VideoEditorMediaKind kind) const;
  // Tells the markers' and the loop's observers when they differ from what
  // was last told.
  void publishMarkersAndLoop();
  std::vector<VideoEditorMarker> publishedMarkers_;
  std::optional<VideoEditorLoopRange> publishedLoopRange_;

  // Clip edits.
  // Every selection field, to notify once and only on a real change.
  struct SelectionMark {
    std::optional<QUuid> clipID;
    QSet<QUuid> clipIDs;
    std::optional<QUuid> textClipID;
    QSet<QUuid> textClipIDs;
    VideoEditorSelectionKind kind = VideoEditorSelectionKind::media;
    std::optional<QUuid> trackID;
    QSet<QUuid> trackIDs;
    std::optional<QUuid> gapBeforeClipID;
    std::optional<QUuid> captionID;
    friend bool operator==(const SelectionMark&, const SelectionMark&) = default;
  };
  SelectionMark selectionMark() const;
  void noteSelection(const SelectionMark& before);
  void setSelectedClipID(std::optional<QUuid> clipID);
  void setSelectedTextClipID(std::optional<QUuid> textClipID);
  void setSelectedTrackID(std::optional<QUuid> trackID);
  QSet<QUuid> editTargets(const QUuid& clipID, VideoEditorEditReach reach) const;
  bool editNumber(const QUuid& clipID, double value, const char* keyPrefix, double low, double high,
                  double VideoEditorClip::*field);
  void finishTrimEdit();
  void editSound(const QUuid& clipID, VideoEditorEditReach reach, const std::function<void(VideoEditorSound&)>& change);
  void editEqualizer(const QUuid& clipID, const std::function<void(VideoEditorEqualizer&)>& change);
  void changeOrientation(const QUuid& clipID, const std::function<void(VideoEditorOrientation&)>& change);
  const VideoEditorTimelineLayout& layout() const;

  template <typename T>
  void assign(T& field, T value, void (VideoEditorModel::*changed)());
  void setFeedback(std::optional<QString> text);
  void setSaveStatus(std::optional<QString> text);
  void setCanUndo(bool value);
  void setCanRedo(bool value);
  void setTextClips(std::vector<VideoEditorTextClip> textClips,
                    VideoEditorObservedWrite write = VideoEditorObservedWrite::whenChanged);
  void editTail();
  using ArchiveLoad = std::expected<std::optional<VideoEditorSharedArchive>, VideoEditorArchiveError>;
  struct ArchiveRead {
    ArchiveLoad loaded;
    // The projects the read left out, and where the file as it was is kept.
    std::vector<VideoEditorUnreadableProject> setAside;
    std::filesystem::path keptCopy;
    // After a failed load: projects.backup.json, when it reads.
    std::optional<VideoEditorSharedArchive> backup;
  };
  static QCoro::Task<void> loadArchive(QPointer<VideoEditorModel> model, std::filesystem::path rootFolder);
  void adoptLoadedArchive(ArchiveRead read);
  static QCoro::Task<bool> startNewProjectIn(QPointer<VideoEditorModel> model);
  // Captures the open project and writes the archive on a worker.
  QCoro::Task<std::expected<void, VideoEditorArchiveError>> saveProjectsInBackground();
  // The save a debounce ends in, handed to the queue at once.
  void queueProjectSave();
  // Numbers the save, shows it under way and captures the open project.
  int beginBackgroundSave();
  // Pointers to the held projects: cheap, and nothing the save worker frees
  // is a block of this thread's.
  VideoEditorSharedArchive currentArchive() const;
  // Stills only the undo history or the clipboard still name: kept by the pruning.
  std::vector<QString> heldStillPaths() const;
  std::expected<void, VideoEditorArchiveError> saveProjectsNow();
  void showKeptSession(const std::expected<std::filesystem::path, VideoEditorArchiveError>& kept);
  std::string unsavedArchiveFileName() const;
  void finishScheduledSave(int revision, VideoEditorSaveQueue::Result result);
  VideoEditorSavedClip makeSavedClip(const VideoEditorClip& clip) const;
  VideoEditorClip restoredClip(const VideoEditorSavedClip& saved, const VideoEditorSavedProject& project,
                               QHash<QUrl, bool>& missing, int& missingCount);
  std::optional<QUuid> restoredTrackID(const VideoEditorSavedClip& saved) const;
  void refuseCaptionTiming();
  // Where the caption with `captionID` sits in `captions`, through a map kept
  // between edits; an entry that no longer names its caption (the list was
  // written since) rebuilds the map.
  std::optional<std::size_t> captionIndex(const QUuid& captionID) const;
  // Burnt-in captions are drawn by the picture pass; without burn-in a caption
  // edit leaves the picture as it is.
  void redrawBurntInCaptions();
  double nowForUndo() const;
  // The wall clock as the archive keeps dates: UTC, whole seconds.
  QDateTime wholeSecondNow() const;

  std::shared_ptr<Clock> clock_;
  std::optional<VideoEditorProjectStore> store_;

  // Project content.
  std::shared_ptr<const std::vector<VideoEditorClip>> clips_;
  std::shared_ptr<const std::vector<VideoEditorTextClip>> textClips_;
  std::vector<VideoEditorTrack> tracks_;
  std::vector<VideoEditorCaption> captions_;
  mutable std::optional<QHash<QUuid, std::size_t>> cachedCaptionIndices_;
  bool burnsCaptions_ = true;
  std::vector<VideoEditorMarker> markers_;
  std::optional<VideoEditorLoopRange> loopRange_;
  VideoEditorFrameRate frameRate_ = VideoEditorFrameRate::fps30;
  double timelineExtent_ = 0;
  double previewScale_ = 1;
  VideoEditorPoint previewOffset_;
  std::shared_ptr<VideoEditorPreviewCropState> previewCropState_ = std::make_shared<VideoEditorPreviewCropState>();
  VideoEditorCropAspect cropAspect_ = VideoEditorCropAspect::widescreen;

  // Selection.
  std::optional<QUuid> selectedClipID_;
  QSet<QUuid> selectedClipIDs_;
  std::optional<QUuid> selectedTextClipID_;
  QSet<QUuid> selectedTextClipIDs_;
  VideoEditorSelectionKind selectionKind_ = VideoEditorSelectionKind::media;
  std::optional<QUuid> selectedTrackID_;
  QSet<QUuid> selectedTrackIDs_;
  std::optional<QUuid> selectedGapBeforeClipID_;
  std::optional<QUuid> selectedCaptionID_;

  // Mode, view and transport.
  bool isAudioMode_ = false;
  VideoEditorTool tool_ = VideoEditorTool::select;
  double timelineZoom_ = 1;
  bool snappingEnabled_ = true;
  bool isPlaying_ = false;
  double currentTime_ = 0;

  // Undo.
  bool canUndo_ = false;
  bool canRedo_ = false;
  std::vector<VideoEditorUndoState> undoStack_;
  std::vector<VideoEditorUndoState> redoStack_;
  std::optional<QString> lastUndoKey_;
  double lastUndoTime_ = 0;
  bool batchIsActive_ = false;
  bool isRestoringProject_ = false;
  bool hasShutDown_ = false;

  // Projects and saving.
  QUuid currentProjectID_ = QUuid::createUuid();
  QString projectName_;
  // Each replaced whole on a change, so a save copies pointers only.
  std::vector<VideoEditorSharedProject> savedProjects_;
  // What the save numbered `saveRevision_` writes, and what is known to be
  // in projects.json: the quit writes nothing when that is still what is held.
  std::optional<VideoEditorSharedArchive> savingArchive_;
  std::optional<VideoEditorSharedArchive> storedArchive_;
  std::optional<QString> saveStatus_;
  std::optional<VideoEditorArchiveError> projectLoadError_;
  // The archive is still being read: nothing is written over it meanwhile.
  bool isLoadingProjects_ = false;
  bool editedWhileLoading_ = false;
  std::uint64_t projectEdits_ = 0;
  bool isStartingNewProject_ = false;
  // Where the session goes after a failed load, named in the message.
  std::string unsavedFileName_;
  std::optional<QString> loadFailureMessage_;
  std::optional<VideoEditorSharedArchive> backupOffer_;
  std::unique_ptr<ClockTimer> projectSaveTimer_;
  // The uptime of the first edit no save has taken yet.
  std::optional<double> firstUnsavedEditAt_;
  // An edit no save has captured yet (the sound's deferred ones included),
  // and a save handed to the writer whose answer has not come.
  bool unsavedEdits_ = false;
  bool saveQueued_ = false;
  int saveRevision_ = 0;
  // Bookmark bytes carried from the archive for their media, written back.
  QHash<QUrl, QByteArray> bookmarkDataByURL_;
  FileRevealer fileRevealer_;

  // Background work.
  bool isImporting_ = false;
  bool isRebuilding_ = false;
  bool isExporting_ = false;
  bool rebuildFailed_ = false;
  std::optional<QString> preparationStatus_;
  double exportProgress_ = 0;
  std::optional<QString> exportResultMessage_;
  std::optional<QString> feedback_;
  int rebuildGeneration_ = 0;
  int builtGeneration_ = -1;
  std::unique_ptr<ClockTimer> rebuildTimer_;
  // The running rebuild's workers (copies, stills, reversals): a newer
  // request, a cancel and a project switch stop them.
  std::stop_source rebuildStop_;
  void stopRebuildWork();

  // Clip edits, gestures, the mix and the picture refresh.
  QHash<QUuid, double> preMuteVolumes_;
  std::optional<VideoEditorUndoState> cropGestureUndoState_;
  std::shared_ptr<VideoEditorPreviewColorState> previewColorState_ = std::make_shared<VideoEditorPreviewColorState>();
  mutable std::optional<VideoEditorTimelineLayout> cachedLayout_;
  std::optional<MediaComposition> composition_;
  std::vector<VideoEditorAudioLane> audioLanes_;
  MediaAudioMix audioMix_;
  int audioMixRevision_ = 0;
  int meterUsers_ = 0;
  VideoEditorLaneTapMaker laneTapMaker_;
  std::unique_ptr<ClockTimer> audioMixRefreshTimer_;
  int visualGeneration_ = 0;
  std::unique_ptr<ClockTimer> visualTimer_;
  // Set while a paused-frame redraw waits.
  std::unique_ptr<ClockTimer> colorPreviewTimer_;
  mutable std::shared_ptr<VideoEditorTitleRenderer> cachedPreviewTitles_;

  // Import and preparation.
  static QCoro::Task<void> runImports(QPointer<VideoEditorModel> model, int generation);
  // The import run and relinks go stale, the queue empties, workers stop.
  void stopImports();
  void setPreparationStatus(std::optional<QString> text);
  void setPreparationProgress(std::optional<double> value);
  VideoEditorProgress rebuildProgress(int generation);
  std::optional<QUrl> reusableStill(const QUrl& picture) const;
  void attachStill(const QUrl& picture, const QUrl& still, const VideoEditorPreparedAudioHandle& derived);
  void finishWaveform(const QUuid& clipID, const QUrl& url, std::vector<float> peaks);
  std::vector<ImportRequest> pendingImports_;
  std::optional<QUrl> importInFlight_;
  bool importWithdrawn_ = false;
  int importGeneration_ = 0;
  bool importTaskRunning_ = false;
  std::stop_source backgroundStop_;
  std::optional<double> preparationProgress_;
  QHash<QUuid, std::stop_source> waveformTasks_;
  RelinkChooser relinkChooser_;
  static QCoro::Task<void> finishRebuild(QPointer<VideoEditorModel> model, int generation);
  static QCoro::Task<void> composeAndPublish(QPointer<VideoEditorModel> model, int generation);
  void publishEmptyTimeline(int generation);
  void reportRebuildFailure(const QString& format, const MediaError& error);
  // Keeps the files the published composition reads.
  std::vector<VideoEditorPreparedAudioHandle> compositionSources_;
  std::unique_ptr<MediaPlayer> mediaPlayer_;
  // Cleared when the widget is destroyed (setPreviewSurface).
  MediaVideoSurface* previewSurface_ = nullptr;
  QMetaObject::Connection previewSurfaceGone_;
  QPointer<QObject> previewSurfaceWatch_;
  std::optional<QSize> previewPixels_;
  void notePreviewPixels();
  bool saveFailed_ = false;
  std::optional<MediaVideoComposition> videoComposition_;
  // The preview's pictures of the model as it is now; none without video.
  QCoro::Task<std::expected<std::optional<MediaVideoComposition>, MediaError>> makePreviewVideoComposition(MediaTime duration);
  static QCoro::Task<void> runVisualRefresh(QPointer<VideoEditorModel> model, int generation);
  std::shared_ptr<VideoEditorOutputMeter> outputMeter_ = std::make_shared<VideoEditorOutputMeter>();
  // The lanes' equaliser taps, unless a maker was set.
  VideoEditorLaneTapMaker equalizerTapMaker() const;

  // Export (VideoEditorModelExport.cpp).
  struct ExportJob;
  static QCoro::Task<void> runExport(QPointer<VideoEditorModel> model, std::shared_ptr<ExportJob> job);
  void finishExport(const ExportJob& job, const std::optional<std::filesystem::path>& workFolder,
                    const std::optional<std::filesystem::path>& pcmFile);
  void reportExportProgress(int generation, int index, double fraction, int files);
  void startExportProgress(int generation, std::shared_ptr<MediaExportSession> exporter, bool twoPass, int fileIndex,
                           int fileCount);
  void pollExportProgress();
  void stopExportProgress();
  void setExportProgress(double value);
  void setExportResult(const QString& text);
  // A project switch: a running export goes stale and writes no result.
  void abandonExport();
  int exportGeneration_ = 0;
  bool exportCancellationRequested_ = false;
  bool exportHasStarted_ = false;
  std::shared_ptr<MediaExportSession> exportSession_;
  // What the progress poll follows: the file's first exporter and place.
  struct ExportPoll {
    int generation = 0;
    std::shared_ptr<MediaExportSession> exporter;
    bool twoPass = false;
    int fileIndex = 0;
    int fileCount = 1;
  };
  std::optional<ExportPoll> exportPoll_;
  QTimer* exportProgressTimer_ = nullptr;
  // The silence writer's or MP3 job's stop flag.
  std::shared_ptr<std::atomic<bool>> exportWorkerStop_;
  std::optional<QUrl> lastExportURL_;
  AudioExportPanel audioExportPanel_;
  std::filesystem::path exportWorkingFolder_ = defaultWorkingFolder();

  // Drags (VideoEditorModelTrims.cpp, VideoEditorModelMoves.cpp).
  struct TrimSession {
    VideoEditorClip original;
    // Over the whole source, so both edges can move outward.
    VideoEditorTimeMap map;
    double timelineStart = 0;
    double earliestStart = 0;
    double latestEnd = 0;
    QHash<QUuid, double> positions;
    std::vector<double> snapTargets;
    TrimDraft draft;
  };
  struct GroupMovePlacement {
    QHash<QUuid, QUuid> tracksByClip;
    std::vector<VideoEditorStartRange> deltas;
  };
  struct MoveSession {
    VideoEditorClip original;
    double start = 0;
    QHash<QUuid, double> positions;
    std::vector<double> snapTargets;
    QHash<QUuid, std::vector<VideoEditorStartRange>> freeStarts;
    MoveDraft draft;
    QSet<QUuid> groupIDs;
    std::map<int, GroupMovePlacement> groupPlacements;
    QSet<QUuid> selectedIDs;
  };
  bool optionHeld() const;
  // Snapped to the nearest target within 7 points (the first on a tie).
  std::optional<double> snapped(double time, const std::vector<double>& targets, double pointsPerSecond) const;
  // To the nearest frame of the project's rate, never below 0.
  double alignedToFrame(double time) const;
  TrimSession* trimSession(const QUuid& clipID);
  TrimDraft applyTrimEdge(double value, bool isStart);
  // The viewer leaves the timeline for the trimmed video's own media at the
  // dragged edge: one exact seek in flight, the newest target next.
  void showTrimPreview(bool isStart);
  void startTrimPreviewSeek();
  void endTrimPreview();
  MoveSession* moveSession(const QUuid& clipID);
  // The dragged clip, or a member of its group, is no longer on the track it
  // was dragged from (or is gone).
  bool movedFromElsewhere(const MoveSession& session) const;
  std::optional<MoveDraft> updateSingleMove(double start, const QUuid& trackID, double pointsPerSecond);
  std::optional<MoveDraft> updateGroupMove(double timeDelta, int trackOffset, double pointsPerSecond);
  std::optional<int> laneIndex(const QUuid& trackID) const;
  void shiftLinkedTextClips(const QUuid& clipID, double offset);
  // Pushes the drag's step and runs the edit tail and the rebuild.
  void finishDrag(VideoEditorUndoState before);
  void endDrags();
  void setLinkedMoveOffsets(QHash<QUuid, double> offsets);
  void setGroupMoveTrackOffset(int offset);

  mutable std::map<QUuid, VideoEditorLaneLayout> cachedLaneLayouts_;
  std::optional<TrimSession> trimSession_;
  std::optional<double> trimPreviewSourceTime_;
  std::optional<double> trimPreviewSeekActive_;
  std::optional<double> trimPreviewSeekLatest_;
  int trimPreviewSeekGeneration_ = 0;
  std::optional<MoveSession> moveSession_;
  QHash<QUuid, double> linkedMoveOffsets_;
  int groupMoveTrackOffset_ = 0;
  ModifierSource modifierSource_;

  // Transport (VideoEditorModelTransport.cpp).
  void seekPlayer(double time, double tolerance);
  void seekSettled();
  // The player's item takes the new mix and pictures; the transport brings
  // it back to where it stood, playing again once there when it played.
  void refreshPlayerItem();
  bool activateSuspendedPreview();
  void startPlaybackTimer();
  void schedulePreviewRelease();
  void releasePreviewDecoders();
  void setCurrentTime(double time);
  void setIsPlaying(bool playing);
  bool loopPlays() const;

  std::optional<VideoEditorPreviewPlayer> player_;
  std::unique_ptr<VideoEditorPlaybackSeeker> seeker_;
  bool isScrubbing_ = false;
  bool playsAfterSeeking_ = false;
  bool playbackSeekPending_ = false;
  bool previewIsPresented_ = false;
  bool previewIsSuspended_ = false;
  bool playbackEndObserved_ = false;
  std::unique_ptr<ClockTimer> playbackTimer_;
  std::unique_ptr<ClockTimer> firedPlaybackTimer_;
  std::unique_ptr<ClockTimer> previewReleaseTimer_;

  // Keyframes (VideoEditorModelKeyframes.cpp).
  // The list stored cleaned for its property; a speed change rebuilds the map.
  static void setKeyframes(VideoEditorClip& clip, std::vector<VideoEditorKeyframe> keyframes,
                           VideoEditorKeyframeProperty property);
  // One unkeyed step, then the property's refresh and the edit tail.
  void commitRetiming(VideoEditorUndoState before, VideoEditorKeyframeProperty property);
  // A speed change keeps the fades within the new lengths and rebuilds; a pan
  // change goes to the preview's crop. Then the edit tail.
  void finishRetiming(VideoEditorKeyframeProperty property);
  void beginKeyframeEdit();
  void clearKeyframeSelection();
  void setKeyframeDraft(std::optional<VideoEditorKeyframe> draft);

  void openSavedProject(const VideoEditorSavedProject& project);
  void finishNewTitle(VideoEditorUndoState before, const QUuid& textClipID);

  // Clipboard.
  void finishInsertedClip(VideoEditorUndoState before, const QUuid& clipID);
  void insertPastedItems(std::vector<VideoEditorClip> pasted, const QHash<QUuid, double>& positions,
                         const QHash<QUuid, QUuid>& clipIDs, double start, double origin);
  std::optional<VideoEditorClip> copiedClip_;
  std::vector<VideoEditorClip> copiedMedia_;
  std::vector<VideoEditorTextClip> copiedTexts_;

  std::optional<QUuid> selectedKeyframeID_;
  VideoEditorKeyframeProperty selectedKeyframeProperty_ = VideoEditorKeyframeProperty::cropPan;
  std::optional<VideoEditorKeyframe> keyframeDraft_;
  std::optional<VideoEditorUndoState> keyframeEditUndoState_;
};

// A title's copy: a fresh id, no link, every value in its range.
VideoEditorTextClip duplicated(const VideoEditorTextClip& text);
// "System", then those of the editor's title fonts that are installed.
QStringList offeredTextFonts(const QStringList& installed);
// The same over the system's families, read once.
const QStringList& availableTextFontNames();

template <typename T>
void VideoEditorModel::assign(T& field, T value, void (VideoEditorModel::*changed)()) {
  if (field == value) return;
  field = std::move(value);
  emit(this->*changed)();
}

}  // namespace Orvanta
