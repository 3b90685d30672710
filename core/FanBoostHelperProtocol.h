#pragma once
// The wire form of the fan helper's three calls on its Unix-domain socket.
// Each request is one line:
//   "begin <payload>\n"  the payload is the UTF-8 JSON of a FanBoostConfiguration
//   "heartbeat\n"
//   "stop\n"
// and each is answered by one line holding the compact JSON of a
// FanBoostStatus (an empty line if the status could not be encoded). JSON
// never holds a raw newline once written compactly, so a payload must be
// compact. The connection itself is the owner's identity; none crosses the wire.
// Plain functions and a value type; no I/O, safe from any thread.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/FanBoostRecords.h"

namespace KestrelwoodCore {

enum class FanBoostHelperCall { begin, heartbeat, stop };

// A larger begin payload is refused without being parsed.
inline constexpr std::size_t maximumBeginPayloadBytes = 256;
// What a reader keeps of one line; the rest of a longer line is dropped, and a
// begin payload that long is over its budget anyway.
inline constexpr std::size_t maximumRequestLineBytes = 4096;

struct FanBoostHelperRequest {
  FanBoostHelperCall call = FanBoostHelperCall::heartbeat;
  std::string payload;  // begin only
};

// With the terminating newline.
std::string formatRequestLine(FanBoostHelperCall call, std::string_view payload = {});
// A line without its newline; anything but the three forms gives no request.
std::optional<FanBoostHelperRequest> parseRequestLine(std::string_view line);

std::string encodeBeginPayload(const FanBoostConfiguration& configuration);
// No configuration when the payload is over 256 bytes (not parsed at all),
// is not JSON, or does not decode.
std::optional<FanBoostConfiguration> decodeBeginPayload(std::string_view payload);

// The status as JSON text without a newline; empty if it cannot be encoded.
std::string encodeStatusReply(const FanBoostStatus& status);
std::optional<FanBoostStatus> decodeStatusReply(std::string_view reply);

// Splits a byte stream into lines. Owned by one connection; not thread-safe.
class FanBoostLineReader {
 public:
  explicit FanBoostLineReader(std::size_t maximumLineBytes = maximumRequestLineBytes)
      : maximumLineBytes_(maximumLineBytes) {}

  void append(std::string_view bytes);
  // The next complete line (without its newline), cut to the maximum length.
  std::optional<std::string> next();

 private:
  std::size_t maximumLineBytes_;
  std::string partial_;
  std::deque<std::string> complete_;
};

}  // namespace KestrelwoodCore
