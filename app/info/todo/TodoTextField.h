#pragma once
// The todo list's one-line fields: the insertion point in a colour of its
// own (the platform draws it in the text's colour), and for a completed
// item a strike-through line in a colour of its own (a struck font draws it
// in the text's colour).
// Owner: the parent widget. Thread: main.
#include <QLineEdit>
#include <QTimer>

#include <optional>

namespace Orvanta {

class TodoTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit TodoTextField(QWidget* parent = nullptr);

  void setCaretColor(QColor colour);
  QColor caretColor() const { return caret_; }
  // None: no line.
  void setStrikeColor(std::optional<QColor> colour);
  const std::optional<QColor>& strikeColor() const { return strike_; }
  // Whether the insertion point shows in this phase of its blink.
  bool showsCaret() const { return hasFocus() && caretOn_ && !isReadOnly(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void restartBlink();

  QColor caret_;
  std::optional<QColor> strike_;
  QTimer blink_;
  bool caretOn_ = true;
};

}  // namespace Orvanta
