#pragma once
// A 16-bit stereo WAV at 48 kHz, half scale, of a sine whose frequency the
// caller gives per frame: a steady tone, or notes that change.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace OrvantaTest {

inline constexpr int toneWaveRate = 48'000;

inline void writeToneWave(const QString& path, double seconds, const std::function<double(quint32 frame)>& frequency) {
  const auto frames = static_cast<quint32>(toneWaveRate * seconds);
  QByteArray data;
  data.reserve(static_cast<qsizetype>(frames * 4));
  double phase = 0;
  for (quint32 frame = 0; frame < frames; ++frame) {
    const auto sample = static_cast<qint16>(14'000 * std::sin(phase));
    phase += 2 * std::numbers::pi * frequency(frame) / toneWaveRate;
    for (int channel = 0; channel < 2; ++channel) data.append(reinterpret_cast<const char*>(&sample), 2);
  }
  const auto le32 = [](quint32 value) { return QByteArray(reinterpret_cast<const char*>(&value), 4); };
  const auto le16 = [](quint16 value) { return QByteArray(reinterpret_cast<const char*>(&value), 2); };
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("RIFF" + le32(36 + static_cast<quint32>(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
             le32(toneWaveRate) + le32(toneWaveRate * 4) + le16(4) + le16(16) + "data" +
             le32(static_cast<quint32>(data.size())) + data);
}

}  // namespace OrvantaTest
