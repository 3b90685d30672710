#include "core/JSONWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/NumberFormat.h"

namespace KestrelwoodCore {

namespace {

void writeString(std::string& out, const std::string& text, JSONSlashes slashes) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/':
        out += slashes == JSONSlashes::escaped ? "\\/" : "/";
        break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

template <typename Json>
class Writer {
 public:
  explicit Writer(JSONWriteOptions options) : options_(options) {}

  bool write(const Json& value, int depth) {
    switch (value.type()) {
      case nlohmann::json::value_t::null: out += "null"; return true;
      case nlohmann::json::value_t::boolean: out += value.template get<bool>() ? "true" : "false"; return true;
      case nlohmann::json::value_t::number_integer:
        out += std::to_string(value.template get<std::int64_t>());
        return true;
      case nlohmann::json::value_t::number_unsigned:
        out += std::to_string(value.template get<std::uint64_t>());
        return true;
      case nlohmann::json::value_t::number_float: {
        const double number = value.template get<double>();
        if (!std::isfinite(number)) return false;
        out += jsonNumber(number);
        return true;
      }
      case nlohmann::json::value_t::string:
        writeString(out, value.template get_ref<const std::string&>(), options_.slashes);
        return true;
      case nlohmann::json::value_t::array: return writeArray(value, depth);
      case nlohmann::json::value_t::object: return writeObject(value, depth);
      case nlohmann::json::value_t::binary:
      case nlohmann::json::value_t::discarded: out += "null"; return true;
    }
    return true;
  }

  std::string out;

 private:
  bool pretty() const { return options_.layout == JSONLayout::prettyPrinted; }

  void newline(int depth) {
    if (!pretty()) return;
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  bool writeArray(const Json& value, int depth) {
    if (value.empty()) {
      out += "[]";
      return true;
    }
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      newline(depth + 1);
      if (!write(element, depth + 1)) return false;
    }
    newline(depth);
    out += ']';
    return true;
  }

  bool writeObject(const Json& value, int depth) {
    if (value.empty()) {
      out += "{}";
      return true;
    }
    std::vector<typename Json::const_iterator> members;
    members.reserve(value.size());
    for (auto it = value.cbegin(); it != value.cend(); ++it) members.push_back(it);
    if (options_.keyOrder == JSONKeyOrder::sorted) {
      std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
    }
    out += '{';
    bool first = true;
    for (const auto& it : members) {
      if (!first) out += ',';
      first = false;
      newline(depth + 1);
      writeString(out, it.key(), options_.slashes);
      out += pretty() ? " : " : ":";
      if (!write(it.value(), depth + 1)) return false;
    }
    newline(depth);
    out += '}';
    return true;
  }

  JSONWriteOptions options_;
};

template <typename Json>
std::expected<std::string, JSONWriteError> writeAny(const Json& value, JSONWriteOptions options) {
  Writer<Json> writer(options);
  if (!writer.write(value, 0)) return std::unexpected(JSONWriteError::nonFiniteNumber);
  return std::move(writer.out);
}

}  // namespace

std::expected<std::string, JSONWriteError> writeJSON(const nlohmann::ordered_json& value, JSONWriteOptions options) {
  return writeAny(value, options);
}

std::expected<std::string, JSONWriteError> writeJSON(const nlohmann::json& value, JSONWriteOptions options) {
  return writeAny(value, options);
}

std::optional<nlohmann::json> parseJSON(std::string_view text) {
  auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<nlohmann::ordered_json> parseOrderedJSON(std::string_view text) {
  auto value = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace KestrelwoodCore
