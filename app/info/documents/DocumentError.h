#pragma once
// The documents module's failures: a fixed English text of the module, a
// file-system error passed on with the system's own text, or a cancellation,
// which the model shows as nothing. Pure values; any thread.
#include <QString>

#include <expected>
#include <system_error>

namespace Orvanta {

struct DocumentError {
  enum class Kind { message, fileSystem, cancelled };
  Kind kind = Kind::message;
  QString text;  // what the user reads; empty for a cancellation
  std::error_code code{};

  static DocumentError message(QString text) { return {Kind::message, std::move(text), {}}; }
  static DocumentError fileSystem(std::error_code code) {
    return {Kind::fileSystem, QString::fromStdString(code.message()), code};
  }
  static DocumentError cancelled() { return {Kind::cancelled, {}, {}}; }
  bool isCancellation() const { return kind == Kind::cancelled; }
  friend bool operator==(const DocumentError&, const DocumentError&) = default;
};

template <typename T>
using DocumentResult = std::expected<T, DocumentError>;

}  // namespace Orvanta
