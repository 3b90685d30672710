/*
 * Renders a phrase in a child process, decodes the WAVE image from its standard output and hands
 * the samples to a playback. speak() returns once the process is asked to start, and the finished
 * handler does the rest from the event loop. renderer_ marks the process whose result is still
 * wanted, and playback_ takes over when it has ended, so stopSpeaking() has to deal with both
 * stages.
 */
#include "app/platform/audio/SpeechSynthesizer.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QtEndian>

#include "app/platform/audio/PulseAudioCapture.h"

namespace Orvanta {

namespace {
Q_LOGGING_CATEGORY(speechLog, "orvanta.speech")

quint32 readUInt32(const QByteArray& bytes, qsizetype at) {
  // No bounds check: the caller makes sure that the bytes from `at` on exist.
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}
quint16 readUInt16(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}
}  // namespace

std::optional<PCM16Sound> decodePCM16Wave(const QByteArray& wave) {
  if (wave.size() < 12 || !wave.startsWith("RIFF") || wave.mid(8, 4) != "WAVE") return std::nullopt;
  std::optional<PCM16Sound> sound;
  bool hasFormat = false;
  qsizetype at = 12;
  // A chunk starts with a 4-byte id and a 4-byte size, so fewer than 8 bytes left end the walk.
  while (at + 8 <= wave.size()) {
    const QByteArray id = wave.mid(at, 4);
    const qsizetype available = wave.size() - (at + 8);
    // In an image of 1044 bytes with the data body at 44, a stated size of 0xFFFFFFFF becomes
    // 1000. The cap also keeps every later read inside the array.
    const qsizetype size = std::min<qsizetype>(readUInt32(wave, at + 4), available);
    const qsizetype body = at + 8;
    if (id == "fmt ") {
      // The fields used reach to byte 16 of the body: format tag 1 is plain PCM, and the bits per
      // sample sit at offset 14.
      if (size < 16 || readUInt16(wave, body) != 1 || readUInt16(wave, body + 14) != 16) return std::nullopt;
      sound.emplace();
      sound->channels = readUInt16(wave, body + 2);
      sound->sampleRate = static_cast<int>(readUInt32(wave, body + 4));
      if (sound->channels < 1 || sound->sampleRate < 1) return std::nullopt;
      hasFormat = true;
    } else if (id == "data") {
      if (!hasFormat) return std::nullopt;
      // Drops an incomplete last frame: in stereo a frame is 4 bytes, so 1002 bytes become 1000.
      sound->samples = wave.mid(body, size - size % (2 * sound->channels));
      return sound;
    }
    // Chunks are padded to an even length.
    at = body + size + (size % 2);
  }
  return std::nullopt;
}

SpeechSynthesizer::SpeechSynthesizer(QObject* parent) : QObject(parent) {}

SpeechSynthesizer::~SpeechSynthesizer() { stopSpeaking(); }

void SpeechSynthesizer::speak(const QString& text, const QString& voice) {
  stopSpeaking();
  renderer_ = new QProcess(this);
  // The handlers capture this copy, since renderer_ may name a newer process by the time a signal
  // arrives.
  QProcess* renderer = renderer_;
  connect(renderer, &QProcess::finished, this, [this, renderer](int exitCode, QProcess::ExitStatus status) {
    if (renderer != renderer_) return;
    // Cleared first, so that a later stopSpeaking() does not touch a process that has ended.
    // deleteLater() waits for the event loop, which leaves the output readable below.
    renderer_ = nullptr;
    renderer->deleteLater();
    const auto sound = decodePCM16Wave(renderer->readAllStandardOutput());
    if (status != QProcess::NormalExit || exitCode != 0 || !sound) {
      qCWarning(speechLog) << "espeak-ng could not render the phrase";
      return;
    }
    playback_ = std::make_unique<PulseAudioPlayback>(sound->samples, sound->channels, sound->sampleRate,
                                                     QStringLiteral("Speech"));
  });
  connect(renderer, &QProcess::errorOccurred, this, [this, renderer](QProcess::ProcessError error) {
    // QProcess sends no finished signal after FailedToStart, so the process is released here. A
    // crash does send it and is handled there.
    if (error != QProcess::FailedToStart || renderer != renderer_) return;
    qCWarning(speechLog) << "espeak-ng could not start:" << renderer->errorString();
    renderer_ = nullptr;
    renderer->deleteLater();
  });
  // The text is one argument, never parsed by a shell; "--" ends the options.
  QStringList arguments{QStringLiteral("--stdout")};
  if (!voice.isEmpty()) arguments << QStringLiteral("-v") << voice;
  arguments << QStringLiteral("--") << text;
  renderer->start(QStringLiteral("espeak-ng"), arguments);
}

void SpeechSynthesizer::stopSpeaking() {
  if (renderer_ != nullptr) {
    QProcess* renderer = std::exchange(renderer_, nullptr);
    // Has to come before kill(), or the finished handler above could still run for the cancelled
    // phrase.
    renderer->disconnect(this);
    // Freed once it has ended: waiting here would block the main thread.
    connect(renderer, &QProcess::finished, renderer, &QObject::deleteLater);
    renderer->kill();
  }
  if (playback_) {
    if (playback_->stop() == PulseAudioPlayback::Stopped::letGo) {
      qCWarning(speechLog) << "the sound server did not end the phrase in time; its player was let go";
    }
    playback_.reset();
  }
}

}  // namespace Orvanta
