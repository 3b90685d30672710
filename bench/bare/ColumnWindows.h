#pragma once
// The bare programs' column windows: one frameless window per screen and
// side, kept below other windows, at the places and with the titles of
// Orvanta's columns; `fill` lays each one's labels.
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

template <typename Fill>
std::vector<std::unique_ptr<QWidget>> showColumnWindows(const Fill& fill) {
  std::vector<std::unique_ptr<QWidget>> columns;
  constexpr int width = 358;
  constexpr int margin = 24;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    for (const bool right : {false, true}) {
      auto column = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool);
      column->setWindowTitle(right ? QStringLiteral("Orvanta Desktop Dashboard Right")
                                   : QStringLiteral("Orvanta Desktop Dashboard Left"));
      fill(*new QVBoxLayout(column.get()));
      const int x = right ? area.right() + 1 - margin - width : area.left() + margin;
      column->setGeometry(x, area.top() + margin, width, area.height() / 2);
      column->show();
      columns.push_back(std::move(column));
    }
  }
  return columns;
}
