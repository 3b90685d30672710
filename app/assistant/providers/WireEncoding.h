#pragma once
// Small writers shared by the chat request records: arrays whose elements
// each encode by their own encodeJSON. Pure; any thread.
#include <QList>

#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta::wire {

template <typename Element>
AIJSONValue encodeArray(const QList<Element>& elements) {
  AIJSONValue array = AIJSONValue::array();
  for (const auto& element : elements) array.push_back(encodeJSON(element));
  return array;
}

// The conversation as [{"role", "content"}], oldest first.
template <typename Message>
AIJSONValue encodeMessages(const QList<Message>& messages) {
  AIJSONValue array = AIJSONValue::array();
  for (const auto& message : messages) {
    AIJSONValue item = AIJSONValue::object();
    item["role"] = utf8(message.role);
    item["content"] = encodeJSON(message.content);
    array.push_back(std::move(item));
  }
  return array;
}

}  // namespace Orvanta::wire
