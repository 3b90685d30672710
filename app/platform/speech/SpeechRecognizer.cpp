#include "app/platform/speech/SpeechRecognizer.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <semaphore>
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

// Samples from the sound server's thread to the decoding thread: a ring made
// with the task, so the capture thread copies and moves two atomics, never
// locks or allocates. A decoder that falls the ring's length behind loses
// what does not fit instead of queueing without bound.
class SampleRing {
 public:
  // Eight seconds: the model's load, on a busy machine, and then some.
  static constexpr std::size_t capacity = 8 * SpeechRecognizer::sampleRate;

  bool push(std::span<const std::int16_t> input) noexcept {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    if (capacity - (head - tail) < input.size()) return false;
    for (std::size_t index = 0; index < input.size(); ++index) samples_[(head + index) % capacity] = input[index];
    head_.store(head + input.size(), std::memory_order_release);
    return true;
  }

  // Everything waiting, appended to `into`.
  void popAll(std::vector<std::int16_t>& into) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    for (std::size_t at = tail; at != head; ++at) into.push_back(samples_[at % capacity]);
    tail_.store(head, std::memory_order_release);
  }

 private:
  std::unique_ptr<std::int16_t[]> samples_ = std::make_unique_for_overwrite<std::int16_t[]>(capacity);
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

// What the decoding thread shares with its task. The thread holds it to the
// end, so a cancelled task returns at once, even while the model still loads.
struct DecodingState {
  ModelFiles files;
  SpeechRecognizer::ResultHandler handler;
  SampleRing ring;
  // Released by every append, the end and the cancel; a futex, no lock.
  std::counting_semaphore<> wake{0};
  std::atomic<bool> ended{false};
  std::atomic<bool> cancelled{false};
  // Between the handler's calls and cancel(): no call follows a cancel.
  std::mutex reporting;

  void report(std::optional<QString> text, bool isFinal, std::optional<QString> error) {
    const std::lock_guard lock(reporting);
    if (!cancelled.load()) handler(std::move(text), isFinal, std::move(error));
  }
};

void decode(const std::shared_ptr<DecodingState>& state) {
  const Decoder decoder = loadDecoder(state->files);
  if (!decoder || sphinx().ps_start_utt(decoder.get()) < 0) {
    state->report(std::nullopt, false, QStringLiteral("The speech recognizer could not load its English model."));
    return;
  }
  QString last;
  std::vector<std::int16_t> block;
  block.reserve(SampleRing::capacity);
  for (;;) {
    // Read before the ring: audio that came before the end is in it.
    const bool ended = state->ended.load(std::memory_order_acquire);
    if (state->cancelled.load()) return;
    block.clear();
    // Whatever arrived meanwhile is decoded in one go.
    state->ring.popAll(block);
    if (block.empty()) {
      if (ended) break;
      state->wake.acquire();
      continue;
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
    if (state_->ended.load(std::memory_order_relaxed) || state_->cancelled.load(std::memory_order_relaxed)) return;
    // The sound server's bytes carry no alignment promise: read them as bytes.
    std::int16_t samples[1024];
    std::size_t count = pcm16Mono.size() / sizeof(std::int16_t);
    const std::byte* from = pcm16Mono.data();
    while (count > 0) {
      const std::size_t now = std::min(count, std::size(samples));
      std::memcpy(samples, from, now * sizeof(std::int16_t));
      if (!state_->ring.push(std::span<const std::int16_t>(samples, now))) break;
      from += now * sizeof(std::int16_t);
      count -= now;
    }
    state_->wake.release();
  }

  void endAudio() override {
    state_->ended.store(true, std::memory_order_release);
    state_->wake.release();
  }

  void cancel() override {
    {
      const std::lock_guard lock(state_->reporting);
      state_->cancelled.store(true);
    }
    state_->wake.release();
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
