#include "app/shell/lifecycle/ApplicationIcon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace Orvanta {

void installApplicationIcon() {
  // Read as the PNG it is: a file given to QIcon is probed by every picture
  // plugin, which loads them all (and their libraries) at start.
  QImage picture;
  if (!picture.load(QStringLiteral(":/desktop-entry/com.kestrelwood.Tessarine.png"), "PNG")) return;
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
}

}  // namespace Orvanta
