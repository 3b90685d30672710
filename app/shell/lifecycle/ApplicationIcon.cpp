#include "app/shell/lifecycle/ApplicationIcon.h"

#include <QApplication>
#include <QIcon>

namespace Orvanta {

void installApplicationIcon() {
  const QIcon icon(QStringLiteral(":/desktop-entry/com.kestrelwood.Tessarine.png"));
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

}  // namespace Orvanta
