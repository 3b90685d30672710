#pragma once
// Where the vocabulary study speaks and plays: espeak-ng's voices for the
// words, the recorded clips decoded by the shared media decoder (from
// memory) and played on the sound server. A new request stops the last.
// Owner: the study model. Thread: main thread.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace Orvanta {

// Where the study speaks and plays; the standard one is espeak-ng and the
// sound server.
class VocabularySpeaker {
 public:
  virtual ~VocabularySpeaker() = default;
  virtual void speak(const QString& text, const QString& voice) = 0;
  // A recorded clip (MP3), decoded off the main thread; `failed` gets the
  // text when it cannot be played (on the main thread, unless stopped).
  virtual void play(const QByteArray& clip, std::function<void(QString)> failed) = 0;
  virtual void stop() = 0;
};
std::unique_ptr<VocabularySpeaker> makeStandardVocabularySpeaker();

}  // namespace Orvanta
