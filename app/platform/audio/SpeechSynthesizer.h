#pragma once
// The system's speech synthesizer on Linux: espeak-ng renders the phrase
// (default voice, rate and volume), and it plays on the default output
// through the sound server.
//
// Owner: whoever speaks; destroying it stops the sound, waiting no longer
// than a call to the sound server.
// Thread: main thread (the rendering process reports through the event loop).
// Failures: a missing espeak-ng or sound server speaks nothing, with a
// warning in the log ("orvanta.speech").
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QProcess;

namespace Orvanta {

class PulseAudioPlayback;

// The samples of a 16-bit PCM WAVE file.
struct PCM16Sound {
  QByteArray samples;
  int channels = 1;
  int sampleRate = 22'050;
};
// Reads a RIFF/WAVE image as espeak-ng writes it; a data size larger than
// the bytes that follow (as when written to a pipe) means "the rest".
std::optional<PCM16Sound> decodePCM16Wave(const QByteArray& wave);

class SpeechSynthesizer final : public QObject {
  Q_OBJECT
 public:
  explicit SpeechSynthesizer(QObject* parent = nullptr);
  ~SpeechSynthesizer() override;

  // `voice`: an espeak-ng voice name ("en-us", "ja"); empty: the default.
  void speak(const QString& text, const QString& voice = {});
  // Stops at once, whether the phrase is still rendering or playing.
  void stopSpeaking();

 private:
  QProcess* renderer_ = nullptr;
  std::unique_ptr<PulseAudioPlayback> playback_;
};

}  // namespace Orvanta
