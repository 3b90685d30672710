#pragma once
// The studio's Sampler panel: the imprint sampler (its switch, "Capture
// track tone", and once an imprint exists its blend and formant). It keeps
// no state: it reads the service and every control calls it; the outcome
// lands in the workspace's message line.
//
// Owner: the studio workspace. Thread: main thread.
#include <QWidget>

class QCheckBox;
class QPushButton;
class QSlider;

namespace Orvanta {

class SynthesizerService;

class SynthTrackSamplerPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int sliderSteps = 1000;
  explicit SynthTrackSamplerPanel(SynthesizerService& synthesizer, QWidget* parent = nullptr);
  void refresh();

  QCheckBox* imprintToggle() const { return imprint_; }
  QPushButton* captureButton() const { return capture_; }
  QWidget* imprintControls() const { return controls_; }
  QSlider* blendSlider() const { return blend_; }
  QSlider* formantSlider() const { return formant_; }

 private:
  SynthesizerService& synthesizer_;
  QCheckBox* imprint_;
  QPushButton* capture_;
  QWidget* controls_;
  QSlider* blend_;
  QSlider* formant_;
};

}  // namespace Orvanta
