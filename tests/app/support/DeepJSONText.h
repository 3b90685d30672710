#pragma once
// JSON text nested far deeper than any reader of the program accepts, made
// at test time (a committed file of it would be large and say nothing):
// `depth` arrays around a 0, which is about 2 bytes a level.
#include <cstddef>
#include <string>
#include <string_view>

namespace OrvantaTest {

inline constexpr int hostileJSONDepth = 100'000;

inline std::string deeplyNestedJSON(int depth = hostileJSONDepth) {
  std::string text(static_cast<std::size_t>(depth), '[');
  text += '0';
  text.append(static_cast<std::size_t>(depth), ']');
  return text;
}

// `before`, the nested text, then `after`: the deep value where a reader
// expects a member.
inline std::string withDeeplyNestedJSON(std::string_view before, std::string_view after,
                                        int depth = hostileJSONDepth) {
  return std::string(before) + deeplyNestedJSON(depth) + std::string(after);
}

}  // namespace OrvantaTest
