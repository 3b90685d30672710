#pragma once
// Reads a JSON object's keys one after another; the first failure wins and
// every later read does nothing, so a decoder lists its keys in order and
// checks once at the end. Shared by the program and world decoders.
// Pure; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/JSONCoding.h"

namespace Orvanta {

struct ModuleFieldReader {
  const KestrelwoodCore::KeyedDecoder& keyed;
  std::optional<KestrelwoodCore::DecodingError> error;

  // Runs `read(keyed)` (an expected value) unless a key failed before, and
  // keeps its value or its error.
  template <typename T, typename Read>
  void take(T& out, Read read) {
    if (error) return;
    if (auto value = read(keyed)) out = std::move(*value);
    else error = value.error();
  }
  void string(std::string_view key, std::string& out) {
    take(out, [&](const auto& k) { return k.requiredString(key); });
  }
  void number(std::string_view key, double& out) {
    take(out, [&](const auto& k) { return k.requiredDouble(key); });
  }
  void boolean(std::string_view key, bool& out) {
    take(out, [&](const auto& k) { return k.requiredBool(key); });
  }
  void optionalNumber(std::string_view key, std::optional<double>& out) {
    take(out, [&](const auto& k) { return k.optionalDouble(key); });
  }
};

}  // namespace Orvanta
