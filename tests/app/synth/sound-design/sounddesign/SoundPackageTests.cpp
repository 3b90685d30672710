// Sound packages in private folders: the round trip with a sample, replacing
// a package or a file but never another folder, the size limit of
// "sound.json", the value checks, and a sample whose content is not what its
// name says or a "samples" link out of the package, each leaving the store
// and the destination as they were.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/synth/sound-design/SynthSampleStore.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/sound-design/SynthSoundPackage.h"
#include "core/JSONWriter.h"

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;
using Kind = SynthSoundPackageError::Kind;

// Gives each test two fresh temporary folders: data_ stands in for the user's data folder through
// XDG_DATA_HOME, and places_ is where packages are saved. Keeping them apart lets a test count the
// entries beside a package without meeting other data. The variable belongs to the whole process,
// so TearDown puts it back for the tests that follow.
class SoundPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without its
    // folders.
    ASSERT_TRUE(data_.isValid());
    ASSERT_TRUE(places_.isValid());
    // Copied into a string at once, because the pointer from getenv may no longer hold after
    // setenv.
    if (const char* previous = std::getenv("XDG_DATA_HOME")) previous_ = previous;
    ::setenv("XDG_DATA_HOME", data_.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    // An unset variable is removed again rather than set to empty, which would be a different
    // state.
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  fs::path place() const { return fs::path(places_.path().toStdString()); }
  // Counts direct children only, so a folder inside counts as one. A missing folder gives 0, the
  // same as an empty one, so tests can ask about a store that was removed.
  static std::size_t entries(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) return 0;
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
  // A file that cannot be opened reads as an empty string, so compare with text that is not empty.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Creates the folders above the file and replaces an existing one. The stream is a temporary
  // that closes at the end of the statement, so the text is on disk before a package is read.
  static void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A sound with a stored two-channel sample and a few changed values.
  SynthParameters soundWithSample() {
    // 9,600 values for two channels, so 4,800 frames. They climb from 0 to 0.49 in steps of 0.01
    // and start again every 50 values.
    std::vector<float> samples(2 * 4'800);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 50) / 100.0f;
    auto asset = SynthSampleAsset::make(samples, 2);
    EXPECT_TRUE(asset);
    // The sample must be in the store before the design names it: saving yields the identifier,
    // and writing a package fails when the store lacks the sample.
    const auto id = SynthSampleStore::save(*asset);
    EXPECT_TRUE(id);
    SynthParameters parameters;
    parameters.tuningCents = -12;
    parameters.brightness = 0.25;
    parameters.masterGain = 0.8;
    SynthSoundDesign design;
    design.sample.assetID = *id;
    design.sample.name = QStringLiteral("Bell");
    design.sample.root = 69;
    design.performance.arpEnabled = true;
    parameters.design = design;
    return parameters;
  }

  QTemporaryDir data_;
  QTemporaryDir places_;
  // Empty when the variable was not set before the test.
  std::optional<std::string> previous_;
};

TEST_F(SoundPackageTest, ARoundTripBringsTheSoundAndItsSampleBack) {
  const auto sound = soundWithSample();
  const QUuid sample = *sound.design->sample.assetID;
  const fs::path package = place() / "My Sound.orvansound";
  ASSERT_TRUE(writeSynthSoundPackage(sound, package));
  EXPECT_EQ(entries(place()), 1U);  // no staging folder left
  EXPECT_TRUE(fs::is_regular_file(package / "sound.json"));
  // The file name is the identifier in capitals without braces, which matters where file names are
  // case-sensitive.
  const auto name = sample.toString(QUuid::WithoutBraces).toUpper().toStdString() + ".orvanpcm";
  EXPECT_TRUE(fs::is_regular_file(package / "samples" / name));
  EXPECT_EQ(entries(package / "samples"), 1U);

  // With the store gone, the sample can only come back from the package.
  fs::remove_all(SynthSampleStore::storeFolder());
  const auto opened = readSynthSoundPackage(package);
  ASSERT_TRUE(opened) << opened.error().message().toStdString();
  EXPECT_EQ(*opened, sound);
  EXPECT_TRUE(fs::is_regular_file(SynthSampleStore::fileURL(sample)));

  // Without a sample: "sound.json" alone; a package without a design opens.
  SynthParameters plain;
  plain.space = 0.5;
  // Saves over the package that still holds a sample. One entry afterwards shows that the old
  // "samples" folder went with it.
  ASSERT_TRUE(writeSynthSoundPackage(plain, package));
  EXPECT_EQ(entries(package), 1U);
  const auto reopened = readSynthSoundPackage(package);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(*reopened, plain);
  EXPECT_FALSE(reopened->design);
}

TEST_F(SoundPackageTest, SavingReplacesAPackageOrAFileButNeverAnotherFolder) {
  const fs::path package = place() / "Pad.orvansound";
  // "sound.json" and the suffix mark this folder as a package. The stray note must vanish, since
  // saving replaces the folder as a whole and does not merge into it.
  writeText(package / "sound.json", "{}");
  writeText(package / "notes.txt", "old");
  ASSERT_TRUE(writeSynthSoundPackage(SynthParameters{}, package));
  EXPECT_FALSE(fs::exists(package / "notes.txt"));
  EXPECT_TRUE(readSynthSoundPackage(package));

  const fs::path file = place() / "File.orvansound";
  writeText(file, "plain");
  ASSERT_TRUE(writeSynthSoundPackage(SynthParameters{}, file));
  EXPECT_TRUE(fs::is_regular_file(file / "sound.json"));

  // This folder has neither the package suffix nor a "sound.json", so it must be refused and keep
  // its contents.
  const fs::path folder = place() / "Documents";
  writeText(folder / "letter.txt", "keep");
  const auto refused = writeSynthSoundPackage(SynthParameters{}, folder);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Kind::notReplaceable);
  EXPECT_EQ(read(folder / "letter.txt"), "keep");
  EXPECT_FALSE(fs::exists(folder / "sound.json"));
  // Pad, File and Documents: a staging folder left behind by the refusal would be a fourth.
  EXPECT_EQ(entries(place()), 3U);

  // A sample the store lost: nothing written, no staging folder left.
  auto sound = soundWithSample();
  fs::remove_all(SynthSampleStore::storeFolder());
  EXPECT_FALSE(writeSynthSoundPackage(sound, place() / "Lost.orvansound"));
  EXPECT_EQ(entries(place()), 3U);
}

TEST_F(SoundPackageTest, OpeningChecksSizeValuesAndTheSampleBeforeTheStore) {
  const fs::path package = place() / "Check.orvansound";
  const auto jsonOf = [](const SynthParameters& parameters) {
    return *KestrelwoodCore::writeJSON(encodeJSON(parameters));
  };
  // Rewrites only "sound.json" and leaves the rest of the package alone, so the "samples" folder
  // set up further down stays in place between calls.
  const auto opens = [&](const std::string& text) {
    writeText(package / "sound.json", text);
    return readSynthSoundPackage(package);
  };
  // A folder without the file says so, not that a file is too large.
  fs::create_directories(package);
  const auto missing = readSynthSoundPackage(package);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), QStringLiteral("“sound.json” could not be opened: No such file or directory"));
  // The size: 65,535 bytes may be read, 65,536 never.
  const std::string base = jsonOf(SynthParameters{});
  // Spaces after a JSON value are allowed, so the padding changes the size and nothing else.
  EXPECT_TRUE(opens(base + std::string(65'535 - base.size(), ' ')));
  const auto large = opens(base + std::string(65'536 - base.size(), ' '));
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().kind, Kind::fileReadTooLarge);

  // An empty failure means the package must open. The change is a plain function pointer, so the
  // lambdas in the table cannot capture anything.
  struct Case {
    const char* what;
    void (*change)(SynthParameters&);
    std::optional<Kind> failure;
  };
  const std::vector<Case> cases{
      {"tuning 100", [](SynthParameters& p) { p.tuningCents = 100; }, std::nullopt},
      {"tuning -100", [](SynthParameters& p) { p.tuningCents = -100; }, std::nullopt},
      {"tuning 100.5", [](SynthParameters& p) { p.tuningCents = 100.5; }, Kind::fileReadCorruptFile},
      {"gain 1", [](SynthParameters& p) { p.masterGain = 1; }, std::nullopt},
      {"gain -0", [](SynthParameters& p) { p.masterGain = -0.0; }, std::nullopt},
      {"gain 1.0001", [](SynthParameters& p) { p.masterGain = 1.0001; }, Kind::fileReadCorruptFile},
      {"texture -0.1", [](SynthParameters& p) { p.texture = -0.1; }, Kind::fileReadCorruptFile},
      {"invalid design", [](SynthParameters& p) {
         // An invalid design is refused while it is decoded, hence another kind of error than for
         // the sound's own values out of range.
         p.design = SynthSoundDesign{};
         p.design->synthesis.attack = 20;
       }, Kind::decoding},
  };
  for (const auto& c : cases) {
    // Starts from defaults each time, so one case's change cannot reach the next.
    SynthParameters parameters;
    c.change(parameters);
    const auto opened = opens(jsonOf(parameters));
    EXPECT_EQ(opened ? std::nullopt : std::optional(opened.error().kind), c.failure) << c.what;
  }
  // An unknown instrument with all other fields present, missing fields, JSON that breaks off, and
  // valid JSON that is no object: all count as decoding errors.
  for (const char* text : {"{\"instrument\":\"kazoo\",\"tuningCents\":0,\"brightness\":0,\"texture\":0,"
                           "\"motion\":0,\"space\":0,\"masterGain\":0}",
                           "{\"instrument\":\"aetherGlass\"}", "[1,2", "\"text\""}) {
    const auto opened = opens(text);
    ASSERT_FALSE(opened) << text;
    EXPECT_EQ(opened.error().kind, Kind::decoding) << text;
  }

  // A sample named for another sample's content: refused, and the sample
  // it holds is kept in the store under its own identifier.
  auto sound = soundWithSample();
  const QUuid real = *sound.design->sample.assetID;
  const QUuid other = QUuid::createUuid();
  fs::create_directories(package / "samples");
  fs::copy_file(SynthSampleStore::fileURL(real), SynthSampleStore::fileURL(other, package / "samples"));
  // Emptied so that the single entry counted below can only have come from opening the package.
  fs::remove_all(SynthSampleStore::storeFolder());
  sound.design->sample.assetID = other;
  const auto mismatch = opens(jsonOf(sound));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().kind, Kind::fileReadCorruptFile);
  EXPECT_EQ(entries(SynthSampleStore::storeFolder()), 1U);
  EXPECT_TRUE(fs::exists(SynthSampleStore::fileURL(real)));
  EXPECT_FALSE(fs::exists(SynthSampleStore::fileURL(other)));
  // Emptied again, so that the zero expected after the linked folder means that nothing was
  // imported.
  fs::remove_all(SynthSampleStore::storeFolder());

  // A "samples" that links out of the package, to the right sample: refused.
  const fs::path elsewhere = place() / "Elsewhere";
  fs::create_directories(elsewhere);
  // The content gets its right name back here, which leaves the link as the only reason to refuse.
  fs::copy_file(SynthSampleStore::fileURL(other, package / "samples"), SynthSampleStore::fileURL(real, elsewhere));
  // The real folder has to go first, since a link cannot be created where something exists.
  fs::remove_all(package / "samples");
  fs::create_directory_symlink(elsewhere, package / "samples");
  sound.design->sample.assetID = real;
  const auto linked = opens(jsonOf(sound));
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().kind, Kind::fileSystem);
  EXPECT_EQ(entries(SynthSampleStore::storeFolder()), 0U);
  // The same folder in its place opens.
  fs::remove(package / "samples");
  // The remove above deleted the link and not its target, so the files are still there to copy.
  // The same "sound.json" now opens, which shows that the link alone caused the refusal.
  fs::copy(elsewhere, package / "samples");
  EXPECT_TRUE(opens(jsonOf(sound)));
}

}  // namespace
