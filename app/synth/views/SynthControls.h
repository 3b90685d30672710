#pragma once
// The synthesizer's small views: the signal line, a compact titled slider,
// the keyboard octave stepper. They keep no sound state: sliders write the
// service's setters, which clamp, store and apply, and show what it holds.
//
// Owner: the embedding view. Thread: main thread. Nothing fails.
#include <QColor>
#include <QWidget>

#include <array>
#include <functional>

#include "app/synth/service/SynthesizerService.h"

class QLabel;
class QSlider;

namespace Orvanta {

class HoverButton;

// A wave across the strip: amplitude 0.06 plus a third of the energy, its
// shape turned by the number of sounding notes; both ends on the centre.
// Repaints only when a new frame changes what it draws.
class SynthSignalLine : public QWidget {
  Q_OBJECT
 public:
  explicit SynthSignalLine(QWidget* parent = nullptr);
  void setFrame(const SynthVisualFrame& frame);
  void setColor(const QColor& color);
  // The 43 points of the line in a strip of `size`.
  static std::vector<QPointF> points(double energy, std::size_t noteCount, QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double energy_ = 0;
  std::size_t noteCount_ = 0;
  QColor color_ = Qt::white;
};

// A title over a mini slider on a 0...1 value.
class SynthCompactParameter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int steps = 1000;

  SynthCompactParameter(QString title, std::function<void(double)> write, QWidget* parent = nullptr);
  void setValue(double value);
  void setColor(const QColor& color, double fontScale);
  QSlider* slider() const { return slider_; }

 private:
  QLabel* title_;
  QSlider* slider_;
  std::function<void(double)> write_;
};

// A title and its readout over a slider on low...high in `steps` steps.
class SynthParameterSlider : public QWidget {
  Q_OBJECT
 public:
  struct Scale {
    double low = 0;
    double high = 1;
    int steps = 1000;
    // The readout of a value.
    std::function<QString(double)> readout;
  };

  SynthParameterSlider(const QString& title, Scale scale, std::function<void(double)> write, QWidget* parent = nullptr);
  void setValue(double value);
  void setInk(const QColor& ink, double fontScale);
  QSlider* slider() const { return slider_; }
  QLabel* readout() const { return readout_; }

 private:
  double valueAt(int position) const;

  Scale scale_;
  QLabel* title_;
  QLabel* readout_;
  QSlider* slider_;
  std::function<void(double)> write_;
};

// "05", "50", "100": a 0...1 value in hundredths.
QString synthPercentReadout(double value);
// "+0¢", "-12¢".
QString synthTuningReadout(double cents);

// BRIGHTNESS, TEXTURE, MOTION / SPACE, LEVEL, TUNING on the service.
class SynthControlGrid : public QWidget {
  Q_OBJECT
 public:
  explicit SynthControlGrid(SynthesizerService& synthesizer, QWidget* parent = nullptr);
  void setInk(const QColor& ink, double fontScale);
  SynthParameterSlider* parameter(int index) const { return parameters_[static_cast<std::size_t>(index)]; }

 private:
  void refresh();

  SynthesizerService& synthesizer_;
  std::array<SynthParameterSlider*, 6> parameters_{};
};

// − "OCT n" +, each button off at its end of 1...7.
class SynthOctaveButton : public QWidget {
  Q_OBJECT
 public:
  SynthOctaveButton(SynthesizerService& synthesizer, QWidget* parent = nullptr);
  void setInk(const QColor& ink, bool lightInk, double fontScale);
  HoverButton* lowerButton() const { return lower_; }
  HoverButton* raiseButton() const { return raise_; }
  QLabel* octaveLabel() const { return label_; }

 private:
  void refresh();

  SynthesizerService& synthesizer_;
  HoverButton* lower_;
  QLabel* label_;
  HoverButton* raise_;
};

}  // namespace Orvanta
