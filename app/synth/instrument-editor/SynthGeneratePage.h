#pragma once
// The sound drawer's Generate page: the visualizer menu, the family, four character sliders and
// the effect randomization stored in the designer (nothing sounds different
// until Generate or Variation), the two buttons, the four locks, and the
// recipe of the sound in force.
//
// Owner: the sound drawer. Thread: main thread.
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace Orvanta {

class SynthInstrumentDesigner;
class SynthVisualizerMenu;
class SynthesizerService;

class SynthGeneratePage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int sliderSteps = 1000;

  SynthGeneratePage(SynthInstrumentDesigner& designer, SynthesizerService& synthesizer, QWidget* parent = nullptr);

  // The designer's choices and the sound's recipe, in place.
  void refresh();

  QComboBox* familyPicker() const { return family_; }
  QCheckBox* effectsToggle() const { return randomizeEffects_; }
  QSlider* slider(int index) const { return sliders_[static_cast<std::size_t>(index)]; }
  QCheckBox* lock(int index) const { return locks_[static_cast<std::size_t>(index)]; }
  QPushButton* generateButton() const { return generate_; }
  QPushButton* variationButton() const { return variation_; }
  QLabel* recipeHeadline() const { return headline_; }
  QLabel* recipeRatios() const { return ratios_; }
  SynthVisualizerMenu* visualizerMenu() const { return visualizer_; }
  QLabel* expressionTitle() const { return expression_; }

 private:
  void refreshVisualizer();

  SynthInstrumentDesigner& designer_;
  SynthesizerService& synthesizer_;
  SynthVisualizerMenu* visualizer_;
  QLabel* expression_;
  QComboBox* family_;
  QCheckBox* randomizeEffects_;
  std::array<QSlider*, 4> sliders_{};
  QPushButton* generate_;
  QPushButton* variation_;
  std::array<QCheckBox*, 4> locks_{};
  QLabel* headline_;
  QLabel* ratios_;
};

// The families in picker order.
inline constexpr std::array<const char*, 9> synthGenerationFamilies{
    "Unrestricted", "Keys", "Plucks", "Bass", "Pads", "Poly & Leads", "Acoustic", "Atmospheres", "Soundscapes"};

}  // namespace Orvanta
