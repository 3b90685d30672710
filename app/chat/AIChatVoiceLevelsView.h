#pragma once
// The voice panel's live levels: one rounded bar per level (0 … 1),
// centred on the middle line, in the ink or the theme colour by the colour
// mode. It holds only the last levels it was given; the panel hands them
// over on its own clock.
// Owner: its parent widget. Thread: main thread only.
#include <QColor>
#include <QList>
#include <QWidget>

namespace Orvanta {

class AIChatVoiceLevelsView : public QWidget {
  Q_OBJECT
 public:
  explicit AIChatVoiceLevelsView(QWidget* parent = nullptr);
  // Repaints only when the levels or colours changed.
  void setLevels(QList<double> levels);
  void setColours(const QColor& ink, const QColor& theme, bool usesTheme);
  const QList<double>& levels() const { return levels_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<double> levels_;
  QColor ink_;
  QColor theme_;
  bool usesTheme_ = false;
};

}  // namespace Orvanta
