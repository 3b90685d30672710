/*
 * Saves a studio snapshot as a package folder, loads it back and puts it into a live studio. A
 * save builds a staging folder beside the destination, reads it back through the same readPackage
 * that loading uses, then moves it into place with one rename. The document steers loading:
 * hasAudio, noteCount and micFrames say which binary files a track needs, while controller and
 * automation lists are tried for each track and may be absent. The document is checked first,
 * since later steps index its tracks and size buffers from it. restoreSynthStudio takes the
 * snapshot, stops the studio and rebuilds its tracks.
 */
#include "app/synth/studio/SynthStudioSession.h"

#include <QUuid>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "app/platform/media/MediaFileWriter.h"
#include "app/platform/media/MediaReaders.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/sound-design/SynthSampleStore.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "app/synth/studio/SynthNoteFile.h"
#include "app/synth/studio/SynthPackageFile.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

namespace fs = std::filesystem;

// An exclusive limit: readPackage refuses a session.json of 64,000 bytes and takes one of 63,999.
// As a save reads its own package back, a document at or above the limit cannot be saved either.
constexpr std::uintmax_t sessionFileLimit = 64'000;
// Counted in frames. A frame is two interleaved floats, so one transfer holds up to 8,192 values.
constexpr std::size_t bufferFrames = 4'096;
// Besides holding the document, this file is what marks a folder as a package that a save may
// replace.
const fs::path sessionFile{"session.json"};
const fs::path samplesFolder{"samples"};

QString corrupt() { return QStringLiteral("The session package is damaged or not a session package."); }
QString systemText(const std::error_code& error) { return QString::fromStdString(error.message()); }

// Loops are numbered from 1 and the other files from 0, so the first track owns track-1.wav and
// notes-0.midi-data. Writing and reading must keep the same offsets.
fs::path indexed(const char* stem, std::size_t index, const char* extension) {
  return fs::path(std::string(stem) + std::to_string(index) + extension);
}

// Both ends count: 0 and 1 pass, NaN and infinity do not.
bool inUnit(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

// A sound without a design is judged by its levels and tuning alone. Tuning may reach 100 cents
// either way.
bool soundInRange(const SynthParameters& sound) {
  if (sound.design && !isValid(*sound.design)) return false;
  for (const double level : {sound.brightness, sound.texture, sound.motion, sound.space, sound.masterGain})
    if (!inUnit(level)) return false;
  return std::isfinite(sound.tuningCents) && std::abs(sound.tuningCents) <= 100;
}

// Saving copies this asset into the package and loading imports it, so both sides must get the
// same answer from here.
std::optional<QUuid> sampleOf(const std::optional<SynthParameters>& sound) {
  if (!sound || !sound->design) return std::nullopt;
  return sound->design->sample.assetID;
}

// A regular file or a session package may be replaced; any other folder,
// a link or a device may not.
std::expected<bool, QString> replaceableTarget(const fs::path& destination) {
  // True means something replaceable is there, false that the path is free; the caller picks its
  // rename flag from this.
  std::error_code error;
  // Looks at a link itself, not its target, so a link to a valid package falls through to the
  // refusal.
  const auto status = fs::symlink_status(destination, error);
  // Tested before the error, because a path that does not exist can set the error code too, and
  // that is an ordinary first save.
  if (status.type() == fs::file_type::not_found) return false;
  if (error) return std::unexpected(systemText(error));
  if (status.type() == fs::file_type::regular) return true;
  if (status.type() == fs::file_type::directory &&
      fs::symlink_status(destination / sessionFile, error).type() == fs::file_type::regular)
    return true;
  return std::unexpected(QStringLiteral("A folder that is not a session package is already there. Choose another name."));
}

// Writes 48 kHz stereo, which readLoop insists on, so the two have to change together.
std::expected<void, QString> writeLoop(const SynthLoopAudio& audio, const fs::path& file) {
  MediaFileWriter::Options options;
  options.container = MediaContainer::wav;
  options.audio = MediaAudioEncoding{QStringLiteral("pcm_f32le"), 48'000, 2, 0};
  options.fastStart = false;
  auto writer = MediaFileWriter::create(QString::fromStdString(file.string()), options);
  if (!writer) return std::unexpected(writer.error().description());
  const auto samples = audio.samples();
  // Positions are in values, not frames: 10,000 frames are 20,000 values and go out as 8,192,
  // 8,192 and 3,616.
  for (std::size_t start = 0; start < samples.size(); start += 2 * bufferFrames) {
    const std::size_t count = std::min(2 * bufferFrames, samples.size() - start);
    if (auto written = (*writer)->appendAudio(samples.subspan(start, count)); !written)
      return std::unexpected(written.error().description());
  }
  // The loop counts as written once finish succeeds, so its error has to reach the caller.
  if (auto finished = (*writer)->finish(); !finished) return std::unexpected(finished.error().description());
  return {};
}

// The length must be exact. A file that is longer or shorter, has another rate or channel count,
// or holds a value outside -1...1 is refused, not trimmed, converted or clipped.
std::expected<std::shared_ptr<SynthLoopAudio>, QString> readLoop(const fs::path& file, std::int64_t frames) {
  // The decoder opens the file this descriptor holds, never a link's target.
  const auto held = SynthPackageFile::open(file);
  if (!held) return std::unexpected(held.error());
  // The path leads to the descriptor that held owns, so held has to stay in scope while the path
  // is in use.
  auto reader = AudioSampleReader::open(held->descriptorPath(), {});
  if (!reader) return std::unexpected(reader.error().description());
  if ((*reader)->channels() != 2 || (*reader)->sampleRate() != 48'000) return std::unexpected(corrupt());
  auto loop = std::make_shared<SynthLoopAudio>(frames);
  auto samples = loop->samples();
  std::vector<float> buffer(2 * bufferFrames);
  std::int64_t read = 0;
  for (;;) {
    auto got = (*reader)->read(buffer);
    if (!got) return std::unexpected(got.error().description());
    if (*got == 0) break;
    // Comes before the copy: the loop was made for this many frames, so a longer file would
    // otherwise write past its end.
    if (read + static_cast<std::int64_t>(*got) > frames) return std::unexpected(corrupt());
    for (std::size_t index = 0; index < 2 * *got; ++index) {
      const float value = buffer[index];
      if (!std::isfinite(value) || std::abs(value) > 1) return std::unexpected(corrupt());
      // The frame offset is doubled for the two channels: after 4,096 frames the next value lands
      // at index 8,192.
      samples[static_cast<std::size_t>(2 * read) + index] = value;
    }
    read += static_cast<std::int64_t>(*got);
  }
  if (read != frames) return std::unexpected(corrupt());
  return loop;
}

// The item type selects the encodeJSON overload, and the result is the plain array that
// readSideFile expects.
template <class Item>
std::expected<void, QString> writeSideFile(const std::vector<Item>& items, const fs::path& file) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const Item& item : items) array.push_back(encodeJSON(item));
  const auto bytes = KestrelwoodCore::writeJSON(array);
  if (!bytes) return std::unexpected(QStringLiteral("The session holds a value that cannot be saved."));
  if (auto written = KestrelwoodCore::writeFileAtomically(file, *bytes, 0644); !written)
    return std::unexpected(systemText(written.error()));
  return {};
}

// Holds the range checks that decoding leaves out. readPackage relies on it before it computes the
// loop length and opens the track files.
bool checkedDocument(const SynthStudioDocument& document) {
  if (document.version < 1 || document.version > SynthStudioDocument::currentVersion) return false;
  if (document.bpm < SynthTrackStudio::minimumBpm || document.bpm > SynthTrackStudio::maximumBpm) return false;
  // A bar count is legal if clamping leaves it unchanged, which keeps the rule itself in
  // clampedBars.
  if (SynthTrackStudio::clampedBars(document.bars) != document.bars) return false;
  // The count must match exactly, since readPackage indexes the tracks without a bounds test.
  if (document.tracks.size() != SynthTrackStudio::trackCount) return false;
  if (document.selectedTrack && (*document.selectedTrack < 0 || *document.selectedTrack > 3)) return false;
  if (!inUnit(document.imprintBlend)) return false;
  if (!std::isfinite(document.imprintFormant) || std::abs(document.imprintFormant) > 24) return false;
  for (const SynthTrackInfoDocument& track : document.tracks) {
    if (!inUnit(track.gain) || track.pedals.size() > 4) return false;
    for (std::size_t index = 0; index < track.pedals.size(); ++index) {
      // Settings that normalizing would change are refused, not repaired.
      if (!(normalized(track.pedals[index]) == track.pedals[index])) return false;
      // Pedal ids must differ within a track, because automation finds its pedal by id and kind.
      // With four pedals at most, this takes no more than six comparisons.
      for (std::size_t other = 0; other < index; ++other)
        if (track.pedals[other].id == track.pedals[index].id) return false;
    }
    if (track.noteCount && (*track.noteCount < 0 || *track.noteCount > 1'000'000)) return false;
    if (track.drumVariation && !inUnit(*track.drumVariation)) return false;
    if (track.lengthBeats && !(std::isfinite(*track.lengthBeats) && *track.lengthBeats >= 0 && *track.lengthBeats <= 1e9))
      return false;
    if (track.quantization && !inUnit(track.quantization->strength)) return false;
    // Two ids are accepted by name besides the raw values of SynthInstrument. An absent id is
    // fine: restoring then takes it from the sound.
    if (track.instrumentID && *track.instrumentID != QStringLiteral("drumKit") &&
        *track.instrumentID != QStringLiteral("micSample") && !fromRawValue<SynthInstrument>(*track.instrumentID))
      return false;
    if (track.sound && !soundInRange(*track.sound)) return false;
  }
  if (document.imprint) {
    // Band count and range matter just when an imprint is there; blend and formant were checked
    // above in either case.
    const auto& bands = document.imprint->bands;
    if (bands.size() != 32 || !std::ranges::all_of(bands, inUnit)) return false;
  }
  return true;
}

// Beats have the same limits as for controller events, and the settings must already be in
// normalized form.
bool validAutomation(const std::vector<SynthEffectAutomation>& points) {
  return std::ranges::all_of(points, [](const SynthEffectAutomation& point) {
    return std::isfinite(point.beat) && point.beat >= 0 && point.beat <= 1e9 &&
           normalized(point.settings) == point.settings;
  });
}

// A point for an effect the track no longer holds would never play: it is
// dropped, and the session opens.
void dropOrphanAutomation(std::vector<SynthEffectAutomation>& points, const std::vector<SynthPedalSettings>& pedals) {
  // Id and kind must both match, so a point whose pedal id now belongs to another kind of effect
  // is dropped too.
  std::erase_if(points, [&](const SynthEffectAutomation& point) {
    return std::ranges::none_of(pedals, [&](const SynthPedalSettings& pedal) {
      return pedal.id == point.settings.id && pedal.kind == point.settings.kind;
    });
  });
}

// Declared ahead because saving calls it for the read-back. The definition further down sits in
// the same unnamed namespace, as a source file has just one per enclosing namespace.
std::expected<SynthStudioSnapshot, QString> readPackage(const fs::path& folder, bool addsSamples);

}  // namespace

// Storage that is present but holds zero notes does not count.
bool SynthStudioSnapshot::hasNotes() const {
  return std::ranges::any_of(notes, [](const auto& storage) { return storage && storage->count() > 0; });
}

// Four beats to a bar and 48,000 frames a second, with the fraction cut off. 120 bpm and 4 bars
// give 0.5 * 16 * 48,000 = 384,000 frames; 130 bpm and 1 bar give 88,615. The tempo divides, so it
// must not be 0.
std::int64_t synthStudioLoopFrames(std::int64_t bpm, std::int64_t bars) {
  return static_cast<std::int64_t>(60.0 / static_cast<double>(bpm) * static_cast<double>(bars * 4) * 48'000.0);
}

// Does its own clamping of tempo, bars and selection, and fills absent rows and fields with
// defaults, so it does not lean on checkedDocument for these.
void restoreSynthStudio(SynthTrackStudio& studio, const SynthStudioSnapshot& snapshot) {
  const SynthStudioDocument& document = snapshot.document;
  studio.stop();
  studio.tracks = {};
  studio.bpm = SynthTrackStudio::clampedBpm(static_cast<double>(document.bpm));
  // A bar count that clamping would change falls back to 4, not to the nearest legal count.
  studio.bars = SynthTrackStudio::clampedBars(document.bars) == document.bars ? document.bars : 4;
  studio.songMode = document.songMode.value_or(false);
  // A version 1 session opens with MIDI off, and so also skips the prepareEffects call at the end
  // of the loop.
  studio.midiEnabled = document.version > 1;
  studio.selected = static_cast<int>(std::clamp<std::int64_t>(document.selectedTrack.value_or(0), 0, 3));
  for (int index = 0; index < SynthTrackStudio::trackCount; ++index) {
    SynthStudioTrack& track = studio.tracks[index];
    const auto at = static_cast<std::size_t>(index);
    const SynthTrackInfoDocument row = at < document.tracks.size() ? document.tracks[at] : SynthTrackInfoDocument{};
    track.audio = snapshot.audio[at];
    track.notes = snapshot.notes[at];
    track.controllers = snapshot.controllers[at];
    // Room for playback's copy, so starting never allocates.
    track.controllerPlayback.reserve(track.controllers.size());
    track.automation = snapshot.automation[at];
    track.micTexture = snapshot.textures[at];
    // Set before the instrument id, whose default is taken from this sound.
    track.sound = row.sound.value_or(synthStudioTrackSound());
    track.instrumentID = row.instrumentID.value_or(rawValueString(track.sound.instrument));
    track.drumVariation = row.drumVariation.value_or(0.35);
    track.drumStyle = row.drumStyle.value_or(SynthDrumStyle::classic);
    track.drumKitSeed = row.drumKitSeed.value_or(0);
    track.quantization = row.quantization.value_or(SynthQuantization{});
    // Without a stored length the content ends with the loop: 4 bars give beat 16. It uses
    // studio.bars, so the fallback to 4 above carries through.
    track.contentEndBeat = row.lengthBeats.value_or(static_cast<double>(studio.bars * 4));
    track.gain = row.gain;
    // Starts the smoothed value at its target, so there is no gap left to ramp over.
    track.smoothedGain = row.gain;
    track.muted = row.muted;
    track.solo = row.solo;
    for (const SynthPedalSettings& settings : row.pedals) track.pedals.emplace_back(settings, true);
    // Kept after the assignments above, so that it sees the restored fields.
    track.prepareRuntime();
    // The selected track gets its effects even when it is empty; the others need audio or notes.
    if (studio.midiEnabled && (index == studio.selected || track.audio || track.hasNotes())) track.prepareEffects();
  }
}

// The document and the data beside it must agree, because loading goes by hasAudio, noteCount and
// micFrames. A track marked as having audio but with no loop in the snapshot fails the read-back,
// and with it the save.
std::expected<void, QString> writeSynthStudioPackage(const SynthStudioSnapshot& snapshot,
                                                     const fs::path& destination) {
  const auto replaces = replaceableTarget(destination);
  if (!replaces) return std::unexpected(replaces.error());
  // Encoding comes before the disk is touched, so a number that is not finite ends the save with
  // no staging folder made.
  const auto document = encodeSynthStudioDocument(snapshot.document);
  if (!document) return std::unexpected(document.error());
  const auto documentBytes = KestrelwoodCore::writeJSON(*document);
  if (!documentBytes) return std::unexpected(QStringLiteral("The session holds a value that cannot be saved."));

  // A hidden sibling, swapped in whole: the destination is the old package
  // or the new one, never a mixture.
  const fs::path staging =
      destination.parent_path() /
      ("." + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".kestloop");
  // A lambda, so that its early returns still reach the clean-up below. The staging folder shares
  // the destination's parent because a rename cannot cross file systems.
  const auto built = [&]() -> std::expected<void, QString> {
    // Only the staging folder itself: a missing parent is the caller's to
    // make, or the save fails here with the file system's word.
    if (::mkdir(staging.c_str(), 0755) != 0)
      return std::unexpected(systemText(std::error_code(errno, std::generic_category())));
    for (std::size_t index = 0; index < snapshot.audio.size(); ++index) {
      if (!snapshot.audio[index]) continue;
      if (auto written = writeLoop(*snapshot.audio[index], staging / indexed("track-", index + 1, ".wav")); !written)
        return written;
    }
    for (std::size_t index = 0; index < SynthTrackStudio::trackCount; ++index) {
      const auto& tracks = snapshot.document.tracks;
      if (index < tracks.size()) {
        // The package carries its own copy of the sample, which importPackaged takes up when the
        // session is opened.
        if (const auto sample = sampleOf(tracks[index].sound)) {
          if (auto copied = SynthSampleStore::copy(*sample, staging / samplesFolder); !copied)
            return std::unexpected(copied.error().message());
        }
      }
      if (snapshot.notes[index]) {
        if (auto written = writeSynthNoteFile(staging / indexed("notes-", index, ".midi-data"), *snapshot.notes[index]);
            !written)
          return written;
      }
      if (snapshot.textures[index]) {
        if (auto written = snapshot.textures[index]->write(staging / indexed("mic-", index, ".texture")); !written)
          return written;
      }
      // An empty list leaves no file behind, and reading turns the absent file back into an empty
      // list. The same goes for automation below.
      if (!snapshot.controllers[index].empty()) {
        if (auto written = writeSideFile(snapshot.controllers[index], staging / indexed("controllers-", index, ".json"));
            !written)
          return written;
      }
      if (!snapshot.automation[index].empty()) {
        if (auto written = writeSideFile(snapshot.automation[index], staging / indexed("effects-", index, ".json"));
            !written)
          return written;
      }
    }
    // Written after the files it refers to; the read-back that follows starts from it.
    if (auto written = KestrelwoodCore::writeFileAtomically(staging / sessionFile, *documentBytes, 0644); !written)
      return std::unexpected(systemText(written.error()));
    // Only a package that reads back replaces the old one.
    if (auto read = readPackage(staging, false); !read)
      return std::unexpected(QStringLiteral("The written session does not read back: %1").arg(read.error()));
    // The old package, if any, then sits at the staging path.
    const int swapped =
        *replaces ? ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE)
                  : ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
    // RENAME_NOREPLACE fails if something has appeared at the destination since the check, and
    // RENAME_EXCHANGE fails if the old package has gone. Either way the destination stays as it
    // was. An exchange also works when the old session is a single file and the new one a folder.
    if (swapped != 0) return std::unexpected(systemText(std::error_code(errno, std::generic_category())));
    return {};
  }();
  std::error_code ignored;
  // What lies here depends on the outcome: the old package after an exchange, nothing after a
  // plain rename, the unfinished build after a failure. An error in removing it is ignored, since
  // the result in built already stands.
  fs::remove_all(staging, ignored);
  return built;
}

std::expected<SynthStudioSnapshot, QString> readSynthStudioPackage(const fs::path& folder) {
  return readPackage(folder, true);
}

namespace {

// addsSamples is false for the read-back during a save, which leaves the sample store alone;
// opening a session passes true.
std::expected<SynthStudioSnapshot, QString> readPackage(const fs::path& folder, bool addsSamples) {
  auto session = SynthPackageFile::open(folder / sessionFile);
  if (!session) return std::unexpected(session.error());
  if (session->size() >= sessionFileLimit) return std::unexpected(corrupt());
  const auto text = session->readAll(sessionFileLimit - 1);
  if (!text) return std::unexpected(corrupt());
  const auto json = KestrelwoodCore::parseJSON(*text);
  if (!json) return std::unexpected(QStringLiteral("The session file is not valid JSON."));
  auto document = decodeSynthStudioDocument(*json);
  if (!document) return std::unexpected(QString::fromStdString(document.error().message()));
  if (!checkedDocument(*document)) return std::unexpected(corrupt());

  SynthStudioSnapshot snapshot;
  snapshot.document = std::move(*document);
  // A loop that would exceed maximumFrames is expected at exactly that length. Each track's WAV
  // file must match this number.
  const std::int64_t frames = std::clamp<std::int64_t>(
      synthStudioLoopFrames(snapshot.document.bpm, snapshot.document.bars), 1, SynthLoopAudio::maximumFrames);
  std::vector<QUuid> samples;
  for (std::size_t index = 0; index < SynthTrackStudio::trackCount; ++index) {
    const SynthTrackInfoDocument& row = snapshot.document.tracks[index];
    // Textures are loaded before the instrument is looked at, because the micSample check below
    // tests the loaded result.
    if (row.micFrames && *row.micFrames > 0) {
      auto texture = SynthMicTexture::read(folder / indexed("mic-", index, ".texture"), *row.micFrames);
      if (!texture) return std::unexpected(texture.error());
      snapshot.textures[index] = std::move(*texture);
    }
    // A track that plays the microphone needs its texture.
    if (row.instrumentID == QStringLiteral("micSample") && !snapshot.textures[index]) return std::unexpected(corrupt());
    if (row.hasAudio) {
      auto loop = readLoop(folder / indexed("track-", index + 1, ".wav"), frames);
      if (!loop) return std::unexpected(loop.error());
      snapshot.audio[index] = std::move(*loop);
    }
    // Noted here and imported after the loop. Two tracks that use one sample list it twice.
    if (const auto sample = sampleOf(row.sound)) samples.push_back(*sample);
    // With no count or a count of zero, no note file is looked for and the track's notes stay
    // unset.
    if (row.noteCount && *row.noteCount > 0) {
      auto notes = readSynthNoteFile(folder / indexed("notes-", index, ".midi-data"), *row.noteCount);
      if (!notes) return std::unexpected(notes.error());
      snapshot.notes[index] = std::move(*notes);
    }
    auto controllers = readSynthControllerEvents(folder / indexed("controllers-", index, ".json"));
    if (!controllers) return std::unexpected(controllers.error());
    auto automation = readSynthEffectAutomation(folder / indexed("effects-", index, ".json"));
    if (!automation) return std::unexpected(automation.error());
    // Runs before orphans are dropped, so the limits apply to what the file holds, and a malformed
    // point fails the package even if its pedal is gone.
    if (controllers->size() > SynthStudioTrack::maximumControllerEvents ||
        automation->size() > SynthStudioTrack::maximumAutomationPoints ||
        !std::ranges::all_of(*controllers, isValidSynthControllerEvent) || !validAutomation(*automation))
      return std::unexpected(corrupt());
    dropOrphanAutomation(*automation, row.pedals);
    // Files need not be in beat order. The sort is stable, so events on one beat keep their file
    // order: two values for the same controller at beat 2 still end on the later one.
    std::ranges::stable_sort(*controllers, {}, &SynthMIDIControllerEvent::beat);
    std::ranges::stable_sort(*automation, {}, &SynthEffectAutomation::beat);
    snapshot.controllers[index] = std::move(*controllers);
    snapshot.automation[index] = std::move(*automation);
  }
  // Only a package that read whole adds samples to the store.
  if (!addsSamples) return snapshot;
  // The first import that fails ends the load with its error, and the caller gets no snapshot.
  for (const QUuid& sample : samples) {
    if (auto imported = SynthSampleStore::importPackaged(sample, folder / samplesFolder); !imported)
      return std::unexpected(imported.error().message());
  }
  return snapshot;
}

}  // namespace

}  // namespace Orvanta
