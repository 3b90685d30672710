// The calculator's key logic as key sequences, its number form and its
// coded form.
#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <limits>

#include "app/interfaces/system/CalculatorState.h"

namespace {

using Orvanta::CalculatorOperation;
using Orvanta::CalculatorState;

// Keys separated by spaces: digits (several in one token type each digit),
// ".", "+", "-", "*", "/", "=", "%", "neg" (the sign key) and "AC".
void press(CalculatorState& state, const QString& keys) {
  // Skipping empty parts means an empty string presses nothing, so the case with no keys checks a
  // fresh state.
  for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (key == QLatin1String("+")) state.applyOperation(CalculatorOperation::add);
    else if (key == QLatin1String("-")) state.applyOperation(CalculatorOperation::subtract);
    else if (key == QLatin1String("*")) state.applyOperation(CalculatorOperation::multiply);
    else if (key == QLatin1String("/")) state.applyOperation(CalculatorOperation::divide);
    else if (key == QLatin1String("=")) state.evaluate();
    else if (key == QLatin1String("%")) state.applyPercent();
    else if (key == QLatin1String("neg")) state.toggleSign();
    else if (key == QLatin1String("AC")) state.clearAll();
    else {
      // Any other token is typed one character at a time, so "0.1" becomes 0, the point, then 1. A
      // misspelt key name also lands here: digitValue() returns -1 for a letter, and the state
      // ignores that digit, so the typo acts as no key at all.
      for (const QChar c : key) {
        if (c == QLatin1Char('.')) state.inputDecimalPoint();
        else state.inputDigit(c.digitValue());
      }
    }
  }
}

struct KeyCase {
  const char* keys;
  const char* display;
  const char* expression;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failing case would be listed by its raw bytes instead of its keys.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << '"' << c.keys << '"'; }

class CalculatorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CalculatorKeys, ShowsTheExpectedLines) {
  CalculatorState state;
  press(state, QString::fromUtf8(GetParam().keys));
  EXPECT_EQ(state.display.toStdString(), GetParam().display) << GetParam().keys;
  EXPECT_EQ(state.expression.toStdString(), GetParam().expression) << GetParam().keys;
}

// Operations run left to right without precedence: "2 + 3 * 4 =" computes 5 first and then 20. A
// second "=" does not repeat the operation. Percent divides the shown number by 100 and ignores
// the left operand, so "200 + 10 % =" adds 0.1, and "5 % % %" goes through 0.05 and 0.0005 to
// 5e-06. In the expression the left operand is formatted anew while the right one keeps its typed
// text, hence "1e-05 × 0.00001 =". After a division by zero, "=", "%", "neg" and an operation key
// before "=" differ from digits, which start a new number.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CalculatorKeys,
    ::testing::Values(
        KeyCase{"", "0", ""}, KeyCase{"0 0 7", "7", ""}, KeyCase{"0 . 0 7", "0.07", ""},
        KeyCase{"1111111111111", "111111111111", ""},
        // Neither the sign nor the point counts toward the twelve digits.
        KeyCase{"1 neg . 11111111111 1", "-1.11111111111", ""}, KeyCase{"1 . 2 . 3", "1.23", ""},
        KeyCase{"2 + 3 = .", "0.", ""}, KeyCase{"2 + .", "0.", "2 +"},
        KeyCase{"2 + 3 *", "5", "5 \u00D7"}, KeyCase{"2 + 3 * 4 =", "20", "5 \u00D7 4 ="},
        KeyCase{"2 + *", "2", "2 \u00D7"}, KeyCase{"9 =", "9", ""}, KeyCase{"9 + =", "9", "9 +"},
        KeyCase{"2 + 3 = =", "5", "2 + 3 ="}, KeyCase{"2 + 3 = +", "5", "5 +"}, KeyCase{"2 + 3 = 7", "7", ""},
        KeyCase{"1 / 3 =", "0.333333333", "1 \u00F7 3 ="}, KeyCase{"0.1 + 0.2 =", "0.3", "0.1 + 0.2 ="},
        KeyCase{"1000000 * 1000000 =", "1e12", "1000000 \u00D7 1000000 ="},
        KeyCase{"999999999999 + 0 =", "999999999999", "999999999999 + 0 ="},
        KeyCase{"0.00001 * 0.00001 =", "0", "1e-05 \u00D7 0.00001 ="},
        // A negative result that rounds to zero shows "0", not "-0".
        KeyCase{"0.00001 neg * 0.00001 =", "0", "-1e-05 \u00D7 0.00001 ="},
        KeyCase{"5 / 0 =", "Error", "Cannot divide by zero"}, KeyCase{"5 / 0 +", "Error", "Cannot divide by zero"},
        KeyCase{"5 / 0 = +", "0", ""}, KeyCase{"5 / 0 = 7", "7", ""}, KeyCase{"5 / 0 = .", "0.", ""},
        KeyCase{"5 / 0 = neg % =", "Error", "Cannot divide by zero"},
        KeyCase{"50 %", "0.5", ""}, KeyCase{"200 + 10 % =", "200.1", "200 + 0.1 ="},
        KeyCase{"0 neg", "0", ""}, KeyCase{"0 . neg", "0.", ""}, KeyCase{"12 neg", "-12", ""},
        KeyCase{"12 neg neg", "12", ""}, KeyCase{"2 + 3 = neg", "-5", "2 + 3 ="}, KeyCase{"2 + 3 = neg 4", "4", ""},
        KeyCase{"2 + 3 = neg + 1 =", "-4", "-5 + 1 ="},
        // A percent result in exponent form is not extended by the next key.
        KeyCase{"5 % % %", "5e-06", ""}, KeyCase{"5 % % % 7", "7", ""}, KeyCase{"5 % % % .", "0.", ""},
        KeyCase{"5 % 7", "0.057", ""}, KeyCase{"1 + 2 AC", "0", ""}));

// The second operation key only replaces the pending one. If it took the displayed 2 as a right
// operand, the sum would be 4 and the last result 20 instead of 10.
TEST(CalculatorState, AnOperationKeyAfterAnotherKeepsTheAccumulator) {
  CalculatorState state;
  press(state, QStringLiteral("2 + *"));
  EXPECT_EQ(state.accumulator, 2.0);
  EXPECT_EQ(state.pendingOperation, CalculatorOperation::multiply);
  press(state, QStringLiteral("5 ="));
  EXPECT_EQ(state.display, QStringLiteral("10"));
}

TEST(CalculatorState, AnOverflowShowsErrorWithoutTheErrorState) {
  CalculatorState state;
  // The fields are set directly because entry stops at twelve digits. 1e308 times 9 exceeds the
  // largest double, about 1.8e308, and becomes infinity.
  state.accumulator = 1e308;
  state.pendingOperation = CalculatorOperation::multiply;
  press(state, QStringLiteral("9 *"));
  EXPECT_EQ(state.display, QStringLiteral("Error"));
  // The infinity stays in the accumulator as an ordinary value, so the next calculation goes on
  // from it and shows "Error" as its left operand. After a division by zero, an operation key
  // resets the display to "0" instead.
  EXPECT_FALSE(state.hasError);
  EXPECT_TRUE(std::isinf(*state.accumulator));
  press(state, QStringLiteral("2 ="));
  EXPECT_EQ(state.expression, QStringLiteral("Error \u00D7 2 ="));
  EXPECT_EQ(state.display, QStringLiteral("Error"));
  press(state, QStringLiteral("7"));
  EXPECT_EQ(state.display, QStringLiteral("7"));
}

TEST(CalculatorState, ADisplayThatIsNoNumberDisablesTheKeysThatReadIt) {
  CalculatorState state;
  state.display = QStringLiteral("12x");
  // With this false the text counts as an entry still being typed, not as a result that the next
  // key replaces.
  state.replacesDisplay = false;
  const CalculatorState before = state;
  // The keys share one state. Comparing the whole state after each shows that none changes even a
  // hidden field, so the next key starts from the same point.
  for (const char* keys : {"neg", "%", "+", "="}) {
    press(state, QString::fromLatin1(keys));
    EXPECT_EQ(state, before) << keys;
  }
  // Called directly because press() types single characters and can never pass 10.
  state.inputDigit(10);
  state.inputDigit(-1);
  EXPECT_EQ(state, before);
}

TEST(CalculatorFormattedValue, FollowsTheResultRules) {
  // Whole numbers below 1e12 keep all their digits, while 123456.7891234 is cut to nine
  // significant ones. Large exponents carry no plus sign or padding, small ones have two digits.
  // The tiny values and -0.0 all end as a plain "0".
  const std::vector<std::pair<double, const char*>> cases{
      {std::numeric_limits<double>::infinity(), "Error"},
      {std::numeric_limits<double>::quiet_NaN(), "Error"},
      {-0.0, "0"},
      {5e-11, "0"},
      {-5e-10, "0"},
      {2.5, "2.5"},
      {-7, "-7"},
      {999999999999, "999999999999"},
      {1e12, "1e12"},
      {-1.5e15, "-1.5e15"},
      {1.5e-7, "1.5e-07"},
      {123456.7891234, "123456.789"},
      {0.5 + 5e-10, "0.500000001"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(Orvanta::formattedValue(value).toStdString(), expected) << value;
}

TEST(CalculatorCoding, WritesTheKeysInOrderAndOnlyPresentOptionals) {
  CalculatorState state;
  // Comparing the dumped text also pins the order of the keys, which a comparison of parsed
  // objects would miss.
  EXPECT_EQ(Orvanta::encodeJSON(state).dump(),
            R"({"display":"0","expression":"","hasError":false,"replacesDisplay":true})");
  press(state, QStringLiteral("12 * 3"));
  const auto json = Orvanta::encodeJSON(state);
  EXPECT_EQ(json.dump(),
            R"({"display":"3","expression":"12 ×","hasError":false,"accumulator":12.0,"pendingOperation":"multiply","replacesDisplay":false})");
  // Parsing into nlohmann::json sorts the keys by name, so decoding is shown not to depend on the
  // written order.
  const auto decoded = Orvanta::decodeCalculatorState(nlohmann::json::parse(json.dump()));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, state);
}

TEST(CalculatorCoding, RejectsWhatTheFormDoesNotAllow) {
  // The two optional keys are independent: a pending operation without an accumulator still
  // decodes.
  const auto withoutAccumulator = Orvanta::decodeCalculatorState(
      nlohmann::json::parse(R"({"display":"4","expression":"","hasError":false,"pendingOperation":"add","replacesDisplay":true})"));
  ASSERT_TRUE(withoutAccumulator.has_value());
  EXPECT_FALSE(withoutAccumulator->accumulator.has_value());
  EXPECT_EQ(withoutAccumulator->pendingOperation, CalculatorOperation::add);

  // Each text is well-formed JSON, since parse() would throw otherwise, and breaks one rule: an
  // unknown operation, a missing display, a missing replacesDisplay, a number as display, and an
  // array in place of the object.
  for (const char* text : {
           R"({"display":"4","expression":"","hasError":false,"pendingOperation":"modulo","replacesDisplay":true})",
           R"({"expression":"","hasError":false,"replacesDisplay":true})",
           R"({"display":"4","expression":"","hasError":false})",
           R"({"display":4,"expression":"","hasError":false,"replacesDisplay":true})",
           R"([1,2])",
       }) {
    EXPECT_FALSE(Orvanta::decodeCalculatorState(nlohmann::json::parse(text)).has_value()) << text;
  }
}

}  // namespace
