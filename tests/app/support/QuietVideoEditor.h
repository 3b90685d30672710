/*
 * Two layers of stateless answers describe an editor with nothing in it. The lower layer fixes the
 * status, project list and time-mapping reads, and leaves playback, editing, import and export to
 * whoever derives from it. The upper layer fills those in with empty bodies and constants that
 * agree with each other: empty, no clips, nothing playing, nothing to undo. Since no command
 * stores anything, a read gives the same value before and after it.
 */
#pragma once
// Media editors for suites: QuietVideoEditorReads answers the assistant's
// reads with an empty project (fakes that drive the editor's commands
// derive from it); QuietVideoEditor also ignores every command, for fakes
// that only publish a project.
#include "app/interfaces/media-editor/VideoEditorControlling.h"

namespace OrvantaTest {

struct QuietVideoEditorReads : Orvanta::VideoEditorControlling {
  Orvanta::VideoEditorStatus status() const override { return {}; }
  bool canExport() const override { return false; }
  std::vector<Orvanta::VideoEditorProjectSummary> savedProjectSummaries() const override { return {}; }
  Orvanta::VideoEditorTimelineIndex timelineIndex() const override { return {}; }
  // Not an identity mapping: the segments and the time are ignored, so a time of 5 also gives 0. A
  // fake whose test depends on mapped times must override this and timelineTime together.
  double sourceTime(const std::vector<Orvanta::VideoEditorTimeMapSegment>&, double) const override { return 0; }
  double timelineTime(const std::vector<Orvanta::VideoEditorTimeMapSegment>&, double, double) const override {
    return 0;
  }
  // 1 leaves time unscaled, whatever segments are passed.
  double rate(const std::vector<Orvanta::VideoEditorTimeMapSegment>&, double) const override { return 1; }
  std::optional<Orvanta::VideoEditorPoint> interpolatedValue(const std::vector<Orvanta::VideoEditorKeyframe>&, double,
                                                             const Orvanta::VideoEditorTimeMap&) const override {
    // No value even when keyframes are passed in, so callers take their path for a missing value.
    return std::nullopt;
  }
};

struct QuietVideoEditor : QuietVideoEditorReads {
  bool isExporting() const override { return false; }
  bool isImporting() const override { return false; }
  bool isRebuilding() const override { return false; }
  void prepareForTermination() override {}
  // Success with nothing written, so a caller that saves before going on is not held up.
  std::expected<void, QString> saveProjectNow() override { return {}; }
  Orvanta::VideoEditorRestartState restartState() const override { return {}; }
  // The co_return is what makes this body a coroutine; with empty braces it would be a plain
  // function that returns no Task.
  QCoro::Task<void> restore(Orvanta::VideoEditorRestartState) override { co_return; }
  bool isEmpty() const override { return true; }
  QCoro::Task<std::expected<std::optional<Orvanta::VideoEditorRestartState>, QString>> importRecoveredAudioProject(
      Orvanta::RetiredAudioWorkspace, bool) override {
    // Becomes a std::expected that holds an empty optional: the import succeeded and there is no
    // state to restore. Callers have two things to check, the error first and then the optional.
    co_return std::nullopt;
  }
  bool isAudioMode() const override { return false; }
  bool hasClips() const override { return false; }
  bool hasVideoClips() const override { return false; }
  bool isPlaying() const override { return false; }
  bool showsMessage() const override { return false; }
  bool canUndo() const override { return false; }
  bool canRedo() const override { return false; }
  // Stays on select after setTool, just as cropAspect() stays on widescreen after setCropAspect.
  Orvanta::VideoEditorTool tool() const override { return Orvanta::VideoEditorTool::select; }
  void setTool(Orvanta::VideoEditorTool) override {}
  Orvanta::VideoEditorCropAspect cropAspect() const override { return Orvanta::VideoEditorCropAspect::widescreen; }
  void setCropAspect(Orvanta::VideoEditorCropAspect) override {}
  double currentTime() const override { return 0; }
  bool hasMultiSelection() const override { return false; }
  bool hasSplittableClips(double) const override { return false; }
  void play() override {}
  void pause() override {}
  void undo() override {}
  void redo() override {}
  void selectAllClips() override {}
  void rippleDelete() override {}
  void copySelectedClip() override {}
  void paste() override {}
  void removeSelectedClips() override {}
  void splitClips(double) override {}
  void resetPreviewCrop() override {}
  void newProject() override {}
  void duplicateProject() override {}
  void importMedia(const QList<QUrl>&) override {}
  // Starts nothing, so isExporting() stays false afterwards.
  void exportMovie(const QUrl&, Orvanta::VideoEditorExportResolution) override {}
  void runAudioExportPanel() override {}
};

}  // namespace OrvantaTest
