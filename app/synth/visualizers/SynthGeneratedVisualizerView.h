#pragma once
// A decorative, full-bleed drawing of the synthesizer's current sound: the
// terrain or an abstract expression as the service's generatedVisualizer
// says, from the live visual frame; without a designed sound a turning
// wireframe of the base terrain or the instrument's glyph. It animates at
// 30 Hz only while the gate holds (seen, machine awake, session in front,
// no reduced motion, the synthesizer active with its expanded features, no
// track list, mode not off); otherwise it holds one still frame and no
// timer object exists at all. Takes no pointer input. Each frame is drawn
// when it is due on a pool thread from copies of its inputs, one frame at a
// time, and only the part of the view its picture covers (and the last one
// covered) is repainted, so the widgets stacked over the rest of the view
// are not painted again for it.
//
// Owner: the view that places it. Thread: main thread only; its frames'
// drawings run on the global pool.
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/synth/visualizers/SynthAbstractState.h"
#include "app/synth/visualizers/SynthTerrainState.h"

class QTimer;

namespace Orvanta {

class SynthVisualizerVisibilityProbe;

// The wireframe shown for terrain without a designed sound, at `elapsed`
// seconds (0 for a still frame), on a canvas of `size` already lifted to
// 480 points of height.
void drawSynthFallbackTerrain(QPainter& painter, const QSizeF& size, const FractalTerrainHeightMap& base,
                              double elapsed);

// The smallest rectangle holding every pixel of `picture` that is not
// wholly transparent; empty for a blank picture.
QRect synthPictureBox(const QImage& picture);

class SynthGeneratedVisualizerView final : public QWidget {
  Q_OBJECT

 public:
  // `viewportVisible`, when given, stands in for the probe's answer.
  SynthGeneratedVisualizerView(SynthesizerService& synthesizer, bool dark, double intensity,
                               std::optional<bool> viewportVisible = std::nullopt, QWidget* parent = nullptr);
  ~SynthGeneratedVisualizerView() override;

  void setDark(bool dark);
  bool isAnimating() const;
  bool hasRunningTimer() const;
  void resetClocks();

  const SynthTerrainState& terrainState() const { return terrain_; }
  const SynthAbstractState& abstractState() const { return abstract_; }
  bool probeReportsVisible() const { return visible_; }
  // Pictures drawn so far, and where the last one lies.
  int framesDrawn() const { return framesDrawn_; }
  QRect shownAt() const { return shownAt_; }

  // Draws one rendering as the view would: `date` on the environment's
  // clock, or a still frame.
  void render(QPainter& painter, const QSizeF& size, bool still, double date);
  // The same rendering as a drawing that holds copies of what it reads, to
  // be drawn on any thread; empty when there is nothing to draw.
  using Drawing = std::function<void(QPainter&)>;
  Drawing prepare(const QSizeF& size, bool still, double date);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refreshGate();
  void redraw();
  void drawPicture();
  void showPicture(QImage picture, const QRect& at);
  // Where frames drawn on the pool come back to; cleared when the view goes.
  struct FrameReturn;
  const std::shared_ptr<FrameReturn> frameReturn_;

  SynthesizerService& synthesizer_;
  bool dark_;
  const double intensity_;
  const std::optional<bool> viewportVisible_;
  SynthTerrainState terrain_;
  SynthAbstractState abstract_;
  const std::shared_ptr<const FractalTerrainHeightMap> baseTerrain_;
  const double started_;
  bool visible_ = false;
  std::unique_ptr<QTimer> timer_;
  QImage picture_;      // the shown part of the last frame, at `shownAt_`
  bool drawn_ = false;  // no change since the last frame was asked for
  bool drawing_ = false, drawAgain_ = false;
  QRect shownAt_, lastShownAt_;
  int framesDrawn_ = 0;
  SynthVisualizerVisibilityProbe* probe_;
};

}  // namespace Orvanta
