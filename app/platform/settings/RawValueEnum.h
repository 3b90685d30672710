#pragma once
// String raw values of the enumerations kept in settings and records. Each
// enumeration declares its cases 0, 1, 2 ... in case order and lists their
// raw values in that order in a RawValues<E> specialisation; these helpers
// turn a case into its raw value and back. Matching is exact and
// case-sensitive. Pure; any thread.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace Orvanta {

template <typename E>
struct RawValues;  // static constexpr std::array<std::string_view, N> values;

template <typename E>
constexpr std::string_view rawValue(E value) {
  return RawValues<E>::values[static_cast<std::size_t>(value)];
}

template <typename E>
QString rawValueString(E value) {
  const auto raw = rawValue(value);
  return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

template <typename E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
  const auto& values = RawValues<E>::values;
  for (std::size_t index = 0; index < values.size(); ++index) {
    if (values[index] == raw) return static_cast<E>(index);
  }
  return std::nullopt;
}

template <typename E>
constexpr std::optional<E> fromRawValue(const char* raw) {
  return fromRawValue<E>(std::string_view(raw));
}

template <typename E>
std::optional<E> fromRawValue(const QString& raw) {
  const QByteArray bytes = raw.toUtf8();
  return fromRawValue<E>(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Every case in declaration order.
template <typename E>
constexpr auto declaredCases() {
  constexpr std::size_t count = RawValues<E>::values.size();
  std::array<E, count> cases{};
  for (std::size_t index = 0; index < count; ++index) cases[index] = static_cast<E>(index);
  return cases;
}

}  // namespace Orvanta
