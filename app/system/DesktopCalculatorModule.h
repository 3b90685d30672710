#pragma once
// The calculator module: a two-line display (expression over number) and a
// five-row keypad. It keeps no state of its own: every key runs one of the
// calculator operations on the model's state as one observed change.
// Owner: its card. Thread: main thread only.
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

namespace Orvanta {

class AppModel;
class FittingLabel;

// The module's fixed height and key height at a text size (252 and 30
// scaled by 0.88, 1, 1.18, 1.36).
double calculatorModuleHeight(double fontScale);

class DesktopCalculatorModule : public QWidget {
  Q_OBJECT
 public:
  explicit DesktopCalculatorModule(AppModel& model, QWidget* parent = nullptr);

  // The key labelled `label` ("7", "AC", "+", U+00D7, "="); none if absent.
  QPushButton* key(const QString& label) const;
  QString shownExpression() const;
  QString shownDisplay() const;

  // The module's own height; a card taller than that keeps it at the top.
  QSize sizeHint() const override;

 protected:
  // Digits, ".", "+ - * /", "%", Return or "=", Escape (AC) and Backspace
  // work as the keys; a click on the module gives it the keyboard.
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void applyAppearance();
  void refresh();

  AppModel& model_;
  QLabel* expression_;
  FittingLabel* display_;
  QWidget* displayBlock_;
  std::vector<QPushButton*> keys_;
  int moduleHeight_ = 252;
};

}  // namespace Orvanta
