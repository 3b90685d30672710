/*
 * Mixes a composition's audio tracks into one interleaved float stream, pulled by read() in chunks
 * of at most maximumFrames. The constructor turns each audio track into a lane: spans in output
 * frames plus the lane's own decoder, stretcher and planar buffer. For each chunk and lane, read()
 * has fill() place the sound, then applies the volume, runs the tap and adds the result to the
 * output. fill() opens a span through activate() and draws from the decoder directly or through
 * the stretcher. Lanes share scratch buffers and positionFrames, so calls must not overlap.
 */
#include "app/platform/media/MediaMixdownReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/platform/media/MediaHandles.h"
#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

using namespace media;

namespace {

// Volume is computed at the edges of blocks this long and interpolated in
// between: a ramp stays smooth and a step never clicks.
constexpr std::size_t mixdownVolumeBlockFrames = 64;

// direct and varispeed share produceDecoded() and differ only in the rate the decoder is opened
// at; only spectral goes through the stretcher.
enum class MixdownPlayback { direct, varispeed, spectral };

// One segment of a lane in output frames.
struct MixdownSpan {
  // Half-open: startFrame belongs to the span, endFrame to whatever follows it.
  std::int64_t startFrame = 0;
  std::int64_t endFrame = 0;
  // Null for empty time.
  const MediaCompositionSegment* segment = nullptr;
  MixdownPlayback playback = MixdownPlayback::direct;
  // Source seconds per target second.
  double rate = 1;
};

// Playback state of one audio track. Its spans hold pointers to segments rather than copies, so
// the track's segments must stay unchanged once the lanes are built.
struct MixdownLane {
  const MediaCompositionTrack* track = nullptr;
  MediaAudioMixInput input;
  std::vector<MixdownSpan> spans;

  // The span being played, -1 when the next fill must find and open one.
  std::ptrdiff_t activeSpan = -1;
  // Kept from one span to the next. The path, stream and rate below record how it was opened, and
  // activate() compares them to decide whether it can serve the next segment too.
  std::unique_ptr<AudioSampleReader> decoder;
  QString decoderPath;
  int decoderStream = -1;
  int decoderRate = 0;
  // Set by a read of 0 frames, so that decode() stops asking the decoder; cleared by activate().
  bool decoderEnded = false;

  Stretcher stretcher;
  // Output of the stretcher still to drop after a reset: its start delay.
  std::size_t stretcherDiscard = 0;

  std::vector<float> samples;  // channels × maximumFrames, planar
  std::vector<float*> channelPointers;
  // True until the first chunk after construction or a seek has been mixed; the tap is told so.
  bool startOfStream = true;
  bool tapPrepared = false;
};

// With the sample rate as timescale, a time's value is its frame number: 1.5 s at 48000 is frame
// 72000. Segments that meet at the same time get the same frame, so their spans join without a
// gap.
std::int64_t mixdownFrameOf(MediaTime time, int sampleRate) { return time.convertedTo(sampleRate).value; }

}  // namespace

struct MediaMixdownReader::State {
  MediaComposition composition;
  MediaAudioMix mix;
  Options options;
  std::int64_t durationFrames = 0;
  // Start of the chunk being mixed. It moves on only after every lane has been added, so all lanes
  // work from the same frame.
  std::int64_t positionFrames = 0;
  std::vector<MixdownLane> lanes;

  // Scratch, sized once: the decoder's interleaved output and the
  // stretcher's planar input (zeros while it is padded).
  std::vector<float> decoded;
  std::vector<float> stretchInput;
  std::vector<const float*> stretchInputPointers;
  std::vector<float*> retrievePointers;

  std::size_t chunkFrames() const { return options.maximumFrames; }
  int channels() const { return options.channels; }
  MediaTime timeOf(std::int64_t frame) const { return MediaTime{frame, options.sampleRate}; }

  void buildLanes();
  std::expected<void, MediaError> fill(MixdownLane& lane, std::size_t frames);
  std::expected<void, MediaError> activate(MixdownLane& lane, std::ptrdiff_t spanIndex, std::int64_t frame);
  std::expected<void, MediaError> produceDecoded(MixdownLane& lane, std::size_t offset, std::size_t frames);
  std::expected<void, MediaError> produceStretched(MixdownLane& lane, std::size_t offset, std::size_t frames);
  std::expected<std::size_t, MediaError> decode(MixdownLane& lane, std::size_t frames);
  void feedStretcher(MixdownLane& lane, std::size_t frames, bool zeros);
  void applyVolume(MixdownLane& lane, std::size_t frames) const;
};

// Runs once, from the constructor. All buffers get their full size here, because channelPointers
// and stretchInputPointers point into them and a later resize would leave those dangling.
void MediaMixdownReader::State::buildLanes() {
  const int rate = options.sampleRate;
  const auto audioTracks = composition.tracksOf(MediaTrackKind::audio);
  lanes.reserve(audioTracks.size());
  for (const MediaCompositionTrack* track : audioTracks) {
    MixdownLane& lane = lanes.emplace_back();
    lane.track = track;
    // A track the mix does not mention keeps the default input; the track ID is set either way.
    if (const MediaAudioMixInput* input = mix.input(track->trackID)) lane.input = *input;
    lane.input.trackID = track->trackID;
    for (const MediaCompositionSegment& segment : track->segments) {
      MixdownSpan span;
      span.startFrame = mixdownFrameOf(segment.targetRange.start, rate);
      span.endFrame = mixdownFrameOf(segment.targetRange.end(), rate);
      // A segment so short that both its ends fall on the same frame gets no span. Every span kept
      // is at least one frame long, which fill() needs to move forward.
      if (span.endFrame <= span.startFrame) continue;
      // A segment with no source length has no sound to stretch: silence.
      if (!segment.isEmpty() && segment.sourceRange.duration.value > 0) {
        span.segment = &segment;
        // Different lengths mean a change of speed: 2 s of source in 1 s of target gives rate 2,
        // and 1 s of source in 2 s gives 0.5. Neither length is zero here, as both were checked
        // above.
        if (segment.sourceRange.duration != segment.targetRange.duration) {
          span.rate = segment.sourceRange.duration.seconds() / segment.targetRange.duration.seconds();
          span.playback = lane.input.pitchAlgorithm == MediaPitchAlgorithm::varispeed ? MixdownPlayback::varispeed
                                                                                      : MixdownPlayback::spectral;
        }
      }
      lane.spans.push_back(span);
    }
    lane.samples.assign(std::size_t(channels()) * chunkFrames(), 0.0f);
    // Planar layout: each channel starts maximumFrames after the one before, so with 1024 frames
    // the second channel begins at sample 1024.
    for (int channel = 0; channel < channels(); ++channel) {
      lane.channelPointers.push_back(lane.samples.data() + std::size_t(channel) * chunkFrames());
    }
  }
  decoded.assign(std::size_t(channels()) * chunkFrames(), 0.0f);
  stretchInput.assign(std::size_t(channels()) * chunkFrames(), 0.0f);
  for (int channel = 0; channel < channels(); ++channel) {
    stretchInputPointers.push_back(stretchInput.data() + std::size_t(channel) * chunkFrames());
  }
  retrievePointers.assign(std::size_t(channels()), nullptr);
}

// Writes exactly `frames` frames to the lane's buffer, from positionFrames on, one piece per span
// or hole. A single call can therefore cross several segments, each opened as its first frame is
// reached.
std::expected<void, MediaError> MediaMixdownReader::State::fill(MixdownLane& lane, std::size_t frames) {
  std::size_t done = 0;
  while (done < frames) {
    const std::int64_t frame = positionFrames + std::int64_t(done);
    std::ptrdiff_t index = lane.activeSpan;
    // The active span is tried first, so the search runs only when the frame has left it or after
    // a reset to -1.
    if (index < 0 || frame < lane.spans[std::size_t(index)].startFrame ||
        frame >= lane.spans[std::size_t(index)].endFrame) {
      // Finds the first span that ends after the frame. With spans 0–100 and 100–250, frame 100
      // gives the second. If that span starts later than the frame, the frame lies in a hole. The
      // search relies on spans being in time order.
      const auto found = std::upper_bound(lane.spans.begin(), lane.spans.end(), frame,
                                          [](std::int64_t f, const MixdownSpan& span) { return f < span.endFrame; });
      index = found == lane.spans.end() || frame < found->startFrame ? -1 : found - lane.spans.begin();
    }
    if (index < 0) {
      // Past the track's end (or in a hole left by rounding): silence.
      const std::int64_t next = [&] {
        for (const MixdownSpan& span : lane.spans) {
          if (span.startFrame > frame) return span.startFrame;
        }
        return positionFrames + std::int64_t(frames);
      }();
      // `next` lies beyond `frame` in both cases, so at least one frame is written and the loop
      // ends. At frame 1000 with 1024 frames to fill and a span starting at 1500, 500 frames of
      // silence come first.
      const std::size_t chunk = std::min(frames - done, std::size_t(next - frame));
      for (float* channel : lane.channelPointers) std::fill_n(channel + done, chunk, 0.0f);
      done += chunk;
      continue;
    }
    const MixdownSpan& span = lane.spans[std::size_t(index)];
    const std::size_t chunk = std::min(frames - done, std::size_t(span.endFrame - frame));
    if (span.segment == nullptr) {
      for (float* channel : lane.channelPointers) std::fill_n(channel + done, chunk, 0.0f);
      lane.activeSpan = index;
    } else {
      // Only entering a span opens it. Later chunks go on from where the decoder and stretcher
      // were left, which keeps the sound continuous across reads.
      if (lane.activeSpan != index) {
        if (auto activated = activate(lane, index, frame); !activated) return activated;
      }
      auto produced = span.playback == MixdownPlayback::spectral ? produceStretched(lane, done, chunk)
                                                                 : produceDecoded(lane, done, chunk);
      if (!produced) {
        // The next read opens the segment afresh instead of going on from a broken state.
        lane.activeSpan = -1;
        return produced;
      }
    }
    done += chunk;
  }
  return {};
}

// Makes the lane ready to produce the span's sound from `frame`, which after a seek may lie in the
// middle of the segment.
std::expected<void, MediaError> MediaMixdownReader::State::activate(MixdownLane& lane, std::ptrdiff_t spanIndex,
                                                                    std::int64_t frame) {
  // Set to the new span only at the very end, so any failure on the way leaves -1 and the next
  // fill tries again.
  lane.activeSpan = -1;
  const MixdownSpan& span = lane.spans[std::size_t(spanIndex)];
  const MediaCompositionSegment& segment = *span.segment;
  // Varispeed decodes at a rate that, played at the output rate, runs
  // `rate` times faster: one resampling, and the pitch follows the speed.
  int decoderRate = options.sampleRate;
  if (span.playback == MixdownPlayback::varispeed) {
    // At 48000, rate 2 decodes at 24000: a second of source becomes 24000 frames and is over in
    // half a second, an octave up. The clamp keeps the decoder's rate between 750 and 3072000
    // there.
    const double wanted = std::round(options.sampleRate / span.rate);
    decoderRate = int(std::clamp(wanted, options.sampleRate / 64.0, options.sampleRate * 64.0));
  }
  const MediaTime sourceTime = segment.sourceTime(timeOf(frame));
  const bool reusable = lane.decoder && lane.decoderPath == segment.sourcePath &&
                        lane.decoderStream == segment.sourceStreamIndex && lane.decoderRate == decoderRate;
  if (!reusable) {
    lane.decoder.reset();
    AudioSampleReader::Options decoderOptions;
    decoderOptions.streamIndex = segment.sourceStreamIndex;
    decoderOptions.sampleRate = decoderRate;
    decoderOptions.channels = options.channels;
    auto opened = AudioSampleReader::open(segment.sourcePath, decoderOptions);
    if (!opened) return std::unexpected(opened.error());
    lane.decoder = std::move(*opened);
    lane.decoderPath = segment.sourcePath;
    lane.decoderStream = segment.sourceStreamIndex;
    lane.decoderRate = decoderRate;
  }
  // A segment that follows on in the same file needs no seek.
  if (!reusable || lane.decoder->position() != sourceTime) {
    if (auto sought = lane.decoder->seek(sourceTime); !sought) return sought;
  }
  lane.decoderEnded = false;

  if (span.playback == MixdownPlayback::spectral) {
    // Needed before any rubberBand() call below. Only spectral spans ask for it, so other mixes
    // play without the library.
    if (auto loaded = requireRubberBand(); !loaded) return loaded;
    // The stretcher wants output length over input length, the inverse of `rate`: rate 2 becomes
    // 0.5. The pitch scale stays 1.0, so only the speed changes.
    const double timeRatio = 1.0 / span.rate;
    // Made once per lane, since sample rate and channel count stay the same for all its spans.
    // Later spans reset it, which drops the previous segment's sound, and set their own ratio.
    if (!lane.stretcher) {
      lane.stretcher.reset(rubberBand().rubberband_new(unsigned(options.sampleRate), unsigned(options.channels),
                                                       RubberBandOptionProcessRealTime, timeRatio, 1.0));
      if (!lane.stretcher) return std::unexpected(MediaError{MediaErrorKind::librariesMissing, QStringLiteral("Rubber Band could not make a stretcher")});
      // A promise to the stretcher that every feed keeps: the padding below and the input in
      // produceStretched() are both cut to chunkFrames().
      rubberBand().rubberband_set_max_process_size(lane.stretcher.get(), unsigned(chunkFrames()));
    } else {
      rubberBand().rubberband_reset(lane.stretcher.get());
      rubberBand().rubberband_set_time_ratio(lane.stretcher.get(), timeRatio);
    }
    // Padding the start and dropping the delay lines the output up with
    // the input, so the segment starts on time.
    std::size_t pad = rubberBand().rubberband_get_preferred_start_pad(lane.stretcher.get());
    // Fed in pieces that fit stretchInput: a pad of 6000 with chunks of 4096 goes in as 4096 and
    // 1904.
    while (pad > 0) {
      const std::size_t chunk = std::min(pad, chunkFrames());
      feedStretcher(lane, chunk, true);
      pad -= chunk;
    }
    lane.stretcherDiscard = rubberBand().rubberband_get_start_delay(lane.stretcher.get());
  }
  lane.activeSpan = spanIndex;
  return {};
}

// Reads up to `frames` interleaved frames into `decoded`, which holds at most maximumFrames. The
// lanes share that buffer, so the caller must take the samples out before the next decode. Fewer
// frames than asked is normal; 0 means the source has ended.
std::expected<std::size_t, MediaError> MediaMixdownReader::State::decode(MixdownLane& lane, std::size_t frames) {
  if (lane.decoderEnded) return 0;
  auto read = lane.decoder->read(std::span<float>(decoded.data(), frames * std::size_t(channels())));
  if (!read) return std::unexpected(read.error());
  if (*read == 0) lane.decoderEnded = true;
  return *read;
}

// Copies decoded sound to the lane's buffer from `offset` on, asking again after short reads until
// all frames are there or the source ends.
std::expected<void, MediaError> MediaMixdownReader::State::produceDecoded(MixdownLane& lane, std::size_t offset,
                                                                          std::size_t frames) {
  const std::size_t channelCount = std::size_t(channels());
  while (frames > 0) {
    auto read = decode(lane, frames);
    if (!read) return std::unexpected(read.error());
    if (*read == 0) {
      // A source shorter than its range: the rest is silence.
      for (float* channel : lane.channelPointers) std::fill_n(channel + offset, frames, 0.0f);
      return {};
    }
    for (std::size_t index = 0; index < *read; ++index) {
      for (std::size_t channel = 0; channel < channelCount; ++channel) {
        lane.channelPointers[channel][offset + index] = decoded[index * channelCount + channel];
      }
    }
    offset += *read;
    frames -= *read;
  }
  return {};
}

// Sends `frames` frames of stretchInput to the stretcher. Without `zeros` the caller must have
// filled them first; with it, they are cleared here because the buffer still holds earlier sound.
// The last argument, 0, says that more input follows, so silence can still be fed after the source
// ends.
void MediaMixdownReader::State::feedStretcher(MixdownLane& lane, std::size_t frames, bool zeros) {
  if (zeros) {
    for (int channel = 0; channel < channels(); ++channel) {
      std::fill_n(stretchInput.data() + std::size_t(channel) * chunkFrames(), frames, 0.0f);
    }
  }
  rubberBand().rubberband_process(lane.stretcher.get(), stretchInputPointers.data(), unsigned(frames), 0);
}

// Takes what the stretcher has ready, and feeds it more input only when nothing comes out, until
// `frames` frames have been written.
std::expected<void, MediaError> MediaMixdownReader::State::produceStretched(MixdownLane& lane, std::size_t offset,
                                                                            std::size_t frames) {
  const std::size_t channelCount = std::size_t(channels());
  RubberBandState stretcher = lane.stretcher.get();
  while (frames > 0) {
    const int available = rubberBand().rubberband_available(stretcher);
    if (available > 0) {
      // The delay is retrieved into the same place and overwritten by what follows.
      const bool discarding = lane.stretcherDiscard > 0;
      // Limited to `frames` even for the delay, since it lands in the same buffer. A delay of 1500
      // with 1024 frames wanted takes at least two rounds, and `offset` stays put until it is used
      // up.
      const std::size_t want = discarding ? std::min(lane.stretcherDiscard, frames) : frames;
      for (std::size_t channel = 0; channel < channelCount; ++channel) {
        retrievePointers[channel] = lane.channelPointers[channel] + offset;
      }
      const std::size_t got = rubberBand().rubberband_retrieve(
          stretcher, retrievePointers.data(), unsigned(std::min(want, std::size_t(available))));
      if (discarding) {
        lane.stretcherDiscard -= got;
      } else {
        offset += got;
        frames -= got;
      }
      if (got > 0) continue;
    }
    // Past the source's end the stretcher is fed silence, which carries its tail out.
    const std::size_t required = std::clamp<std::size_t>(
        rubberBand().rubberband_get_samples_required(stretcher), 1, chunkFrames());
    auto read = decode(lane, required);
    if (!read) return std::unexpected(read.error());
    if (*read == 0) {
      feedStretcher(lane, required, true);
      continue;
    }
    for (std::size_t index = 0; index < *read; ++index) {
      for (std::size_t channel = 0; channel < channelCount; ++channel) {
        // Channels lie chunkFrames() apart however few frames were read, matching
        // stretchInputPointers.
        stretchInput[channel * chunkFrames() + index] = decoded[index * channelCount + channel];
      }
    }
    feedStretcher(lane, *read, false);
  }
  return {};
}

// Scales the lane's chunk in place. Without points or ramps the samples pass through unchanged.
void MediaMixdownReader::State::applyVolume(MixdownLane& lane, std::size_t frames) const {
  if (lane.input.volumePoints.empty() && lane.input.volumeRamps.empty()) return;
  float startVolume = lane.input.volumeAt(timeOf(positionFrames));
  for (std::size_t blockStart = 0; blockStart < frames; blockStart += mixdownVolumeBlockFrames) {
    const std::size_t blockFrames = std::min(mixdownVolumeBlockFrames, frames - blockStart);
    // Each block's end volume is the next one's start, so neighbouring blocks meet at the same
    // level. A chunk of 100 frames has blocks of 64 and 36; going from 0.2 to 0.84 over 64 frames
    // adds 0.01 per frame.
    const float endVolume = lane.input.volumeAt(timeOf(positionFrames + std::int64_t(blockStart + blockFrames)));
    const float step = (endVolume - startVolume) / float(blockFrames);
    for (float* channel : lane.channelPointers) {
      float volume = startVolume;
      for (std::size_t index = blockStart; index < blockStart + blockFrames; ++index) {
        channel[index] *= volume;
        volume += step;
      }
    }
    startVolume = endVolume;
  }
}

MediaMixdownReader::MediaMixdownReader(MediaComposition composition, MediaAudioMix mix, Options options)
    : state_(std::make_unique<State>()) {
  // Unusable options fall back to the defaults, so later code can divide by the channel count and
  // rate, and chunks are never empty.
  if (options.sampleRate <= 0) options.sampleRate = Options{}.sampleRate;
  if (options.channels <= 0) options.channels = Options{}.channels;
  if (options.maximumFrames == 0) options.maximumFrames = Options{}.maximumFrames;
  state_->composition = std::move(composition);
  state_->mix = std::move(mix);
  state_->options = options;
  state_->durationFrames = std::max<std::int64_t>(0, mixdownFrameOf(state_->composition.duration(), options.sampleRate));
  // Comes last because it reads the composition, mix and options stored above, and its spans point
  // to the stored composition's segments.
  state_->buildLanes();
}

MediaMixdownReader::MediaMixdownReader(MediaComposition composition, MediaAudioMix mix)
    : MediaMixdownReader(std::move(composition), std::move(mix), Options{}) {}

MediaMixdownReader::~MediaMixdownReader() {
  for (MixdownLane& lane : state_->lanes) {
    // Taps are prepared by the first read that reaches them, so a reader that was never read has
    // none to unprepare.
    if (lane.tapPrepared) lane.input.tap->unprepare();
  }
}

int MediaMixdownReader::sampleRate() const { return state_->options.sampleRate; }
int MediaMixdownReader::channels() const { return state_->options.channels; }
MediaTime MediaMixdownReader::duration() const { return state_->composition.duration(); }
MediaTime MediaMixdownReader::position() const { return state_->timeOf(state_->positionFrames); }

std::expected<std::size_t, MediaError> MediaMixdownReader::read(std::span<float> interleaved) {
  State& state = *state_;
  const std::size_t channelCount = std::size_t(state.channels());
  // Counts whole frames only: 1001 floats in stereo make 500 frames. At the end of the composition
  // nothing is left and the result is 0.
  const std::size_t wanted = std::min<std::size_t>(interleaved.size() / channelCount,
                                                   std::size_t(std::max<std::int64_t>(0, state.durationFrames - state.positionFrames)));
  std::size_t written = 0;
  while (written < wanted) {
    const std::size_t frames = std::min(wanted - written, state.chunkFrames());
    float* output = interleaved.data() + written * channelCount;
    // Lanes are added onto the output, so it must start at zero. This also makes a composition
    // without audio tracks read as silence for its full length.
    std::fill_n(output, frames * channelCount, 0.0f);
    for (MixdownLane& lane : state.lanes) {
      if (auto filled = state.fill(lane, frames); !filled) return std::unexpected(filled.error());
      state.applyVolume(lane, frames);
      // The tap runs after the volume and before the sum, and gets writable samples, so what it
      // changes is heard.
      if (MediaAudioTap* tap = lane.input.tap.get()) {
        if (!lane.tapPrepared) {
          tap->prepare(state.chunkFrames(), state.options.sampleRate, state.channels());
          lane.tapPrepared = true;
        }
        tap->process(std::span<float* const>(lane.channelPointers), frames, state.timeOf(state.positionFrames),
                     lane.startOfStream);
      }
      lane.startOfStream = false;
      for (std::size_t index = 0; index < frames; ++index) {
        for (std::size_t channel = 0; channel < channelCount; ++channel) {
          // A plain sum without a limit: two lanes at 0.8 give 1.6.
          output[index * channelCount + channel] += lane.channelPointers[channel][index];
        }
      }
    }
    state.positionFrames += std::int64_t(frames);
    written += frames;
  }
  return written;
}

// Only moves the position, held between 0 and the end, and marks the lanes. Decoders are moved by
// the next read, so that is where a file error shows up.
std::expected<void, MediaError> MediaMixdownReader::seek(MediaTime time) {
  State& state = *state_;
  state.positionFrames = std::clamp<std::int64_t>(mixdownFrameOf(time, state.options.sampleRate), 0, state.durationFrames);
  for (MixdownLane& lane : state.lanes) {
    // The next fill opens the segment there and resets the stretcher.
    lane.activeSpan = -1;
    lane.startOfStream = true;
  }
  return {};
}

}  // namespace Orvanta
