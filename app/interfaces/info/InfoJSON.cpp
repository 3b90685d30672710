/*
 * Fixes one date strategy for reading and writing instants, so that what encodeInstant writes is
 * in the form the two readers ask for.
 */
#include "app/interfaces/info/InfoJSON.h"

namespace Orvanta::InfoJSON {

using KestrelwoodCore::DateCodingStrategy;
using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

std::expected<KestrelwoodCore::Date, DecodingError> requiredInstant(const KeyedDecoder& decoder,
                                                                    std::string_view key) {
  return decoder.requiredDate(key, DateCodingStrategy::deferredToDate);
}

// An optional inside an expected keeps two outcomes apart: a success without a date, and a
// decoding failure.
std::expected<std::optional<KestrelwoodCore::Date>, DecodingError> optionalInstant(const KeyedDecoder& decoder,
                                                                                   std::string_view key) {
  return decoder.optionalDate(key, DateCodingStrategy::deferredToDate);
}

nlohmann::ordered_json encodeInstant(KestrelwoodCore::Date date) {
  return KestrelwoodCore::encodeDate(date, DateCodingStrategy::deferredToDate);
}

// toStdString converts to UTF-8, the encoding nlohmann expects in its strings.
std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace Orvanta::InfoJSON
