/*
 * Plays recorded WAV parts through a ring between a file reader and the sound output. A player
 * opens the first part when it is made, and the first successful play() connects the stream and
 * starts the reader thread. The reader then converts 16-bit samples to floats, fills the ring and
 * marks the end, while the owner polls the position and the end. Atomics carry the reader's state
 * to the owner.
 */
#include "app/audio/recorder/RecorderPartPlayer.h"

#include "core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "app/platform/audio/AudioOutputStream.h"
#include "app/platform/audio/AudioRingEngine.h"

namespace Orvanta {

namespace {
// At 48 kHz the ring holds about 0.34 s and one read takes at most about 43 ms of it.
constexpr std::size_t partPlayerRingFrames = 16'384;
constexpr std::size_t partPlayerReadFrames = 2'048;
}  // namespace

std::expected<std::unique_ptr<RecorderPartPlayer>, QString> RecorderPartPlayer::make(std::span<const Part> parts) {
  if (parts.empty()) return std::unexpected(QStringLiteral("There is no part to play."));
  // On the GUI thread: a FIFO in the part's place must not hold it. The
  // later parts are opened by the reader.
  const auto fd = KestrelwoodCore::openRegularFile(parts.front().first, O_RDONLY);
  if (!fd) return std::unexpected(QString::fromStdString(fd.error().message()));
  const WAVPartInspection& first = parts.front().second;
  std::vector<Part> run;
  for (const Part& part : parts) {
    if (part.second.sampleRate != first.sampleRate || part.second.channelCount != first.channelCount) break;
    run.push_back(part);
  }
  // The player owns the descriptor from here and closes it.
  return std::unique_ptr<RecorderPartPlayer>(new RecorderPartPlayer(*fd, std::move(run)));
}

RecorderPartPlayer::RecorderPartPlayer(int fd, std::vector<Part> parts) : fd_(fd), parts_(std::move(parts)) {
  const WAVPartInspection& first = parts_.front().second;
  for (const auto& [path, inspection] : parts_) {
    // Two bytes a sample: 1,920,000 bytes of 48 kHz stereo are 10 s.
    duration_ += static_cast<double>(inspection.dataBytes) / (2.0 * inspection.channelCount * inspection.sampleRate);
  }
  engine_ = std::make_unique<AudioRingEngine>(partPlayerRingFrames, first.channelCount);
  AudioOutputStream::Options options;
  options.format = {static_cast<int>(first.sampleRate), static_cast<int>(first.channelCount)};
  options.name = "Recording";
  stream_ = std::make_unique<AudioOutputStream>(*engine_, options);
}

// The reader uses both the stream and `fd_`, so it is joined before either goes. The stream was
// made on a reference to the engine and goes before it.
RecorderPartPlayer::~RecorderPartPlayer() {
  stopping_ = true;
  if (reader_.joinable()) reader_.join();
  stream_.reset();
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, QString> RecorderPartPlayer::play() {
  // `connected_` is set only after success, so a failed connection can be tried again by the next
  // play(), and the reader starts once.
  if (!connected_) {
    if (auto connected = stream_->connect(); !connected) return std::unexpected(connected.error());
    connected_ = true;
    reader_ = std::thread([this] { readLoop(); });
  }
  engine_->setPlaying(true);
  stream_->setRunning(true);
  return {};
}

void RecorderPartPlayer::pause() {
  engine_->setPlaying(false);
  stream_->setRunning(false);
}

double RecorderPartPlayer::currentTime() const {
  const auto played = stream_->playedTime();
  if (!played) return 0;
  return std::min(duration_, std::chrono::duration<double>(*played).count());
}

// `ended_` says that the reader is done, not that the ring has been heard, so the played time must
// reach the duration too.
bool RecorderPartPlayer::hasFinished() const { return ended_.load() && currentTime() >= duration_; }

void RecorderPartPlayer::readLoop() {
  for (std::size_t index = 0; index < parts_.size() && !stopping_.load(); ++index) {
    if (index > 0) {
      // Opened as the one before ends, so the ring never runs dry between
      // them.
      const auto opened = KestrelwoodCore::openRegularFile(parts_[index].first, O_RDONLY);
      if (!opened) {
        failed_ = true;
        break;
      }
      ::close(std::exchange(fd_, *opened));
    }
    if (!readPart(fd_, parts_[index].second)) break;
  }
  engine_->markEnded();
  ended_ = true;
}

bool RecorderPartPlayer::readPart(int fd, const WAVPartInspection& inspection) {
  const std::size_t channels = inspection.channelCount;
  const std::size_t frameBytes = channels * 2;
  std::vector<std::int16_t> samples(partPlayerReadFrames * channels);
  std::vector<float> converted(partPlayerReadFrames * channels);
  std::uint64_t offset = 0;
  while (!stopping_.load()) {
    if (engine_->takeFillRequest()) stream_->fill();
    const std::size_t room = std::min(engine_->writableFrames(), partPlayerReadFrames);
    // Whole frames only: with stereo's 4-byte frames, 10 data bytes give 2 frames and the last 2
    // bytes are left out.
    const std::uint64_t left = (inspection.dataBytes - offset) / frameBytes;
    if (left == 0) return true;
    // Waiting for 256 free frames avoids a file read for every few frames the output frees.
    if (room < 256) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    const std::size_t frames = std::min<std::uint64_t>(room, left);
    const ssize_t got = ::pread(fd, samples.data(), frames * frameBytes,
                                static_cast<off_t>(CrashResilientWAVFile::headerSize + offset));
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      failed_ = true;
      return false;
    }
    const std::size_t whole = static_cast<std::size_t>(got) / frameBytes;
    for (std::size_t i = 0; i < whole * channels; ++i) converted[i] = samples[i] / 32768.0F;
    std::size_t written = 0;
    while (written < whole && !stopping_.load()) {
      written += engine_->write(std::span<const float>(converted.data() + written * channels, (whole - written) * channels));
      if (written < whole) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    offset += whole * frameBytes;
    if (engine_->takeFillRequest()) stream_->fill();
  }
  return false;
}

}  // namespace Orvanta
