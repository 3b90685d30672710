#pragma once
// One fuzz input as a rally peer's message payload: an offer, a frame or a
// command. Decoding must never throw; a record that passes its check must
// encode (no number that JSON cannot hold), decode again, pass again and
// encode to the same text. Used by the libFuzzer targets and by the replay
// test under the sanitizers.
#include <cstdlib>
#include <string_view>

#include "app/games/rally-session/RallyWire.h"
#include "core/JSONWriter.h"

namespace OrvantaFuzz {

template <typename Record>
void fuzzRallyRecord(std::string_view text) {
  const auto json = KestrelwoodCore::parseJSON(text);
  if (!json) return;
  const auto record = Orvanta::Rally::decode<Record>(*json);
  if (!record || !record->isValid()) return;
  const auto encoded = KestrelwoodCore::writeJSON(Orvanta::Rally::encodeJSON(*record));
  if (!encoded) std::abort();
  const auto again = KestrelwoodCore::parseJSON(*encoded);
  if (!again) std::abort();
  const auto decoded = Orvanta::Rally::decode<Record>(*again);
  if (!decoded || !decoded->isValid()) std::abort();
  if (KestrelwoodCore::writeJSON(Orvanta::Rally::encodeJSON(*decoded)) != encoded) std::abort();
}

}  // namespace OrvantaFuzz
