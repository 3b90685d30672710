/*
 * Reads stored lists entry by entry and repairs the stored value when some entries fail. Both
 * readers look at the stored value first, so a registered default is never set aside or rewritten.
 * A damaged value goes through keepAside before anything replaces it, and a list that reads whole
 * causes no write.
 */
#include "app/platform/settings/SettingsList.h"

#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {

namespace {

void keepAsideAndRemove(UserDefaults& defaults, const QString& key, const QString& reason) {
  // The copy is taken from what is stored under the key, so it must come before the removal.
  defaults.keepAside(key, reason);
  defaults.removeObject(key);
}

QString unreadEntriesText(std::size_t unread, std::size_t total) {
  return QStringLiteral("%1 of its %2 entries could not be read; the others are kept").arg(unread).arg(total);
}

}  // namespace

void readSettingsElements(UserDefaults& defaults, const QString& key, SettingsListShape shape,
                          const std::function<bool(const std::string& name, const nlohmann::json& element)>& read) {
  if (defaults.storedObject(key) == nullptr) return;
  const auto data = defaults.data(key);
  // A stored value of another kind, such as a number, yields no data and is treated below like
  // broken JSON.
  const auto json = data ? decodedJSON(*data) : std::nullopt;
  const bool keyed = shape == SettingsListShape::keyedObject;
  if (!json || (keyed ? !json->is_object() : !json->is_array())) {
    keepAsideAndRemove(defaults, key, QStringLiteral("it is not a list"));
    return;
  }
  nlohmann::ordered_json kept = keyed ? nlohmann::ordered_json::object() : nlohmann::ordered_json::array();
  std::size_t unread = 0;
  for (const auto& [name, element] : json->items()) {
    if (!read(name, element)) {
      ++unread;
    } else if (keyed) {
      kept[name] = nlohmann::ordered_json(element);
    } else {
      // Later elements move up: when the second of three fails, the third is kept at index 1.
      kept.push_back(nlohmann::ordered_json(element));
    }
  }
  if (unread == 0) return;
  defaults.keepAside(key, unreadEntriesText(unread, json->size()));
  if (auto bytes = encodedData(kept)) {
    defaults.set(key, *bytes);
  } else {
    // The kept entries could not be written as JSON; the full original remains in the copy set
    // aside.
    defaults.removeObject(key);
  }
}

QStringList readSettingsTextList(UserDefaults& defaults, const QString& key, const std::optional<QString>& standIn) {
  const DefaultsValue* stored = defaults.storedObject(key);
  if (stored == nullptr) return defaults.stringArray(key).value_or(QStringList());
  const auto* array = stored->asArray();
  if (array == nullptr) {
    keepAsideAndRemove(defaults, key, QStringLiteral("it is not a list"));
    // With the stored value gone, this lookup can find only the registered default.
    return defaults.stringArray(key).value_or(QStringList());
  }
  QStringList texts;
  std::size_t unread = 0;
  for (const auto& element : *array) {
    if (const auto* text = element.asString()) {
      texts.append(*text);
    } else {
      ++unread;
      if (standIn) texts.append(*standIn);
    }
  }
  if (unread > 0) {
    defaults.keepAside(key, unreadEntriesText(unread, array->size()));
    defaults.set(key, texts);
  }
  return texts;
}

}  // namespace Orvanta
