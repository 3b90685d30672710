/*
 * Writes JSON values as text and parses text with a bound on nesting. Writer keeps a stack of open
 * containers: open() writes a scalar or pushes a frame, and write() takes one element at a time
 * from the top frame until the stack is empty. Parsing feeds the library's events through
 * BoundedBuilder, which counts open containers and passes the events on to the library's builder.
 * Both halves are templates, so plain and ordered JSON follow the same path.
 */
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

  // Call once per Writer, as out is never cleared. On false, out holds the text written so far and
  // must not be used.
  bool write(const Json& root) {
    if (!open(root, 0)) return false;
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      // Empty containers never get a frame, so at least one element came before this point and the
      // closing bracket belongs on a line of its own.
      if (frame.next == frame.count) {
        // Copied out because pop_back() destroys the frame that the reference names.
        const bool isObject = frame.isObject;
        const int depth = frame.depth;
        stack_.pop_back();
        newline(depth);
        out += isObject ? '}' : ']';
        continue;
      }
      if (frame.next > 0) out += ',';
      newline(frame.depth + 1);
      // Points into the document, not into the frame, so it stays valid when the stack grows.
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
  // One open container and the position in it. The members list is filled for objects only; it
  // gives them access by index and lets them be sorted without touching the document. Its
  // iterators need the document to stay unchanged during the write.
  struct Frame {
    const Json* container = nullptr;
    bool isObject = false;
    int depth = 0;
    std::size_t next = 0;
    std::size_t count = 0;
    std::vector<typename Json::const_iterator> members;
  };

  bool pretty() const { return options_.layout == JSONLayout::prettyPrinted; }

  // Does nothing in the compact layout. Elements pass their container's depth plus one, the
  // closing bracket the depth itself: members of the root are indented by two spaces, its bracket
  // by none.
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
      // Signed and unsigned integers are printed from their own 64-bit types; going through double
      // would lose digits beyond 2^53.
      case nlohmann::json::value_t::number_integer:
        out += std::to_string(value.template get<std::int64_t>());
        return true;
      case nlohmann::json::value_t::number_unsigned:
        out += std::to_string(value.template get<std::uint64_t>());
        return true;
      case nlohmann::json::value_t::number_float: {
        const double number = value.template get<double>();
        // The only failure in the whole writer, which is why writeAny can map false to a single
        // error.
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
        // Keys are compared byte by byte, not by language rules: "B" comes before "a", and "a10"
        // before "a2".
        if (options_.keyOrder == JSONKeyOrder::sorted) {
          std::stable_sort(frame.members.begin(), frame.members.end(),
                           [](const auto& a, const auto& b) { return a.key() < b.key(); });
        }
        stack_.push_back(std::move(frame));
        return true;
      }
      // JSON has no form for these, so they are written as null rather than reported as an error.
      case nlohmann::json::value_t::binary:
      case nlohmann::json::value_t::discarded: out += "null"; return true;
    }
    return true;
  }

  JSONWriteOptions options_;
  std::vector<Frame> stack_;
};

// Builds the value through the library's own builder in one pass, and stops
// the parse at the first container past the bound, so a hostile text never
// becomes a value that could be walked, copied or written.
template <typename Json>
class BoundedBuilder {
 public:
  using Builder = nlohmann::detail::json_sax_dom_parser<Json>;
  // With exceptions off, the library's builder answers a syntax error by returning false, which
  // ends the parse.
  BoundedBuilder(Json& result, int maximumDepth) : builder_(result, /*allow_exceptions=*/false), maximumDepth_(maximumDepth) {}

  bool null() { return builder_.null(); }
  bool boolean(bool value) { return builder_.boolean(value); }
  bool number_integer(typename Json::number_integer_t value) { return builder_.number_integer(value); }
  bool number_unsigned(typename Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
  bool number_float(typename Json::number_float_t value, const typename Json::string_t& text) {
    return builder_.number_float(value, text);
  }
  bool string(typename Json::string_t& value) { return builder_.string(value); }
  bool binary(typename Json::binary_t& value) { return builder_.binary(value); }
  // Counts first, then compares, so with a bound of 64 the 64th nested container is built and the
  // 65th is refused. Objects and arrays share the one count. A refusal leaves depth_ raised, which
  // does no harm because returning false stops the parser.
  bool start_object(std::size_t size) { return ++depth_ <= maximumDepth_ && builder_.start_object(size); }
  bool key(typename Json::string_t& value) { return builder_.key(value); }
  bool end_object() {
    --depth_;
    return builder_.end_object();
  }
  bool start_array(std::size_t size) { return ++depth_ <= maximumDepth_ && builder_.start_array(size); }
  bool end_array() {
    --depth_;
    return builder_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    return builder_.parse_error(position, token, error);
  }

 private:
  Builder builder_;
  int maximumDepth_;
  int depth_ = 0;
};

// The parser also refuses empty text and anything but whitespace after the value. On failure the
// partly built value is dropped here.
template <typename Json>
std::optional<Json> parseBounded(std::string_view text, int maximumDepth) {
  Json value;
  BoundedBuilder<Json> builder(value, maximumDepth);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
  return value;
}

template <typename Json>
std::expected<std::string, JSONWriteError> writeAny(const Json& value, JSONWriteOptions options) {
  Writer<Json> writer(options);
  if (!writer.write(value)) return std::unexpected(JSONWriteError::nonFiniteNumber);
  // The move is needed: out is a member, so a plain return would copy the whole text.
  return std::move(writer.out);
}

}  // namespace

std::expected<std::string, JSONWriteError> writeJSON(const nlohmann::ordered_json& value, JSONWriteOptions options) {
  return writeAny(value, options);
}

// This type already stores its keys in sorted order, so asInserted gives sorted output here as
// well.
std::expected<std::string, JSONWriteError> writeJSON(const nlohmann::json& value, JSONWriteOptions options) {
  return writeAny(value, options);
}

std::optional<nlohmann::json> parseJSON(std::string_view text) {
  return parseBounded<nlohmann::json>(text, maximumJSONDepth);
}

// Keeps the members in the order of the text, so writing them back with asInserted preserves that
// order.
std::optional<nlohmann::ordered_json> parseOrderedJSON(std::string_view text) {
  return parseBounded<nlohmann::ordered_json>(text, maximumJSONDepth);
}

}  // namespace KestrelwoodCore
