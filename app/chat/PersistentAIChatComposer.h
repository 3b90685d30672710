#pragma once
// The chat composer's text entry: a borderless multi-line field that grows
// with its text up to a line limit, submits on Return and breaks the line on
// Shift-Return. The owner keeps the text (the session's draft) and hands it
// back with setComposerText, which touches the field only when it differs.
// Owner: its parent widget. Thread: main thread only.
#include <QPlainTextEdit>

#include <functional>

namespace Orvanta {

class PersistentAIChatComposer : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit PersistentAIChatComposer(QWidget* parent = nullptr);

  std::function<void()> onSubmit;
  std::function<void(const QString&)> onTextChange;

  // Replaces the text and puts the insertion point at its end; an equal
  // text leaves the selection alone.
  void setComposerText(const QString& text);
  void setMaximumLines(int lines);
  // The placeholder never grows the field: an empty one is one line high.
  void setPlaceholder(const QString& text);
  void setEditable(bool editable);
  // Each new value asks for keyboard focus once; a request while the window
  // is not active is used up without taking it.
  void setFocusRequest(int request);
  int focusRequest() const { return lastFocusRequest_; }
  // The height the text needs: at least one line, at most the line limit.
  int measuredHeight() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void updateHeight();

  int maximumLines_ = 4;
  int lastFocusRequest_ = 0;
  bool applyingText_ = false;
};

}  // namespace Orvanta
