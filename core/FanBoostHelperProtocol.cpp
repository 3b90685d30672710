/*
 * Turns fan helper calls into request lines and back, and configurations and statuses into JSON
 * text and back, and cuts a byte stream into lines. Bytes go into the line reader, which hands out
 * whole lines for the request parser. The begin payload is decoded in a step of its own, so a
 * begin with bad JSON still parses as a request. Failures show as an absent value or an empty
 * string, with no reason given.
 */
#include "core/FanBoostHelperProtocol.h"

#include <algorithm>
#include <utility>

#include "core/JSONWriter.h"

namespace KestrelwoodCore {

namespace {
constexpr std::string_view beginWord = "begin";
constexpr std::string_view heartbeatWord = "heartbeat";
constexpr std::string_view stopWord = "stop";

template <typename Record>
std::optional<Record> decodeJSONText(std::string_view text,
                                     std::expected<Record, DecodingError> (*decode)(const nlohmann::json&)) {
  const auto json = parseJSON(text);
  if (!json) return std::nullopt;
  auto record = decode(*json);
  if (!record) return std::nullopt;
  return std::move(*record);
}
}  // namespace

std::string formatRequestLine(FanBoostHelperCall call, std::string_view payload) {
  switch (call) {
    case FanBoostHelperCall::begin: return std::string(beginWord) + " " + std::string(payload) + "\n";
    case FanBoostHelperCall::heartbeat: return std::string(heartbeatWord) + "\n";
    case FanBoostHelperCall::stop: return std::string(stopWord) + "\n";
  }
  return "\n";
}

std::optional<FanBoostHelperRequest> parseRequestLine(std::string_view line) {
  if (line == heartbeatWord) return FanBoostHelperRequest{FanBoostHelperCall::heartbeat, {}};
  if (line == stopWord) return FanBoostHelperRequest{FanBoostHelperCall::stop, {}};
  if (line == beginWord) return FanBoostHelperRequest{FanBoostHelperCall::begin, {}};
  // The space must follow the word directly: "beginning" is no request, while "begin " is a begin
  // with an empty payload.
  if (line.starts_with(beginWord) && line.size() > beginWord.size() && line[beginWord.size()] == ' ') {
    return FanBoostHelperRequest{FanBoostHelperCall::begin, std::string(line.substr(beginWord.size() + 1))};
  }
  return std::nullopt;
}

std::string encodeBeginPayload(const FanBoostConfiguration& configuration) {
  return writeJSON(encodeJSON(configuration)).value_or("");
}

std::optional<FanBoostConfiguration> decodeBeginPayload(std::string_view payload) {
  if (payload.size() > maximumBeginPayloadBytes) return std::nullopt;
  return decodeJSONText(payload, decodeFanBoostConfiguration);
}

std::string encodeStatusReply(const FanBoostStatus& status) { return writeJSON(encodeJSON(status)).value_or(""); }

std::optional<FanBoostStatus> decodeStatusReply(std::string_view reply) {
  return decodeJSONText(reply, decodeFanBoostStatus);
}

void FanBoostLineReader::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto newline = bytes.find('\n');
    const auto piece = bytes.substr(0, newline);
    // With a limit of 4096 and 4090 bytes held, room is 6 and a 10-byte piece loses its last 4.
    // The newline is still found in the full input, so the next line starts at the right place.
    const auto room = maximumLineBytes_ - std::min(partial_.size(), maximumLineBytes_);
    partial_.append(piece.substr(0, std::min(room, piece.size())));
    // An unfinished line waits in partial_ for the next append.
    if (newline == std::string_view::npos) return;
    complete_.push_back(std::move(partial_));
    partial_.clear();
    bytes.remove_prefix(newline + 1);
  }
}

std::optional<std::string> FanBoostLineReader::next() {
  if (complete_.empty()) return std::nullopt;
  std::string line = std::move(complete_.front());
  complete_.pop_front();
  return line;
}

}  // namespace KestrelwoodCore
