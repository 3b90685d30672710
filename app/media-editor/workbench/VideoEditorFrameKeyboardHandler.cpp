/*
 * Turns plain left and right arrow presses into single-frame steps of the editor's playhead. The
 * filter sits on the application object, so it sees a key before the focused widget does and can
 * swallow it. eventFilter is a chain of refusals that return false and leave the key to its usual
 * receiver; a press that passes them all steps the playhead and returns true.
 */
#include "app/media-editor/workbench/VideoEditorFrameKeyboardHandler.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/media-editor/adjust/VideoEditorCompressionKnob.h"
#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

VideoEditorFrameKeyboardHandler::VideoEditorFrameKeyboardHandler(VideoEditorModel& editor, QWidget* view)
    : QObject(view), editor_(&editor), view_(view) {
  qApp->installEventFilter(this);
}

VideoEditorFrameKeyboardHandler::~VideoEditorFrameKeyboardHandler() {
  if (qApp) qApp->removeEventFilter(this);
}

bool VideoEditorFrameKeyboardHandler::keepsArrowsForText(const QWidget* focused) {
  // qobject_cast gives null for a null pointer, so with nothing focused the answer is false.
  return qobject_cast<const QLineEdit*>(focused) || qobject_cast<const QTextEdit*>(focused) ||
         qobject_cast<const QPlainTextEdit*>(focused) || qobject_cast<const QAbstractSpinBox*>(focused) ||
         qobject_cast<const VideoEditorCompressionKnob*>(focused);
}

bool VideoEditorFrameKeyboardHandler::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) return false;
  // Keys also pass through objects that are not widgets, such as the QWindow; the casts to QWidget
  // below rely on this test.
  if (!editor_ || !view_ || !watched->isWidgetType()) return false;
  QWidget* window = view_->window();
  if (window != QApplication::activeWindow() || static_cast<QWidget*>(watched)->window() != window) return false;
  if (keepsArrowsForText(QApplication::focusWidget())) return false;
  // The menu bar walked by keyboard (after Alt) and open menus keep their arrows.
  if (QApplication::activePopupWidget() || qobject_cast<const QMenuBar*>(static_cast<QWidget*>(watched)) ||
      qobject_cast<const QMenuBar*>(QApplication::focusWidget())) {
    return false;
  }
  if (editor_->isAudioMode() || editor_->isRebuilding() || editor_->clips().empty()) return false;
  constexpr Qt::KeyboardModifiers blocking = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  // KeypadModifier is not in the mask, so keypad arrows step too.
  if (key->modifiers() & blocking) return false;
  editor_->stepFrame(key->key() == Qt::Key_Left ? -1 : 1);
  return true;
}

}  // namespace Orvanta
