/*
 * Follows strings, escapes and nesting depth one byte at a time to pick the id out of a line too
 * long to store. At depth 1 a key is collected and compared with "id", the value after its colon
 * is kept, and the next comma or closing brace hands it to finishMember. All state lives in
 * members, so a line may arrive in pieces, and each line needs a new object.
 */
#include "mcp-bridge/MCPRejectedRequest.h"

#include "mcp-bridge/MCPMessageHandling.h"
#include "core/JSONWriter.h"

namespace OrvantaMCP {

namespace {
constexpr std::size_t keyLimit = 16;
constexpr std::size_t valueLimit = 65'000;
}  // namespace

void MCPRejectedRequest::keep(char byte) {
  if (value_.size() >= valueLimit) {
    valueTooLarge_ = true;
  } else {
    value_.push_back(byte);
  }
}

void MCPRejectedRequest::consume(std::string_view bytes) {
  for (const char b : bytes) {
    if (inString_) {
      if (readingKey_) {
        if (key_.size() < keyLimit) key_.push_back(b);
      } else if (capturingID_) {
        keep(b);
      }
      if (escaped_) {
        escaped_ = false;
      } else if (b == '"') {
        inString_ = false;
        if (readingKey_) {
          const auto name = KestrelwoodCore::parseJSON(key_);
          isID_ = name && *name == "id";
          readingKey_ = false;
        }
      } else if (b == '\\') {
        escaped_ = true;
      }
      continue;
    }
    if (depth_ == 1) {
      // Runs before the byte could be kept, so the separator does not become part of the value.
      if (b == '}' || b == ',') {
        finishMember();
        expectsKey_ = b == ',';
      } else if (expectsKey_ && b == '"') {
        readingKey_ = true;
        inString_ = true;
        expectsKey_ = false;
        key_.assign(1, '"');
        continue;
      } else if (b == ':') {
        capturingID_ = isID_;
        isID_ = false;
        continue;
      }
    }
    if (capturingID_) keep(b);
    switch (b) {
      case '{':
        if (depth_ == 0) expectsKey_ = true;
        ++depth_;
        break;
      case '[':
        ++depth_;
        break;
      case '}':
      case ']':
        if (depth_ > 0) --depth_;
        break;
      case '"':
        inString_ = true;
        break;
      default:
        break;
    }
  }
}

void MCPRejectedRequest::finishMember() {
  if (capturingID_) {
    const auto value = valueTooLarge_ ? std::nullopt : KestrelwoodCore::parseJSON(value_);
    // With duplicate ids the last one counts, and an unusable or over-long one resets the result
    // to null.
    id_ = value && isUsableID(*value) ? *value : nlohmann::json(nullptr);
  }
  isID_ = false;
  capturingID_ = false;
  valueTooLarge_ = false;
  value_.clear();
}

}  // namespace OrvantaMCP
