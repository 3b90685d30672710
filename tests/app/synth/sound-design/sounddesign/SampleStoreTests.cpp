// The sample container and store, in a private data folder.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/synth/sound-design/SynthDesignRuntime.h"
#include "app/synth/sound-design/SynthSampleStore.h"

namespace {

using namespace Orvanta;

// Points the store at a private data folder. container() and write() put hand-made bytes under a
// chosen identifier, past save(), so that load() can be shown files that save() would not write.
class SampleStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    if (const char* previous = std::getenv("XDG_DATA_HOME")) previous_ = previous;
    ::setenv("XDG_DATA_HOME", data_.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

  // A container of `frames` x `channels` values (a ramp) whose header
  // claims `claimedFrames`.
  static std::string container(std::uint32_t claimedFrames, std::uint32_t channels, std::size_t frames,
                               float value = 0.25f) {
    // The header is 12 bytes: the magic, then the frame and channel counts as little-endian 32-bit
    // numbers. The samples follow from byte 12 as interleaved floats.
    std::string bytes = "QSF1";
    for (std::uint32_t field : {claimedFrames, channels}) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((field >> (8 * i)) & 0xFF));
    }
    // The ramp repeats every seven values and stays below the given value, so the contents are in
    // range and a refusal must come from what the case changed.
    for (std::size_t i = 0; i < frames * channels; ++i) {
      const float sample = value * static_cast<float>(i % 7) / 7;
      bytes.append(reinterpret_cast<const char*>(&sample), 4);
    }
    return bytes;
  }
  // Creates the store folder first, since an ofstream does not make missing folders. The temporary
  // stream closes the file before the path is returned.
  std::filesystem::path write(const QUuid& id, const std::string& bytes) {
    std::filesystem::create_directories(SynthSampleStore::storeFolder());
    const auto path = SynthSampleStore::fileURL(id);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  QTemporaryDir data_;
  std::optional<std::string> previous_;
};

TEST_F(SampleStoreTest, ContainersAreReadByTheirExactSize) {
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  };
  // The header still claims 100 stereo frames, or 812 bytes in all, while the file has 808.
  std::string oneShort = container(100, 2, 100);
  oneShort.resize(oneShort.size() - 4);
  std::string loud = container(48, 1, 48);
  const float tooLoud = 4.0001f;
  // Byte 12 is the first sample, just after the header. Only that value changes, so size and
  // header still agree and the range check alone decides.
  std::memcpy(loud.data() + 12, &tooLoud, 4);
  std::string exactlyFour = container(48, 1, 48);
  const float four = 4.0f;
  std::memcpy(exactlyFour.data() + 12, &four, 4);
  // A file loads when its size matches its header, it has one or two channels and at least 48
  // frames, and no value passes 4. The 47-frame file is consistent in itself, 12 + 47 * 4 = 200
  // bytes, and is refused for its length.
  const Case cases[] = {
      {"the smallest file, 204 bytes", container(48, 1, 48), true},
      {"47 frames", container(47, 1, 47), false},
      {"a stereo file a float short", oneShort, false},
      {"a value of exactly 4", exactlyFour, true},
      {"a value past 4", loud, false},
      {"three channels", container(48, 3, 48), false},
      {"another magic", "QSF2" + container(48, 1, 48).substr(4), false},
  };
  EXPECT_EQ(cases[0].bytes.size(), 204u);
  for (const auto& c : cases) {
    const QUuid id = QUuid::createUuid();
    write(id, c.bytes);
    const auto asset = SynthSampleStore::load(id);
    EXPECT_EQ(asset.has_value(), c.loads) << c.name;
    // The error is read only when there is one; a file that loads against expectation has already
    // failed the check above.
    if (!c.loads && !asset) {
      EXPECT_EQ(asset.error().kind, SynthSampleError::Kind::fileReadCorruptFile) << c.name;
    }
  }
}

TEST_F(SampleStoreTest, AFileLargerThanTheLargestSampleIsRefusedByItsSize) {
  const QUuid id = QUuid::createUuid();
  // 3,072,013 bytes: one past 384,000 stereo frames; its header is never read.
  write(id, std::string(3'072'013, '\0'));
  const auto asset = SynthSampleStore::load(id);
  ASSERT_FALSE(asset);
  EXPECT_EQ(asset.error().kind, SynthSampleError::Kind::fileReadCorruptFile);
}

TEST_F(SampleStoreTest, ASavedSampleIsNamedByTheDigestOfItsFile) {
  // 100 stereo frames rising from -0.5 to 0.495, all different, so swapped channels or frames
  // would show.
  std::vector<float> samples(2 * 100);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i) / 200 - 0.5f;
  auto asset = SynthSampleAsset::make(samples, 2);
  ASSERT_TRUE(asset);
  // With 100 frames there is one peak for each. The first covers -0.5 and -0.495 and is the larger
  // magnitude, 0.5.
  EXPECT_EQ((*asset)->peaks().size(), 100u);
  EXPECT_FLOAT_EQ((*asset)->peaks()[0], 0.5f);
  const auto id = SynthSampleStore::save(*asset);
  ASSERT_TRUE(id);
  // Identical contents give the identical identifier, so saving again is harmless.
  EXPECT_EQ(SynthSampleStore::save(*asset).value(), *id);
  const auto path = SynthSampleStore::fileURL(*id);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 12u + 800u);

  const QString sha256sum = QStandardPaths::findExecutable("sha256sum");
  ASSERT_FALSE(sha256sum.isEmpty()) << "coreutils' sha256sum is needed";
  QProcess digest;
  digest.start(sha256sum, {QString::fromStdString(path.string())});
  ASSERT_TRUE(digest.waitForFinished(10'000));
  // sha256sum prints the digest first. Its first 32 hex digits are 16 bytes, the size of a UUID,
  // and they are used unchanged: no version or variant bits are written over them.
  const QByteArray hex = digest.readAllStandardOutput().left(32);
  EXPECT_EQ(id->toRfc4122().toHex(), hex);

  // The cache hands the same object out while it lives.
  const auto loaded = SynthSampleStore::load(*id);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->get(), asset->get());
  // Position 2.5 of channel 1 lies halfway between frames 2 and 3, at indices 2 * 2 + 1 = 5 and 3
  // * 2 + 1 = 7, so the value is their mean. A position before the start holds the first frame.
  EXPECT_DOUBLE_EQ((*loaded)->value(1, 2.5), ((*asset)->samples()[5] + (*asset)->samples()[7]) / 2.0);
  EXPECT_DOUBLE_EQ((*loaded)->value(0, -3), (*asset)->samples()[0]);
}

// Live samples are bounded at 16 MiB on save as on load: the sixth eight-
// second stereo sample in use is refused, its file kept; one already live
// saves again; a copy makes the package folder it goes into.
TEST_F(SampleStoreTest, SavingIsBoundByTheLiveBudgetAndACopyMakesItsFolder) {
  // One such stereo sample takes 384,000 * 2 * 4 = 3,072,000 bytes. Five make 15,360,000 and fit
  // into 16,777,216; a sixth would make 18,432,000.
  constexpr std::size_t frames = 384'000;
  // Holding the pointers is what keeps the samples live; if they were released, the budget would
  // never fill.
  std::vector<std::shared_ptr<const SynthSampleAsset>> live;
  std::vector<QUuid> ids;
  for (int index = 0; index < 6; ++index) {
    // Each sample has its own constant value. Equal contents would share one identifier and one
    // file, and the count below would not reach six.
    std::vector<float> samples(2 * frames, 0.01f * static_cast<float>(index + 1));
    auto asset = SynthSampleAsset::make(samples, 2);
    ASSERT_TRUE(asset);
    live.push_back(*asset);
    const auto id = SynthSampleStore::save(*asset);
    if (index < 5) {
      ASSERT_TRUE(id) << index;
      ids.push_back(*id);
    } else {
      ASSERT_FALSE(id);
      EXPECT_EQ(id.error().kind, SynthSampleError::Kind::fileReadTooLarge);
    }
  }
  const auto stored = std::distance(std::filesystem::directory_iterator(SynthSampleStore::storeFolder()),
                                    std::filesystem::directory_iterator());
  EXPECT_EQ(stored, 6) << "the refused sample's file stays";
  EXPECT_EQ(SynthSampleStore::save(live[0]).value(), ids[0]) << "a live sample is not counted twice";

  QTemporaryDir package;
  const auto folder = std::filesystem::path(package.path().toStdString()) / "Sound.orvansound" / "Samples";
  // Neither of the two inner folders exists yet, so the copy has to create both levels.
  ASSERT_TRUE(SynthSampleStore::copy(ids[1], folder));
  EXPECT_EQ(std::filesystem::file_size(SynthSampleStore::fileURL(ids[1], folder)), 12u + 8 * frames);
}

// Saved first, then compared: the file is kept as the sample it holds,
// and the import under the wrong name still fails.
TEST_F(SampleStoreTest, APackagedFileUnderAnotherNameIsRefusedAndKeptUnderItsOwnIdentifier) {
  QTemporaryDir package;
  const QUuid wrong = QUuid::createUuid();
  const std::filesystem::path folder = package.path().toStdString();
  std::ofstream(SynthSampleStore::fileURL(wrong, folder), std::ios::binary) << container(48, 1, 48);
  const auto imported = SynthSampleStore::importPackaged(wrong, folder);
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().kind, SynthSampleError::Kind::fileReadCorruptFile);
  EXPECT_FALSE(std::filesystem::exists(SynthSampleStore::fileURL(wrong)));
  // Loading does not compare the name with the contents, so the packaged file still reads under
  // the wrong identifier. That gives the test the samples from which to work out the right one.
  const auto packaged = SynthSampleStore::load(wrong, folder);
  ASSERT_TRUE(packaged);
  // The same header that container(48, 1, 48) writes: the magic, 48 frames and one channel. The
  // identifier covers the header as well as the samples.
  const auto header = std::array<std::uint8_t, 12>{'Q', 'S', 'F', '1', 48, 0, 0, 0, 1, 0, 0, 0};
  const QUuid own = SynthSampleStore::contentID(header, (*packaged)->samples());
  ASSERT_NE(own, wrong);
  EXPECT_TRUE(std::filesystem::exists(SynthSampleStore::fileURL(own))) << "the sample is stored under its own identifier";
  const auto stored = SynthSampleStore::load(own);
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::vector<float>((*stored)->samples().begin(), (*stored)->samples().end()),
            std::vector<float>((*packaged)->samples().begin(), (*packaged)->samples().end()));
}

TEST_F(SampleStoreTest, PlaybackFadesTheRegionsEdgesAndLoopsWithItsCrossfade) {
  // All samples are 1, so each value read below is the playback gain itself.
  auto asset = SynthSampleAsset::make(std::vector<float>(1'000, 1.0f), 1);
  ASSERT_TRUE(asset);
  SynthFusionSettings once;
  EXPECT_EQ((*asset)->playbackValue(once, 0, 0), 0);
  // The numbers fit a linear fade of 96 frames, 2 ms, at both ends: 48 / 96 = 0.5 on the way in,
  // and ten frames before the end 10 / 96 is about 0.104.
  EXPECT_DOUBLE_EQ((*asset)->playbackValue(once, 0, 48), 0.5);
  EXPECT_NEAR((*asset)->playbackValue(once, 0, 990), 0.104, 0.001);
  EXPECT_EQ((*asset)->playbackValue(once, 0, 1'000), 0);
  // Design validation refuses a start equal to the end, but playback given such settings must
  // still return a definite value.
  SynthFusionSettings point;
  point.start = point.end = 0.5;
  EXPECT_DOUBLE_EQ((*asset)->playbackValue(point, 0, 0.5), 0.25);
  SynthFusionSettings looping;
  looping.loop = true;
  // Position 1,500 lies past the end of the 1,000 frames, so it has wrapped. The result stays at
  // 1, since the two sides of the crossfade add up to full gain.
  EXPECT_DOUBLE_EQ((*asset)->playbackValue(looping, 0, 1'500), 1.0);
}

TEST_F(SampleStoreTest, ARuntimeLoadsItsSampleAndBuildsTheImprintTable) {
  std::vector<float> tone(48'000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(std::sin(2 * M_PI * 440 * i / 48'000.0));
  auto asset = SynthSampleAsset::make(tone, 1);
  ASSERT_TRUE(asset);
  // The design carries the sample's identifier and not its data, so the sample must be in the
  // store before the runtime is made.
  const auto id = SynthSampleStore::save(*asset);
  ASSERT_TRUE(id);
  SynthSoundDesign design;
  design.sample.assetID = *id;
  design.sample.mode = SynthFusionMode::imprint;
  auto runtime = SynthDesignRuntime::make(design);
  ASSERT_TRUE(runtime);
  ASSERT_EQ((*runtime)->imprint().size(), SynthDesignRuntime::imprintSize);
  // At 24 entries to a note, A4 falls on entry 69 * 24 = 1,656, where a 440 Hz tone must show
  // energy.
  EXPECT_GT((*runtime)->imprint()[69 * 24], 0.1);
  // A change that keeps the region keeps the very same table.
  design.sample.blend = 0.9;
  // The earlier runtime is passed in so that its table can be taken over. The check compares the
  // shared pointers, not the contents: an equal but rebuilt table would fail.
  auto next = SynthDesignRuntime::make(design, runtime->get());
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)->sharedImprint(), (*runtime)->sharedImprint());
  // A design without a sample has none, whatever its mode.
  design.sample.assetID.reset();
  EXPECT_TRUE(SynthDesignRuntime::make(design).value()->imprint().empty());
  // The sample is already gone, so the unsupported version alone makes this fail.
  design.version = 9;
  EXPECT_FALSE(SynthDesignRuntime::make(design));
}

}  // namespace
