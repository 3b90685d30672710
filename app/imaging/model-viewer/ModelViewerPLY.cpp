/*
 * Walks a PLY file once in chunks and keeps only its header, to prove that the claimed counts fit
 * the file. checkPLYFile() has readHeader() turn the header lines into elements and properties,
 * then hands the same ChunkReader to walkBinary() or walkASCII(), which carry on at the first byte
 * of data. The reader's count of consumed bytes is what both walks set against the file size, so
 * every byte must be taken through it. A read error or a stop request is kept in the reader and
 * takes precedence over a verdict on the file.
 */
#include "app/imaging/model-viewer/ModelViewerPLY.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/imaging/model-viewer/ModelViewerLoader.h"

namespace Orvanta {

namespace {

enum class PLYFormat { ascii, littleEndian, bigEndian };

// Tells decodeCount() whether the top bit is a sign, and lets readHeader() refuse a real number as
// a list count.
enum class ScalarKind { signedInteger, unsignedInteger, real };

struct ScalarType {
  int bytes = 0;
  ScalarKind kind = ScalarKind::signedInteger;
};

struct PLYProperty {
  ScalarType value;
  // Set for a list: the type of its leading count.
  std::optional<ScalarType> count;
};

struct PLYElement {
  std::string name;
  std::uint64_t count = 0;
  std::vector<PLYProperty> properties;
  // One list property makes the record length vary, so such an element has to be walked record by
  // record.
  bool hasLists() const {
    return std::ranges::any_of(properties, [](const PLYProperty& p) { return p.count.has_value(); });
  }
  // Three float properties give 12. The sum holds only when hasLists() is false, since a list's
  // width is entered here for a single item.
  std::uint64_t fixedRecordBytes() const {
    std::uint64_t bytes = 0;
    for (const auto& property : properties) bytes += static_cast<std::uint64_t>(property.value.bytes);
    return bytes;
  }
};

// Both naming styles of PLY are listed, so "uchar" and "uint8" give the same type. Names are
// matched by exact case, and an unknown one makes the header invalid.
std::optional<ScalarType> scalarType(std::string_view name) {
  using enum ScalarKind;
  static constexpr std::array<std::pair<std::string_view, ScalarType>, 16> types{{
      {"char", {1, signedInteger}},   {"int8", {1, signedInteger}},     {"uchar", {1, unsignedInteger}},
      {"uint8", {1, unsignedInteger}}, {"short", {2, signedInteger}},   {"int16", {2, signedInteger}},
      {"ushort", {2, unsignedInteger}}, {"uint16", {2, unsignedInteger}}, {"int", {4, signedInteger}},
      {"int32", {4, signedInteger}},  {"uint", {4, unsignedInteger}},   {"uint32", {4, unsignedInteger}},
      {"float", {4, real}},           {"float32", {4, real}},           {"double", {8, real}},
      {"float64", {8, real}},
  }};
  for (const auto& [typeName, type] : types) {
    if (typeName == name) return type;
  }
  return std::nullopt;
}

std::unexpected<ModelViewerLoadError> failure(ModelViewerFailure kind) {
  return std::unexpected(ModelViewerLoadError::of(kind));
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The views point into `line` and last only as long as it is unchanged. A carriage return counts
// as space, so files with CRLF line ends parse alike. "property list uchar int vertex_indices"
// gives five words.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> result;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isSpace(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !isSpace(line[at])) ++at;
    if (at > start) result.push_back(line.substr(start, at - start));
  }
  return result;
}

// Sequential reads over the chunk source, counting what it consumed.
class ChunkReader {
 public:
  // Keeps a reference to the source, which must outlive the reader.
  ChunkReader(const ModelViewerChunkSource& source, std::stop_token stop)
      : source_(source), stop_(std::move(stop)), buffer_(ModelViewerSTLLimits::chunkBytes) {}

  std::uint64_t consumed() const { return consumed_; }
  std::optional<ModelViewerLoadError> error() const { return error_; }

  // The next byte, or none at the end (or on an error, kept in `error`).
  std::optional<char> next() {
    if (at_ == end_ && !fill()) return std::nullopt;
    ++consumed_;
    return buffer_[at_++];
  }

  // Copies `count` bytes into `out`; false when the file ends first.
  bool read(char* out, std::size_t count) {
    // The wanted bytes may straddle two chunks, so this copies what the buffer still holds and
    // refills until the count is met.
    while (count > 0) {
      if (at_ == end_ && !fill()) return false;
      const std::size_t taken = std::min(count, end_ - at_);
      std::memcpy(out, buffer_.data() + at_, taken);
      at_ += taken;
      out += taken;
      count -= taken;
      consumed_ += taken;
    }
    return true;
  }

  // Skipped data still passes through the buffer chunk by chunk, so a long skip also notices a
  // stop request or a read error.
  bool skip(std::uint64_t count) {
    while (count > 0) {
      if (at_ == end_ && !fill()) return false;
      const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - at_));
      at_ += taken;
      count -= taken;
      consumed_ += taken;
    }
    return true;
  }

 private:
  // Overwrites the buffer, so it may be called only once every byte in it is used up. False means
  // the end of the file, a failed read or a stop; error() tells them apart.
  bool fill() {
    // The first error stays: later calls fail at once and do not touch the source again.
    if (error_) return false;
    if (stop_.stop_requested()) {
      error_ = ModelViewerLoadError::cancelled();
      return false;
    }
    const auto got = source_(buffer_.data(), buffer_.size());
    if (!got) {
      error_ = ModelViewerLoadError::fileSystem(got.error());
      return false;
    }
    at_ = 0;
    end_ = *got;
    return end_ > 0;
  }

  const ModelViewerChunkSource& source_;
  std::stop_token stop_;
  std::vector<char> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;
  std::optional<ModelViewerLoadError> error_;
};

struct PLYHeader {
  PLYFormat format = PLYFormat::ascii;
  std::vector<PLYElement> elements;
};

// Leaves the reader just behind the line feed of end_header, which is where the first record
// begins.
ModelViewerResult<PLYHeader> readHeader(ChunkReader& reader) {
  PLYHeader header;
  bool sawFormat = false;
  bool first = true;
  std::string line;
  while (true) {
    line.clear();
    while (true) {
      const auto c = reader.next();
      if (!c) {
        // No byte means either a failed read or a file that ends inside its header; the reader's
        // own error is reported first.
        if (auto error = reader.error()) return std::unexpected(*error);
        return failure(ModelViewerFailure::invalid);
      }
      if (*c == '\n') break;
      line.push_back(*c);
      // Tested for each byte, not each line, so a file without a line feed cannot make `line` grow
      // past the limit.
      if (reader.consumed() > ModelViewerPLYLimits::headerBytes) return failure(ModelViewerFailure::invalid);
    }
    const auto parts = words(line);
    if (first) {
      if (parts.size() != 1 || parts[0] != "ply") return failure(ModelViewerFailure::invalid);
      first = false;
      continue;
    }
    if (parts.empty() || parts[0] == "comment" || parts[0] == "obj_info") continue;
    if (parts[0] == "end_header" && parts.size() == 1) break;
    // A second format line fails this condition and falls through to the refusal at the end of the
    // loop.
    if (parts[0] == "format" && parts.size() == 3 && !sawFormat) {
      sawFormat = true;
      if (parts[1] == "ascii") header.format = PLYFormat::ascii;
      else if (parts[1] == "binary_little_endian") header.format = PLYFormat::littleEndian;
      else if (parts[1] == "binary_big_endian") header.format = PLYFormat::bigEndian;
      else return failure(ModelViewerFailure::invalid);
      continue;
    }
    if (parts[0] == "element" && parts.size() == 3) {
      PLYElement element{std::string(parts[1]), 0, {}};
      // The whole word has to be digits: "12x" stops early and "-1" does not parse, both invalid,
      // while a number too big for 64 bits is reported as too large.
      const auto [end, code] = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), element.count);
      if (code == std::errc::result_out_of_range) return failure(ModelViewerFailure::tooLarge);
      if (code != std::errc() || end != parts[2].data() + parts[2].size()) return failure(ModelViewerFailure::invalid);
      // Every element becomes one record per count in assimp, whatever its name.
      const auto limit = element.name == "vertex" ? ModelViewerLimits::vertices : ModelViewerLimits::indices / 3;
      // The limit is 250,000 for vertices and 1,500,000 / 3 = 500,000 for any other element.
      // Checking it here bounds the loops and products of the walks.
      if (element.count > static_cast<std::uint64_t>(limit)) return failure(ModelViewerFailure::tooLarge);
      header.elements.push_back(std::move(element));
      continue;
    }
    // A property belongs to the element declared last, so one that comes before any element is
    // invalid.
    if (parts[0] == "property" && !header.elements.empty()) {
      PLYProperty property;
      if (parts.size() == 3) {
        const auto type = scalarType(parts[1]);
        if (!type) return failure(ModelViewerFailure::invalid);
        property.value = *type;
      } else if (parts.size() == 5 && parts[1] == "list") {
        const auto count = scalarType(parts[2]);
        const auto type = scalarType(parts[3]);
        // With real counts refused, the widest count left is four bytes, which decodeCount() and
        // the size product in walkBinary() build on.
        if (!count || !type || count->kind == ScalarKind::real) return failure(ModelViewerFailure::invalid);
        property = {*type, *count};
      } else {
        return failure(ModelViewerFailure::invalid);
      }
      header.elements.back().properties.push_back(property);
      continue;
    }
    return failure(ModelViewerFailure::invalid);
  }
  if (!sawFormat) return failure(ModelViewerFailure::invalid);
  return header;
}

// A list's count as the file stores it; none for a negative count.
std::optional<std::uint64_t> decodeCount(const char* bytes, ScalarType type, PLYFormat format) {
  std::uint64_t value = 0;
  for (int i = 0; i < type.bytes; ++i) {
    // Visits the most significant byte first in either order. The little-endian bytes 03 00 00 00
    // are taken from index 3 down to 0 and give 3.
    const int at = format == PLYFormat::littleEndian ? type.bytes - 1 - i : i;
    value = (value << 8) | static_cast<unsigned char>(bytes[at]);
  }
  // Looks at the sign bit of the stored width: the byte FF is negative as int8 and refused, but is
  // 255 as uint8.
  if (type.kind == ScalarKind::signedInteger && (value >> (type.bytes * 8 - 1)) != 0) return std::nullopt;
  return value;
}

// Follows the elements in header order, since nothing in binary data marks where one ends and the
// next begins.
ModelViewerResult<void> walkBinary(ChunkReader& reader, const PLYHeader& header, std::uint64_t fileBytes) {
  // The min() keeps the unsigned difference from wrapping if the source delivers more bytes than
  // fileBytes says.
  const auto remaining = [&] { return fileBytes - std::min(fileBytes, reader.consumed()); };
  const auto shortFile = [&]() -> ModelViewerResult<void> {
    if (auto error = reader.error()) return std::unexpected(*error);
    return failure(ModelViewerFailure::tooLarge);
  };
  for (const auto& element : header.elements) {
    if (!element.hasLists()) {
      // Counts are bounded by the budgets and records by 8 bytes a property,
      // so the product cannot overflow.
      const std::uint64_t bytes = element.count * element.fixedRecordBytes();
      // The claim is compared before the skip, so an impossible one is refused without reading on.
      // 1,000 records of three floats are one skip of 12,000 bytes.
      if (bytes > remaining() || !reader.skip(bytes)) return shortFile();
      continue;
    }
    for (std::uint64_t record = 0; record < element.count; ++record) {
      for (const auto& property : element.properties) {
        if (!property.count) {
          if (!reader.skip(static_cast<std::uint64_t>(property.value.bytes))) return shortFile();
          continue;
        }
        std::array<char, 8> countBytes{};
        if (!reader.read(countBytes.data(), static_cast<std::size_t>(property.count->bytes))) return shortFile();
        const auto count = decodeCount(countBytes.data(), *property.count, header.format);
        if (!count) return failure(ModelViewerFailure::invalid);
        // A count below 2^32 times an item of at most 8 bytes stays below 2^35, so this cannot
        // overflow.
        const std::uint64_t bytes = *count * static_cast<std::uint64_t>(property.value.bytes);
        if (bytes > remaining() || !reader.skip(bytes)) return shortFile();
      }
    }
  }
  return {};
}

// Goes by words and ignores line ends, so a record may span lines. Only list counts are parsed;
// other words are just passed over.
ModelViewerResult<void> walkASCII(ChunkReader& reader, const PLYHeader& header, std::uint64_t fileBytes) {
  std::string token;
  // The next word, or none when the file ends first.
  const auto nextWord = [&]() -> bool {
    token.clear();
    while (true) {
      const auto c = reader.next();
      // The last word may end with the file instead of whitespace and still counts.
      if (!c) return !token.empty();
      if (isSpace(*c)) {
        if (!token.empty()) return true;
        continue;
      }
      // A number never needs more; a longer word is skipped, not kept.
      if (token.size() < 64) token.push_back(*c);
    }
  };
  const auto shortFile = [&]() -> ModelViewerResult<void> {
    if (auto error = reader.error()) return std::unexpected(*error);
    return failure(ModelViewerFailure::tooLarge);
  };
  for (const auto& element : header.elements) {
    for (std::uint64_t record = 0; record < element.count; ++record) {
      for (const auto& property : element.properties) {
        if (!nextWord()) return shortFile();
        // For a list the word just read is its count, and the items follow as further words.
        if (!property.count) continue;
        std::uint64_t count = 0;
        const auto [end, code] = std::from_chars(token.data(), token.data() + token.size(), count);
        if (code == std::errc::result_out_of_range) return failure(ModelViewerFailure::tooLarge);
        if (code != std::errc() || end != token.data() + token.size()) return failure(ModelViewerFailure::invalid);
        // Each item takes a digit and a separator at least.
        const std::uint64_t left = fileBytes - std::min(fileBytes, reader.consumed());
        // With 5 bytes left, "1 2 3" still fits: 5 / 2 + 1 = 3 items pass and 4 are refused. The
        // added one allows for a last item without a separator.
        if (count > left / 2 + 1) return failure(ModelViewerFailure::tooLarge);
        for (std::uint64_t item = 0; item < count; ++item) {
          if (!nextWord()) return shortFile();
        }
      }
    }
  }
  return {};
}

}  // namespace

// `source` must start at the first byte of the file and fileBytes be its whole size, because the
// header counts as consumed too. Bytes after the last record are not looked at.
ModelViewerResult<void> checkPLYFile(const ModelViewerChunkSource& source, std::uint64_t fileBytes,
                                     std::stop_token stop) {
  ChunkReader reader(source, std::move(stop));
  auto header = readHeader(reader);
  if (!header) return std::unexpected(header.error());
  if (header->format == PLYFormat::ascii) return walkASCII(reader, *header, fileBytes);
  return walkBinary(reader, *header, fileBytes);
}

}  // namespace Orvanta
