#pragma once
// One item of the todo list module; the settings keep the list as one JSON
// array. Pure; any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/JSONCoding.h"

namespace Orvanta {

struct DesktopTodoItem {
  QUuid id;
  QString text;
  bool isCompleted = false;
  std::optional<QDateTime> reminderDate;

  friend bool operator==(const DesktopTodoItem& a, const DesktopTodoItem& b);
};

using DesktopTodoItems = QList<DesktopTodoItem>;

// Keys id, text, isCompleted, reminderDate (left out when absent).
nlohmann::ordered_json encodeJSON(const DesktopTodoItem& item);
std::expected<DesktopTodoItem, KestrelwoodCore::DecodingError> decodeDesktopTodoItem(const nlohmann::json& value);

// The stored list; read one item at a time (SettingsList.h).
nlohmann::ordered_json encodeJSON(const DesktopTodoItems& items);

}  // namespace Orvanta
