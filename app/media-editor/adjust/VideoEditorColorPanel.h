#pragma once
// The colour section of a video clip's inspector: the "Properties" group
// with the multi-clip notice, brightness, exposure and saturation, the grade's contrast, vibrance,
// shadows, highlights, temperature and tint, the white-balance eyedropper,
// the reset, and the tone curves.
// Every change goes to the model live, grouped into one undo step per
// gesture; the values shown are the model's clip, else the copy last given.
//
// Owner: the inspector column. Thread: main thread.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/adjust/VideoEditorFineSlider.h"

class QLabel;

namespace Orvanta {

class HoverButton;
class VideoEditorModel;
class VideoEditorSelectionNotice;
class VideoEditorToneCurvePlot;
class VideoEditorWhiteBalancePicker;

// The value labels of the sliders: "%.2f", "%.0f%%" of × 100 and "%+.0f",
// unlocalised as the editor's other readouts of these numbers.
QString colorSliderTwoPlaces(double value);
QString colorSliderPercent(double value);
QString colorSliderSigned(double value);

class VideoEditorColorInspector : public QWidget {
  Q_OBJECT
 public:
  enum Row { brightness, exposure, saturation, contrast, vibrance, shadows, highlights, temperature, tint, rowCount };

  explicit VideoEditorColorInspector(VideoEditorModel& editor, QWidget* parent = nullptr);

  // The clip shown; another clip's id starts the group's own state afresh.
  void setClip(const VideoEditorClip& clip);
  void setAppearance(const QColor& ink, const QColor& accent, double fontScale);

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  int channel() const;
  void setChannel(int channel);

  VideoEditorInspectorSlider* slider(Row row) const { return rows_[row].slider; }
  QString sliderLabel(Row row) const;
  HoverButton* disclosure() const { return disclosure_; }
  HoverButton* resetButton() const { return reset_; }
  HoverButton* eyedropperButton() const { return eyedropper_; }
  // The open white-balance popup; none once it closed.
  VideoEditorWhiteBalancePicker* whiteBalancePicker() const;
  HoverButton* resetCurveButton() const { return resetCurve_; }
  HoverButton* channelChip(int channel) const { return chips_[std::size_t(channel)]; }
  VideoEditorToneCurvePlot* curvePlot() const { return plot_; }
  VideoEditorSelectionNotice* selectionNotice() const { return notice_; }

 private:
  using SliderRow = VideoEditorSliderRow;
  VideoEditorColor liveColor() const;
  double rowValue(Row row) const;
  void edit(Row row, double value);
  // A change of every target's grade, shown in the preview when it changed.
  void changeColor(const std::function<void(VideoEditorColor&)>& change);
  void endGroup();
  void refresh();
  void openWhiteBalancePicker();

  VideoEditorModel& editor_;
  std::optional<VideoEditorClip> clip_;
  bool expanded_ = false;
  QColor ink_ = Qt::white;
  double fontScale_ = 1;
  HoverButton* disclosure_;
  QWidget* content_;
  VideoEditorSelectionNotice* notice_;
  std::array<SliderRow, rowCount> rows_;
  QLabel* whiteBalance_;
  HoverButton* eyedropper_;
  HoverButton* reset_;
  QPointer<VideoEditorWhiteBalancePicker> picker_;
  QLabel* curvesTitle_;
  std::array<HoverButton*, 4> chips_{};
  VideoEditorToneCurvePlot* plot_;
  QLabel* curveHint_;
  HoverButton* resetCurve_;
};

}  // namespace Orvanta
