#pragma once
// The studio's Sampler panel: the microphone (on/off, its level and
// "Capture last second", monitoring with the input gain, the saved
// texture's line), then the imprint sampler (its switch, "Capture
// track tone", and once an imprint exists its blend and formant). It keeps
// no state: it reads the service and every control calls it; the outcome
// lands in the workspace's message line.
//
// Owner: the studio workspace. Thread: main thread.
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace Orvanta {

class SynthesizerService;

class SynthTrackSamplerPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int sliderSteps = 1000;
  // "RMS -12 dB": whole decibels of the level raised to at least 1e-6.
  static QString levelText(double level);
  // The bar's share: level x 4, at most 1.
  static double levelShare(double level);
  explicit SynthTrackSamplerPanel(SynthesizerService& synthesizer, QWidget* parent = nullptr);
  void refresh();

  QPushButton* microphoneButton() const { return microphone_; }
  QWidget* microphoneControls() const { return live_; }
  QLabel* levelLabel() const { return level_; }
  QProgressBar* levelBar() const { return levelBar_; }
  QPushButton* textureButton() const { return texture_; }
  QCheckBox* monitorToggle() const { return monitor_; }
  QWidget* gainControls() const { return gainRow_; }
  QSlider* gainSlider() const { return gain_; }
  QLabel* gainLabel() const { return gainText_; }
  QLabel* savedTextureLabel() const { return saved_; }
  QCheckBox* imprintToggle() const { return imprint_; }
  QPushButton* captureButton() const { return capture_; }
  QWidget* imprintControls() const { return controls_; }
  QSlider* blendSlider() const { return blend_; }
  QSlider* formantSlider() const { return formant_; }
  QLabel* microphoneSymbol() const { return micTitle_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refreshMicrophone();

  SynthesizerService& synthesizer_;
  QLabel* micTitle_;
  QPushButton* microphone_;
  QWidget* live_;
  QLabel* level_;
  QProgressBar* levelBar_;
  QPushButton* texture_;
  QCheckBox* monitor_;
  QWidget* gainRow_;
  QSlider* gain_;
  QLabel* gainText_;
  QLabel* saved_;
  QCheckBox* imprint_;
  QPushButton* capture_;
  QWidget* controls_;
  QSlider* blend_;
  QSlider* formant_;
  // Set once every part exists.
  bool built_ = false;
};

}  // namespace Orvanta
