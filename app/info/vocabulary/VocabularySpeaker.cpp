/*
 * Speaks words through a synthesizer and plays MP3 clips through the sound server, one sound at a
 * time. speak() and play() both begin with stop(), which raises generation_. play() then decodes
 * on a pool thread and returns to the main thread to start the player, but only if its generation
 * is still the current one. That number is how late decodes and late refusals are recognised and
 * dropped.
 */
#include "app/info/vocabulary/VocabularySpeaker.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/info/vocabulary/VocabularyStudyRecords.h"
#include "app/platform/audio/PulseAudioCapture.h"
#include "app/platform/audio/SpeechSynthesizer.h"
#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(vocabularySoundLog, "orvanta.vocabulary")

constexpr std::int64_t vocabularyClipDecodedBytes = 64LL * 1024 * 1024;

struct VocabularyClipSound {
  QByteArray samples;  // interleaved 16-bit PCM
  int channels = 0;
  int sampleRate = 0;
};

// The shared decoder, reading the clip from memory; on a worker.
std::optional<VocabularyClipSound> decodeVocabularyClip(const QByteArray& clip) {
  AudioSampleReader::Options options;
  options.decodedByteBudget = vocabularyClipDecodedBytes;
  auto reader = AudioSampleReader::openMP3(clip, options);
  if (!reader) return std::nullopt;
  VocabularyClipSound sound{{}, (*reader)->channels(), (*reader)->sampleRate()};
  // Room for 4096 frames of all channels: 8192 floats for a stereo clip.
  std::vector<float> block(4096 * static_cast<std::size_t>(sound.channels));
  for (;;) {
    auto frames = (*reader)->read(block);
    // An error in the middle drops the samples decoded so far, so half a clip is never played; 0
    // frames is the normal end.
    if (!frames) return std::nullopt;
    if (*frames == 0) break;
    const std::size_t count = *frames * static_cast<std::size_t>(sound.channels);
    const auto at = sound.samples.size();
    // Grows by bytes, not samples: 1000 stereo frames are 2000 samples and 4000 bytes. The write
    // pointer is taken after this, since resizing may move the buffer.
    sound.samples.resize(at + static_cast<qsizetype>(count * sizeof(std::int16_t)));
    auto* out = reinterpret_cast<std::int16_t*>(sound.samples.data() + at);
    for (std::size_t i = 0; i < count; ++i) {
      // Clamping first keeps the cast within 16 bits: 1.5 becomes 32767, -1.0 becomes -32767, and
      // 0.5 becomes 16383 because the fraction is cut off.
      out[i] = static_cast<std::int16_t>(std::clamp(block[i], -1.0f, 1.0f) * 32767.0f);
    }
  }
  if (sound.samples.isEmpty()) return std::nullopt;
  return sound;
}

// espeak-ng for the words, the sound server for the recorded clips; either
// one stops the other.
class StandardVocabularySpeaker final : public QObject, public VocabularySpeaker {
 public:
  ~StandardVocabularySpeaker() override { stop(); }

  void speak(const QString& text, const QString& voice) override {
    stop();
    synthesizer_.speak(text, voice);
  }

  void play(const QByteArray& clip, std::function<void(QString)> failed) override {
    stop();
    // Taken after stop(), so this number belongs to this clip alone until the next request or
    // stop.
    const int generation = ++generation_;
    QPointer<StandardVocabularySpeaker> self(this);
    // The worker just carries self along; it is tested and used on the main thread, where the
    // speaker lives.
    QThreadPool::globalInstance()->start([self, clip, generation, failed = std::move(failed)] {
      auto sound = decodeVocabularyClip(clip);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, generation, failed, sound = std::move(sound)] {
            // The speaker is gone or has been asked for something else: the sound is dropped and
            // failed is not called.
            if (!self || self->generation_ != generation) return;
            if (!sound) {
              if (failed) failed(message(VocabularySpeechError::playbackFailed));
              return;
            }
            // A stream the sound server refuses is a failure, and no player stays.
            const auto refused = [self, generation, failed] {
              // Queued, because resetting playback_ destroys the player that makes this call. The
              // delay also lets the assignment to playback_ finish if the refusal comes during
              // construction.
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(),
                  [self, generation, failed] {
                    if (!self || self->generation_ != generation) return;
                    self->playback_.reset();
                    if (failed) failed(message(VocabularySpeechError::playbackFailed));
                  },
                  Qt::QueuedConnection);
            };
            self->playback_ = std::make_unique<PulseAudioPlayback>(sound->samples, sound->channels, sound->sampleRate,
                                                                   QStringLiteral("Vocabulary"), refused);
          },
          Qt::QueuedConnection);
    });
  }

  void stop() override {
    // Raised even when nothing sounds, because a clip may still be decoding and must not start
    // after the stop.
    ++generation_;
    synthesizer_.stopSpeaking();
    if (playback_ && playback_->stop() == PulseAudioPlayback::Stopped::letGo) {
      qCWarning(vocabularySoundLog) << "the sound server did not end the clip in time; its player was let go";
    }
    playback_.reset();
  }

 private:
  SpeechSynthesizer synthesizer_;
  std::unique_ptr<PulseAudioPlayback> playback_;
  int generation_ = 0;
};

}  // namespace

std::unique_ptr<VocabularySpeaker> makeStandardVocabularySpeaker() {
  return std::make_unique<StandardVocabularySpeaker>();
}

}  // namespace Orvanta
