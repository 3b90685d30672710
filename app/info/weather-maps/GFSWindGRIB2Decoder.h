#pragma once
// GRIB edition 2 bodies of the NOMADS filter into a GFSWindField: the
// subset the filter writes (grid template 3.0, simple packing 5.0, no
// bit-map), u and v at 10 m. Anything else is unsupportedGRIB.
//
// Every length and offset is checked in 64 bits before it is used; a grid
// of more than maximumWindFieldPoints points and a Section 5 claiming more
// values are refused before anything is allocated (0 bits per value
// included). Only the first u and the first v message are unpacked; the
// others are checked and left.
//
// Pure functions: any thread.
#include <QDateTime>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/info/weather-maps/GFSWindField.h"

namespace Orvanta::GFSWindGRIB2Decoder {

using Bytes = std::span<const std::uint8_t>;

struct GridDefinition {
  int columns = 0;  // Ni
  int rows = 0;     // Nj
  double firstLatitude = 0;
  double firstLongitude = 0;
  double lastLatitude = 0;
  double lastLongitude = 0;
  double longitudeIncrement = 0;
  double latitudeIncrement = 0;
  std::uint8_t scanningMode = 0;

  friend bool operator==(const GridDefinition&, const GridDefinition&) = default;
};

struct SimplePacking {
  std::uint32_t count = 0;
  double referenceValue = 0;  // R, a single-precision number widened
  int binaryScale = 0;        // E
  int decimalScale = 0;       // D
  int bitsPerValue = 0;
};

struct Message {
  GridDefinition grid;
  std::uint8_t parameterCategory = 0;
  std::uint8_t parameterNumber = 0;
  std::vector<double> values;
};

std::expected<GFSWindField, GFSWindError> decode(Bytes body, const QDateTime& modelRunAt, const QDateTime& validAt,
                                                 const QDateTime& fetchedAt);

std::expected<GridDefinition, GFSWindError> gridDefinition(Bytes body, std::uint64_t sectionOffset,
                                                           std::uint64_t sectionLength);

std::expected<std::vector<double>, GFSWindError> unpackSimplePacking(Bytes body, std::uint64_t dataOffset,
                                                                     std::uint64_t dataLength,
                                                                     const SimplePacking& packing);

// From scanning order into rows from the south, columns from the west; in
// stored order when the count is not columns × rows or j runs fastest.
std::vector<double> reorderedFromSouthWest(std::vector<double> values, const GridDefinition& grid);

// None for a negative offset or octets past the end of the body.
std::optional<std::string> readASCII(Bytes body, std::int64_t offset, std::int64_t length);
std::optional<std::uint16_t> readUInt16(Bytes body, std::int64_t offset);
std::optional<std::uint32_t> readUInt32(Bytes body, std::int64_t offset);
std::optional<std::uint64_t> readUInt64(Bytes body, std::int64_t offset);

}  // namespace Orvanta::GFSWindGRIB2Decoder
