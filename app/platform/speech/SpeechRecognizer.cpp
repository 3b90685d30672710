#include "app/platform/speech/SpeechRecognizer.h"

#include <pocketsphinx.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/platform/runtime/RuntimeLibrary.h"

namespace Orvanta {

namespace {

// The recogniser's libraries are opened by the first recognition (on its
// own thread): a start that dictates nothing loads none of them.
#define ORVANTA_SPHINX_FUNCTIONS(X) \
  X(cmd_ln_free_r) \
  X(cmd_ln_init) \
  X(ps_args) \
  X(ps_end_utt) \
  X(ps_free) \
  X(ps_get_hyp) \
  X(ps_init) \
  X(ps_process_raw) \
  X(ps_start_utt)

ORVANTA_RUNTIME_FUNCTIONS(SphinxFunctions, loadedSphinx, "libpocketsphinx.so.3", ORVANTA_SPHINX_FUNCTIONS)

// Only where a decoder has been loaded.
const SphinxFunctions& sphinx() { return *loadedSphinx(); }

struct DecoderDeleter {
  void operator()(ps_decoder_t* decoder) const { sphinx().ps_free(decoder); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderDeleter>;

struct ModelFiles {
  std::filesystem::path acousticModel, languageModel, dictionary;
};

ModelFiles modelFiles(const std::filesystem::path& folder) {
  return {folder / "en-us", folder / "en-us.lm.bin", folder / "cmudict-en-us.dict"};
}

// The model is loaded on the task's own thread: it takes a second.
Decoder loadDecoder(const ModelFiles& files) {
  if (!loadedSphinx()) return nullptr;
  const std::string acoustic = files.acousticModel.string(), language = files.languageModel.string(),
                    dictionary = files.dictionary.string();
  cmd_ln_t* config =
      sphinx().cmd_ln_init(nullptr, sphinx().ps_args(), TRUE, "-hmm", acoustic.c_str(), "-lm", language.c_str(),
                           "-dict", dictionary.c_str(), "-logfn", "/dev/null", nullptr);
  if (!config) return nullptr;
  Decoder decoder(sphinx().ps_init(config));
  sphinx().cmd_ln_free_r(config);
  return decoder;
}

QString hypothesis(ps_decoder_t* decoder) {
  const char* text = sphinx().ps_get_hyp(decoder, nullptr);
  return text ? QString::fromUtf8(text) : QString();
}

// What the decoding thread shares with its task. The thread holds it to the
// end, so a cancelled task returns at once, even while the model still loads.
struct DecodingState {
  ModelFiles files;
  SpeechRecognizer::ResultHandler handler;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::vector<std::int16_t>> chunks;
  bool ended = false;
  bool cancelled = false;

  // Under the lock, so that no call follows a cancel.
  void report(std::optional<QString> text, bool isFinal, std::optional<QString> error) {
    const std::lock_guard lock(mutex);
    if (!cancelled) handler(std::move(text), isFinal, std::move(error));
  }
};

void decode(const std::shared_ptr<DecodingState>& state) {
  const Decoder decoder = loadDecoder(state->files);
  if (!decoder || sphinx().ps_start_utt(decoder.get()) < 0) {
    state->report(std::nullopt, false, QStringLiteral("The speech recognizer could not load its English model."));
    return;
  }
  QString last;
  for (;;) {
    std::vector<std::int16_t> block;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->cancelled || state->ended || !state->chunks.empty(); });
      if (state->cancelled) return;
      if (state->chunks.empty()) break;  // ended, and everything decoded
      // Whatever arrived meanwhile is decoded in one go.
      for (auto& chunk : state->chunks) block.insert(block.end(), chunk.begin(), chunk.end());
      state->chunks.clear();
    }
    sphinx().ps_process_raw(decoder.get(), block.data(), block.size(), FALSE, FALSE);
    if (const QString text = hypothesis(decoder.get()); !text.isEmpty() && text != last) {
      last = text;
      state->report(text, false, std::nullopt);
    }
  }
  sphinx().ps_end_utt(decoder.get());
  state->report(hypothesis(decoder.get()), true, std::nullopt);
}

class PocketSphinxTask final : public SpeechRecognitionTask {
 public:
  PocketSphinxTask(ModelFiles files, SpeechRecognizer::ResultHandler handler)
      : state_(std::make_shared<DecodingState>()) {
    state_->files = std::move(files);
    state_->handler = std::move(handler);
    std::thread([state = state_] { decode(state); }).detach();
  }

  ~PocketSphinxTask() override { cancel(); }

  void append(std::span<const std::byte> pcm16Mono) override {
    std::vector<std::int16_t> samples(pcm16Mono.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), pcm16Mono.data(), samples.size() * sizeof(std::int16_t));
    {
      const std::lock_guard lock(state_->mutex);
      if (state_->ended || state_->cancelled) return;
      state_->chunks.push_back(std::move(samples));
    }
    state_->wake.notify_one();
  }

  void endAudio() override {
    {
      const std::lock_guard lock(state_->mutex);
      state_->ended = true;
    }
    state_->wake.notify_one();
  }

  void cancel() override {
    {
      const std::lock_guard lock(state_->mutex);
      state_->cancelled = true;
      state_->chunks.clear();
    }
    state_->wake.notify_one();
  }

 private:
  std::shared_ptr<DecodingState> state_;
};

class PocketSphinxRecognizer final : public SpeechRecognizer {
 public:
  explicit PocketSphinxRecognizer(ModelFiles files) : files_(std::move(files)) {}

  bool isAvailable() const override {
    std::error_code error;
    return std::filesystem::is_directory(files_.acousticModel, error) &&
           std::filesystem::is_regular_file(files_.languageModel, error) &&
           std::filesystem::is_regular_file(files_.dictionary, error);
  }
  bool supportsOnDeviceRecognition() const override { return true; }

  std::unique_ptr<SpeechRecognitionTask> start(ResultHandler handler) override {
    return std::make_unique<PocketSphinxTask>(files_, std::move(handler));
  }

 private:
  ModelFiles files_;
};

}  // namespace

std::filesystem::path SpeechRecognizer::defaultEnglishModelFolder() {
  return "/usr/share/pocketsphinx/model/en-us";
}

std::unique_ptr<SpeechRecognizer> SpeechRecognizer::make(const QLocale& locale) {
  return make(locale, defaultEnglishModelFolder());
}

std::unique_ptr<SpeechRecognizer> SpeechRecognizer::make(const QLocale& locale,
                                                         const std::filesystem::path& modelFolder) {
  if (locale.language() != QLocale::English) return nullptr;
  return std::make_unique<PocketSphinxRecognizer>(modelFiles(modelFolder));
}

}  // namespace Orvanta
