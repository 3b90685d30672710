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

// Walks with its own stack, so no value, however deep, can overflow the
// thread's stack.
template <typename Json>
class Writer {
 public:
  explicit Writer(JSONWriteOptions options) : options_(options) {}

  bool write(const Json& root) {
    if (!open(root, 0)) return false;
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.next == frame.count) {
        const bool isObject = frame.isObject;
        const int depth = frame.depth;
        stack_.pop_back();
        newline(depth);
        out += isObject ? '}' : ']';
        continue;
      }
      if (frame.next > 0) out += ',';
      newline(frame.depth + 1);
      const Json* element = nullptr;
      if (frame.isObject) {
        const auto& member = frame.members[frame.next];
        writeString(out, member.key(), options_.slashes);
        out += pretty() ? " : " : ":";
        element = &member.value();
      } else {
        element = &(*frame.container)[frame.next];
      }
      ++frame.next;
      // `frame` may dangle once open() pushes.
      if (!open(*element, static_cast<int>(stack_.size()))) return false;
    }
    return true;
  }

  std::string out;

 private:
  struct Frame {
    const Json* container = nullptr;
    bool isObject = false;
    int depth = 0;
    std::size_t next = 0;
    std::size_t count = 0;
    std::vector<typename Json::const_iterator> members;
  };

  bool pretty() const { return options_.layout == JSONLayout::prettyPrinted; }

  void newline(int depth) {
    if (!pretty()) return;
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  // Writes a scalar or an empty container whole; a non-empty container is
  // opened and pushed for the loop to fill.
  bool open(const Json& value, int depth) {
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
      case nlohmann::json::value_t::array:
        if (value.empty()) {
          out += "[]";
          return true;
        }
        out += '[';
        stack_.push_back(Frame{&value, false, depth, 0, value.size(), {}});
        return true;
      case nlohmann::json::value_t::object: {
        if (value.empty()) {
          out += "{}";
          return true;
        }
        out += '{';
        Frame frame{&value, true, depth, 0, value.size(), {}};
        frame.members.reserve(value.size());
        for (auto it = value.cbegin(); it != value.cend(); ++it) frame.members.push_back(it);
        if (options_.keyOrder == JSONKeyOrder::sorted) {
          std::stable_sort(frame.members.begin(), frame.members.end(),
                           [](const auto& a, const auto& b) { return a.key() < b.key(); });
        }
        stack_.push_back(std::move(frame));
        return true;
      }
      case nlohmann::json::value_t::binary:
      case nlohmann::json::value_t::discarded: out += "null"; return true;
    }
    return true;
  }

  JSONWriteOptions options_;
  std::vector<Frame> stack_;
};

// Checks syntax and nesting in one pass without building a value, so a hostile
// text is refused before anything allocates or walks it.
template <typename Json>
class DepthCheck : public nlohmann::json_sax<Json> {
 public:
  using Base = nlohmann::json_sax<Json>;
  explicit DepthCheck(int maximumDepth) : maximumDepth_(maximumDepth) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(typename Base::number_integer_t) override { return true; }
  bool number_unsigned(typename Base::number_unsigned_t) override { return true; }
  bool number_float(typename Base::number_float_t, const typename Base::string_t&) override { return true; }
  bool string(typename Base::string_t&) override { return true; }
  bool binary(typename Base::binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth_ <= maximumDepth_; }
  bool key(typename Base::string_t&) override { return true; }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return ++depth_ <= maximumDepth_; }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  int maximumDepth_;
  int depth_ = 0;
};

template <typename Json>
std::optional<Json> parseBounded(std::string_view text, int maximumDepth) {
  DepthCheck<Json> check(maximumDepth);
  if (!Json::sax_parse(text.begin(), text.end(), &check)) return std::nullopt;
  auto value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

template <typename Json>
std::expected<std::string, JSONWriteError> writeAny(const Json& value, JSONWriteOptions options) {
  Writer<Json> writer(options);
  if (!writer.write(value)) return std::unexpected(JSONWriteError::nonFiniteNumber);
  return std::move(writer.out);
}

}  // namespace

std::expected<std::string, JSONWriteError> writeJSON(const nlohmann::ordered_json& value, JSONWriteOptions options) {
  return writeAny(value, options);
}

std::expected<std::string, JSONWriteError> writeJSON(const nlohmann::json& value, JSONWriteOptions options) {
  return writeAny(value, options);
}

bool jsonNestingWithin(std::string_view text, int maximumDepth) {
  DepthCheck<nlohmann::json> check(maximumDepth);
  return nlohmann::json::sax_parse(text.begin(), text.end(), &check);
}

std::optional<nlohmann::json> parseJSON(std::string_view text) {
  return parseBounded<nlohmann::json>(text, maximumJSONDepth);
}

std::optional<nlohmann::ordered_json> parseOrderedJSON(std::string_view text) {
  return parseBounded<nlohmann::ordered_json>(text, maximumJSONDepth);
}

}  // namespace KestrelwoodCore
