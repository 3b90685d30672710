#pragma once
// The visualizer's two choosers on its card: the preset row (the current
// preset's title in capitals, then one dot per preset) and the colour-mode
// swatches (grayscale, frequency colours, theme colour). Each shows its
// selection and reports a click through `onSelect`; neither holds state
// beyond what it was last given, so a change from elsewhere moves the
// highlight at once.
//
// Owner: the parent widget. Thread: main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/kit/hover/ControlHover.h"
#include "app/model/settings-store/AudioVisualizerTypes.h"

namespace Orvanta {

// One dot or swatch: a round mark in a small frame that is all hit area,
// with the desktop's hover feedback: under the pointer what is drawn in the
// ink (a dot, the selection ring, the grayscale swatch) turns its hover
// colour; the coloured swatches keep their colours.
class AudioVisualizerChoiceButton : public HoverButton {
  Q_OBJECT
 public:
  enum class Kind { presetDot, colorSwatch };
  AudioVisualizerChoiceButton(Kind kind, QSize frame, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void setInk(QColor ink);
  // The swatch's fill (colour swatches only).
  void setFill(QBrush fill);
  QSize sizeHint() const override { return frame_; }
  QSize minimumSizeHint() const override { return frame_; }
  // The mark's and the ring's colours as drawn right now.
  QColor markColor() const;
  QColor ringColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
  QSize frame_;
  bool selected_ = false;
  QColor ink_ = Qt::white;
  QBrush fill_;
};

class AudioVisualizerPresetPicker : public QWidget {
  Q_OBJECT
 public:
  AudioVisualizerPresetPicker(bool isExpanded, QWidget* parent = nullptr);
  void setSelection(AudioVisualizerPreset preset);
  void setInk(QColor ink, double fontScale);
  std::function<void(AudioVisualizerPreset)> onSelect;

  AudioVisualizerPreset selection() const { return selection_; }
  QString shownTitle() const { return title_->text(); }
  const std::vector<AudioVisualizerChoiceButton*>& dots() const { return dots_; }

 private:
  void refresh();

  AudioVisualizerPreset selection_ = AudioVisualizerPreset::columns;
  QLabel* title_;
  std::vector<AudioVisualizerChoiceButton*> dots_;
  QColor ink_ = Qt::white;
  double fontScale_ = 1;
};

class AudioVisualizerColorModePicker : public QWidget {
  Q_OBJECT
 public:
  explicit AudioVisualizerColorModePicker(QWidget* parent = nullptr);
  void setSelection(AudioVisualizerColorMode mode);
  // The grayscale swatch follows the ink, the third the theme colour.
  void setColors(QColor ink, QColor themeColor);
  std::function<void(AudioVisualizerColorMode)> onSelect;

  AudioVisualizerColorMode selection() const { return selection_; }
  const std::vector<AudioVisualizerChoiceButton*>& swatches() const { return swatches_; }

 private:
  void refresh();

  AudioVisualizerColorMode selection_ = AudioVisualizerColorMode::grayscale;
  std::vector<AudioVisualizerChoiceButton*> swatches_;
  QColor ink_ = Qt::white;
  QColor themeColor_;
};

}  // namespace Orvanta
