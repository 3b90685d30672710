#pragma once
// Switching the application between the light and dark appearances while a
// view is open, and reading the colours it then draws.
#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>

#include <functional>

#include "EventWait.h"

namespace OrvantaTest {

// The colour of a picture's most opaque pixels: a symbol's ink.
inline QColor inkOf(const QPixmap& picture) {
  const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  QRgb ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > qAlpha(ink)) ink = image.pixel(x, y);
  return QColor::fromRgba(ink);
}

// What a widget shows: its words' colour, its picture's ink, its icon's.
inline QColor textInk(const QWidget& widget) { return widget.palette().color(widget.foregroundRole()); }
inline QColor pictureInk(const QLabel& label) { return inkOf(label.pixmap()); }
inline QColor iconInk(const QAbstractButton& button) { return inkOf(button.icon().pixmap(button.iconSize())); }

// The light palette with the dark appearance's text and ground colours.
inline QPalette darkColours(const QPalette& light) {
  QPalette colours = light;
  colours.setColor(QPalette::Window, QColor(30, 30, 30));
  colours.setColor(QPalette::WindowText, QColor(236, 236, 236));
  colours.setColor(QPalette::ButtonText, QColor(226, 226, 226));
  colours.setColor(QPalette::PlaceholderText, QColor(170, 170, 170));
  colours.setColor(QPalette::Highlight, QColor(10, 132, 255));
  return colours;
}

// Switches light → dark → light and calls `check(dark)` after each switch
// has reached the widgets; leaves the light palette in place.
inline bool walkAppearances(const std::function<void(bool dark)>& check) {
  const QPalette light = QApplication::palette();
  for (const bool dark : {true, false}) {
    QApplication::setPalette(dark ? darkColours(light) : light);
    if (!waitForPostedEvents()) {
      QApplication::setPalette(light);
      return false;
    }
    check(dark);
  }
  return true;
}

}  // namespace OrvantaTest
