#pragma once
// The media editor's editing surface, in the expanded panel and in Rado
// Redozuz: the header, the export outcome, the status row, and a split of
// the viewer (the preview fitted to the crop's shape and the preview size)
// beside the inspector column with All Projects under it.
//
// Owner: the panel's root or Rado Redozuz. Thread: main thread. Made when
// first shown; the preview's surface takes the player's pictures while shown.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/interfaces/media-editor/VideoEditorRecords.h"

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSplitter;
class QStackedWidget;

namespace Orvanta {

class AppModel;
class Clock;
class HoverButton;
class VideoEditorAudioWorkspace;
class VideoEditorExportFeedback;
class VideoEditorFullscreenPreviewController;
class VideoEditorInspectorColumn;
class VideoEditorModel;
class VideoEditorPreviewArea;
class VideoEditorStatusRow;
class VideoEditorTimelineArea;
class VideoEditorTimelineToolbar;
class VideoEditorWorkbenchHeader;

class VideoEditorWorkbench : public QWidget {
  Q_OBJECT

 public:
  // Dialogs the workbench opens; tests give their own answers.
  struct Dialogs {
    std::function<QCoro::Task<QList<QUrl>>(QWidget* parent, bool audioOnly)> chooseMedia;
    std::function<QCoro::Task<std::optional<QUrl>>(QWidget* parent)> chooseMovieDestination;
    // Closes unanswered when the export ends by itself.
    std::function<QCoro::Task<bool>(QWidget* parent, VideoEditorModel& editor)> confirmCancelExport;
    std::function<QCoro::Task<bool>(QWidget* parent, const QString& projectName)> confirmProjectDelete;
    static Dialogs standard();
  };

  VideoEditorWorkbench(AppModel& model, VideoEditorModel& editor, bool isFullDesktop,
                       Dialogs dialogs = Dialogs::standard(), QWidget* parent = nullptr);
  ~VideoEditorWorkbench() override;

  bool isFullDesktop() const { return isFullDesktop_; }
  VideoEditorWorkbenchHeader* header() const { return header_; }
  VideoEditorStatusRow* statusRow() const { return statusRow_; }
  VideoEditorPreviewArea* preview() const { return preview_; }
  VideoEditorExportFeedback* exportFeedback() const { return message_; }
  QSplitter* split() const { return split_; }
  QWidget* viewerPane() const { return viewer_; }
  QWidget* inspectorPane() const { return inspector_; }
  // The viewer in audio mode; made when audio mode is first shown.
  VideoEditorAudioWorkspace* audioWorkspace() const { return audioWorkspace_; }
  VideoEditorInspectorColumn* inspectorColumn() const { return inspectorColumn_; }
  VideoEditorTimelineToolbar* timelineToolbar() const { return toolbar_; }
  VideoEditorTimelineArea* timelineArea() const { return timeline_; }
  // The timeline actions menu's entries, as they stand now.
  void fillTimelineCommands(QMenu& menu);
  // The marker editor's sheet for `marker`; the one shown, if any.
  void editMarker(const VideoEditorMarker& marker);
  QWidget* markerSheet() const { return markerSheet_; }

  // The stored preview size fraction as set, and as the preview uses it.
  double storedPreviewSizeFraction() const;
  double previewSizeFraction() const;
  void setPreviewSizeFraction(double fraction);

  // The preview size's button and its popover (40 to 100 %, Fit available space).
  HoverButton* previewSizeButton() const { return sizeButton_; }
  QWidget* previewSizing() const { return sizing_; }
  void showPreviewSizing();
  // The timeline on a whole screen, over the active window's screen.
  void presentFullscreenPreview();
  VideoEditorFullscreenPreviewController* fullscreenPreviewController() const { return fullscreen_.get(); }
  // The fullscreen transport's hide clock.
  void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }

  // All Projects under the inspector, with the number of saved projects.
  HoverButton* allProjectsButton() const { return allProjects_; }
  void showAllProjects();
  QWidget* allProjects() const { return projectsPopover_; }

  QCoro::Task<> chooseFiles();
  // A video export of the chosen size, else (audio mode, or no video) the
  // audio export panel, of the whole timeline or only `range`. The mode is
  // read before the save dialog opens.
  QCoro::Task<> startExport(std::optional<VideoEditorExportResolution> resolution,
                            std::optional<std::pair<double, double>> range = std::nullopt);
  // The range form under the timeline's actions button; one at a time.
  void showRangeEditor();
  QWidget* rangeEditor() const { return rangeEditor_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutPreview();
  void refreshMode();

  AppModel& model_;
  VideoEditorModel& editor_;
  bool isFullDesktop_;
  Dialogs dialogs_;
  bool cancelAsked_ = false;
  VideoEditorWorkbenchHeader* header_;
  VideoEditorExportFeedback* message_;
  VideoEditorStatusRow* statusRow_;
  QSplitter* split_;
  QWidget* viewer_;
  QStackedWidget* viewerModes_;
  QWidget* previewRegion_;
  VideoEditorPreviewArea* preview_;
  VideoEditorAudioWorkspace* audioWorkspace_ = nullptr;
  QWidget* inspector_;
  QScrollArea* inspectorScroll_ = nullptr;
  VideoEditorInspectorColumn* inspectorColumn_ = nullptr;  // in Rado Redozuz, from the second turn on
  VideoEditorTimelineToolbar* toolbar_;
  VideoEditorTimelineArea* timeline_;
  QPointer<QWidget> markerSheet_;
  QPointer<QWidget> rangeEditor_;
  QWidget* dragBand_ = nullptr;
  void refreshProjectCount();
  void applyAppearance();
  void applyPopoverPalette(QWidget* popover) const;
  static void presentPopover(QWidget* popover, QPoint origin, const QWidget* anchor);

  HoverButton* allProjects_;
  QWidget* projectsPopover_ = nullptr;
  HoverButton* sizeButton_;
  QWidget* sizing_ = nullptr;
  std::shared_ptr<Clock> clock_;
  // Whether windows show what lies behind them, as read when last shown.
  bool composited_ = true;
  std::unique_ptr<VideoEditorFullscreenPreviewController> fullscreen_;
};

}  // namespace Orvanta
