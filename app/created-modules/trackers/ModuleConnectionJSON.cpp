/*
 * Selects one value in a parsed JSON response and turns it into text that can be shown.
 * jsonValueAt walks the pointer one token at a time and returns the value it lands on;
 * jsonDisplayText formats such a value when it is a scalar and refuses containers. Neither keeps
 * state, and both report a refusal as a ModuleCreatorError.
 */
#include "app/created-modules/trackers/ModuleConnectionJSON.h"

#include <QStringList>

#include <string>

#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

// The token's array index, when it is one: digits only, no leading zero.
std::optional<std::size_t> canonicalIndex(const QString& token) {
  // Eighteen digits stay below the 64-bit limit, so the sum in the loop cannot wrap. "120" builds
  // up as 1, 12, 120.
  if (token.isEmpty() || token.size() > 18) return std::nullopt;
  if (token.size() > 1 && token.front() == u'0') return std::nullopt;
  std::size_t index = 0;
  for (const QChar c : token) {
    if (c < u'0' || c > u'9') return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(c.unicode() - u'0');
  }
  return index;
}

}  // namespace

std::expected<const nlohmann::json*, ModuleCreatorError> jsonValueAt(QStringView pointer,
                                                                     const nlohmann::json& document) {
  const nlohmann::json* current = &document;
  if (pointer.isEmpty()) return current;
  // The leading slash goes first, or it would add an empty token. Empty parts are kept because an
  // empty key is legal: "/a//b" gives "a", "" and "b".
  const auto tokens = pointer.mid(1).toString().split(u'/', Qt::KeepEmptyParts);
  for (QString token : tokens) {
    // The order matters: "~01" stands for the key "~1". Undoing "~0" first would produce "~1" and
    // then wrongly "/".
    token.replace(QStringLiteral("~1"), QStringLiteral("/")).replace(QStringLiteral("~0"), QStringLiteral("~"));
    if (current->is_object()) {
      const auto found = current->find(token.toStdString());
      if (found != current->end()) {
        current = &*found;
        continue;
      }
    }
    if (current->is_array()) {
      if (const auto index = canonicalIndex(token); index && *index < current->size()) {
        current = &(*current)[*index];
        continue;
      }
    }
    return std::unexpected(ModuleCreatorError::invalid(QString::fromLatin1(missingJSONFieldMessage)));
  }
  return current;
}

std::expected<QString, ModuleCreatorError> jsonDisplayText(const nlohmann::json& value) {
  QString text;
  if (value.is_string()) {
    text = QString::fromStdString(value.get<std::string>());
  } else if (value.is_boolean()) {
    text = value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  } else if (value.is_number_integer()) {
    // Unsigned values need their own branch: 18446744073709551615 read as a signed 64-bit number
    // would show as -1.
    text = value.is_number_unsigned() ? QString::number(value.get<std::uint64_t>())
                                      : QString::number(value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    text = QString::fromStdString(KestrelwoodCore::jsonNumber(value.get<double>()));
  } else if (value.is_null()) {
    text = QStringLiteral("null");
  } else {
    return std::unexpected(
        ModuleCreatorError::invalid(QStringLiteral("Select a string, number or boolean field from the JSON response.")));
  }
  if (text.toUtf8().size() > 4096)
    return std::unexpected(ModuleCreatorError::invalid(QStringLiteral("The selected value exceeds 4 KiB.")));
  return text;
}

}  // namespace Orvanta
