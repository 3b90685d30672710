#pragma once
// What the writing tests read back from a written file: ffprobe's fields,
// the order of the top-level boxes of a QuickTime or MPEG-4 file, and a
// decoded frame's pixels.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/support/MediaFixtures.h"

namespace OrvantaTest {

// The type of every top-level box, in file order.
inline std::vector<std::string> topLevelBoxes(const QString& path) {
  QFile file(path);
  std::vector<std::string> types;
  if (!file.open(QIODevice::ReadOnly)) return types;
  const QByteArray bytes = file.readAll();
  qsizetype at = 0;
  while (at + 8 <= bytes.size()) {
    const auto byteAt = [&bytes](qsizetype index) { return static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[index])); };
    std::uint64_t size = byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 | byteAt(at + 3);
    types.emplace_back(bytes.constData() + at + 4, 4);
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int index = 0; index < 8; ++index) size = size << 8 | byteAt(at + 8 + index);
    } else if (size == 0) {
      size = static_cast<std::uint64_t>(bytes.size() - at);
    }
    if (size < 8) break;
    at += static_cast<qsizetype>(size);
  }
  return types;
}

inline qsizetype boxIndex(const std::vector<std::string>& boxes, const std::string& type) {
  for (std::size_t index = 0; index < boxes.size(); ++index) {
    if (boxes[index] == type) return static_cast<qsizetype>(index);
  }
  return -1;
}

// The first stream of `type` ("video", "audio") in ffprobe's answer.
inline nlohmann::json probedStream(const nlohmann::json& probe, const std::string& type) {
  for (const auto& stream : probe.value("streams", nlohmann::json::array())) {
    if (stream.value("codec_type", "") == type) return stream;
  }
  return nlohmann::json::object();
}

inline double probedSeconds(const nlohmann::json& object) {
  return std::stod(object.value("duration", std::string("0")));
}

// Files in `folder`, hidden partial files included.
inline QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The first frame of a movie as ffmpeg decodes it, in RGB.
inline QImage firstFrame(const MediaFixtures& media, const QString& movie, QSize size) {
  auto raw = media.ffmpeg({QStringLiteral("-i"), movie, QStringLiteral("-frames:v"), QStringLiteral("1"),
                           QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("rgb24"), QStringLiteral("-")});
  if (!raw || raw->size() != qsizetype(size.width()) * size.height() * 3) return {};
  return QImage(reinterpret_cast<const uchar*>(raw->constData()), size.width(), size.height(), size.width() * 3,
                QImage::Format_RGB888)
      .copy();
}

}  // namespace OrvantaTest
