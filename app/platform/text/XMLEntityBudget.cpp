#include "app/platform/text/XMLEntityBudget.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace Orvanta {

namespace {

// a * b + c, held at `cap` + 1 once past it.
qsizetype saturated(qsizetype a, qsizetype b, qsizetype c, qsizetype cap) {
  if (a > 0 && b > (cap + 1) / a) return cap + 1;
  const qsizetype sum = a * b + c;
  return sum > cap ? cap + 1 : sum;
}

// How often `text` names each entity of `names` ("&name;"), in one pass.
template <typename Names>
QHash<QByteArray, qsizetype> referenceCounts(QByteArrayView text, const Names& names) {
  QHash<QByteArray, qsizetype> counts;
  constexpr qsizetype longestName = 256;
  for (qsizetype at = text.indexOf('&'); at >= 0; at = text.indexOf('&', at + 1)) {
    const QByteArrayView rest = text.sliced(at + 1, std::min(text.size() - at - 1, longestName + 1));
    const qsizetype end = rest.indexOf(';');
    if (end <= 0) continue;
    const QByteArray name = rest.first(end).toByteArray();
    if (names.contains(name)) ++counts[name];
  }
  return counts;
}

class Expansion {
 public:
  Expansion(const QXmlStreamEntityDeclarations& declarations, qsizetype cap) : cap_(cap) {
    for (const QXmlStreamEntityDeclaration& each : declarations) {
      // External entities are never read; only internal ones expand.
      if (each.systemId().isEmpty() && each.publicId().isEmpty()) {
        values_.insert(each.name().toUtf8(), each.value().toString());
      }
    }
  }
  const QHash<QByteArray, QString>& values() const { return values_; }

  // The characters `name` expands to, cap + 1 when over the cap or in a cycle.
  qsizetype length(const QByteArray& name) {
    if (const auto known = lengths_.constFind(name); known != lengths_.constEnd()) return *known;
    if (visiting_.contains(name)) return cap_ + 1;
    visiting_.insert(name);
    const QString value = values_.value(name);
    qsizetype total = value.size();
    const QHash<QByteArray, qsizetype> named = referenceCounts(value.toUtf8(), values_);
    for (auto other = named.constBegin(); other != named.constEnd() && total <= cap_; ++other) {
      total = saturated(other.value(), length(other.key()), total, cap_);
    }
    visiting_.remove(name);
    lengths_.insert(name, total);
    return total;
  }

 private:
  qsizetype cap_;
  QHash<QByteArray, QString> values_;
  QHash<QByteArray, qsizetype> lengths_;
  QSet<QByteArray> visiting_;
};

}  // namespace

bool declaredXMLEntitiesFit(const QXmlStreamReader& reader, QByteArrayView document, qsizetype budget) {
  // More declarations than any document needs would only deepen the nesting walked below.
  constexpr qsizetype mostDeclarations = 1024;
  if (reader.entityDeclarations().size() > mostDeclarations) return false;
  Expansion expansion(reader.entityDeclarations(), budget);
  if (expansion.values().isEmpty()) return true;
  // References inside the declarations count too: a bound from above.
  const QHash<QByteArray, qsizetype> named = referenceCounts(document, expansion.values());
  qsizetype total = 0;
  for (auto entity = named.constBegin(); entity != named.constEnd(); ++entity) {
    total = saturated(entity.value(), expansion.length(entity.key()), total, budget);
    if (total > budget) return false;
  }
  return true;
}

QXmlStreamReader::TokenType readNextWithinEntityBudget(QXmlStreamReader& reader, QByteArrayView document,
                                                       qsizetype budget) {
  const QXmlStreamReader::TokenType token = reader.readNext();
  if (token == QXmlStreamReader::DTD && !declaredXMLEntitiesFit(reader, document, budget)) {
    reader.raiseError(QCoreApplication::translate("Orvanta", "The document's entities expand past the limit."));
    return QXmlStreamReader::Invalid;
  }
  return token;
}

}  // namespace Orvanta
