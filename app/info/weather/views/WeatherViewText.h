#pragma once
// The weather views' fixed texts (the string table's English keys) and
// their caption lines: plain text, wrapped, smaller, in the secondary colour.
// Main thread.
#include <QCoreApplication>
#include <QLabel>

namespace Orvanta {

inline QString weatherText(const char* english) { return QCoreApplication::translate("Orvanta", english); }

// The caption style against the window's body text.
inline constexpr double weatherCaptionScale = 0.85;

inline QFont weatherCaptionFont(QFont body) {
  body.setPointSizeF(body.pointSizeF() * weatherCaptionScale);
  return body;
}

// A note in the body's font: plain text, wrapped, in the secondary colour.
inline QLabel* weatherSecondaryText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

inline QLabel* weatherCaption(const QString& text, QWidget* parent) {
  auto* label = weatherSecondaryText(text, parent);
  label->setFont(weatherCaptionFont(label->font()));
  return label;
}

}  // namespace Orvanta
