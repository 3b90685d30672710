#pragma once
// The visualizer's drawing surface: the card and the detached panel each
// place one. It keeps a smoothed copy of the levels and a beat tracker and
// paints one of the 21 presets with QPainter. Level presets repaint when
// their levels change; the animated ones on a 30 Hz timer, which exists
// only while the canvas is shown and live (its source captures), and for
// the halo not silent (raw amplitude at least 0.006). Otherwise the canvas
// holds no timer at all. Assistive technology does not see it.
//
// Owner: its parent widget. Thread: main thread only. Nothing fails: empty
// levels draw as one band at 0, out-of-range levels are clamped.
#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/audio/visualizer/AudioVisualizerSignal.h"
#include "app/model/settings-store/AudioVisualizerTypes.h"

class QPainter;
class QPainterPath;

namespace Orvanta {

class AudioVisualizerCanvas : public QWidget {
  Q_OBJECT
 public:
  static constexpr int frameIntervalMs = 33;
  // Below this raw amplitude the halo stands still.
  static constexpr double silenceAmplitude = 0.006;

  explicit AudioVisualizerCanvas(QWidget* parent = nullptr);

  void setLevels(std::vector<double> levels);
  void setPreset(AudioVisualizerPreset preset);
  // The neutral colour of the grayscale mode.
  void setColor(QColor color);
  void setColorMode(AudioVisualizerColorMode mode);
  void setThemeColor(QColor color);
  // The floating panel's content shadow (radius 2, 1 down) under what it
  // draws, painted in its own pass: a widget effect would draw every frame
  // twice. None in the card.
  void setContentShadow(std::optional<QColor> colour);
  const std::optional<QColor>& contentShadow() const { return shadow_; }
  // Whether the levels' source is capturing.
  void setLive(bool live);

  AudioVisualizerPreset preset() const { return preset_; }
  AudioVisualizerColorMode colorMode() const { return colorMode_; }
  const std::vector<double>& levels() const { return levels_; }
  const std::vector<double>& stabilizedLevels() const { return stabilized_; }
  const AudioVisualizerBeatTracker& beatTracker() const { return beatTracker_; }
  bool hasRunningTimer() const { return frameTimer_ != nullptr && frameTimer_->isActive(); }

  // The wall clock in seconds since 1 January 2001; tests set their own.
  std::function<double()> now;
  // Paints the current preset at `time` into `size` (the paint event's
  // frame; tests render with it offscreen).
  void paint(QPainter& painter, QSizeF size, double time) const;

  // The colour of position t at opacity o in the current mode.
  QColor paletteColor(double position, double opacity) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::vector<double> displayLevels() const;
  void updateVisualState();
  void updateFrameTimer();
  // The colour-mode gradient across the width in the colors mode, else the
  // plain colour.
  QBrush shading(double width, double opacity) const;

  void drawColumns(QPainter& painter, QSizeF size, const std::vector<double>& levels, bool mirrored) const;
  void drawEqualizer(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;
  void drawWave(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;
  void drawOscilloscope(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;
  void drawSpectrumCurve(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;
  void drawDots(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;
  void drawPulse(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;
  void drawTwinMeter(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;
  void drawVUMeters(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;
  void drawLevelMeter(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;
  void drawRadialSpectrum(QPainter& painter, QSizeF size, const std::vector<double>& levels) const;

  void drawHalo(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal, double time) const;
  void drawWormhole(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal, double time) const;
  void drawStarfield(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal, double time,
                     long beatSequence, double beatTime) const;
  void drawWireframe(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal, double time) const;
  void drawSphere(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal, double time) const;
  void drawCube(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal, double time) const;
  void drawCrystal(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal, double time) const;
  void drawJulia(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal, double time) const;
  void drawFractalTerrain(QPainter& painter, QSizeF size, const AudioVisualizerSignal& signal, double time) const;

  void strokePath(QPainter& painter, const QPainterPath& path, const QBrush& brush, double width,
                  Qt::PenCapStyle cap = Qt::FlatCap, Qt::PenJoinStyle join = Qt::MiterJoin) const;

  std::vector<double> levels_;
  AudioVisualizerPreset preset_ = AudioVisualizerPreset::columns;
  QColor color_ = QColor(255, 255, 255, 178);
  AudioVisualizerColorMode colorMode_ = AudioVisualizerColorMode::grayscale;
  QColor themeColor_ = QColor(61, 185, 220);
  std::optional<QColor> shadow_;
  bool live_ = false;
  bool shownBefore_ = false;
  std::vector<double> stabilized_;
  AudioVisualizerBeatTracker beatTracker_;
  QPointer<QTimer> frameTimer_;
};

// Seconds since 1 January 2001 of the system's wall clock.
double audioVisualizerWallTime();

}  // namespace Orvanta
