#pragma once
// The module creator's error: `invalid`, whose text is the message shown as
// it stands, or `cancelled`, a request or check stopped before its end, which
// a draft request reports as a stop rather than an error. Plain value; any
// thread.
#include <QString>

#include <expected>
#include <string_view>
#include <utility>

namespace Orvanta {

struct ModuleCreatorError {
  enum class Kind { invalid, cancelled };
  Kind kind = Kind::invalid;
  QString message;

  static ModuleCreatorError invalid(QString text) { return {Kind::invalid, std::move(text)}; }
  // What a request or check stopped from outside ends with.
  static ModuleCreatorError cancelled() { return {Kind::cancelled, QStringLiteral("The operation was cancelled.")}; }
  bool isCancellation() const { return kind == Kind::cancelled; }
  friend bool operator==(const ModuleCreatorError&, const ModuleCreatorError&) = default;
};

// The decoders' refusal: an `invalid` error from UTF-8 text.
inline std::unexpected<ModuleCreatorError> refuseInvalid(std::string_view text) {
  return std::unexpected(ModuleCreatorError::invalid(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

}  // namespace Orvanta
