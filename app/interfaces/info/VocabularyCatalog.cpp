/*
 * Works out one Boolean: isEnabled reads the environment variable, parses the packaged text, and
 * lets resolveEnabled choose between them.
 */
#include "app/interfaces/info/VocabularyCatalog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef ORVANTA_VOCABULARY_ENABLED
#define ORVANTA_VOCABULARY_ENABLED ""
#endif

namespace Orvanta::VocabularyCatalog {

bool resolveEnabled(const char* variable, std::optional<bool> packaged) {
  // A variable that is set decides alone, so "TRUE" or "1" gives false even when the packaged
  // value is true.
  if (variable != nullptr) return std::strcmp(variable, "true") == 0;
  return packaged.value_or(false);
}

std::optional<bool> packagedBoolean(std::string_view text) {
  std::string lowered(text);
  // std::tolower is undefined for negative values, hence the unsigned char parameter.
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lowered == "true" || lowered == "on" || lowered == "yes" || lowered == "1") return true;
  if (lowered == "false" || lowered == "off" || lowered == "no" || lowered == "0") return false;
  return std::nullopt;
}

bool isEnabled() {
  return resolveEnabled(std::getenv("TESSARINE_VOCABULARY_ENABLED"), packagedBoolean(ORVANTA_VOCABULARY_ENABLED));
}

}  // namespace Orvanta::VocabularyCatalog
