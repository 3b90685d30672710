#pragma once
// The generated visualizer's menu: terrain, abstract or off, and while
// abstract the expression. It only writes the service's two settings, which
// the service keeps; its label is the current mode's title. A plain hover
// button: no panel under the pointer; its ink follows the palette's text
// colour, which its host sets on every appearance change.
//
// Owner: its parent view. Thread: main thread.
#include "app/kit/hover/ControlHover.h"

class QActionGroup;
class QMenu;

namespace Orvanta {

class SynthesizerService;
enum class SynthGeneratedVisualizer;
enum class SynthAbstractExpression;

QString synthVisualizerTitle(SynthGeneratedVisualizer visualizer);
QString synthExpressionTitle(SynthAbstractExpression expression);

class SynthVisualizerMenu : public HoverButton {
  Q_OBJECT
 public:
  explicit SynthVisualizerMenu(SynthesizerService& synthesizer, QWidget* parent = nullptr);

  QMenu* choices() const { return menu_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void followPalette();

  SynthesizerService& synthesizer_;
  QMenu* menu_;
  QActionGroup* modes_;
  QMenu* expressionMenu_;
  QActionGroup* expressions_;
};

}  // namespace Orvanta
