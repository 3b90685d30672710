#pragma once
// A renderer that accepts input, renders in 256-frame blocks at 48 kHz and
// keeps what it rendered; objects it hands back are freed at once (the test
// is the render thread and the main thread in one).
#include <memory>
#include <vector>

#include "app/synth/engine/SynthDSPRenderer.h"

namespace OrvantaTest {

struct RenderedAudio {
  std::vector<float> left;
  std::vector<float> right;
};

class RendererFixture {
 public:
  static constexpr std::size_t blockFrames = 256;

  explicit RendererFixture(Orvanta::SynthParameters parameters = Orvanta::defaultSynthParameters()) {
    renderer.setAcceptsInput(true, std::make_unique<Orvanta::SynthDelayLines>());
    install(std::move(parameters));
  }

  void install(Orvanta::SynthParameters parameters, std::unique_ptr<Orvanta::SynthDesignRuntime> runtime = {}) {
    auto sound = std::make_unique<Orvanta::SynthSoundInstall>();
    sound->parameters = std::move(parameters);
    sound->runtime = std::move(runtime);
    renderer.install(std::move(sound));
    drain();
  }

  void noteOn(int note, int velocity = 100, int channel = 0) {
    renderer.receive(Orvanta::SynthMIDIMessage::noteOn(
        static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)));
  }
  void noteOff(int note, int channel = 0) {
    renderer.receive(
        Orvanta::SynthMIDIMessage::noteOff(static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(note), 0));
  }
  void controller(int number, int value, int channel = 0) {
    renderer.receive(Orvanta::SynthMIDIMessage::controlChange(
        static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value)));
  }

  // Renders whole blocks covering at least `frames` frames.
  RenderedAudio render(std::size_t frames) {
    RenderedAudio audio;
    const std::size_t blocks = (frames + blockFrames - 1) / blockFrames;
    audio.left.resize(blocks * blockFrames);
    audio.right.resize(blocks * blockFrames);
    for (std::size_t block = 0; block < blocks; ++block) {
      renderer.process(audio.left.data() + block * blockFrames, audio.right.data() + block * blockFrames, blockFrames,
                       48'000);
      drain();
    }
    return audio;
  }

  // The studio takes live input and its selected track plays the drum kit.
  void useDrumTrack(int track, Orvanta::SynthDrumStyle style = Orvanta::SynthDrumStyle::classic, double variation = 0,
                    std::uint32_t seed = 0) {
    auto& studio = renderer.studio();
    studio.midiEnabled = true;
    studio.selected = track;
    auto& drums = studio.tracks[static_cast<std::size_t>(track)];
    drums.instrumentID = QStringLiteral("drumKit");
    drums.drumStyle = style;
    drums.drumVariation = variation;
    drums.drumKitSeed = seed;
  }

  void drain() {
    for (auto& object : renderer.retired()) object.reset();
    renderer.clearRetired();
  }

  Orvanta::SynthDSPRenderer renderer;
};

inline Orvanta::SynthParameters soundOf(Orvanta::SynthInstrument instrument) {
  auto parameters = Orvanta::defaultSynthParameters();
  parameters.instrument = instrument;
  return parameters;
}

}  // namespace OrvantaTest
