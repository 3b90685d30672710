#include "app/interfaces/info/VocabularyCatalog.h"

#include <cstdlib>
#include <cstring>

namespace Orvanta::VocabularyCatalog {

bool isEnabled() {
  const char* value = std::getenv("TESSARINE_VOCABULARY_ENABLED");
  return value != nullptr && std::strcmp(value, "true") == 0;
}

}  // namespace Orvanta::VocabularyCatalog
