#pragma once
// The sheet that renames a marker and moves it in time: a name field, a time
// field in seconds in the user's number format, Cancel and Save. Save is
// enabled only for a name that is not blank and a time within the built
// timeline.
//
// Owner: the workbench, for as long as it is shown. Thread: main thread.
// Failures: an edit the model refuses (the marker removed meanwhile) is
// dropped; the sheet still closes.
#include <QDialog>
#include <QPointer>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

class QLineEdit;
class QPushButton;

namespace Orvanta {

class VideoEditorModel;

// Whether Save may write the edit: a name that is not blank, a time within
// 0...the timeline's end.
bool markerEditIsValid(const QString& name, double time, double end);

class VideoEditorMarkerControls : public QDialog {
  Q_OBJECT

 public:
  VideoEditorMarkerControls(VideoEditorModel& editor, VideoEditorMarker marker, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QLineEdit* timeField() const { return time_; }
  QPushButton* saveButton() const { return save_; }
  // The typed time; NaN when it does not parse.
  double time() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void saveEdit();

  QPointer<VideoEditorModel> editor_;
  VideoEditorMarker marker_;
  QLineEdit* name_;
  QLineEdit* time_;
  QPushButton* save_;
  // The time field's number in the locale it was typed in.
  double shownTime_ = 0;
};

}  // namespace Orvanta
