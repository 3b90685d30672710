/*
 * Fills an alert's window title, text and informative text, then hides its icon label from
 * assistive technology; a box with no such direct child is left as it is.
 */
#include "app/kit/dialogs/AlertTexts.h"

#include <QLabel>

#include "app/kit/controls/AccessibilityHidden.h"

namespace Orvanta {

void setAlertTexts(QMessageBox& box, const QString& title, const QString& message) {
  box.setWindowTitle(title);
  box.setTextFormat(Qt::PlainText);
  box.setText(title);
  box.setInformativeText(message);
  quietAlertSymbol(box);
}

void quietAlertSymbol(QMessageBox& box) {
  // The label the box draws its standard icon in.
  if (auto* symbol = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"), Qt::FindDirectChildrenOnly))
    hideFromAccessibility(*symbol);
}

}  // namespace Orvanta
