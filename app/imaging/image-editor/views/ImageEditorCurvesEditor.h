#pragma once
// The RGB curves of the Adjust page: a channel picker (master, red, green,
// blue), a graph of the chosen curve's five points and one slider per point.
// A slider drag writes into the model's recipe inside one open edit, so the
// whole drag is one undo step; switching channels touches nothing. A curve
// of another shape than five points is drawn and edited as far as it goes.
// Owner: the inspector. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <array>

class QButtonGroup;
class QSlider;

namespace Orvanta {

class AppModel;
class ImageEditorModel;

class ImageEditorCurveGraph : public QWidget {
  Q_OBJECT
 public:
  ImageEditorCurveGraph(AppModel& model, ImageEditorModel* editor, QWidget* parent = nullptr);
  void setChannel(int channel);
  // The points drawn now, in the surface's coordinates.
  std::vector<QPointF> drawnPoints() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void describe();

  AppModel& model_;
  QPointer<ImageEditorModel> editor_;
  int channel_ = 0;
};

class ImageEditorCurvesEditor : public QWidget {
  Q_OBJECT
 public:
  static constexpr int pointCount = 5;
  ImageEditorCurvesEditor(AppModel& model, ImageEditorModel* editor, QWidget* parent = nullptr);
  int curveChannel() const { return channel_; }
  void setCurveChannel(int channel);
  QSlider* pointSlider(int point) const { return sliders_[std::size_t(point)]; }
  ImageEditorCurveGraph* graph() const { return graph_; }

 Q_SIGNALS:
  void curveChannelChanged(int channel);

 private:
  void follow();
  void pointChanged(int point, double value);

  QPointer<ImageEditorModel> editor_;
  int channel_ = 0;
  bool following_ = false;
  QButtonGroup* channels_ = nullptr;
  ImageEditorCurveGraph* graph_ = nullptr;
  std::array<QSlider*, pointCount> sliders_{};
};

}  // namespace Orvanta
