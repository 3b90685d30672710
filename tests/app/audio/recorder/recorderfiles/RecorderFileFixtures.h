#pragma once
// Chunks, parts and session folders for the recorder's file tests.
#include "app/audio/recorder/AudioRecordingStorage.h"
#include "app/audio/recorder/CrashResilientWAVFile.h"
#include "app/audio/recorder/RecorderWriterQueue.h"
#include "app/platform/audio/RecorderPCMChunk.h"
#include "core/AtomicFile.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "app/support/TestProcesses.h"

namespace OrvantaTest {

namespace fs = std::filesystem;

// Holds a writer thread until released, so writes stay pending.
struct WriterGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool entered = false;
  // Returns once the writer thread is held: nothing handed over after it is
  // written before release().
  void hold(Orvanta::RecorderWriterQueue& queue) {
    queue.async([this] {
      std::unique_lock lock(mutex);
      entered = true;
      changed.notify_all();
      changed.wait(lock, [this] { return open; });
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return entered; });
  }
  void release() {
    const std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  // Releases it after `limit` unless released before (a watchdog's thread).
  void releaseAfter(std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, limit, [this] { return open; });
    open = true;
    changed.notify_all();
  }
  bool isOpen() {
    const std::lock_guard lock(mutex);
    return open;
  }
};

// `frames` frames of a quiet 440 Hz tone, every channel alike.
inline Orvanta::RecorderPCMChunk toneChunk(std::size_t frames, std::uint32_t rate = 48000,
                                           std::uint16_t channels = 2) {
  Orvanta::RecorderPCMChunk chunk;
  chunk.sampleRate = rate;
  chunk.channelCount = channels;
  chunk.pcm16Interleaved.resize(static_cast<qsizetype>(frames * channels * 2));
  auto* samples = reinterpret_cast<std::int16_t*>(chunk.pcm16Interleaved.data());
  for (std::size_t f = 0; f < frames; ++f) {
    const auto value = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * f / rate));
    for (std::uint16_t c = 0; c < channels; ++c) samples[f * channels + c] = value;
  }
  return chunk;
}

inline std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A part as a crash leaves it: a header saying `headerBytes` and
// `payloadBytes` of samples behind it.
inline void writeCutOffPart(const fs::path& path, std::uint64_t headerBytes, std::uint64_t payloadBytes,
                            std::uint32_t rate = 48000, std::uint16_t channels = 2) {
  const auto header = Orvanta::CrashResilientWAVFile::header(headerBytes, rate, channels);
  std::string bytes(header.begin(), header.end());
  bytes.append(payloadBytes, '\x01');
  writeBytes(path, bytes);
}

inline std::uint32_t headerField32(const fs::path& path, std::size_t offset) {
  const std::string bytes = fileBytes(path);
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

struct StatStamp {
  ino_t inode = 0;
  timespec modified{};
  friend bool operator==(const StatStamp& a, const StatStamp& b) {
    return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
  }
};

inline StatStamp statStamp(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return {info.st_ino, info.st_mtim};
}

// The output of a checking tool, or nothing when it is missing here
// (under CI a missing tool fails the test).
inline std::optional<QString> toolOutput(const QString& tool, const QStringList& arguments) {
  const QString program = QStandardPaths::findExecutable(tool);
  if (program.isEmpty()) {
    if (runsInCI()) ADD_FAILURE() << tool.toStdString() << " is needed under CI";
    return std::nullopt;
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  process.waitForFinished(20000);
  return QString::fromUtf8(process.readAll());
}

}  // namespace OrvantaTest
