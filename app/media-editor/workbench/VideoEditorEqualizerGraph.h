#pragma once
// The 31-band equaliser of one clip: a title with its hint and "Reset", the
// graph the user paints band gains on by dragging, and the frequency axis;
// and the five-band row of the inspector column, whose sliders move five
// anchor bands. Both only report; the owner writes the clip and hands the
// gains back.
//
// Thread: main thread.
#include <QColor>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QLabel;

namespace Orvanta {

class HoverButton;
class VideoEditorInspectorSlider;

// The band (0...30) and gain (-12...12 dB) a drag at (x, y) of a graph
// w × h sets; none for a graph without area.
std::optional<std::pair<int, double>> equalizerBandAt(double x, double y, double w, double h);

class VideoEditorEqualizerPlot : public QWidget {
  Q_OBJECT
 public:
  explicit VideoEditorEqualizerPlot(QWidget* parent = nullptr);
  void setGains(const std::vector<double>& gains);
  void setColors(const QColor& ink, const QColor& accent);

 signals:
  void gainSet(int band, double gain);
  void committed();
  void resetRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void drag(const QPointF& at);

  std::vector<double> gains_;
  QColor ink_ = Qt::white;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
  bool dragging_ = false;
};

class VideoEditorEqualizerGraph : public QWidget {
  Q_OBJECT
 public:
  explicit VideoEditorEqualizerGraph(QWidget* parent = nullptr);
  void setGains(const std::vector<double>& gains);
  void setColors(const QColor& ink, const QColor& accent);
  VideoEditorEqualizerPlot* plot() const { return plot_; }
  HoverButton* resetButton() const { return reset_; }

 signals:
  void gainSet(int band, double gain);
  void committed();
  void resetRequested();

 private:
  QLabel* title_;
  QLabel* hint_;
  HoverButton* reset_;
  VideoEditorEqualizerPlot* plot_;
  std::array<QLabel*, 3> axis_{};
};

// The five-band row: columns "63", "250", "1K", "4K", "16K" over bands 5,
// 11, 17, 23 and 29, each a vertical slider over -12...12 dB with the gain
// ("%+.0f") below; a double click on the slider or the gain resets it.
class VideoEditorFiveBandEqualizer : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::array<int, 5> bands{5, 11, 17, 23, 29};

  explicit VideoEditorFiveBandEqualizer(QWidget* parent = nullptr);
  void setGains(const std::vector<double>& gains);
  // The band texts at the text size's factor `fontScale`.
  void setColors(const QColor& ink, double fontScale = 1);
  VideoEditorInspectorSlider* slider(int offset) const { return sliders_[std::size_t(offset)]; }
  QString gainText(int offset) const;

 signals:
  void bandEdited(int offset, double gain);
  void bandEnded();
  void bandReset(int offset);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QLabel*, 5> titles_{};
  std::array<VideoEditorInspectorSlider*, 5> sliders_{};
  std::array<QLabel*, 5> gains_{};
};

}  // namespace Orvanta
