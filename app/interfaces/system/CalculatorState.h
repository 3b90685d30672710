#pragma once
// The calculator's whole state and its key logic (immediate execution, no
// precedence). A plain value: the model keeps it (AppModel::calculator), the
// view, the assistant's commands and the restart snapshot all go through the
// operations below. Numbers are shown and read without the user's locale.
// Pure; any thread. No operation fails: a key that does not apply does nothing.
#include <QString>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

#include "app/platform/settings/RawValueEnum.h"
#include "core/JSONCoding.h"

namespace Orvanta {

enum class CalculatorOperation { add, subtract, multiply, divide };

template <>
struct RawValues<CalculatorOperation> {
  static constexpr std::array<std::string_view, 4> values{"add", "subtract", "multiply", "divide"};
};

// "+", U+2212, U+00D7, U+00F7.
QString symbol(CalculatorOperation operation);
// The key's spoken name, localized: "Add", "Subtract", "Multiply", "Divide".
QString title(CalculatorOperation operation);

// A computed number as shown: "Error" when not finite, whole numbers below
// 1e12 without decimals, else nine significant digits ("1e12", "1.5e-07").
// A result that rounds to zero shows "0", never "-0".
QString formattedValue(double value);

struct CalculatorState {
  QString display = QStringLiteral("0");
  QString expression;
  bool hasError = false;
  std::optional<double> accumulator;
  std::optional<CalculatorOperation> pendingOperation;
  bool replacesDisplay = true;

  // Digits outside 0...9 are ignored.
  void inputDigit(int digit);
  void inputDecimalPoint();
  void toggleSign();
  void applyOperation(CalculatorOperation operation);
  void evaluate();
  void applyPercent();
  // Backspace: drops the last character of the number being typed (a lone
  // "-" or nothing left shows 0); a result, an error or an operation's
  // operand still to come are left alone.
  void deleteLastCharacter();
  // "AC".
  void clearAll() { *this = CalculatorState{}; }

  friend bool operator==(const CalculatorState&, const CalculatorState&) = default;

 private:
  // Completes `accumulator op y`; false after entering the error state.
  bool compute(double y, CalculatorOperation operation, double& result);
  void enterErrorState();
  // The display as a number; none for "Error" or a damaged text.
  std::optional<double> displayValue() const;
};

// The coded form (restart snapshot): display, expression, hasError,
// accumulator (only when present), pendingOperation (raw value, only when
// present), replacesDisplay.
nlohmann::ordered_json encodeJSON(const CalculatorState& state);
std::expected<CalculatorState, KestrelwoodCore::DecodingError> decodeCalculatorState(const nlohmann::json& json);

}  // namespace Orvanta
