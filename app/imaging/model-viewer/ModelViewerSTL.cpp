/*
 * Reads both kinds of STL into one list of facets, with a computed normal and a running bounding
 * box. isASCIISTL() decides the kind from the first bytes and the file size; readBinarySTL() then
 * decodes fixed-size records, while readASCIISTL() feeds chunks to a line-driven state machine.
 * Both fill a ModelViewerFacets, whose model() checks the extent and builds the model to show.
 * Normals stored in the file are never used: each one is worked out from the order of the corners.
 */
#include "app/imaging/model-viewer/ModelViewerSTL.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Orvanta {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

// The unit normal of a facet in file order; none when degenerate.
std::optional<QVector3D> facetNormal(const QVector3D& first, const QVector3D& second, const QVector3D& third) {
  // The corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping two of them turns the normal
  // round.
  const QVector3D cross = QVector3D::crossProduct(second - first, third - first);
  const float length = cross.length();
  // Zero length means corners in a line or on one point. Very large coordinates can overflow to
  // infinity, and dividing by that would not give a unit vector.
  if (!std::isfinite(length) || length <= 0.0F) return std::nullopt;
  return cross / length;
}

bool isFiniteVector(const QVector3D& vector) {
  return std::isfinite(vector.x()) && std::isfinite(vector.y()) && std::isfinite(vector.z());
}

float littleEndianFloat(const unsigned char* bytes) {
  std::uint32_t bits = 0;
  // Starts at the last byte, the most significant one: 00 00 80 3F becomes 0x3F800000, which is
  // 1.0. Assembling by shifts gives the same result on any host byte order.
  for (int at = 3; at >= 0; --at) bits = (bits << 8U) | bytes[at];
  return std::bit_cast<float>(bits);
}

std::uint32_t littleEndianCount(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8U) |
         (static_cast<std::uint32_t>(bytes[2]) << 16U) | (static_cast<std::uint32_t>(bytes[3]) << 24U);
}

// Whitespace within a line (the line feed already split off).
bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits at runs of whitespace; at most `capacity` tokens are kept, and
// the count says how many there were (up to capacity + 1).
std::size_t splitTokens(std::string_view line, std::array<std::string_view, 6>& tokens) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isLineSpace(line[at])) ++at;
    if (at == line.size()) break;
    std::size_t end = at;
    while (end < line.size() && !isLineSpace(line[end])) ++end;
    // A seventh word ends the split with 7, so a line that needs an exact count fails, while a
    // solid line with a long name still passes on its first word.
    if (count == tokens.size()) return count + 1;
    tokens[count++] = line.substr(at, end - at);
    at = end;
  }
  return count;
}

// A whole token as a finite 32-bit float, locale-free. An explicit plus
// sign is allowed; an underflow rounds toward zero as a reader would.
std::optional<float> parseNumber(std::string_view token) {
  // from_chars() refuses a leading plus, so it is taken off here. "+-1" keeps its plus and is
  // refused.
  if (token.size() > 1 && token.front() == '+' && token[1] != '-' && token[1] != '+') token.remove_prefix(1);
  float value = 0.0F;
  const char* const end = token.data() + token.size();
  const auto [stop, error] = std::from_chars(token.data(), end, value, std::chars_format::general);
  // The number has to fill the token, so "1.5mm" is refused.
  if (stop != end) return std::nullopt;
  // The same error covers too large and too small, so the value is read again as a double: 1e-50
  // lies below the smallest normal float and becomes 0, while 1e50 is refused.
  if (error == std::errc::result_out_of_range) {
    double wide = 0.0;
    const auto [wideStop, wideError] = std::from_chars(token.data(), end, wide, std::chars_format::general);
    if (wideStop != end || wideError != std::errc() || std::abs(wide) >= std::numeric_limits<float>::min()) {
      return std::nullopt;
    }
    value = static_cast<float>(wide);
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  // from_chars() also accepts "inf" and "nan", which would spoil the bounding box.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Needs first + 2 to be a valid index; callers check the token count beforehand.
std::optional<QVector3D> parseVector(const std::array<std::string_view, 6>& tokens, std::size_t first) {
  const auto x = parseNumber(tokens[first]);
  const auto y = parseNumber(tokens[first + 1]);
  const auto z = parseNumber(tokens[first + 2]);
  if (!x || !y || !z) return std::nullopt;
  return QVector3D(*x, *y, *z);
}

std::unexpected<ModelViewerLoadError> failed(ModelViewerFailure failure) {
  return std::unexpected(ModelViewerLoadError::of(failure));
}

}  // namespace

// The box starts inside out, so the first vertex sets both ends on every axis.
ModelViewerFacets::ModelViewerFacets() : minimum(infinity, infinity, infinity), maximum(-infinity, -infinity, -infinity) {}

// Adds exactly three positions and three normals, which keeps the two lists the same length and in
// step.
void ModelViewerFacets::add(const QVector3D& first, const QVector3D& second, const QVector3D& third,
                            const QVector3D& normal) {
  for (const QVector3D* vertex : {&first, &second, &third}) {
    for (int axis = 0; axis < 3; ++axis) {
      minimum[axis] = std::min(minimum[axis], (*vertex)[axis]);
      maximum[axis] = std::max(maximum[axis], (*vertex)[axis]);
    }
    positions.push_back(*vertex);
    normals.push_back(normal);
  }
}

// Moves the lists out, so it runs only on an expiring object.
ModelViewerResult<std::shared_ptr<ModelViewerLoadedModel>> ModelViewerFacets::model(const QString& name) && {
  if (!hasViewableExtent(minimum, maximum)) return failed(ModelViewerFailure::invalid);
  return makeFacetModel(std::move(positions), std::move(normals), minimum, maximum, name);
}

bool isASCIISTL(std::string_view firstBytes, std::uint64_t fileBytes) {
  if (!firstBytes.starts_with("solid")) return false;
  // Too short for a binary header and count, so only text is possible.
  if (firstBytes.size() < ModelViewerSTLLimits::headerBytes) return true;
  // Some binary files also begin with "solid" in their free header text. The count at byte 80
  // settles it: if it is within the limit and its facets fit into the file, the file is taken as
  // binary.
  const auto count = littleEndianCount(reinterpret_cast<const unsigned char*>(firstBytes.data()) + 80);
  const bool binaryLayout =
      count >= 1 && count <= ModelViewerSTLLimits::binaryCountLimit &&
      ModelViewerSTLLimits::headerBytes + ModelViewerSTLLimits::facetBytes * std::uint64_t{count} <= fileBytes;
  return !binaryLayout;
}

namespace {

// Fills `buffer` whole from `source`: false at an early end.
std::expected<bool, int> readWhole(const ModelViewerChunkSource& source, char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    // A source may hand over fewer bytes than asked for, so reading goes on until the buffer is
    // full or zero bytes signal the end.
    const auto read = source(buffer + filled, size - filled);
    if (!read) return std::unexpected(read.error());
    if (*read == 0) return false;
    filled += *read;
  }
  return true;
}

}  // namespace

// `source` must stand at the first byte of the file, as the header is read again here even if
// isASCIISTL() has seen it.
ModelViewerResult<ModelViewerFacets> readBinarySTL(const ModelViewerChunkSource& source, std::uint64_t fileBytes,
                                                   std::stop_token stop) {
  using namespace ModelViewerSTLLimits;
  std::array<char, headerBytes> header{};
  const auto headerRead = readWhole(source, header.data(), header.size());
  if (!headerRead) return std::unexpected(ModelViewerLoadError::fileSystem(headerRead.error()));
  if (!*headerRead) return failed(ModelViewerFailure::invalid);
  const std::uint32_t count = littleEndianCount(reinterpret_cast<const unsigned char*>(header.data()) + 80);
  if (count == 0) return failed(ModelViewerFailure::empty);
  if (count > facets) return failed(ModelViewerFailure::tooLarge);
  // Both tests of the count come before the reserves below, so memory is set aside only for facets
  // the file has room for. Bytes beyond the last facet are allowed.
  if (headerBytes + facetBytes * std::uint64_t{count} > fileBytes) return failed(ModelViewerFailure::invalid);

  ModelViewerFacets result;
  result.positions.reserve(std::size_t{count} * 3);
  result.normals.reserve(std::size_t{count} * 3);
  // Rounded down to whole facets, so no facet is ever split between two chunks.
  constexpr std::size_t facetsPerChunk = chunkBytes / facetBytes;
  std::vector<char> chunk(facetsPerChunk * facetBytes);
  for (std::uint32_t done = 0; done < count;) {
    if (stop.stop_requested()) return std::unexpected(ModelViewerLoadError::cancelled());
    // The last chunk is usually smaller: it asks only for the facets still due and leaves trailing
    // bytes unread.
    const std::size_t inChunk = std::min<std::size_t>(facetsPerChunk, count - done);
    const auto read = readWhole(source, chunk.data(), inChunk * facetBytes);
    if (!read) return std::unexpected(ModelViewerLoadError::fileSystem(read.error()));
    if (!*read) return failed(ModelViewerFailure::invalid);
    for (std::size_t facet = 0; facet < inChunk; ++facet) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data()) + facet * facetBytes;
      QVector3D vertices[3];
      for (int vertex = 0; vertex < 3; ++vertex) {
        // The first 12 bytes hold the stored normal and are passed over; the corners follow at
        // bytes 12, 24 and 36.
        const auto* at = bytes + 12 + vertex * 12;
        vertices[vertex] = {littleEndianFloat(at), littleEndianFloat(at + 4), littleEndianFloat(at + 8)};
        if (!isFiniteVector(vertices[vertex])) return failed(ModelViewerFailure::invalid);
      }
      // A sliver has no direction of its own: it draws nothing, so any normal does.
      const QVector3D normal = facetNormal(vertices[0], vertices[1], vertices[2]).value_or(QVector3D());
      result.add(vertices[0], vertices[1], vertices[2], normal);
    }
    done += static_cast<std::uint32_t>(inChunk);
  }
  return result;
}

// Applies one line to the state machine, which allows just the keyword due next. A facet is stored
// only at its endfacet line, so an unfinished one never reaches facets_.
std::expected<void, ModelViewerFailure> ModelViewerASCIISTLReader::consumeLine(std::string_view line) {
  const auto invalid = std::unexpected(ModelViewerFailure::invalid);
  if (line.size() > ModelViewerSTLLimits::lineBytes) return invalid;
  std::array<std::string_view, 6> tokens;
  const std::size_t count = splitTokens(line, tokens);
  // Blank lines are allowed in every state.
  if (count == 0) return {};
  const std::string_view first = tokens[0];
  switch (state_) {
    case State::expectSolid:
      if (first != "solid") return invalid;
      // A file may hold several solids, and their facets all go into the same list. Clearing the
      // flag means the new solid needs its own endsolid.
      ended_ = false;
      state_ = State::expectFacet;
      return {};
    case State::expectFacet:
      if (first == "endsolid") {
        ended_ = true;
        state_ = State::expectSolid;
        return {};
      }
      // The written normal must be three valid numbers, but its value is dropped.
      if (count != 5 || first != "facet" || tokens[1] != "normal" || !parseVector(tokens, 2)) return invalid;
      facetVertices_ = 0;
      state_ = State::expectOuterLoop;
      return {};
    case State::expectOuterLoop:
      if (count != 2 || first != "outer" || tokens[1] != "loop") return invalid;
      state_ = State::expectVertex;
      return {};
    case State::expectVertex: {
      if (count != 4 || first != "vertex") return invalid;
      const auto vertex = parseVector(tokens, 1);
      if (!vertex) return invalid;
      facet_[facetVertices_++] = *vertex;
      // Leaving this state at the third vertex keeps the index into facet_ at 2 or below.
      if (facetVertices_ == 3) state_ = State::expectEndLoop;
      return {};
    }
    case State::expectEndLoop:
      if (count != 1 || first != "endloop") return invalid;
      state_ = State::expectEndFacet;
      return {};
    case State::expectEndFacet: {
      if (count != 1 || first != "endfacet") return invalid;
      // Positions grow by three, so with the limit at N facets this passes at 3N - 3 and refuses
      // at 3N, before another facet is added.
      if (facets_.positions.size() > ModelViewerSTLLimits::facets * 3 - 2) {
        return std::unexpected(ModelViewerFailure::tooLarge);
      }
      const auto normal = facetNormal(facet_[0], facet_[1], facet_[2]);
      // Stricter than the binary reader, which keeps a facet without a direction and gives it a
      // zero normal.
      if (!normal) return invalid;
      facets_.add(facet_[0], facet_[1], facet_[2], *normal);
      state_ = State::expectFacet;
      return {};
    }
  }
  return invalid;
}

// Chunks may cut a line anywhere: "ver" waits in pending_ until "tex 0 0 1" and its line feed
// arrive, then the joined line is applied.
std::expected<void, ModelViewerFailure> ModelViewerASCIISTLReader::consumeChunk(std::string_view chunk) {
  for (const char c : chunk) {
    if (static_cast<unsigned char>(c) > 0x7F) return std::unexpected(ModelViewerFailure::invalid);
  }
  while (!chunk.empty()) {
    const std::size_t feed = chunk.find('\n');
    if (feed == std::string_view::npos) {
      // Checked before appending, so pending_ never outgrows one permitted line even if no line
      // feed ever comes.
      if (pending_.size() + chunk.size() > ModelViewerSTLLimits::lineBytes) {
        return std::unexpected(ModelViewerFailure::invalid);
      }
      pending_.append(chunk);
      return {};
    }
    const std::string_view piece = chunk.substr(0, feed);
    chunk.remove_prefix(feed + 1);
    // With nothing carried over, the line is parsed straight from the chunk without a copy.
    if (pending_.empty()) {
      if (auto applied = consumeLine(piece); !applied) return applied;
      continue;
    }
    if (pending_.size() + piece.size() > ModelViewerSTLLimits::lineBytes) {
      return std::unexpected(ModelViewerFailure::invalid);
    }
    pending_.append(piece);
    const std::string line = std::move(pending_);
    // A moved-from string has no specified content, so it is emptied before the next line is
    // collected.
    pending_.clear();
    if (auto applied = consumeLine(line); !applied) return applied;
  }
  return {};
}

ModelViewerResult<ModelViewerFacets> ModelViewerASCIISTLReader::finish() && {
  // The last line may lack a line feed and is still waiting here; it is often the endsolid the
  // test below depends on.
  if (!pending_.empty()) {
    const std::string line = std::move(pending_);
    pending_.clear();
    if (auto applied = consumeLine(line); !applied) return failed(applied.error());
  }
  // A file cut off inside a solid is refused even if whole facets were read, and so is a solid
  // without any facet.
  if (!ended_ || state_ != State::expectSolid || facets_.positions.empty()) return failed(ModelViewerFailure::empty);
  return std::move(facets_);
}

ModelViewerResult<ModelViewerFacets> readASCIISTL(const ModelViewerChunkSource& source, std::stop_token stop) {
  ModelViewerASCIISTLReader reader;
  std::vector<char> chunk(ModelViewerSTLLimits::chunkBytes);
  while (true) {
    const auto read = source(chunk.data(), chunk.size());
    if (!read) return std::unexpected(ModelViewerLoadError::fileSystem(read.error()));
    if (*read == 0) break;
    if (stop.stop_requested()) return std::unexpected(ModelViewerLoadError::cancelled());
    if (auto applied = reader.consumeChunk({chunk.data(), *read}); !applied) return failed(applied.error());
  }
  // Only the end of the file leads here; errors, a stop and bad lines return from the loop, so
  // finish() judges complete input.
  return std::move(reader).finish();
}

}  // namespace Orvanta
