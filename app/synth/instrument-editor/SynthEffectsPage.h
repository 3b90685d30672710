#pragma once
// The sound drawer's Effects page: "Add effect" (the twenty kinds, off at
// four units), "Bypass chain" / "Enable chain", and one card per unit of
// the designer's current chain with its on toggle, edit, move and remove
// buttons; the open unit's card continues with its editor: mix and the
// kind's two knobs, the equalizer's high gain, the drawing of its settings,
// the unit's modulation and the sidechain source. Every change finds its unit by id, so a card acts
// on its own unit even after the chain moved. Cards are made again only
// when the chain's ids or the open unit change; values update in place.
//
// Owner: the sound drawer, whose lifetime the open unit's id shares.
// Thread: main thread.
#include <QUuid>
#include <QPalette>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/dsp/SynthPedalDSP.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class HoverButton;
class SynthEffectVisualization;
class SynthInstrumentDesigner;
class SynthesizerService;

// The rounded, faintly filled card of one effect unit.
class SynthEffectCard : public QWidget {
 public:
  explicit SynthEffectCard(QWidget* parent = nullptr, double fillOpacity = 0.03, double cornerRadius = 6)
      : QWidget(parent), fillOpacity_(fillOpacity), cornerRadius_(cornerRadius) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fillOpacity_;
  double cornerRadius_;
};

// `palette` with the synthesizer's controls in `ink` on a light or dark
// ground: solid fills, since the platform style draws buttons and fields
// opaque. Disabled, their texts take the ink at 50 %.
QPalette synthControlsPalette(QPalette palette, const QColor& ink, bool dark);

// An icon button of a system symbol in the desktop's plain hover look, in
// the light or dark ink of the parent's text; disabled, its symbol is
// dimmed in either appearance.
HoverButton* synthSymbolButton(QWidget* parent, const QString& symbol, const QString& accessibleName);

// Changes the first unit of the design's chain with `id`; none: nothing.
void editSynthEffect(SynthInstrumentDesigner& designer, const QUuid& id,
                     const std::function<void(SynthPedalSettings&)>& change);

class SynthEffectUnitEditor : public QWidget {
  Q_OBJECT
 public:
  static constexpr int sliderSteps = 1000;
  // The knob lines in order: mix, amount, character, then the high gain.
  enum Knob { mixKnob, amountKnob, characterKnob, highGainKnob };

  SynthEffectUnitEditor(SynthInstrumentDesigner& designer, const SynthPedalSettings& unit, QWidget* parent = nullptr);
  // A studio track's unit, always open: the knobs stand side by side under
  // their labels, the timing line follows the shape, all four tracks are
  // sidechain sources, and every change goes to the selected track's chain.
  SynthEffectUnitEditor(SynthesizerService& studio, const SynthPedalSettings& unit, QWidget* parent = nullptr);
  // The drawing keeps the readout it was shown (a track's card shows the
  // live one); showReadout() changes it.
  void refresh(const SynthPedalSettings& unit, bool tracksOffered);
  void showReadout(const std::optional<SynthEffectReadout>& readout, bool reducesMotion);

  QSlider* knob(Knob knob) const { return knobs_[std::size_t(knob)]; }
  QLabel* knobLabel(Knob knob) const { return labels_[std::size_t(knob)]; }
  // None for the kinds without a drawing.
  SynthEffectVisualization* drawing() const { return drawing_; }
  QCheckBox* modulationToggle() const { return modulation_; }
  QWidget* modulationControls() const { return modulationBody_; }
  QComboBox* shapePicker() const { return shape_; }
  QSlider* depthSlider() const { return depth_; }
  QSlider* rateSlider() const { return rate_; }
  // A track's card only: the rate in hertz beside the slider.
  QLabel* rateReadout() const { return rateText_; }
  QComboBox* syncPicker() const { return sync_; }
  QWidget* sidechainRow() const { return sidechainRow_; }
  QComboBox* sidechainPicker() const { return sidechain_; }

 private:
  void build(const SynthPedalSettings& unit);
  void edit(const std::function<void(SynthPedalSettings&)>& change);
  void editModulation(const std::function<void(SynthEffectModulation&)>& change);

  SynthInstrumentDesigner& designer_;
  SynthesizerService* studio_ = nullptr;
  QUuid id_;
  std::array<QSlider*, 4> knobs_{};
  std::array<QLabel*, 4> labels_{};
  SynthEffectVisualization* drawing_ = nullptr;
  QCheckBox* modulation_;
  QWidget* modulationBody_;
  QComboBox* shape_;
  QSlider* depth_;
  QSlider* rate_;
  QComboBox* sync_;
  QWidget* sidechainRow_;
  QComboBox* sidechain_;
  // A track's card: the shape and depth beside the toggle, the free rate.
  QWidget* modulationLine_ = nullptr;
  QLabel* rateText_ = nullptr;
};

class SynthEffectsPage : public QWidget {
  Q_OBJECT
 public:
  SynthEffectsPage(SynthInstrumentDesigner& designer, SynthesizerService& synthesizer, QWidget* parent = nullptr);

  void refresh();

  QToolButton* addButton() const { return add_; }
  QToolButton* bypassButton() const { return bypass_; }
  QToolButton* enableButton() const { return enable_; }
  const std::optional<QUuid>& openUnit() const { return effectID_; }
  // The open unit's drawing follows its settings alone; with reduced motion
  // it stands still.
  void setReducesMotion(bool reduces);

  struct Card {
    QUuid id;
    QWidget* card;
    QCheckBox* toggle;
    HoverButton* edit;
    HoverButton* up;
    HoverButton* down;
    HoverButton* remove;
    SynthEffectUnitEditor* editor;  // only on the open unit's card
  };
  const std::vector<Card>& cards() const { return cards_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuildCards(const std::vector<SynthPedalSettings>& chain);
  void showReadouts();

  SynthInstrumentDesigner& designer_;
  SynthesizerService& synthesizer_;
  QToolButton* add_;
  QToolButton* bypass_;
  QToolButton* enable_;
  QVBoxLayout* cardColumn_;
  std::vector<Card> cards_;
  std::optional<QUuid> effectID_;
  std::optional<QUuid> builtOpen_;
  bool reducesMotion_ = false;
};

}  // namespace Orvanta
