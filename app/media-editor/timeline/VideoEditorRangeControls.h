#pragma once
// The timeline range form: an In and an Out point in seconds (in the user's
// number format, up to three decimals), filled from the playhead or the
// selection, checked while typed, then made the loop range or exported at a
// chosen resolution. It opens on the loop range, else on the selection's
// span, the Out point never past the timeline's end.
//
// Owner: the workbench's popover, for as long as it is shown. Thread: main
// thread. Failures: an invalid range shows its message and disables the
// actions; text that does not parse leaves the point as it was.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/interfaces/media-editor/VideoEditorRecords.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Orvanta {

class VideoEditorModel;

// Seconds with at most three decimals and no trailing zeros, in the user's
// own number format: 2.5, 1.
QString rangeSecondsText(double seconds);
// Finite, 0 ≤ start < end ≤ duration.
bool exportRangeIsValid(double start, double end, double duration);
// The loop range when there is one, else the selection's span; the end
// limited to the duration, the start as it is.
std::pair<double, double> initialExportRange(const std::optional<VideoEditorLoopRange>& loop,
                                             std::pair<double, double> selection, double duration);

class VideoEditorRangeControls : public QWidget {
  Q_OBJECT

 public:
  using Export = std::function<void(std::pair<double, double> range, VideoEditorExportResolution resolution)>;
  VideoEditorRangeControls(VideoEditorModel& editor, Export onExport, QWidget* parent = nullptr);

  double start() const { return start_; }
  double end() const { return end_; }
  VideoEditorExportResolution resolution() const { return resolution_; }
  QLineEdit* startField() const { return startField_; }
  QLineEdit* endField() const { return endField_; }
  QPushButton* startAtPlayhead() const { return startAtPlayhead_; }
  QPushButton* endAtPlayhead() const { return endAtPlayhead_; }
  QPushButton* useSelectionButton() const { return useSelection_; }
  QPushButton* loopButton() const { return loop_; }
  QPushButton* exportButton() const { return export_; }
  QComboBox* resolutionPicker() const { return resolutionPicker_; }
  QLabel* message() const { return message_; }

 private:
  QLineEdit* addTimeRow(const QString& label, double& value, QPushButton*& atPlayhead);
  void setPoint(double& value, QLineEdit* field, double seconds);
  void refresh();
  void loopRange();

  QPointer<VideoEditorModel> editor_;
  Export onExport_;
  double start_ = 0;
  double end_ = 0;
  VideoEditorExportResolution resolution_ = VideoEditorExportResolution::fullHD;
  QLineEdit* startField_ = nullptr;
  QLineEdit* endField_ = nullptr;
  QPushButton* startAtPlayhead_ = nullptr;
  QPushButton* endAtPlayhead_ = nullptr;
  QPushButton* useSelection_ = nullptr;
  QPushButton* loop_ = nullptr;
  QWidget* resolutionRow_ = nullptr;
  QComboBox* resolutionPicker_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* export_ = nullptr;
};

}  // namespace Orvanta
