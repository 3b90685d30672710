#pragma once
// Text equality of settings and records: canonically equivalent strings are
// equal (a precomposed "é" equals "e" followed by a combining accent), as the
// system's earlier stores compared them. Pure; any thread.
#include <QString>
#include <QStringList>

#include <optional>

namespace Orvanta {

inline bool canonicallyEquivalent(const QString& a, const QString& b) {
  if (a == b) return true;
  return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

inline bool canonicallyEquivalent(const std::optional<QString>& a, const std::optional<QString>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return canonicallyEquivalent(*a, *b);
}

inline bool canonicallyEquivalent(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype index = 0; index < a.size(); ++index) {
    if (!canonicallyEquivalent(a[index], b[index])) return false;
  }
  return true;
}

}  // namespace Orvanta
