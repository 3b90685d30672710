#pragma once
// The weather views' fixed texts (the string table's English keys) and
// their caption lines: plain text, wrapped, smaller, in the secondary colour.
// Main thread.
#include <QCoreApplication>
#include <QLabel>

namespace Orvanta {

inline QString weatherText(const char* english) { return QCoreApplication::translate("Orvanta", english); }

inline QLabel* weatherCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::PlaceholderText);
  // The caption style against the window's body text.
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  label->setFont(font);
  return label;
}

}  // namespace Orvanta
