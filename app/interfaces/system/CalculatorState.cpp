/*
 * Runs the calculator's keys as a small state machine in which the display text is also the
 * operand being typed. Digits edit that text; an operator puts its value in the accumulator beside
 * the pending operation and sets replacesDisplay, so that the next digit starts a new number.
 * Equals and chained operators both finish the waiting calculation through compute, where a
 * division by zero enters the error state. The JSON pair at the end saves and restores the same
 * fields.
 */
#include "app/interfaces/system/CalculatorState.h"

#include <QCoreApplication>

#include <cmath>

#include "core/NumberFormat.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;

namespace {
// Counts digits only; a sign and a decimal point come on top of the twelve.
constexpr int maximumDigits = 12;

// A display that cannot take one more typed character: an exponent (a
// percent result such as 5e-07) or a text that is no number at all.
bool isExtendable(const QString& display) {
  return !display.contains(QLatin1Char('e')) && !display.contains(QLatin1Char('E')) &&
         KestrelwoodCore::parseDouble(display.toStdString()).has_value();
}
}  // namespace

QString symbol(CalculatorOperation operation) {
  switch (operation) {
    case CalculatorOperation::add: return QStringLiteral("+");
    case CalculatorOperation::subtract: return QStringLiteral("\u2212");
    case CalculatorOperation::multiply: return QStringLiteral("\u00D7");
    case CalculatorOperation::divide: return QStringLiteral("\u00F7");
  }
  return {};
}

QString title(CalculatorOperation operation) {
  switch (operation) {
    case CalculatorOperation::add: return QCoreApplication::translate("Orvanta::Calculator", "Add");
    case CalculatorOperation::subtract: return QCoreApplication::translate("Orvanta::Calculator", "Subtract");
    case CalculatorOperation::multiply: return QCoreApplication::translate("Orvanta::Calculator", "Multiply");
    case CalculatorOperation::divide: return QCoreApplication::translate("Orvanta::Calculator", "Divide");
  }
  return {};
}

QString formattedValue(double value) {
  if (!std::isfinite(value)) return QStringLiteral("Error");
  const double v = std::abs(value) < 1e-10 ? 0.0 : value;
  const double rounded = std::round(v);
  // The tolerance hides binary rounding residue: 2.9999999999 is 1e-10 away from 3 and shows "3",
  // while 2.99999999 is 1e-8 away and keeps its decimals.
  if (std::abs(rounded) < 1e12 && std::abs(v - rounded) < 1e-9) {
    // A tiny negative result rounds to -0, which would print as "-0".
    if (rounded == 0) return QStringLiteral("0");
    return QString::fromStdString(KestrelwoodCore::formatFixed(rounded, 0));
  }
  return QString::fromStdString(KestrelwoodCore::formatGeneral(v, 9)).replace(QStringLiteral("e+"), QStringLiteral("e"));
}

std::optional<double> CalculatorState::displayValue() const {
  return KestrelwoodCore::parseDouble(display.toStdString());
}

void CalculatorState::enterErrorState() {
  display = QStringLiteral("Error");
  expression = QCoreApplication::translate("Orvanta::Calculator", "Cannot divide by zero");
  hasError = true;
  accumulator.reset();
  pendingOperation.reset();
  replacesDisplay = true;
}

// The caller must have checked that accumulator holds a value, since reading an empty optional is
// undefined. When this returns false, result is untouched and the error texts are already in
// place, so the caller has to leave at once or it would overwrite them.
bool CalculatorState::compute(double y, CalculatorOperation operation, double& result) {
  const double a = *accumulator;
  switch (operation) {
    case CalculatorOperation::add: result = a + y; break;
    case CalculatorOperation::subtract: result = a - y; break;
    case CalculatorOperation::multiply: result = a * y; break;
    case CalculatorOperation::divide:
      if (y == 0) {
        enterErrorState();
        return false;
      }
      result = a / y;
      break;
  }
  return true;
}

void CalculatorState::inputDigit(int digit) {
  if (digit < 0 || digit > 9) return;
  // clearAll also sets replacesDisplay, so the digit then takes the branch that starts a new
  // number.
  if (hasError) clearAll();
  const QString text = QString::number(digit);
  if (replacesDisplay || !isExtendable(display)) {
    display = text;
    replacesDisplay = false;
    // With no operation waiting, the expression belongs to a finished calculation such as "2 + 3
    // =" and goes; a waiting "2 +" stays while its second operand is typed.
    if (!pendingOperation) expression.clear();
    return;
  }
  // Replacing a lone zero keeps 0 followed by 7 from reading "07".
  if (display == QStringLiteral("0")) {
    display = text;
    return;
  }
  qsizetype digits = 0;
  for (const QChar c : display) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++digits;
  }
  if (digits < maximumDigits) display += text;
}

void CalculatorState::inputDecimalPoint() {
  if (hasError) clearAll();
  if (replacesDisplay || !isExtendable(display)) {
    display = QStringLiteral("0.");
    replacesDisplay = false;
    if (!pendingOperation) expression.clear();
    return;
  }
  if (!display.contains(QLatin1Char('.'))) display += QLatin1Char('.');
}

void CalculatorState::deleteLastCharacter() {
  if (hasError || replacesDisplay || !isExtendable(display)) return;
  display.chop(1);
  if (display.isEmpty() || display == QStringLiteral("-")) display = QStringLiteral("0");
}

void CalculatorState::toggleSign() {
  if (hasError) return;
  const auto value = displayValue();
  if (!value || *value == 0) return;
  // Editing the text instead of reformatting the number keeps what was typed: "1.50" becomes
  // "-1.50". Zero has already returned above, so this never makes "-0".
  if (display.startsWith(QLatin1Char('-'))) {
    display.remove(0, 1);
  } else {
    display.prepend(QLatin1Char('-'));
  }
}

// After 2 + 3, pressing × shows 5 and waits with "5 ×", so 4 and = then give 20, not 14. A second
// operator pressed before any digit computes nothing and just replaces the first.
void CalculatorState::applyOperation(CalculatorOperation operation) {
  if (hasError) {
    clearAll();
    return;
  }
  const auto y = displayValue();
  if (!y) return;
  if (pendingOperation && accumulator && !replacesDisplay) {
    double result = 0;
    if (!compute(*y, *pendingOperation, result)) return;
    display = formattedValue(result);
    // The accumulator keeps the unrounded result although the display is cut to nine digits, so 1
    // ÷ 3 × 3 = gives 1.
    accumulator = result;
  } else if (!(replacesDisplay && accumulator)) {
    // Takes the display as the left operand. An accumulator that is held while no new operand was
    // typed skips this, because reading it back from the display would lose its hidden digits.
    accumulator = *y;
  }
  pendingOperation = operation;
  expression = display + QLatin1Char(' ') + symbol(operation);
  replacesDisplay = true;
}

void CalculatorState::evaluate() {
  // A second operand must have been typed: 2 + = does nothing, and a repeated = finds no pending
  // operation left.
  if (hasError || replacesDisplay || !pendingOperation || !accumulator) return;
  const auto y = displayValue();
  if (!y) return;
  const CalculatorOperation operation = *pendingOperation;
  // Written while the accumulator still holds the left operand; on a division by zero
  // enterErrorState replaces this text with its message.
  expression = formattedValue(*accumulator) + QLatin1Char(' ') + symbol(operation) + QLatin1Char(' ') + display +
               QStringLiteral(" =");
  double result = 0;
  if (!compute(*y, operation, result)) return;
  display = formattedValue(result);
  // With the accumulator gone, the next operator reads its left operand from the display, as
  // rounded there: after 1 ÷ 3 = that is 0.333333333.
  accumulator.reset();
  pendingOperation.reset();
  replacesDisplay = true;
}

void CalculatorState::applyPercent() {
  if (hasError) return;
  const auto y = displayValue();
  if (!y) return;
  // Divides the shown number alone, whatever is pending: in 200 + 10 % = the 10 becomes 0.1 and
  // the result is 200.1.
  display = formattedValue(*y / 100);
}

nlohmann::ordered_json encodeJSON(const CalculatorState& state) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["display"] = state.display.toStdString();
  object["expression"] = state.expression.toStdString();
  object["hasError"] = state.hasError;
  // JSON has no form for an overflowed accumulator; it is left out.
  if (state.accumulator && std::isfinite(*state.accumulator)) object["accumulator"] = *state.accumulator;
  if (state.pendingOperation) object["pendingOperation"] = std::string(rawValue(*state.pendingOperation));
  object["replacesDisplay"] = state.replacesDisplay;
  return object;
}

// The first member that fails to decode ends the work with its error. Whether the fields fit
// together is not checked.
std::expected<CalculatorState, DecodingError> decodeCalculatorState(const nlohmann::json& json) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(json);
  if (!decoder) return std::unexpected(decoder.error());
  auto display = decoder->requiredString("display");
  if (!display) return std::unexpected(display.error());
  auto expression = decoder->requiredString("expression");
  if (!expression) return std::unexpected(expression.error());
  auto hasError = decoder->requiredBool("hasError");
  if (!hasError) return std::unexpected(hasError.error());
  auto accumulator = decoder->optionalDouble("accumulator");
  if (!accumulator) return std::unexpected(accumulator.error());
  auto operation = decoder->optionalString("pendingOperation");
  if (!operation) return std::unexpected(operation.error());
  auto replacesDisplay = decoder->requiredBool("replacesDisplay");
  if (!replacesDisplay) return std::unexpected(replacesDisplay.error());

  CalculatorState state;
  state.display = QString::fromStdString(*display);
  state.expression = QString::fromStdString(*expression);
  state.hasError = *hasError;
  state.accumulator = *accumulator;
  // An unknown operation name rejects the whole state; dropping it would leave an accumulator with
  // nothing to apply.
  if (*operation) {
    const auto parsed = fromRawValue<CalculatorOperation>(std::string_view(**operation));
    if (!parsed) {
      return std::unexpected(KestrelwoodCore::dataCorrupted("pendingOperation", "Cannot initialize CalculatorOperation"));
    }
    state.pendingOperation = *parsed;
  }
  state.replacesDisplay = *replacesDisplay;
  return state;
}

}  // namespace Orvanta
