#pragma once
// The module creator's error: one case, `invalid`, whose text is the message
// shown as it stands. Plain value; any thread.
#include <QString>

#include <utility>

namespace Orvanta {

struct ModuleCreatorError {
  enum class Kind { invalid };
  Kind kind = Kind::invalid;
  QString message;

  static ModuleCreatorError invalid(QString text) { return {Kind::invalid, std::move(text)}; }
  // What a request or check stopped from outside ends with.
  static ModuleCreatorError cancelled() { return invalid(QStringLiteral("The operation was cancelled.")); }
  friend bool operator==(const ModuleCreatorError&, const ModuleCreatorError&) = default;
};

}  // namespace Orvanta
