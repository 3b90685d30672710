#pragma once
// The workbench's top row: the module's options, "MEDIA EDITOR", the
// Video/Audio switch, the busy indicator, Add Media (Add Audio), the export
// control (a menu of sizes in video mode with video clips, else a plain
// button) and, while exporting, the progress that cancels on a click.
//
// Owner: the workbench. Thread: main thread. Keeps no state: it follows
// the editor's signals.
#include <QWidget>

#include <functional>
#include <optional>

#include "app/interfaces/media-editor/VideoEditorControlling.h"

class QGraphicsOpacityEffect;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;

namespace Orvanta {

class VideoEditorExportProgressBar;

class AppModel;
class HoverButton;
class VideoEditorModel;

class VideoEditorWorkbenchHeader : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> chooseFiles;
    std::function<void(std::optional<VideoEditorExportResolution>)> startExport;
    std::function<void()> confirmCancelExport;
  };

  VideoEditorWorkbenchHeader(AppModel& model, VideoEditorModel& editor, bool isFullDesktop, Actions actions,
                             QWidget* parent = nullptr);

  // The export menu's titles as shown now (empty while the plain button shows).
  QStringList exportMenuTitles() const;
  bool exportUsesMenu() const;
  QToolButton* exportControl() const { return export_; }
  HoverButton* videoButton() const { return video_; }
  HoverButton* audioButton() const { return audio_; }
  HoverButton* addButton() const { return add_; }
  QWidget* exportProgressControl() const { return progress_; }
  // The bar's and percentage's opacity now, and whether the cancel mark shows.
  double exportReadoutOpacity() const;
  bool showsCancelMark() const;
  void refresh();

 private:
  void refreshExportMenu();
  void styleExport();
  void fitTexts();
  void drawTitleSymbol();
  void drawCancelMark();

  AppModel& model_;
  VideoEditorModel& editor_;
  Actions actions_;
  QLabel* titleSymbol_;
  QLabel* title_;
  // The mode the title's symbol was drawn for.
  std::optional<bool> titleShowsAudio_;
  HoverButton* video_;
  HoverButton* audio_;
  QProgressBar* busy_;
  HoverButton* add_;
  QToolButton* export_;
  QMenu* exportMenu_;
  QWidget* progress_;
  QWidget* progressReadout_;
  QGraphicsOpacityEffect* progressFade_;
  VideoEditorExportProgressBar* progressBar_;
  QLabel* percent_;
  QLabel* cancelMark_;
  // The pointer over the export progress, as it entered and left.
  bool progressHovered_ = false;
  QTimer* progressTimer_;
};

}  // namespace Orvanta
