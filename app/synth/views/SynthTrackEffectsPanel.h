#pragma once
// The studio's Effects panel: the selected track's chain of at most four
// units, each card always open (on toggle, move, remove, the unit's
// drawing, knobs, modulation and sidechain), the grouped "Add effect" menu
// and the text of a dry track. Add, move and remove are off while a track
// records or waits. Cards are made again only when the chain's ids change;
// values update in place. While shown (and motion is not reduced) the
// drawings follow the units' live readouts.
//
// Owner: the studio workspace. Thread: main thread.
#include <QUuid>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class HoverButton;
class SynthEffectReadoutWatch;
class SynthEffectUnitEditor;
class SynthesizerService;


class SynthTrackEffectsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit SynthTrackEffectsPanel(SynthesizerService& synthesizer, QWidget* parent = nullptr);
  void refresh();
  // The panel's colours: `ink` for texts and symbols (its secondary texts
  // and the cards' grounds from it), on a light or dark ground.
  void setInk(const QColor& ink, bool dark);

  QToolButton* addButton() const { return add_; }
  QMenu* addMenu() const { return menu_; }
  QLabel* dryText() const { return dry_; }
  QLabel* title() const { return title_; }
  struct Card {
    QUuid id;
    QWidget* card;
    HoverButton* up;
    HoverButton* down;
    HoverButton* remove;
    SynthEffectUnitEditor* editor;
  };
  const std::vector<Card>& cards() const { return cards_; }
  SynthEffectReadoutWatch& readoutWatch() const { return *readoutWatch_; }

 private:
  void rebuildCards();
  void toneCard(const Card& card) const;
  void showReadouts();

  SynthesizerService& synthesizer_;
  QLabel* title_;
  QToolButton* add_;
  QMenu* menu_;
  QLabel* dry_;
  QVBoxLayout* cardColumn_;
  std::vector<Card> cards_;
  SynthEffectReadoutWatch* readoutWatch_;
};

}  // namespace Orvanta
