/*
 * Passes the main thread's commands to the renderer and brings the objects it has finished with
 * back to be deleted. post() pushes a command into mainQueue_ or parks it in waiting_; process(),
 * or applyWhileStopped() when no stream runs, pops each one into run(), which gives its object to
 * the renderer. handBack() returns retired objects through retiredQueue_ to collect(), which
 * deletes them and retries parked commands. outstanding_ limits the objects under way, and the
 * counts pushed_ and ran_ tell whether a readout is current.
 */
#include "app/synth/engine/SynthRenderEngine.h"

#include <algorithm>

namespace Orvanta {

namespace {

// Notes are worth nothing once late; a long wait (no sound server) keeps
// only commands that change state.
constexpr std::size_t waitingNoteLimit = 64;

}  // namespace

SynthRendererCommand SynthRendererCommand::note(const SynthMIDIMessage& message) {
  SynthRendererCommand command;
  command.message = message;
  return command;
}

// The command holds a bare pointer and has no destructor to free it, so ownership passes with the
// copy that is posted; a command never posted would leak its object.
SynthRendererCommand SynthRendererCommand::install(std::unique_ptr<SynthRenderObject> object) {
  SynthRendererCommand command;
  command.kind = Kind::install;
  command.object = object.release();
  return command;
}

SynthRendererCommand SynthRendererCommand::acceptsInput(bool accepts, std::unique_ptr<SynthDelayLines> lines) {
  SynthRendererCommand command;
  command.kind = Kind::acceptsInput;
  command.flag = accepts;
  command.object = lines.release();
  return command;
}

SynthRendererCommand SynthRendererCommand::simple(Kind kind) {
  SynthRendererCommand command;
  command.kind = kind;
  return command;
}

SynthRendererCommand SynthRendererCommand::trimIdleEffectMemory(std::unique_ptr<SynthEffectMemory> memory) {
  SynthRendererCommand command;
  command.kind = Kind::trimIdleEffectMemory;
  command.object = memory.release();
  return command;
}

SynthRendererCommand SynthRendererCommand::startPerformance(std::unique_ptr<SynthPerformanceInstall> performance) {
  SynthRendererCommand command;
  command.kind = Kind::startPerformance;
  // Read before release() below empties the pointer.
  command.id = performance ? performance->id : QUuid();
  command.object = performance.release();
  return command;
}

SynthRendererCommand SynthRendererCommand::cancelPerformance(const QUuid& id) {
  SynthRendererCommand command;
  command.kind = Kind::cancelPerformance;
  command.id = id;
  return command;
}

SynthRenderEngine::SynthRenderEngine() = default;

SynthRenderEngine::~SynthRenderEngine() {
  // No stream runs the engine any more: what is still queued is freed here.
  while (auto command = mainQueue_.pop()) delete command->object;
  for (auto& command : waiting_) delete command.object;
  // Objects retired but not yet handed back are not in retiredQueue_, where collect() looks.
  for (auto& object : renderer_.retired()) object.reset();
  renderer_.clearRetired();
  collect();
}

// On false nothing has changed and the caller still owns the object. Objects are limited as well
// as commands: with 64 counted as outstanding, a command carrying another is refused even if the
// queue has space.
bool SynthRenderEngine::pushNow(SynthRendererCommand& command) {
  const bool carries = command.object != nullptr;
  if (carries && outstanding_ >= objectCapacity) return false;
  if (!mainQueue_.push(command)) return false;
  if (carries) ++outstanding_;
  ++pushed_;
  return true;
}

void SynthRenderEngine::post(SynthRendererCommand command) {
  collect();
  // Pushing past parked commands would change their order, so the direct way is open only when
  // none waits.
  if (waiting_.empty() && pushNow(command)) return;
  using Kind = SynthRendererCommand::Kind;
  switch (command.kind) {
    case Kind::message: {
      const auto notes = std::count_if(waiting_.begin(), waiting_.end(),
                                       [](const auto& waiting) { return waiting.kind == Kind::message; });
      // The new message is dropped and the 64 older ones stay; other kinds of command do not
      // count.
      if (static_cast<std::size_t>(notes) >= waitingNoteLimit) return;
      break;
    }
    case Kind::trimIdleEffectMemory:
      // One waiting trim does what any number would.
      if (std::any_of(waiting_.begin(), waiting_.end(),
                      [](const auto& waiting) { return waiting.kind == Kind::trimIdleEffectMemory; })) {
        delete command.object;
        return;
      }
      break;
    case Kind::install:
      // A newer sound replaces one that has not reached the renderer yet.
      if (dynamic_cast<SynthSoundInstall*>(command.object) != nullptr) {
        // The newer sound takes over the older one's place in line; other kinds of installed
        // object are parked one by one.
        for (auto& waiting : waiting_) {
          if (waiting.kind == Kind::install && dynamic_cast<SynthSoundInstall*>(waiting.object) != nullptr) {
            delete waiting.object;
            waiting.object = command.object;
            return;
          }
        }
      }
      break;
    case Kind::acceptsInput: {
      // Only the newest state matters; the one it replaces never reached
      // the renderer, so its delay lines are freed here.
      const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                      [&](const auto& waiting) { return waiting.kind == command.kind; });
      if (found != waiting_.end()) {
        delete found->object;
        // Erased, not overwritten, so the new state runs after the commands posted before it.
        waiting_.erase(found);
      }
      break;
    }
    default: break;
  }
  waiting_.push_back(command);
}

void SynthRenderEngine::collect() {
  while (auto object = retiredQueue_.pop()) {
    delete *object;
    // Lowered before the retry below, since pushNow() refuses objects at the limit.
    --outstanding_;
  }
  while (!waiting_.empty() && pushNow(waiting_.front())) waiting_.pop_front();
}

const SynthRendererReadout& SynthRenderEngine::readout() const {
  readouts_.takeNewest();
  return readouts_.front();
}

bool SynthRenderEngine::receiveLive(const SynthMIDIMessage& message) {
  if (liveQueue_.push(message)) return true;
  // Relaxed order is enough because the counter publishes no other data.
  droppedLive_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void SynthRenderEngine::handBack() noexcept {
  std::size_t kept = 0;
  auto retired = renderer_.retired();
  for (auto& object : retired) {
    SynthRenderObject* raw = object.get();
    // The pointer is given up only once the push succeeds. By then the main thread may already
    // have deleted the object, but release() does not touch it.
    if (retiredQueue_.push(raw)) {
      object.release();
    } else {
      retired[kept++] = std::move(object);
    }
  }
  // What did not fit waits in the renderer (never reached: the main thread
  // sends no more objects than the way back holds).
  renderer_.clearRetired(kept);
}

void SynthRenderEngine::run(SynthRendererCommand& command) noexcept {
  using Kind = SynthRendererCommand::Kind;
  // Counts main-queue commands only, as pushed_ does; live messages bypass both.
  ++ran_;
  switch (command.kind) {
    case Kind::message: renderer_.receive(command.message); break;
    case Kind::install:
      if (auto* sound = dynamic_cast<SynthSoundInstall*>(command.object)) {
        renderer_.install(std::unique_ptr<SynthSoundInstall>(sound));
      } else if (auto* imprint = dynamic_cast<SynthImprintInstall*>(command.object)) {
        renderer_.install(std::unique_ptr<SynthImprintInstall>(imprint));
      } else if (auto* edit = dynamic_cast<SynthStudioEdit*>(command.object)) {
        renderer_.apply(std::unique_ptr<SynthStudioEdit>(edit));
      } else if (auto* microphone = dynamic_cast<SynthMicInstall*>(command.object)) {
        renderer_.install(std::unique_ptr<SynthMicInstall>(microphone));
      }
      break;
    case Kind::acceptsInput:
      // The cast is unchecked: it relies on the acceptsInput() factory pairing this kind with
      // delay lines.
      renderer_.setAcceptsInput(command.flag,
                                std::unique_ptr<SynthDelayLines>(static_cast<SynthDelayLines*>(command.object)));
      break;
    case Kind::stopPerformance: renderer_.stopPerformance(); break;
    case Kind::releaseStudioVoices: renderer_.releaseStudioVoices(); break;
    case Kind::trimIdleEffectMemory:
      renderer_.trimIdleEffectMemory(
          std::unique_ptr<SynthEffectMemory>(static_cast<SynthEffectMemory*>(command.object)));
      break;
    case Kind::startPerformance:
      renderer_.startPerformance(
          std::unique_ptr<SynthPerformanceInstall>(static_cast<SynthPerformanceInstall*>(command.object)));
      break;
    case Kind::cancelPerformance: renderer_.cancelPerformance(command.id); break;
  }
  command.object = nullptr;
  handBack();
}

void SynthRenderEngine::applyWhileStopped() {
  collect();
  for (std::size_t count = mainQueue_.size(); count > 0; --count) {
    auto command = mainQueue_.pop();
    if (!command) break;
    run(*command);
  }
  renderer_.publishStudio();
  publish();
  // Deletes what the commands displaced. Parked commands that this moves into the queue stay there
  // until the next run.
  collect();
}

void SynthRenderEngine::publish() noexcept {
  readouts_.back() = renderer_.readout();
  // Set after the copy above, which would otherwise overwrite it.
  readouts_.back().commandsRun = ran_;
  readouts_.publish();
}

std::size_t SynthRenderEngine::process(const AudioBlock& block) noexcept {
  // Bounded by what was queued when the block began.
  for (std::size_t count = mainQueue_.size(); count > 0; --count) {
    auto command = mainQueue_.pop();
    if (!command) break;
    run(*command);
  }
  // Live messages come after the main queue, so a sound installed in this block is handed over
  // before they are received.
  for (std::size_t count = liveQueue_.size(); count > 0; --count) {
    auto message = liveQueue_.pop();
    if (!message) break;
    renderer_.receive(*message);
  }
  float* left = block.channel(0).data();
  // A mono block gives the renderer a null right channel, while the left one must exist.
  float* right = block.channels() > 1 ? block.channel(1).data() : nullptr;
  renderer_.process(left, right, block.frames(), sampleRate);
  for (int channel = 2; channel < block.channels(); ++channel) {
    // The renderer is given two channels at most, so the rest are silenced here: in a six-channel
    // block, channels 2 to 5.
    std::fill_n(block.channel(channel).data(), block.frames(), 0.0f);
  }
  handBack();
  publish();
  return block.frames();
}

}  // namespace Orvanta
