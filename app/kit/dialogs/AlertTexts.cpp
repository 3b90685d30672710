#include "app/kit/dialogs/AlertTexts.h"

namespace Orvanta {

void setAlertTexts(QMessageBox& box, const QString& title, const QString& message) {
  box.setWindowTitle(title);
  box.setTextFormat(Qt::PlainText);
  box.setText(title);
  box.setInformativeText(message);
}

}  // namespace Orvanta
