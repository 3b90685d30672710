#include "app/chat/PersistentAIChatComposer.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace Orvanta {

PersistentAIChatComposer::PersistentAIChatComposer(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("aiChatComposer"));
  setFrameShape(QFrame::NoFrame);
  setBackgroundVisible(false);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  // Its text is drawn in the Text role: that is its foreground, wherever
  // the window's own WindowText stands.
  setForegroundRole(QPalette::Text);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setTabChangesFocus(true);
  document()->setDocumentMargin(0);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    updateHeight();
    if (!applyingText_ && onTextChange) onTextChange(toPlainText());
  });
  updateHeight();
}

void PersistentAIChatComposer::setComposerText(const QString& text) {
  if (toPlainText() == text) return;
  applyingText_ = true;
  setPlainText(text);
  applyingText_ = false;
  moveCursor(QTextCursor::End);
}

void PersistentAIChatComposer::setMaximumLines(int lines) {
  maximumLines_ = std::max(lines, 1);
  updateHeight();
}

void PersistentAIChatComposer::setEditable(bool editable) {
  setReadOnly(!editable);
  // A field that cannot be edited takes no selection either: while a reply
  // runs or the connection is missing it stays a plain, inert line.
  setTextInteractionFlags(editable ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
}

void PersistentAIChatComposer::setFocusRequest(int request) {
  if (request == lastFocusRequest_) return;
  lastFocusRequest_ = request;
  QTimer::singleShot(0, this, [this] {
    if (window() && window()->isActiveWindow()) setFocus(Qt::OtherFocusReason);
  });
}

void PersistentAIChatComposer::setPlaceholder(const QString& text) {
  setPlaceholderText(text);
  updateHeight();
}

int PersistentAIChatComposer::measuredHeight() const {
  const QFontMetricsF metrics(font());
  const int lineHeight = static_cast<int>(std::ceil(metrics.lineSpacing()));
  // Each wrapped line of each block; a trailing line break adds its empty block.
  int lines = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    lines += std::max(block.layout() ? block.layout()->lineCount() : 1, 1);
  }
  // The placeholder never adds a line: an empty field is one line high.
  return std::min(lineHeight * maximumLines_, std::max(lineHeight, lineHeight * lines));
}

void PersistentAIChatComposer::updateHeight() {
  const int height = measuredHeight();
  if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
}

void PersistentAIChatComposer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (event->modifiers() & Qt::ShiftModifier) {
      if (!isReadOnly()) insertPlainText(QStringLiteral("\n"));
    } else if (onSubmit) {
      onSubmit();
    }
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void PersistentAIChatComposer::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  // Wrapping follows the width, so the height is measured again after it.
  QTimer::singleShot(0, this, [this] { updateHeight(); });
}

void PersistentAIChatComposer::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) updateHeight();
}

}  // namespace Orvanta
