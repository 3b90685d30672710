#pragma once
// The media editor's card on the desktop: with no clips a dashed drop zone
// that opens the file chooser; with clips a transport row (play, clip
// count, playhead, video and audio counts), a progress bar to seek on and the
// lanes' sketch, and the status line; while exporting, the progress under
// either. Its title row gains the activity indicator, ADD and expand (the
// card's own controls hold Rado Redozuz's button). Files dropped anywhere on it are imported. It shows no picture:
// Play opens the panel first and plays one turn later, if still open.
//
// Owner: its parent widget (the card). Thread: main thread.
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class HoverButton;
class MediaTimelineRuler;
class VideoEditorExportFeedback;
class VideoEditorExportProgressBar;
class VideoEditorModel;
class VideoEditorProgressBar;

class DesktopVideoEditorModule : public QWidget {
  Q_OBJECT

 public:
  // The chooser the card opens; tests give their own.
  using MediaChooser = std::function<QCoro::Task<QList<QUrl>>(QWidget* parent, bool audioOnly)>;

  DesktopVideoEditorModule(AppModel& model, VideoEditorModel& editor, MediaChooser chooser, QWidget* parent = nullptr);

  // Height before the card is measured: 146 empty, else 134 in audio mode
  // or 157, +17 with a status line; +29 while exporting.
  static double estimatedHeight(const VideoEditorModel& editor);

  void pressPlay();
  QCoro::Task<> chooseFiles();
  bool showsClipFace() const;
  QLabel* clipCount() const { return clipCount_; }
  QLabel* playhead() const { return playhead_; }
  QLabel* mediaCounts() const { return mediaCounts_; }
  VideoEditorProgressBar* progressBar() const { return progress_; }
  HoverButton* playButton() const { return play_; }
  HoverButton* dropZone() const { return dropZone_; }
  QWidget* exportBlock() const { return exportBlock_; }
  VideoEditorExportFeedback* feedback() const { return status_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void refreshTime();
  // The export block: shown while an export runs, with its progress.
  void refreshExport();
  // The texts' sizes at the application's text size.
  void fitTextSize();
  // The clip face's height from its rows as they measure now.
  void fitFaceHeight();

  AppModel& model_;
  VideoEditorModel& editor_;
  MediaChooser chooser_;
  bool askedForOpenGL_ = false;
  QProgressBar* activity_;
  HoverButton* add_;
  DesktopIconButton* expand_;
  DesktopIconButton* fullDesktop_;
  QStackedWidget* faces_ = nullptr;
  HoverButton* dropZone_;
  QLabel* dropTitle_;
  QWidget* clipFace_ = nullptr;
  HoverButton* play_;
  QLabel* clipCount_;
  QLabel* playhead_;
  QLabel* mediaCounts_;
  MediaTimelineRuler* ruler_;
  VideoEditorProgressBar* progress_;
  QWidget* lanes_ = nullptr;
  VideoEditorExportFeedback* status_;
  QWidget* exportBlock_;
  QLabel* exportPercent_;
  VideoEditorExportProgressBar* exportBar_;
  // Each sized text with its base size and weight; times and counts ask for digits of one width.
  struct SizedText {
    QWidget* widget;
    double points;
    QFont::Weight weight;
    bool monospacedDigits = false;
  };
  std::vector<SizedText> sizedTexts_;
};

}  // namespace Orvanta
