/*
 * Turns generated geometry into files on disk and reduces what the loader makes of them to values
 * a test can compare. Facets come from one deterministic strip generator and are serialized as raw
 * bytes or text. ModelFiles writes the resulting string and hands back a local URL, which
 * outcomeOf passes to the loader. admeshReading gives a second, independent reading of a file's
 * facet count and bounds. The temporary folder belongs to the ModelFiles object, so that object
 * has to outlive the loads that use its URLs.
 */
#pragma once
// Model files made at test time: binary and ASCII STL, OBJ and binary PLY,
// written into a temporary folder; and admesh's reading of an STL file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/imaging/model-viewer/ModelViewerLoader.h"

namespace OrvantaTest {

namespace Failures {
inline constexpr auto unsupported = Orvanta::ModelViewerFailure::unsupported;
inline constexpr auto tooLarge = Orvanta::ModelViewerFailure::tooLarge;
inline constexpr auto empty = Orvanta::ModelViewerFailure::empty;
inline constexpr auto invalid = Orvanta::ModelViewerFailure::invalid;
}  // namespace Failures

struct Facet {
  std::array<float, 3> a, b, c;
};

// Facet i of a strip along x: a right triangle, never degenerate.
inline Facet stripFacet(std::size_t i) {
  // A row holds 1000 facets, then z steps by one: facet 1234 starts at x = 234, z = 1. Small whole
  // coordinates stay exact as floats. The third corner's extra 0.5 in z gives even a single facet
  // an extent on all three axes.
  const float x = static_cast<float>(i % 1000);
  const float z = static_cast<float>(i / 1000);
  return {{x, 0, z}, {x + 1, 0, z}, {x, 1, z + 0.5F}};
}

// Copies the float in the host's own byte order, so the result matches the little-endian formats
// on a little-endian host.
inline void appendFloat(std::string& bytes, float value) {
  char raw[4];
  std::memcpy(raw, &value, 4);
  bytes.append(raw, 4);
}

inline void appendCount(std::string& bytes, std::uint32_t count) {
  // Lowest byte first whatever the host: 1000 (0x3E8) becomes E8 03 00 00.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((count >> shift) & 0xFFU));
}

// An 80-byte header, `count` as stated, then `facets` facets of 50 bytes.
inline std::string binarySTL(const std::string& headerStart, std::uint32_t count, std::size_t facets) {
  // `count` and `facets` are separate so that a file can state a number it does not hold. With
  // both honest, the size is 84 + 50 * facets bytes.
  std::string bytes = headerStart;
  // Pads a short header and also cuts a long one, so the count always starts at byte 80.
  bytes.resize(80, ' ');
  appendCount(bytes, count);
  for (std::size_t i = 0; i < facets; ++i) {
    const Facet facet = stripFacet(i);
    for (int n = 0; n < 3; ++n) appendFloat(bytes, 0);
    for (const auto& vertex : {facet.a, facet.b, facet.c}) {
      for (float v : vertex) appendFloat(bytes, v);
    }
    // The two-byte attribute field, which completes 12 floats (48 bytes) to 50.
    bytes.append(2, '\0');
  }
  return bytes;
}

inline std::string shortest(float value) {
  char text[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same float, so
  // ASCII and binary files carry equal coordinates. It adds no terminator; written.ptr marks the
  // end.
  const auto written = std::to_chars(text, text + sizeof text, value);
  return {text, written.ptr};
}

inline std::string asciiFacet(const Facet& facet, const std::string& end = "\n") {
  auto vertex = [&](const std::array<float, 3>& v) {
    return " vertex " + shortest(v[0]) + ' ' + shortest(v[1]) + ' ' + shortest(v[2]) + end;
  };
  return "facet normal 0 0 0" + end + " outer loop" + end + vertex(facet.a) + vertex(facet.b) + vertex(facet.c) +
         " endloop" + end + "endfacet" + end;
}

inline std::string asciiSTL(std::size_t facets, const std::string& end = "\n") {
  std::string text = "solid strip" + end;
  for (std::size_t i = 0; i < facets; ++i) text += asciiFacet(stripFacet(i), end);
  return text + "endsolid strip" + end;
}

// A binary little-endian PLY: `vertices` points on a line bent into 3D and
// `faces` triangles over the first three.
inline std::string binaryPLY(std::size_t vertices, std::size_t faces) {
  std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(vertices) +
                      "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                      std::to_string(faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
  for (std::size_t i = 0; i < vertices; ++i) {
    appendFloat(bytes, static_cast<float>(i % 7));
    appendFloat(bytes, static_cast<float>(i % 5));
    appendFloat(bytes, static_cast<float>(i % 3));
  }
  for (std::size_t i = 0; i < faces; ++i) {
    // One byte, as the header's `list uchar int` declares, then three 4-byte indices: 13 bytes a
    // face.
    bytes.push_back(3);
    for (std::uint32_t index : {0U, 1U, 2U}) appendCount(bytes, index);
  }
  return bytes;
}

class ModelFiles {
 public:
  QString path(const QString& name) const { return folder_.filePath(name); }
  // An existing file of that name is replaced. The QFile is closed, and so flushed, as this
  // returns, before the caller can load the URL.
  QUrl write(const QString& name, const std::string& bytes) const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return QUrl::fromLocalFile(path(name));
  }
  QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

 private:
  QTemporaryDir folder_;
};

// What a load gives, as one comparable value.
struct LoadOutcome {
  // Empty when the load succeeded; otherwise both counts stay 0.
  std::optional<Orvanta::ModelViewerFailure> failure;
  int vertices = 0;
  int triangles = 0;
};

inline LoadOutcome outcomeOf(const QUrl& url) {
  const auto loaded = Orvanta::loadModelFile(url, {});
  if (!loaded) {
    // A cancelled load or a file system error is reported here, because `failure` alone would not
    // describe it.
    EXPECT_EQ(loaded.error().kind, Orvanta::ModelViewerLoadError::Kind::failure) << loaded.error().text().toStdString();
    return {loaded.error().failure};
  }
  return {std::nullopt, (*loaded)->vertices, (*loaded)->triangles};
}

// admesh's facet count and bounds of an STL file.
struct AdmeshReading {
  int facets = -1;
  std::array<double, 6> bounds{};  // min x, max x, min y, max y, min z, max z
};

// Gives nothing if admesh cannot be run, takes over a minute or prints something unexpected, so a
// caller never sees a half-filled reading.
inline std::optional<AdmeshReading> admeshReading(const QString& path) {
  QProcess admesh;
  admesh.start(QStringLiteral("admesh"), {QStringLiteral("-c"), path});
  if (!admesh.waitForFinished(60000)) return std::nullopt;
  const QString out = QString::fromUtf8(admesh.readAllStandardOutput());
  AdmeshReading reading;
  const auto facets = QRegularExpression(QStringLiteral("Number of facets\\s*:\\s*(\\d+)")).match(out);
  if (!facets.hasMatch()) return std::nullopt;
  reading.facets = facets.captured(1).toInt();
  int at = 0;
  for (const char* axis : {"X", "Y", "Z"}) {
    // Both %1 places take the same axis letter. The pairs are stored in turn, so Y's minimum lands
    // at index 2 and its maximum at 3.
    const auto range = QRegularExpression(QStringLiteral("Min %1 =\\s*(\\S+), Max %1 =\\s*(\\S+)").arg(QLatin1String(axis)))
                           .match(out);
    if (!range.hasMatch()) return std::nullopt;
    reading.bounds[at++] = range.captured(1).toDouble();
    reading.bounds[at++] = range.captured(2).toDouble();
  }
  return reading;
}

}  // namespace OrvantaTest
