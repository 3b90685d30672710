#pragma once
// One animated property of one clip in the keyframe inspector: the crop
// pan or the playback speed. A collapsible section whose title counts the
// keyframes; open, a plot of the property over the clip's length with a
// diamond per keyframe and the playhead, add and delete, the selected
// keyframe's value, linear or eased with the easing handles, and for speed
// the base rate (while there are no speed keyframes) and "Keep audio pitch".
// It holds presentation state only: every change goes through the model,
// which owns undo, clamping and the live preview; an edit in progress (the
// model's keyframe draft) shows in place of the keyframe it edits.
//
// Owner: the keyframe inspector. Thread: main thread.
#include <QColor>
#include <QPolygonF>
#include <QSizeF>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

class QCheckBox;
class QLabel;

namespace Orvanta {

class FittingLabel;
class HoverButton;
class VideoEditorEasingHandles;
class VideoEditorInspectorSlider;
class VideoEditorKeyframePlot;
class VideoEditorModel;

// The property's keyframes in stored order, the model's draft in place of
// the keyframe it edits while that keyframe's property is selected.
std::vector<VideoEditorKeyframe> keyframeGraphKeyframes(const VideoEditorClip& clip, VideoEditorKeyframeProperty property,
                                                        VideoEditorKeyframeProperty selectedProperty,
                                                        const std::optional<VideoEditorKeyframe>& draft);
// Those inside the trimmed source window, both ends included.
std::vector<VideoEditorKeyframe> keyframeGraphVisible(const VideoEditorClip& clip,
                                                      const std::vector<VideoEditorKeyframe>& keyframes);
// Speed 0.1...4; pan ±max((cropScale − 1) / 2, 0.05).
std::pair<double, double> keyframeGraphRange(VideoEditorKeyframeProperty property, double cropScale);
// A keyframe's place in a plot of `size`: clip time across, value up.
QPointF keyframeGraphPoint(const VideoEditorClip& clip, const VideoEditorKeyframe& keyframe,
                           VideoEditorKeyframeProperty property, bool yAxis, QSizeF size);
// The curve as 97 samples over the clip's length; flat at the clip's static
// value without keyframes.
QPolygonF keyframeGraphCurve(const VideoEditorClip& clip, const std::vector<VideoEditorKeyframe>& keyframes,
                             VideoEditorKeyframeProperty property, bool yAxis, QSizeF size);
// The keyframe a diamond drag of total translation (dx, dy) asks for, from
// the keyframe as it was when the drag began.
VideoEditorKeyframe keyframeGraphDragged(const VideoEditorClip& clip, const VideoEditorKeyframe& start,
                                         VideoEditorKeyframeProperty property, bool yAxis, QPointF translation,
                                         QSizeF size);
// "X +12% · Y -5%" or "1.25×".
QString keyframeGraphReadout(VideoEditorKeyframeProperty property, const VideoEditorKeyframe& keyframe);
// The playhead line's x in a plot `width` wide; none outside the clip.
std::optional<double> keyframeGraphPlayheadX(double localTime, double duration, double width);

class VideoEditorKeyframeGraph : public QWidget {
  Q_OBJECT
 public:
  VideoEditorKeyframeGraph(VideoEditorModel& editor, VideoEditorKeyframeProperty property, QWidget* parent = nullptr);

  // The clip shown; another clip's id drops a rate being dragged.
  void setClip(const VideoEditorClip& clip);
  void setColors(const QColor& ink, const QColor& tint, double fontScale);
  const QColor& tint() const { return tint_; }
  // Back to closed, X axis, no drafts: as a graph shown anew.
  void resetViewState();

  VideoEditorKeyframeProperty property() const { return property_; }
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool open);
  bool showsYAxis() const { return yAxis_; }
  void setShowsYAxis(bool y);
  std::optional<double> rateDraft() const { return rateDraft_; }

  // Derived from the clip and the model as now drawn.
  const std::vector<VideoEditorKeyframe>& keyframes() const { return keyframes_; }
  std::optional<VideoEditorKeyframe> selectedKeyframe() const;
  const VideoEditorClip* clip() const { return clip_ ? &*clip_ : nullptr; }

  // The controls, for the tests and assistive tools.
  HoverButton* titleButton() const { return title_; }
  QLabel* countLabel() const { return count_; }
  QWidget* rateRow() const { return rateRow_; }
  QLabel* rateText() const { return rateText_; }
  VideoEditorInspectorSlider* rateSlider() const { return rateSlider_; }
  QCheckBox* pitchSwitch() const { return pitch_; }
  QWidget* axisPicker() const { return axisRow_; }
  VideoEditorKeyframePlot* plot() const { return plot_; }
  QLabel* durationLabel() const { return duration_; }
  HoverButton* addButton() const { return add_; }
  HoverButton* deleteButton() const { return delete_; }
  FittingLabel* readout() const { return readout_; }
  QWidget* interpolationPicker() const { return interpolationRow_; }
  HoverButton* linearButton() const { return linear_; }
  HoverButton* easedButton() const { return eased_; }
  VideoEditorEasingHandles* easingHandles() const { return easing_; }
  QLabel* emptyText() const { return empty_; }

 protected:
  // A double click on the rate slider puts the rate back to 1.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class VideoEditorKeyframePlot;
  void refresh();
  void showSegments(HoverButton* first, HoverButton* second);
  void addAtPlayhead();
  void deleteSelected();
  void chooseEased(bool eased);
  void commitRate();
  // A diamond's drag: its first change selects it, every change previews.
  void dragDiamond(const VideoEditorKeyframe& diamond, QPointF translation, QSizeF plotSize);
  void endDiamondDrag();

  VideoEditorModel& editor_;
  VideoEditorKeyframeProperty property_;
  std::optional<VideoEditorClip> clip_;
  std::vector<VideoEditorKeyframe> keyframes_;
  std::optional<QUuid> lastSelectedID_;
  QColor ink_ = Qt::white;
  QColor tint_ = QColor(0x0A, 0x84, 0xFF);
  std::optional<double> rateDraft_;
  bool expanded_ = false;
  bool yAxis_ = false;
  std::optional<VideoEditorKeyframe> dragging_;

  HoverButton* title_;
  QLabel* count_;
  QWidget* content_;
  QWidget* rateRow_;
  QLabel* rateText_;
  VideoEditorInspectorSlider* rateSlider_;
  QCheckBox* pitch_;
  QWidget* axisRow_;
  HoverButton* axisX_;
  HoverButton* axisY_;
  VideoEditorKeyframePlot* plot_;
  QLabel* zero_;
  QLabel* duration_;
  HoverButton* add_;
  HoverButton* delete_;
  FittingLabel* readout_;
  QWidget* interpolationRow_;
  HoverButton* linear_;
  HoverButton* eased_;
  QLabel* easingText_;
  VideoEditorEasingHandles* easing_;
  QLabel* empty_;
};

// The plot: grid, curve, the playhead line and the diamonds. Only the
// playhead follows the model's time, redrawing its own thin strip.
class VideoEditorKeyframePlot : public QWidget {
  Q_OBJECT
 public:
  static constexpr double insetX = 9;
  static constexpr double insetY = 8;
  // The plot's own height, inside the insets.
  static constexpr double plotHeight = 92;

  VideoEditorKeyframePlot(VideoEditorKeyframeGraph& graph, VideoEditorModel& editor, QWidget* parent = nullptr);
  // The area inside the insets, `plotHeight` high.
  QRectF plotArea() const;
  // The diamond of a visible keyframe, in widget coordinates.
  std::optional<QPointF> diamondCentre(const QUuid& keyframeID) const;
  // The keyframes drawn as diamonds, and the name assistive tools read for
  // one: the graph's title and its clip time ("Playback Speed 1.50 s").
  std::vector<VideoEditorKeyframe> diamonds() const;
  QString diamondLabel(const VideoEditorKeyframe& keyframe) const;
  std::optional<double> playheadX() const;
  void movePlayhead();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<VideoEditorKeyframe> diamondAt(QPointF point) const;
  QRectF playheadStrip(std::optional<double> x) const;

  VideoEditorKeyframeGraph& graph_;
  VideoEditorModel& editor_;
  std::optional<VideoEditorKeyframe> pressed_;
  QPointF pressPoint_;
  std::optional<double> shownPlayhead_;
};

}  // namespace Orvanta
