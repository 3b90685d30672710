#pragma once
// What the provider tools need of the local memory: its error, the checks
// of the recall and learn tool arguments, and those tools' schemas. Pure;
// any thread.
#include <QString>

#include <expected>
#include <system_error>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AIText.h"

namespace Orvanta {

struct AIMemoryStoreError {
  // fileSystem: the store's folder or a database file could not be made, reached or restricted.
  enum class Kind { queryFailed, openFailed, invalidMemory, fileSystem };
  Kind kind = Kind::invalidMemory;
  QString text;  // queryFailed and fileSystem only
  std::error_code code;  // fileSystem only

  static AIMemoryStoreError queryFailed(QString text) { return {Kind::queryFailed, std::move(text), {}}; }
  static AIMemoryStoreError openFailed() { return {Kind::openFailed, {}, {}}; }
  static AIMemoryStoreError invalidMemory() { return {Kind::invalidMemory, {}, {}}; }
  static AIMemoryStoreError fileSystem(std::error_code code) {
    return {Kind::fileSystem, QString::fromStdString(code.message()), code};
  }
  friend bool operator==(const AIMemoryStoreError&, const AIMemoryStoreError&) = default;
};

QString message(const AIMemoryStoreError& error);

inline constexpr qsizetype maximumMemoryQueryCharacters = 300;
inline constexpr qsizetype maximumMemoryKeyCharacters = 80;
inline constexpr qsizetype maximumMemoryValueCharacters = 320;

// "query": a string of at most 300 characters, not blank; returned as sent.
std::expected<QString, AIMemoryStoreError> memorySearchQuery(const AIJSONValue& toolArguments);

// A learn call's {kind, key, value}: kind one of profile, preference,
// project, decision; the key 1 to 80 characters; the value at most 320; and
// the installed memory sanitiser must accept it (AIToolDependencies.h).
std::expected<void, AIMemoryStoreError> validateMemoryCandidate(const AIJSONValue& toolArguments);

const AIJSONValue& learnUserMemoryToolSchema();
const AIJSONValue& recallUserMemoryToolSchema();

}  // namespace Orvanta
