/*
 * Checks WAV parts byte by byte: the header of a new file, the moments when its length fields
 * catch up with the data, and the repair of a file whose header lags behind. create writes an
 * empty header, append adds whole frames and refreshes the header as sound gathers, and close
 * brings it to the final length. inspect needs only a path, so it can judge and repair a part
 * without the object that wrote it.
 */
#include "app/audio/recorder/CrashResilientWAVFile.h"

#include <gtest/gtest.h>

#include "RecorderFileFixtures.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

class CrashResilientWAVFileTest : public ::testing::Test {
 protected:
  fs::path file(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
  QTemporaryDir dir_;
};

// Two layers are unwrapped: an error from inspect fails the test, while a successful but empty
// result means that the file is no part of this kind.
std::optional<WAVPartInspection> inspected(const fs::path& path, WAVInspectionMode mode = WAVInspectionMode::readOnly) {
  auto result = CrashResilientWAVFile::inspect(path, mode);
  EXPECT_TRUE(result) << path;
  return result ? *result : std::nullopt;
}

TEST_F(CrashResilientWAVFileTest, RefusesFormatsBeforeAnyFileExists) {
  // The header stores bytes per frame in 16 bits and bytes per second in 32. With 32768 channels a
  // frame takes 65536 bytes, one too many, while 32767 channels give 65534. A rate of 1073741824
  // in stereo needs 4294967296 bytes per second, just past the 32-bit range.
  const std::pair<std::uint32_t, std::uint32_t> refused[] = {{0, 2}, {48000, 0}, {48000, 32768}, {1073741824, 2}};
  for (const auto& [rate, channels] : refused) {
    const auto part = CrashResilientWAVFile::create(file("x.wav"), rate, static_cast<std::uint16_t>(channels));
    ASSERT_FALSE(part) << rate << " Hz, " << channels;
    EXPECT_EQ(part.error(), make_error_code(RecorderFormatError::invalidPCMFormat));
    EXPECT_FALSE(fs::exists(file("x.wav")));
  }
  EXPECT_TRUE(CrashResilientWAVFile::create(file("y.wav"), 48000, 32767));
}

TEST_F(CrashResilientWAVFileTest, FreshPartIsAnEmptyValidWAV) {
  auto part = CrashResilientWAVFile::create(file("system-audio-part-001.wav"), 48000, 2);
  ASSERT_TRUE(part);
  EXPECT_EQ(fs::file_size(part->path()), 44U);
  // The length at offset 4 leaves out the first 8 bytes of the file: 44 - 8 = 36. The one at
  // offset 40 counts sound data only.
  EXPECT_EQ(headerField32(part->path(), 4), 36U);
  EXPECT_EQ(headerField32(part->path(), 40), 0U);
  EXPECT_EQ(inspected(part->path()), (WAVPartInspection{48000, 2, 0, false}));
  if (const auto info = toolOutput("sndfile-info", {QString::fromStdString(part->path().string())})) {
    EXPECT_TRUE(info->contains("Sample Rate : 48000")) << info->toStdString();
    EXPECT_TRUE(info->contains("data : 0")) << info->toStdString();
  }
}

TEST_F(CrashResilientWAVFileTest, RefusesMisalignedAndOversizedBlocksWithoutWriting) {
  auto mono = CrashResilientWAVFile::create(file("mono.wav"), 8000, 1);
  auto stereo = CrashResilientWAVFile::create(file("stereo.wav"), 8000, 2);
  ASSERT_TRUE(mono && stereo);
  // A mono frame is 2 bytes and a stereo frame 4, so 3 and 6 bytes each end inside a frame. An
  // empty block is accepted and adds nothing.
  EXPECT_FALSE(mono->append(std::string(3, '\0')));
  EXPECT_FALSE(stereo->append(std::string(6, '\0')));
  EXPECT_TRUE(stereo->append({}));
  EXPECT_EQ(mono->dataBytes() + stereo->dataBytes(), 0U);
  EXPECT_EQ(fs::file_size(mono->path()) + fs::file_size(stereo->path()), 88U);
}

TEST_F(CrashResilientWAVFileTest, HeaderIsRewrittenOncePerSecondOfAudio) {
  auto part = CrashResilientWAVFile::create(file("p.wav"), 48000, 2);
  ASSERT_TRUE(part);
  const std::string block(4096, '\x02');
  std::uint64_t written = 0;
  // One second is 192000 bytes. The loop stops after 46 blocks, 188416 bytes; the next block
  // brings 192512.
  while (written + block.size() < 192000) {
    ASSERT_TRUE(part->append(block));
    written += block.size();
  }
  EXPECT_EQ(headerField32(part->path(), 40), 0U) << "no rewrite before a second has gathered";
  ASSERT_TRUE(part->append(block));  // crosses 192000 bytes
  written += block.size();
  EXPECT_EQ(headerField32(part->path(), 40), written);
  // The count starts again from zero; the 512 bytes past the second are not carried over.
  EXPECT_EQ(part->bytesSinceCheckpoint(), 0U);
  ASSERT_TRUE(part->append(block));
  EXPECT_EQ(headerField32(part->path(), 40), written);
  // The last block is on disk but not yet in the header; close adds its 4096 bytes.
  ASSERT_TRUE(part->close());
  EXPECT_EQ(headerField32(part->path(), 40), written + block.size());
  if (const auto soxi = toolOutput("soxi", {"-s", QString::fromStdString(part->path().string())})) {
    EXPECT_EQ(soxi->trimmed().toULongLong(), (written + block.size()) / 4);
  }
}

TEST_F(CrashResilientWAVFileTest, PartCutOffMidFrameIsRepairedToItsWholeFrames) {
  // 957 data bytes are 239 stereo frames, 956 bytes, and one odd byte, under a header that still
  // says 0.
  writeCutOffPart(file("cut.wav"), 0, 1001 - 44);
  EXPECT_EQ(inspected(file("cut.wav")), (WAVPartInspection{48000, 2, 956, true}));
  EXPECT_EQ(headerField32(file("cut.wav"), 40), 0U) << "a read-only inspection writes nothing";
  EXPECT_EQ(inspected(file("cut.wav"), WAVInspectionMode::repair), (WAVPartInspection{48000, 2, 956, false}));
  // The repair corrects the header only; the odd byte stays at the end of the file, outside the
  // stated length.
  EXPECT_EQ(fs::file_size(file("cut.wav")), 1001U);
  EXPECT_EQ(headerField32(file("cut.wav"), 40), 956U);
  EXPECT_EQ(inspected(file("cut.wav")), (WAVPartInspection{48000, 2, 956, false}));
  const auto stamp = statStamp(file("cut.wav"));
  EXPECT_TRUE(inspected(file("cut.wav"), WAVInspectionMode::repair));
  EXPECT_EQ(statStamp(file("cut.wav")), stamp) << "a right header is not rewritten";
  const QString path = QString::fromStdString(file("cut.wav").string());
  if (const auto probe = toolOutput("ffprobe", {"-v", "error", "-show_entries", "stream=sample_rate,channels",
                                                "-of", "default=nw=1", path})) {
    EXPECT_TRUE(probe->contains("sample_rate=48000") && probe->contains("channels=2")) << probe->toStdString();
  }
  if (const auto info = toolOutput("sndfile-info", {path})) {
    EXPECT_TRUE(info->contains("data : 956")) << info->toStdString();
  }
}

TEST_F(CrashResilientWAVFileTest, ForeignFilesInspectAsNothing) {
  const auto header = CrashResilientWAVFile::header(0, 48000, 2);
  // Changes one field of a valid header. The replacements that hold zero bytes are given their
  // length, since a plain literal would end at the first zero.
  const auto patched = [&](std::size_t offset, std::string bytes) {
    std::string copy(header.begin(), header.end());
    copy.replace(offset, bytes.size(), bytes);
    return copy;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"short.wav", std::string(header.begin(), header.end() - 1)},
      {"fmt18.wav", patched(16, std::string("\x12\0\0\0", 4))},
      {"bits24.wav", patched(34, std::string("\x18\0", 2))},
      {"float.wav", patched(20, std::string("\x03\0", 2))},
      {"riff.wav", patched(0, "RIFX")},
  };
  for (const auto& [name, bytes] : cases) {
    // Repair mode is used because it may write: a file that is not recognised must come out byte
    // for byte as it went in.
    writeBytes(file(name), bytes);
    EXPECT_EQ(inspected(file(name), WAVInspectionMode::repair), std::nullopt) << name;
    EXPECT_EQ(fileBytes(file(name)), bytes) << name;
  }
  // The target does need a repair, so its header staying at 0 shows that the link was not
  // followed.
  writeCutOffPart(file("real.wav"), 0, 8);
  fs::create_symlink(file("real.wav"), file("link.wav"));
  EXPECT_EQ(inspected(file("link.wav"), WAVInspectionMode::repair), std::nullopt);
  EXPECT_EQ(headerField32(file("real.wav"), 40), 0U);
}

}  // namespace
