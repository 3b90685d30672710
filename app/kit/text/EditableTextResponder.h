#pragma once
// The text-editing questions that menus and the Rado Redozuz keyboard ask
// of the focused widget: is it a text view, is it editable, and the edit
// commands it answers itself. Any other widget is no text view: each query
// answers false or none and each command does nothing.
// Thread: main thread only.
#include <optional>

class QWidget;

namespace Orvanta {

// A line edit, text edit, plain text edit or spin box (editable or not).
bool isTextView(const QWidget* widget);
// A text view that is not read-only (an editable combo box's line edit too).
bool isEditableTextView(const QWidget* widget);

// None for a widget that is no text view.
std::optional<bool> textCanUndo(const QWidget* widget);
std::optional<bool> textCanRedo(const QWidget* widget);

void textUndo(QWidget* widget);
void textRedo(QWidget* widget);
void textCut(QWidget* widget);
void textCopy(QWidget* widget);
void textSelectAll(QWidget* widget);
// Pastes the clipboard's plain text, never markup.
void textPastePlain(QWidget* widget);

}  // namespace Orvanta
