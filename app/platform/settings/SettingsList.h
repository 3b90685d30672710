#pragma once
// Lists kept in the settings, read so that one damaged entry never costs the
// others: each entry is decoded on its own and one that does not decode is
// left out. Before a value that did not read whole can be overwritten, its
// stored form is kept aside beside it (UserDefaults::keepAside, which also
// tells the user) and what did read is stored in its place, so the next
// change keeps the good entries and the unread bytes stay for inspection.
// A value that is not a list at all is kept aside the same way and removed.
// Thread: main thread, as the suite.
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/platform/settings/UserDefaults.h"
#include "core/JSONCoding.h"

namespace Orvanta {

enum class SettingsListShape { array, keyedObject };

// Calls `read` for each element of the JSON array (or member of the JSON
// object, with its name) stored as data under `key`; `read` says whether the
// element decoded. Nothing stored: `read` is never called.
void readSettingsElements(UserDefaults& defaults, const QString& key, SettingsListShape shape,
                          const std::function<bool(const std::string& name, const nlohmann::json& element)>& read);

template <typename T>
using SettingsElementDecoder = std::expected<T, KestrelwoodCore::DecodingError> (*)(const nlohmann::json&);

// The entries of a JSON array stored as data under `key` that decode.
template <typename T>
std::vector<T> readSettingsList(UserDefaults& defaults, const QString& key, SettingsElementDecoder<T> decode) {
  std::vector<T> items;
  readSettingsElements(defaults, key, SettingsListShape::array, [&](const std::string&, const nlohmann::json& element) {
    auto item = decode(element);
    if (item) items.push_back(std::move(*item));
    return item.has_value();
  });
  return items;
}

// The texts of a list of texts stored under `key`; any other element is left
// out, or, for a list whose positions mean something, replaced by `standIn`.
// Nothing stored: the registered default, else empty.
QStringList readSettingsTextList(UserDefaults& defaults, const QString& key,
                                 const std::optional<QString>& standIn = std::nullopt);

}  // namespace Orvanta
