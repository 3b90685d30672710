/*
 * Turns a studio snapshot into a mix on disk, or into an imprint of one track. Both export paths
 * count their frames first, refuse a WAV that would be too long, and then push interleaved blocks
 * through one writer until finish(). A snapshot with notes goes through a private
 * SynthDSPRenderer; one without is summed sample by sample from its loops and pedals. The imprint
 * capture drives a private renderer in the same way but gathers the sound in memory. Wherever a
 * renderer is used the order matters: restore the snapshot, override the studio's settings, start
 * playback, then process.
 */
#include "app/synth/engine/SynthStudioMixdown.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "app/platform/media/MediaFileWriter.h"
#include "app/synth/engine/SynthDSPRenderer.h"

namespace Orvanta {

namespace {

constexpr std::size_t blockFrames = 4'096;

QString wavLimitText() { return QStringLiteral("This mix exceeds the WAV size limit. Export as CAF instead."); }

// Decides both the container and whether the WAV limit applies, so the two cannot disagree. Only
// the last suffix counts: "mix.CAF" is CAF, while "mix.caf.wav" and a name with no suffix are WAV.
bool isCAF(const std::filesystem::path& destination) {
  return QFileInfo(QString::fromStdString(destination.string()))
             .suffix()
             .compare(QStringLiteral("caf"), Qt::CaseInsensitive) == 0;
}

std::expected<std::unique_ptr<MediaFileWriter>, QString> openWriter(const std::filesystem::path& destination) {
  MediaFileWriter::Options options;
  options.container = isCAF(destination) ? MediaContainer::caf : MediaContainer::wav;
  // The 48,000 here must match the rate given to process() and the one synthRenderedMixFrames
  // counts with. Changing one alone would alter the pitch and length of the result.
  options.audio = MediaAudioEncoding{QStringLiteral("pcm_f32le"), 48'000, 2, 0};
  options.fastStart = false;
  auto writer = MediaFileWriter::create(QString::fromStdString(destination.string()), options);
  if (!writer) return std::unexpected(writer.error().description());
  return std::move(*writer);
}

std::expected<void, QString> renderedMix(const SynthStudioSnapshot& snapshot, const std::filesystem::path& destination,
                                         const std::atomic<bool>* cancelled) {
  const std::int64_t total = synthRenderedMixFrames(snapshot.document);
  // Tested before the renderer or the writer is built, so a refusal costs nothing. The limit
  // itself is already refused; at 48 kHz it is about 3 hours and 6 minutes.
  if (!isCAF(destination) && total >= synthWAVFrameLimit) return std::unexpected(wavLimitText());
  auto renderer = std::make_unique<SynthDSPRenderer>();
  renderer->setAcceptsInput(true, std::make_unique<SynthDelayLines>());
  SynthTrackStudio& studio = renderer->studio();
  restoreSynthStudio(studio, snapshot);
  const SynthStudioDocument& document = snapshot.document;
  if (document.imprintEnabled && document.imprint)
    renderer->install(SynthImprintInstall::make(document.imprint, document.imprintBlend, document.imprintFormant));
  // The same rule as in synthRenderedMixFrames, which sized the output: the longest track counts
  // in song mode, but never less than the bars. If the two drifted apart, playback would end too
  // early or eat into the tail.
  double length = static_cast<double>(studio.bars * 4);
  if (document.songMode.value_or(false))
    for (const auto& track : document.tracks) length = std::max(length, track.lengthBeats.value_or(0));
  studio.songMode = true;
  studio.eventEndBeat = length;
  studio.togglePlayback();

  auto writer = openWriter(destination);
  if (!writer) return std::unexpected(writer.error());
  std::vector<float> left(blockFrames);
  std::vector<float> right(blockFrames);
  std::vector<float> interleaved(2 * blockFrames);
  for (std::int64_t done = 0; done < total;) {
    // Polled once per block, so a cancel waits for at most 4,096 frames, about 85 ms of audio.
    // Relaxed order is enough because the flag guards no other data.
    if (cancelled && cancelled->load(std::memory_order_relaxed)) {
      (*writer)->cancel();
      return std::unexpected(QStringLiteral("The export was cancelled."));
    }
    // The last block is usually short: 768,000 frames make 187 full blocks and one of 2,048.
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(total - done, blockFrames));
    renderer->process(left.data(), right.data(), count, 48'000);
    // Objects the renderer has let go are released between blocks. This loop is the renderer's
    // sole user, so nothing else would empty the list during a long export.
    for (auto& object : renderer->retired()) object.reset();
    renderer->clearRetired();
    for (std::size_t frame = 0; frame < count; ++frame) {
      interleaved[2 * frame] = left[frame];
      interleaved[2 * frame + 1] = right[frame];
    }
    if (auto written = (*writer)->appendAudio(std::span<const float>(interleaved.data(), 2 * count)); !written)
      return std::unexpected(written.error().description());
    done += static_cast<std::int64_t>(count);
  }
  if (auto finished = (*writer)->finish(); !finished) return std::unexpected(finished.error().description());
  return {};
}

std::expected<void, QString> directMix(const SynthStudioSnapshot& snapshot, const std::filesystem::path& destination) {
  const auto& tracks = snapshot.document.tracks;
  // The longest loop sets the length, and empty track slots are skipped. A result of 0 means there
  // is nothing to write.
  std::int64_t length = 0;
  for (const auto& audio : snapshot.audio)
    if (audio) length = std::max(length, audio->frames());
  if (length == 0) return std::unexpected(QStringLiteral("No track holds notes or recorded audio to export."));
  if (!isCAF(destination) && length >= synthWAVFrameLimit) return std::unexpected(wavLimitText());
  const bool soloMode = std::ranges::any_of(tracks, &SynthTrackInfoDocument::solo);
  // Pedals carry state from sample to sample, so each track's chain is built once, outside the
  // block loop. The double bound covers a document with fewer tracks than trackCount.
  std::array<std::vector<SynthPedalDSP>, SynthTrackStudio::trackCount> pedals;
  for (std::size_t index = 0; index < pedals.size() && index < tracks.size(); ++index)
    for (const SynthPedalSettings& settings : tracks[index].pedals) pedals[index].emplace_back(settings, true);
  const double bpm = static_cast<double>(snapshot.document.bpm);

  auto writer = openWriter(destination);
  if (!writer) return std::unexpected(writer.error());
  // Past a loop's own end it reads as silence.
  auto frameOf = [&](std::size_t track, std::int64_t frame) -> std::pair<double, double> {
    const auto& audio = snapshot.audio[track];
    if (!audio || frame >= audio->frames()) return {0, 0};
    const auto samples = audio->samples();
    return {samples[static_cast<std::size_t>(2 * frame)], samples[static_cast<std::size_t>(2 * frame + 1)]};
  };
  std::vector<float> interleaved(2 * blockFrames);
  for (std::int64_t start = 0; start < length; start += blockFrames) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(length - start, blockFrames));
    for (std::size_t offset = 0; offset < count; ++offset) {
      const std::int64_t frame = start + static_cast<std::int64_t>(offset);
      // A 96-frame ramp (2 ms) at both ends: frame 0 gives 0, frame 48 gives 0.5, frame 96 and
      // later 1, and the last frame 0 again. It scales the pedals' input and, further down, the
      // output too, so a pedal's ringing also ends at zero.
      const double fade =
          std::min(static_cast<double>(std::min(frame, length - 1 - frame)) / 96.0, 1.0);
      double mixLeft = 0;
      double mixRight = 0;
      for (std::size_t track = 0; track < pedals.size() && track < tracks.size(); ++track) {
        if (!snapshot.audio[track]) continue;
        auto [left, right] = frameOf(track, frame);
        left *= fade;
        right *= fade;
        for (SynthPedalDSP& pedal : pedals[track]) {
          // The key is the other track's raw loop, before its pedals and whether or not it is
          // muted, so a silent track can still drive a sidechain. The range test keeps a stored
          // track number from indexing outside the snapshot.
          const auto& key = pedal.settings().sidechainTrack;
          if (key && *key >= 0 && *key < SynthTrackStudio::trackCount) {
            const auto [keyLeft, keyRight] = frameOf(static_cast<std::size_t>(*key), frame);
            const double level = fade * std::max(std::abs(keyLeft), std::abs(keyRight));
            std::tie(left, right) = pedal.process(left, right, bpm, level, false);
          } else {
            std::tie(left, right) = pedal.process(left, right, bpm, 0, true);
          }
        }
        // Tested after the pedals have run, so a muted or unsoloed track is left out of the sum
        // alone.
        if (tracks[track].muted || (soloMode && !tracks[track].solo)) continue;
        mixLeft += left * tracks[track].gain;
        mixRight += right * tracks[track].gain;
      }
      interleaved[2 * offset] = static_cast<float>(std::clamp(mixLeft, -1.0, 1.0) * fade);
      interleaved[2 * offset + 1] = static_cast<float>(std::clamp(mixRight, -1.0, 1.0) * fade);
    }
    if (auto written = (*writer)->appendAudio(std::span<const float>(interleaved.data(), 2 * count)); !written)
      return std::unexpected(written.error().description());
  }
  if (auto finished = (*writer)->finish(); !finished) return std::unexpected(finished.error().description());
  return {};
}

}  // namespace

std::expected<SynthImprint, QString> captureSynthTrackImprint(const SynthStudioSnapshot& snapshot, int track) {
  const QString noTone = QStringLiteral("No audible tone found. Record a louder phrase and try again.");
  if (track < 0 || track >= SynthTrackStudio::trackCount) return std::unexpected(noTone);
  const auto index = static_cast<std::size_t>(track);
  auto analysed = [&](std::span<const float> samples) -> std::expected<SynthImprint, QString> {
    auto imprint = SynthImprint::capture(samples);
    if (!imprint) return std::unexpected(noTone);
    return *imprint;
  };
  if (snapshot.audio[index]) return analysed(snapshot.audio[index]->samples());
  const auto& notes = snapshot.notes[index];
  if (!notes || notes->count() == 0) return std::unexpected(noTone);
  auto renderer = std::make_unique<SynthDSPRenderer>();
  renderer->setAcceptsInput(true, std::make_unique<SynthDelayLines>());
  SynthTrackStudio& studio = renderer->studio();
  restoreSynthStudio(studio, snapshot);
  // Only this track sounds, through its own effects.
  for (std::size_t other = 0; other < studio.tracks.size(); ++other) {
    studio.tracks[other].muted = false;
    studio.tracks[other].solo = other == index;
  }
  studio.songMode = true;
  // Starts at the first note, so the eight seconds captured are not spent on silence before it.
  // The count test above makes note(0) valid.
  studio.seek(notes->note(0).beat);
  studio.togglePlayback();
  SynthLoopAudio audio(synthMixTailFrames);
  std::vector<float> left(blockFrames);
  std::vector<float> right(blockFrames);
  const auto samples = audio.samples();
  for (std::int64_t done = 0; done < audio.frames();) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(audio.frames() - done, blockFrames));
    renderer->process(left.data(), right.data(), count, 48'000);
    for (auto& object : renderer->retired()) object.reset();
    renderer->clearRetired();
    for (std::size_t frame = 0; frame < count; ++frame) {
      // Two samples per frame: the second block starts at frame 4,096 and so at sample 8,192.
      samples[static_cast<std::size_t>(2 * done) + 2 * frame] = left[frame];
      samples[static_cast<std::size_t>(2 * done) + 2 * frame + 1] = right[frame];
    }
    done += static_cast<std::int64_t>(count);
  }
  return analysed(audio.samples());
}

// Beats become frames through the clamped tempo. For example, 16 beats at 120 bpm last 8 s, or
// 384,000 frames, and the tail brings that to 768,000. Clamping the tempo and bars here keeps a
// stray stored value from giving an absurd length.
std::int64_t synthRenderedMixFrames(const SynthStudioDocument& document) {
  double length = static_cast<double>(SynthTrackStudio::clampedBars(document.bars) * 4);
  if (document.songMode.value_or(false))
    for (const auto& track : document.tracks) length = std::max(length, track.lengthBeats.value_or(0));
  const double bpm = static_cast<double>(SynthTrackStudio::clampedBpm(static_cast<double>(document.bpm)));
  return static_cast<std::int64_t>(length * 60.0 / bpm * 48'000.0) + synthMixTailFrames;
}

std::expected<void, QString> exportSynthStudioMix(const SynthStudioSnapshot& snapshot,
                                                  const std::filesystem::path& destination,
                                                  const std::atomic<bool>* cancelled) {
  return snapshot.hasNotes() ? renderedMix(snapshot, destination, cancelled) : directMix(snapshot, destination);
}

}  // namespace Orvanta
