#pragma once
// Random damage to a JSON text for the decoders' robustness tests: one to
// `maximumEdits` edits, each a byte replaced by a JSON character, a short
// run erased, or a piece of the original inserted. A fixed seed gives the
// same texts on every run.
#include <random>
#include <string>

namespace OrvantaTest {

inline std::string damagedJSONText(const std::string& original, std::mt19937& random, int maximumEdits) {
  static constexpr char alphabet[] = "{}[]\",:0123456789.-eE truefalsnl\\/u";
  std::string text = original;
  const int edits = 1 + static_cast<int>(random() % maximumEdits);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const std::size_t at = random() % text.size();
    switch (random() % 3) {
      case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
      case 1: text.erase(at, 1 + random() % 8); break;
      default: text.insert(at, original.substr(random() % original.size(), 1 + random() % 24)); break;
    }
  }
  return text;
}

}  // namespace OrvantaTest
