#pragma once
// Dialogs, message boxes and menus opened without a nested event loop. A
// loop of its own (exec(), the static getters) lets its owner be destroyed
// or asked again while it runs: the owner deletes a dialog that lives on the
// caller's stack, or the caller resumes on a destroyed object. These open the
// window and return; the answer comes later, and only while `context` lives.
//
// Thread: main thread.
#include <QColor>
#include <QPoint>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class QAbstractButton;
class QDialog;
class QMessageBox;
class QMenu;
class QObject;
class QWidget;

namespace Orvanta {

// Shows `dialog` (made on the heap, parented to the window it belongs to) as
// a sheet on that window, or application-modal without a parent, and deletes
// it once it closed. `answered` gets the result code from the dialog's
// finished(), while the dialog still lives (so a message box can still say
// which button was clicked); never when `context` or the dialog's parent goes
// first.
void openSheet(QDialog* dialog, QObject* context, std::function<void(int result)> answered = {});

// Shows `box` (made on the heap) as openSheet does and answers true only
// when `accept` was clicked; false when the box goes unanswered with its
// parent. The box is deleted after the answer. The caller holds a QPointer
// to itself across the co_await.
QCoro::Task<bool> askSheet(QMessageBox* box, QAbstractButton* accept);

// Shows `menu` (made on the heap) at `globalPos` and deletes it once it has
// hidden and its chosen action ran.
void popUpMenu(QMenu* menu, QPoint globalPos);

// A colour dialog on `parent`'s window; `chosen` gets the accepted colour,
// nothing when it is cancelled or `context` goes first.
void chooseColor(const QColor& initial, QWidget* parent, const QString& title, QObject* context,
                 std::function<void(const QColor&)> chosen);

}  // namespace Orvanta
