/*
 * Sorts a widget into one of three Qt text families (line edit, QTextEdit, QPlainTextEdit) and
 * forwards the question or command to that class, since the three share no common editing
 * interface. The line edit lookup also reaches into spin boxes, so a focused spin box acts through
 * the field inside it. A widget of no family, or a null pointer, falls through the casts to false,
 * nullopt or no action. Nothing is kept between calls.
 */
#include "app/kit/text/EditableTextResponder.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Orvanta {

namespace {

// A spin box is not a QLineEdit itself, so its inner editor is looked up among its children; the
// result is null if it has none.
QLineEdit* lineEditOf(QWidget* widget) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line;
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) return spin->findChild<QLineEdit*>();
  return nullptr;
}

// Dropping const selects the overload above; without the cast this function would call itself
// without end.
const QLineEdit* lineEditOf(const QWidget* widget) { return lineEditOf(const_cast<QWidget*>(widget)); }

}  // namespace

bool isTextView(const QWidget* widget) {
  return lineEditOf(widget) || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// Only the read-only flag counts here, so a disabled but writable field still answers true.
bool isEditableTextView(const QWidget* widget) {
  if (const auto* line = lineEditOf(widget)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  return false;
}

// False means a text view with nothing to undo, nullopt means no text view at all. The multi-line
// editors keep their undo history in the document, not in the widget.
std::optional<bool> textCanUndo(const QWidget* widget) {
  if (const auto* line = lineEditOf(widget)) return line->isUndoAvailable();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return text->document()->isUndoAvailable();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->document()->isUndoAvailable();
  return std::nullopt;
}

std::optional<bool> textCanRedo(const QWidget* widget) {
  if (const auto* line = lineEditOf(widget)) return line->isRedoAvailable();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return text->document()->isRedoAvailable();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->document()->isRedoAvailable();
  return std::nullopt;
}

// Returning the void call ends the chain at the first family that matches.
void textUndo(QWidget* widget) {
  if (auto* line = lineEditOf(widget)) return line->undo();
  if (auto* text = qobject_cast<QTextEdit*>(widget)) return text->undo();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->undo();
}

void textRedo(QWidget* widget) {
  if (auto* line = lineEditOf(widget)) return line->redo();
  if (auto* text = qobject_cast<QTextEdit*>(widget)) return text->redo();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->redo();
}

void textCut(QWidget* widget) {
  if (auto* line = lineEditOf(widget)) return line->cut();
  if (auto* text = qobject_cast<QTextEdit*>(widget)) return text->cut();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->cut();
}

void textCopy(QWidget* widget) {
  if (auto* line = lineEditOf(widget)) return line->copy();
  if (auto* text = qobject_cast<QTextEdit*>(widget)) return text->copy();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->copy();
}

void textSelectAll(QWidget* widget) {
  if (auto* line = lineEditOf(widget)) return line->selectAll();
  if (auto* text = qobject_cast<QTextEdit*>(widget)) return text->selectAll();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->selectAll();
}

void textPastePlain(QWidget* widget) {
  // The insert calls below are programmatic edits that ignore the read-only flag, so it has to be
  // checked here.
  if (!isEditableTextView(widget)) return;
  const QString plainText = QGuiApplication::clipboard()->text();
  // Inserting replaces the selection, as an ordinary paste does.
  if (auto* line = lineEditOf(widget)) return line->insert(plainText);
  if (auto* text = qobject_cast<QTextEdit*>(widget)) return text->insertPlainText(plainText);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->insertPlainText(plainText);
}

}  // namespace Orvanta
