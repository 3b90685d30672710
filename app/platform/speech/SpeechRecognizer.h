#pragma once
// On-device speech recognition: pocketsphinx with Debian's US English model
// (pocketsphinx-en-us) stands in for the system recogniser. One recogniser
// per language; each recognition is a task fed with 16 kHz mono signed
// 16-bit samples that reports the running hypothesis and, once its audio
// has ended, the final text.
//
// Owner: whoever made it. A task's decoding runs on a thread of its own; the
// result handler is called there (it must not block), never after cancel()
// or destruction has returned, and cancel() does not wait for the thread. append() is called from one thread (the sound server's)
// and neither locks nor allocates; audio that finds the task's eight seconds of room full is dropped. The other calls come from
// one thread.
// Failures: make() gives none for a language without a model; a decoder
// that cannot load reports its reason once through the handler.
#include <QLocale>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace Orvanta {

class SpeechRecognitionTask {
 public:
  virtual ~SpeechRecognitionTask() = default;
  virtual void append(std::span<const std::byte> pcm16Mono) = 0;
  // No more audio: the final result follows.
  virtual void endAudio() = 0;
  // Drops the rest; no handler call follows once it returns.
  virtual void cancel() = 0;
};

class SpeechRecognizer {
 public:
  static constexpr int sampleRate = 16'000;

  // A text (the whole hypothesis so far), whether it is the final one, and
  // an error's text; at least one of text and error is given.
  using ResultHandler =
      std::function<void(std::optional<QString> text, bool isFinal, std::optional<QString> errorText)>;

  virtual ~SpeechRecognizer() = default;
  virtual bool isAvailable() const = 0;
  virtual bool supportsOnDeviceRecognition() const = 0;
  virtual std::unique_ptr<SpeechRecognitionTask> start(ResultHandler handler) = 0;

  // The recogniser of the locale's language: English only, and only while
  // the model folder holds the acoustic model, the language model and the
  // dictionary.
  static std::unique_ptr<SpeechRecognizer> make(const QLocale& locale);
  static std::unique_ptr<SpeechRecognizer> make(const QLocale& locale, const std::filesystem::path& modelFolder);
  static std::filesystem::path defaultEnglishModelFolder();
};

}  // namespace Orvanta
