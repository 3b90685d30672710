/*
 * Decodes a body of back-to-back GRIB2 messages into one wind field. A first pass walks every
 * message, checks its sections and notes where the packed values lie. Only then are the first
 * eastward and the first northward message unpacked, provided their grids agree, and put in order
 * from the south-west corner. Offsets and lengths come from the body itself, so they are checked
 * against its size before anything is read through them. One malformed message refuses the whole
 * body, even when the two wanted ones were already found.
 */
#include "app/info/weather-maps/GFSWindGRIB2Decoder.h"

#include <bit>
#include <cmath>
#include <limits>

namespace Orvanta::GFSWindGRIB2Decoder {

namespace {

// An unexpected value converts to any std::expected with this error type, so functions with
// different results can all return it.
const auto refused = std::unexpected(GFSWindError::unsupportedGRIB);

// Whether `width` octets from `offset` lie inside the body, without an
// overflow for any offset.
bool inside(Bytes body, std::uint64_t offset, std::uint64_t width) {
  // The first test has to come first: it keeps the subtraction from wrapping. For 100 octets,
  // offset 98 and width 4 fail because only 2 are left.
  return offset <= body.size() && width <= body.size() - offset;
}

std::optional<std::uint64_t> bigEndian(Bytes body, std::uint64_t offset, int width) {
  if (!inside(body, offset, static_cast<std::uint64_t>(width))) return std::nullopt;
  std::uint64_t value = 0;
  // The first octet is the most significant: 0x01 0x2C gives 300. More than eight octets would
  // push the first ones out of the value.
  for (int i = 0; i < width; ++i) value = (value << 8) | body[offset + i];
  return value;
}

// A read outside the body gives 0, which looks like a real zero. Callers therefore check the
// section's length first.
std::uint64_t octets(Bytes body, std::uint64_t offset, int width) { return bigEndian(body, offset, width).value_or(0); }

// Sign and magnitude: the top bit negates the rest.
std::int64_t signMagnitude(std::uint64_t raw, int width) {
  // Not two's complement: for two octets 0x8003 is -3, where a plain cast would give -32765.
  const std::uint64_t sign = std::uint64_t{1} << (width * 8 - 1);
  const auto magnitude = static_cast<std::int64_t>(raw & (sign - 1));
  return (raw & sign) ? -magnitude : magnitude;
}

// Angles are stored in millionths of a degree, so 355250000 is 355.25.
double angle(Bytes body, std::uint64_t offset) {
  return static_cast<double>(signMagnitude(octets(body, offset, 4), 4)) / 1'000'000.0;
}

// Where a message's Section 7 put its data, kept until the message ends so
// that only the messages the field uses are unpacked.
struct PackedData {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  // A copy taken when Section 7 is met, so a later Section 5 in the same message does not change
  // how this data is read.
  SimplePacking packing;
};

// What one message has shown so far; a repeated section replaces the earlier one. After
// readSections succeeds, grid, parameter and data are all set, and `data` implies that a packing
// was seen.
struct MessageSections {
  std::optional<GridDefinition> grid;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> parameter;
  std::optional<SimplePacking> packing;
  std::optional<PackedData> data;
};

// The checks of unpackSimplePacking, without unpacking.
bool packedDataFits(Bytes body, const PackedData& data) {
  if (data.packing.bitsPerValue > 32 || !inside(body, data.offset, data.length)) return false;
  // With zero bits every point equals the reference value, and no data octets are needed.
  if (data.packing.bitsPerValue == 0) return true;
  // Compared in bits: 100 values of 12 bits are 1200 bits and need 150 octets. The caps on count
  // and width keep the product far from overflowing.
  return static_cast<std::uint64_t>(data.packing.count) * static_cast<std::uint64_t>(data.packing.bitsPerValue) <=
         8 * data.length;
}

std::expected<MessageSections, GFSWindError> readSections(Bytes body, std::uint64_t start, std::uint64_t end) {
  MessageSections sections;
  // The last four octets of a message are its end marker, which has no length and number like a
  // section, so the walk stops before them. `end` must lie at least four octets into the body.
  const std::uint64_t limit = end - 4;
  std::uint64_t position = start;
  if (position >= limit) return refused;
  while (position < limit) {
    const auto length = bigEndian(body, position, 4);
    // Five octets are the section's own length and number. Requiring them also makes each round
    // move forward, so the loop ends.
    if (!length || *length < 5 || *length > end - position) return refused;
    const std::uint64_t size = *length;
    const auto number = octets(body, position + 4, 1);
    if (number == 3) {
      auto grid = gridDefinition(body, position, size);
      if (!grid) return std::unexpected(grid.error());
      sections.grid = *grid;
    } else if (number == 4) {
      // Category and number are the tenth and eleventh octets, so a shorter section cannot hold
      // them.
      if (size < 11) return refused;
      sections.parameter = {static_cast<std::uint8_t>(octets(body, position + 9, 1)),
                            static_cast<std::uint8_t>(octets(body, position + 10, 1))};
    } else if (number == 5) {
      // Template 0 is simple packing, the only form unpacked here; any other is refused instead of
      // being read with the wrong layout.
      if (size < 21 || octets(body, position + 9, 2) != 0) return refused;
      SimplePacking packing;
      packing.count = static_cast<std::uint32_t>(octets(body, position + 5, 4));
      if (packing.count > maximumWindFieldPoints) return refused;
      // The octets are the bit pattern of a 32-bit IEEE float, so they are reinterpreted and not
      // converted as a number.
      packing.referenceValue = std::bit_cast<float>(static_cast<std::uint32_t>(octets(body, position + 11, 4)));
      packing.binaryScale = static_cast<int>(signMagnitude(octets(body, position + 15, 2), 2));
      packing.decimalScale = static_cast<int>(signMagnitude(octets(body, position + 17, 2), 2));
      packing.bitsPerValue = static_cast<int>(octets(body, position + 19, 1));
      sections.packing = packing;
    } else if (number == 6) {
      // 255 says that no bitmap applies. With a bitmap, some grid points would have no packed
      // value and the values would no longer line up with the grid. The size is tested first
      // because a section of 5 octets has no indicator to read.
      if (size == 5 || octets(body, position + 5, 1) != 255) return refused;
    } else if (number == 7) {
      // The data can only be read with a packing, so Section 5 must come before Section 7.
      if (!sections.packing) return refused;
      PackedData data{position + 5, size - 5, *sections.packing};
      if (!packedDataFits(body, data)) return refused;
      sections.data = data;
    }
    // Sections with other numbers are passed over by their length alone.
    position += size;
  }
  if (!sections.grid || !sections.parameter || !sections.data) return refused;
  return sections;
}

struct FoundMessage {
  MessageSections sections;
  std::uint64_t end = 0;
};

// Takes only sections that readSections accepted, since the optionals are read without a test.
std::expected<Message, GFSWindError> unpacked(Bytes body, const MessageSections& sections) {
  auto values = unpackSimplePacking(body, sections.data->offset, sections.data->length, sections.data->packing);
  if (!values) return std::unexpected(values.error());
  return Message{*sections.grid, sections.parameter->first, sections.parameter->second,
                 reorderedFromSouthWest(std::move(*values), *sections.grid)};
}

}  // namespace

std::optional<std::string> readASCII(Bytes body, std::int64_t offset, std::int64_t length) {
  // Negative values are refused before the casts, which would turn them into huge offsets; the
  // integer readers below do the same.
  if (offset < 0 || length < 0 || !inside(body, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length))) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(body.data()) + offset, static_cast<std::size_t>(length));
}

std::optional<std::uint16_t> readUInt16(Bytes body, std::int64_t offset) {
  if (offset < 0) return std::nullopt;
  const auto value = bigEndian(body, static_cast<std::uint64_t>(offset), 2);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<std::uint32_t> readUInt32(Bytes body, std::int64_t offset) {
  if (offset < 0) return std::nullopt;
  const auto value = bigEndian(body, static_cast<std::uint64_t>(offset), 4);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint64_t> readUInt64(Bytes body, std::int64_t offset) {
  if (offset < 0) return std::nullopt;
  return bigEndian(body, static_cast<std::uint64_t>(offset), 8);
}

std::expected<GridDefinition, GFSWindError> gridDefinition(Bytes body, std::uint64_t sectionOffset,
                                                           std::uint64_t sectionLength) {
  // The last octet read below is at offset 71, so 72 octets cover every field.
  if (sectionLength < 72 || !inside(body, sectionOffset, sectionLength)) return refused;
  if (octets(body, sectionOffset + 12, 2) != 0) return refused;
  const std::uint64_t columns = octets(body, sectionOffset + 30, 4);
  const std::uint64_t rows = octets(body, sectionOffset + 34, 4);
  // Both counts are 32-bit values, so their product cannot overflow 64 bits. Once it is under the
  // cap, each count also fits an int.
  if (columns < 2 || rows < 2 || columns * rows > maximumWindFieldPoints) return refused;
  GridDefinition grid;
  grid.columns = static_cast<int>(columns);
  grid.rows = static_cast<int>(rows);
  grid.firstLatitude = angle(body, sectionOffset + 46);
  grid.firstLongitude = angle(body, sectionOffset + 50);
  // The octet at offset 54, between the two corner points, is a flag octet and is skipped.
  grid.lastLatitude = angle(body, sectionOffset + 55);
  grid.lastLongitude = angle(body, sectionOffset + 59);
  grid.longitudeIncrement = static_cast<double>(octets(body, sectionOffset + 63, 4)) / 1'000'000.0;
  grid.latitudeIncrement = static_cast<double>(octets(body, sectionOffset + 67, 4)) / 1'000'000.0;
  grid.scanningMode = static_cast<std::uint8_t>(octets(body, sectionOffset + 71, 1));
  return grid;
}

std::expected<std::vector<double>, GFSWindError> unpackSimplePacking(Bytes body, std::uint64_t dataOffset,
                                                                     std::uint64_t dataLength,
                                                                     const SimplePacking& packing) {
  if (packing.count > maximumWindFieldPoints) return refused;
  // Repeated here because this function can be called without readSections. The loop below reads
  // the body with no further check and relies on it.
  if (!packedDataFits(body, {dataOffset, dataLength, packing})) return refused;
  const double decimal = std::pow(10.0, packing.decimalScale);
  // The scaling by the power of two is left out, as there is no packed number to scale.
  if (packing.bitsPerValue == 0) return std::vector<double>(packing.count, packing.referenceValue / decimal);
  const double binary = std::ldexp(1.0, packing.binaryScale);
  std::vector<double> values;
  values.reserve(packing.count);
  const auto bits = static_cast<std::uint64_t>(packing.bitsPerValue);
  std::uint64_t bit = 0;
  for (std::uint32_t index = 0; index < packing.count; ++index) {
    std::uint64_t raw = 0;
    // One octet at a time across the value's width, most significant first.
    std::uint64_t remaining = bits;
    while (remaining > 0) {
      const std::uint64_t octet = body[dataOffset + bit / 8];
      const std::uint64_t used = bit % 8;
      const std::uint64_t take = std::min<std::uint64_t>(8 - used, remaining);
      // The shift drops bits that belong to later values, the mask those of earlier ones. For
      // 12-bit values in 0x12 0x34 0x56, the first takes 0x12 and then 3, giving 0x123; the second
      // starts in mid-octet with 4 and then takes 0x56, giving 0x456.
      const std::uint64_t piece = (octet >> (8 - used - take)) & ((std::uint64_t{1} << take) - 1);
      raw = (raw << take) | piece;
      bit += take;
      remaining -= take;
    }
    // Reference -12.5, raw 300, binary scale -3 and decimal scale 1 give (-12.5 + 37.5) / 10 =
    // 2.5.
    values.push_back((packing.referenceValue + static_cast<double>(raw) * binary) / decimal);
  }
  return values;
}

std::vector<double> reorderedFromSouthWest(std::vector<double> values, const GridDefinition& grid) {
  const auto columns = static_cast<std::size_t>(grid.columns);
  const auto rows = static_cast<std::size_t>(grid.rows);
  if (values.size() != columns * rows || (grid.scanningMode & 0x20)) return values;
  std::vector<double> ordered(values.size());
  for (std::size_t k = 0; k < rows; ++k) {
    // Without 0x40 the rows arrive from north to south and are turned over: of three rows, the
    // first goes to row 2.
    const std::size_t row = (grid.scanningMode & 0x40) ? k : rows - 1 - k;
    for (std::size_t c = 0; c < columns; ++c) {
      std::size_t column = c;
      // With 0x10 every second row runs the other way. If 0x80 is set too, the two flips cancel on
      // those rows: in four columns, 0 becomes 3 and then 0 again.
      if ((grid.scanningMode & 0x10) && k % 2 == 1) column = columns - 1 - column;
      if (grid.scanningMode & 0x80) column = columns - 1 - column;
      ordered[row * columns + column] = values[k * columns + c];
    }
  }
  return ordered;
}

std::expected<GFSWindField, GFSWindError> decode(Bytes body, const QDateTime& modelRunAt, const QDateTime& validAt,
                                                 const QDateTime& fetchedAt) {
  std::optional<FoundMessage> eastward;
  std::optional<FoundMessage> northward;
  bool anyMessage = false;
  std::uint64_t offset = 0;
  while (inside(body, offset, 16)) {
    if (readASCII(body, static_cast<std::int64_t>(offset), 4) != "GRIB") return refused;
    const std::uint64_t length = octets(body, offset + 8, 8);
    // Twenty octets are the 16 of the indicator section and the 4 of the end marker, which keeps
    // the limit in readSections from falling before its start. The signed maximum keeps the offset
    // casts valid.
    if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) || length < 20 ||
        !inside(body, offset, length)) {
      return refused;
    }
    const std::uint64_t end = offset + length;
    auto sections = readSections(body, offset + 16, end);
    if (!sections) return std::unexpected(sections.error());
    anyMessage = true;
    const auto [category, number] = *sections->parameter;
    // Category 2 with number 2 is the eastward wind, with number 3 the northward. The first of
    // each is kept; later ones are still checked but not used.
    if (category == 2 && number == 2 && !eastward) eastward = FoundMessage{*sections, end};
    if (category == 2 && number == 3 && !northward) northward = FoundMessage{*sections, end};
    offset = end;
  }
  // An empty body ends here, as the loop above is never entered.
  if (!anyMessage || !eastward || !northward) return refused;
  // The field has one box and one size for both arrays, so the same index must mean the same place
  // in each.
  if (!(*northward->sections.grid == *eastward->sections.grid)) return refused;
  auto u = unpacked(body, eastward->sections);
  if (!u) return std::unexpected(u.error());
  auto v = unpacked(body, northward->sections);
  if (!v) return std::unexpected(v.error());
  GFSWindField field;
  field.modelRunAt = modelRunAt;
  field.validAt = validAt;
  field.fetchedAt = fetchedAt;
  // The first point may be the northern one, so the edges are sorted: 50.5 first and 45 last give
  // south 45. This matches the reordered values, whose row 0 is in the south.
  field.southLatitude = std::min(u->grid.firstLatitude, u->grid.lastLatitude);
  field.northLatitude = std::max(u->grid.firstLatitude, u->grid.lastLatitude);
  field.westLongitude = std::min(u->grid.firstLongitude, u->grid.lastLongitude);
  field.eastLongitude = std::max(u->grid.firstLongitude, u->grid.lastLongitude);
  field.columns = u->grid.columns;
  field.rows = u->grid.rows;
  field.eastwardValues = std::move(u->values);
  field.northwardValues = std::move(v->values);
  return field;
}

}  // namespace Orvanta::GFSWindGRIB2Decoder
