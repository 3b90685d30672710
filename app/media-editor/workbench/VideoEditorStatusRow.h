#pragma once
// The line under the workbench's header: Locate Missing Media (one item per
// offline clip), Retry Timeline after a failed or cancelled build, what the
// editor is preparing with its progress and Cancel, and at the end the save
// status with Retry Save after a failed save. Every text from outside (clip
// titles, messages) is plain text.
//
// Owner: the workbench. Thread: main thread. Follows the editor's signals.
#include <QWidget>

#include "app/model/settings-store/AppFontSize.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace Orvanta {

class VideoEditorModel;

class VideoEditorStatusRow : public QWidget {
  Q_OBJECT

 public:
  explicit VideoEditorStatusRow(VideoEditorModel& editor, QWidget* parent = nullptr);
  void refresh();
  // The row's 10-point font at the app's text size; its texts and buttons take it.
  void fitTextSize(AppFontSize size);
  // The default buttons in the standard controls' look of the workbench's
  // ground, keeping `accent` as their highlight.
  void takeControlsLook(bool darkAppearance, const QColor& accent);

  QToolButton* missingMedia() const { return missing_; }
  QPushButton* retryTimeline() const { return retryTimeline_; }
  QLabel* statusText() const { return status_; }
  QProgressBar* progress() const { return progress_; }
  QPushButton* cancel() const { return cancel_; }
  QLabel* saveStatus() const { return saveStatus_; }
  QPushButton* retrySave() const { return retrySave_; }
  // After a failed load whose backup reads.
  QPushButton* openBackup() const { return openBackup_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void drawMissingSymbol();

  VideoEditorModel& editor_;
  QToolButton* missing_ = nullptr;
  QPushButton* retryTimeline_;
  QLabel* status_;
  QProgressBar* progress_;
  QPushButton* cancel_;
  QLabel* saveStatus_;
  QPushButton* retrySave_;
  QPushButton* openBackup_;
};

}  // namespace Orvanta
