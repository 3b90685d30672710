#pragma once
// The generated visualizer's menu: terrain, abstract or off, and while
// abstract the expression. It only writes the service's two settings, which
// the service keeps; its label is the current mode's title.
//
// Owner: its parent view. Thread: main thread.
#include <QToolButton>

class QActionGroup;
class QMenu;

namespace Orvanta {

class SynthesizerService;
enum class SynthGeneratedVisualizer;
enum class SynthAbstractExpression;

QString synthVisualizerTitle(SynthGeneratedVisualizer visualizer);
QString synthExpressionTitle(SynthAbstractExpression expression);

class SynthVisualizerMenu : public QToolButton {
  Q_OBJECT
 public:
  explicit SynthVisualizerMenu(SynthesizerService& synthesizer, QWidget* parent = nullptr);

  QMenu* choices() const { return menu_; }

 private:
  void refresh();

  SynthesizerService& synthesizer_;
  QMenu* menu_;
  QActionGroup* modes_;
  QMenu* expressionMenu_;
  QActionGroup* expressions_;
};

}  // namespace Orvanta
