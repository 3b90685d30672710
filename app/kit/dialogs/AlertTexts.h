#pragma once
// An alert's title is its question or its headline. Window managers may draw
// no title on a modal dialog (attached sheets, or none at all), so the title
// also leads the alert's text and the message follows it. Plain text: the
// message may hold what a user or a peer wrote.
//
// Thread: main thread only.
#include <QMessageBox>
#include <QString>

namespace Orvanta {

void setAlertTexts(QMessageBox& box, const QString& title, const QString& message);

// The alert's symbol says again what its title says: assistive technology
// reads the title, not an unnamed picture. setAlertTexts and the sheet
// openers (SheetOpening.h) apply it.
void quietAlertSymbol(QMessageBox& box);

}  // namespace Orvanta
