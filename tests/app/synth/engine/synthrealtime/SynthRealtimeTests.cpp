// The render thread of the synthesizer allocates, frees and locks nothing
// while notes and MIDI arrive, sounds are pushed, designs and imprints are
// installed, performances come and go and track chains publish their
// effects' readouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "app/platform/audio/AudioOfflineDriver.h"
#include "app/synth/engine/SynthRenderEngine.h"
#include "app/synth/engine/SynthMicInputState.h"
#include "app/synth/sound-design/SynthSampleRecorder.h"
#include "tests/app/support/RealtimeAllocationCounter.h"

namespace {

using namespace Orvanta;

// Varies the design with the round so that successive installs differ in seed, structure, mono
// mode and effect amounts. The result depends on the round alone except for the ids, of which the
// routes get new ones on each call.
SynthSoundDesign designFor(int round) {
  SynthSoundDesign design;
  design.version = 4;
  design.seed = static_cast<std::uint64_t>(round % 3);
  SynthProceduralSource source;
  source.structure = round % 2 == 0 ? SynthProceduralSource::Structure::harmonicCascade
                                    : SynthProceduralSource::Structure::resonantSwarm;
  source.articulation = SynthProceduralSource::Articulation{0.4, 2, 0.3, 0.3, 0.5};
  source.journey = SynthProceduralSource::Journey{0.4, 2, 0.5, 0.5, 0.4, 1, 0.6};
  source.partials = {{1, 0.4, 1, 0}, {2, 0.3, 1, 1}, {3, 0.2, 2, 2}, {4.5, 0.1, 3, -1}};
  design.source = source;
  design.synthesis.enabled = true;
  design.synthesis.mono = round % 5 == 0;
  // The same ids every round, so kept chains and new ones both arrive.
  static const std::array<QUuid, 3> effectIDs{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
  for (const auto [index, kind] : {std::pair{0, SynthPedalKind::tapeEcho}, std::pair{1, SynthPedalKind::lowpass},
                                   std::pair{2, SynthPedalKind::reverb}}) {
    SynthPedalSettings effect;
    effect.kind = kind;
    effect.id = effectIDs[static_cast<std::size_t>(index)];
    effect.amount = (round % 7) / 7.0;
    // Rounds 0, 1 and 2 of every six bypass the effect of that index and rounds 3 to 5 bypass
    // none, so bypassed and running pedals both meet the memory trim.
    effect.bypassed = round % 6 == index;
    design.effects.push_back(effect);
  }
  design.routes = {{QUuid::createUuid(), SynthRouteSource::lfo1, SynthRouteTarget::cutoff, 0.5},
                   {QUuid::createUuid(), SynthRouteSource::wheel, SynthRouteTarget::pitch, 0.3},
                   {QUuid::createUuid(), SynthRouteSource::envelope, SynthRouteTarget::fm, 0.4}};
  return design;
}

// Builds a complete install on the calling thread: the design's runtime, the note generator and
// the pedals are allocated here so that the render thread has only to take them over. Every third
// round carries no design and therefore none of these.
std::unique_ptr<SynthSoundInstall> soundFor(int round) {
  auto sound = std::make_unique<SynthSoundInstall>();
  sound->parameters.instrument = static_cast<SynthInstrument>(round % 22);
  sound->parameters.space = (round % 10) / 10.0;
  if (round % 3 != 0) {
    sound->parameters.design = designFor(round);
    sound->runtime = SynthDesignRuntime::make(*sound->parameters.design).value();
    auto& performance = sound->parameters.design->performance;
    performance.chordEnabled = round % 5 == 2;
    // Rounds ending in 2 are also chord rounds, so the arpeggio is never on without chords and the
    // test of chordEnabled below covers both. Round 7 has chords alone.
    performance.arpEnabled = round % 10 == 2;
    if (performance.chordEnabled) sound->noteGenerator = std::make_unique<SynthNoteGenerator>(performance, 1);
    // Every fourth round continues the running pedals in their places.
    const bool continues = round % 4 == 1;
    const auto& effects = sound->parameters.design->effects;
    for (std::size_t index = 0; index < effects.size(); ++index) {
      sound->effects.emplace_back(effects[index], !continues);
      // effects and effectSources run in parallel: each source holds the index of the running
      // pedal that the effect at the same place continues, or nothing for a pedal that starts
      // afresh.
      sound->effectSources.push_back(continues ? std::optional<std::size_t>(index) : std::nullopt);
    }
  }
  return sound;
}

std::unique_ptr<SynthPerformanceInstall> performanceFor(int round) {
  auto install = std::make_unique<SynthPerformanceInstall>();
  install->id = QUuid::createUuid();
  auto& performance = install->performance;
  for (int note = 0; note < 16; ++note) {
    performance.events.push_back(
        {note * 0.01, SynthPerformance::On{static_cast<std::uint64_t>(note + 1), 48 + note, 90, 0}});
    performance.events.push_back({note * 0.01 + 0.05, SynthPerformance::Off{static_cast<std::uint64_t>(note + 1)}});
  }
  performance.events.push_back({0.2, SynthPerformance::Pedal{0, 0}});
  // This gives 0, 0.05, 0.1 or 0.15 s, each shorter than the last event at 0.2 s, so stated
  // durations that end before the events, and even one of zero, are played too.
  performance.duration = 0.05 * (round % 4);
  performance.instruments[3] = SynthInstrument::marimba;
  return install;
}

// Four threads run at once: the audio thread renders, one feeds the microphone, one sends MIDI,
// and this one posts commands and frees what the engine returns. Rendering stops only when the
// MIDI and the commands are through and ten seconds of sound exist, so the other threads always
// have a running consumer.
TEST(SynthRealtime, TenSecondsOfRenderingWhileEverythingArrivesAllocateAndLockNothing) {
  SynthRenderEngine engine;
  engine.post(SynthRendererCommand::acceptsInput(true, std::make_unique<SynthDelayLines>()));
  // Each track's sound as this thread last sent it.
  std::array<SynthParameters, SynthTrackStudio::trackCount> sounds;
  sounds.fill(synthStudioTrackSound());
  // Track 2 differs from the rest because the enableInput edit below installs the default sound
  // there.
  sounds[2] = defaultSynthParameters();
  {
    auto input = SynthStudioEdit::make(SynthStudioEdit::Kind::enableInput, 2);
    input->prepareSound(defaultSynthParameters(), QStringLiteral("aetherGlass"));
    engine.post(SynthRendererCommand::install(std::move(input)));
  }
  // The microphone, monitored, fed by a capture thread of its own.
  auto microphone = std::make_shared<SynthMicInputState>(1);
  microphone->setMonitoring(true, 2.0);
  {
    auto install = std::make_unique<SynthMicInstall>();
    install->state = microphone;
    engine.post(SynthRendererCommand::install(std::move(install)));
  }
  std::vector<float> captured(4'800);
  for (std::size_t index = 0; index < captured.size(); ++index)
    captured[index] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(index)));
  const auto texture = SynthMicTexture::make(captured).value();
  AudioOfflineDriver driver(engine, {SynthRenderEngine::sampleRate, 2}, AudioEngine::streamBlockFrames);
  constexpr std::size_t leastFrames = 10 * 48'000;
  constexpr int midiCount = 20'000;
  constexpr int rounds = 600;
  std::atomic<bool> midiSent{false};
  std::atomic<bool> mainDone{false};
  std::atomic<bool> rendered{false};
  // Taken before the threads start; the checks at the end compare the global counters with this
  // snapshot, so counts left by earlier tests in the same process do not matter.
  const RealtimeCounts before;

  std::size_t framesMade = 0;
  std::thread audio([&] {
    // The frame count is practically endless; the callback ends the rendering by returning false.
    driver.render(std::numeric_limits<std::size_t>::max() / 2, [&](const float*, std::size_t frames) {
      // A plain integer is enough: the audio thread alone writes it, and this thread reads it
      // after the join.
      framesMade += frames;
      return !(midiSent.load() && mainDone.load() && framesMade >= leastFrames);
    });
    rendered.store(true);
  });
  std::thread capture([&] {
    RecorderPCMChunk chunk;
    chunk.sampleRate = 48'000;
    chunk.channelCount = 2;
    // 480 stereo frames of 16 bits, which is 10 ms of sound.
    chunk.pcm16Interleaved = QByteArray(480 * 2 * 2, '\x10');
    while (!rendered.load()) {
      microphone->ingest(chunk);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // The MIDI reader: notes, pedals, bends, the wheel and pressure.
  std::thread midi([&] {
    // There is no increment in the loop header because i advances only when receiveLive accepts
    // the message. A refused message is built again and retried after a yield, so all 20,000
    // arrive in order.
    for (int i = 0; i < midiCount;) {
      const auto channel = static_cast<std::uint8_t>(i % 3);
      // Since 7 divides 70 this gives ten notes, from 30 to 93 in steps of 7. Note-offs therefore
      // often hit keys that earlier messages pressed: i = 11 releases note 37 on channel 2.
      const auto note = static_cast<std::uint8_t>(30 + (i * 7) % 70);
      SynthMIDIMessage message;
      switch (i % 8) {
        case 0:
        case 1:
        case 2: message = SynthMIDIMessage::noteOn(channel, note, static_cast<std::uint8_t>(40 + i % 80)); break;
        case 3: message = SynthMIDIMessage::noteOff(channel, note, 0); break;
        case 4:
          // Controller 64 is the sustain pedal, which alternates between up and down: i = 4 sends
          // 0 and i = 12 sends 127.
          message = SynthMIDIMessage::controlChange(channel, 64, static_cast<std::uint8_t>((i / 8) % 2 * 127));
          break;
        // Covers the 14-bit bend range from -8,192 to 8,191 and starts over when i passes 16,384.
        case 5: message = SynthMIDIMessage::pitchBend(channel, (i % 16384) - 8192); break;
        case 6: message = SynthMIDIMessage::controlChange(channel, 1, static_cast<std::uint8_t>(i % 128)); break;
        default: message = SynthMIDIMessage::channelPressure(channel, static_cast<std::uint8_t>(i % 128)); break;
      }
      if (engine.receiveLive(message)) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
    midiSent.store(true);
  });
  // The main thread: preview notes, pushes with new and kept designs,
  // imprints, performances, the drum kit, switching off and on, and the memory trim;
  // it frees what comes back.
  for (int round = 0; round < rounds && !rendered.load(); ++round) {
    // Channel 5 is not used by the MIDI thread, so this key stays down until the note-off at the
    // end of the round and is held while the sounds and tracks change beneath it.
    engine.post(
        SynthRendererCommand::note(SynthMIDIMessage::noteOn(5, static_cast<std::uint8_t>(40 + round % 40), 100)));
    engine.post(SynthRendererCommand::install(soundFor(round)));
    if (round % 7 == 0) {
      auto imprint = std::make_unique<SynthImprintInstall>();
      // Even multiples of 7 send a full table and odd ones an empty one, so both forms pass
      // through the install.
      if (round % 14 == 0) imprint->table.assign(SynthDesignRuntime::imprintSize, 0.01);
      imprint->mix = 0.5;
      engine.post(SynthRendererCommand::install(std::move(imprint)));
    }
    if (round % 11 == 0) engine.post(SynthRendererCommand::startPerformance(performanceFor(round)));
    if (round % 13 == 0) {
      // Another track selected, playing the drum kit.
      engine.post(SynthRendererCommand::install(SynthStudioEdit::make(SynthStudioEdit::Kind::select, round % 4)));
      auto sound = SynthStudioEdit::make(SynthStudioEdit::Kind::trackSound, round % 4);
      sound->prepareSound(defaultSynthParameters(), QStringLiteral("drumKit"));
      // sounds has to follow every trackSound edit, because the restore below prepares the tracks'
      // runtimes from it.
      sounds[round % 4] = defaultSynthParameters();
      engine.post(SynthRendererCommand::install(std::move(sound)));
      auto drums = SynthStudioEdit::make(SynthStudioEdit::Kind::trackDrums, round % 4);
      drums->drumStyle = static_cast<SynthDrumStyle>(round % 8);
      drums->drumVariation = 0.5;
      drums->drumKitSeed = static_cast<std::uint32_t>(round);
      engine.post(SynthRendererCommand::install(std::move(drums)));
      // A track with an effect chain, whose readouts each block publishes.
      SynthParameters chained = defaultSynthParameters();
      chained.design = designFor(round);
      auto effects = SynthStudioEdit::make(SynthStudioEdit::Kind::trackSound, (round + 1) % 4);
      effects->prepareSound(chained, QStringLiteral("aetherGlass"));
      sounds[(round + 1) % 4] = chained;
      engine.post(SynthRendererCommand::install(std::move(effects)));
    }
    if (round % 17 == 0) engine.post(SynthRendererCommand::simple(SynthRendererCommand::Kind::stopPerformance));
    if (round % 29 == 0) {
      // A texture given to a track and taken away while its keys play it.
      auto textured = SynthStudioEdit::make(SynthStudioEdit::Kind::trackTexture, round % 4);
      if (round % 58 == 0) textured->texture = texture;
      engine.post(SynthRendererCommand::install(std::move(textured)));
      auto sound = SynthStudioEdit::make(SynthStudioEdit::Kind::trackSound, round % 4);
      sound->prepareSound(defaultSynthParameters(), QStringLiteral("micSample"));
      sounds[round % 4] = defaultSynthParameters();
      engine.post(SynthRendererCommand::install(std::move(sound)));
    }
    if (round % 19 == 0) {
      // A piano-roll edit's new store and a quantize change.
      auto notes = SynthStudioEdit::make(SynthStudioEdit::Kind::trackNotes, round % 4);
      notes->notes = std::make_shared<SynthNoteStorage>(
          std::vector<SynthTrackNote>{{0.5, 1, 1, 9, static_cast<std::uint8_t>(50 + round % 20), 90, 0, 0}});
      // Pages past its one note, given back by the trim.
      notes->notes->addPage();
      notes->notes->addPage();
      notes->contentEnd = 1.5;
      engine.post(SynthRendererCommand::install(std::move(notes)));
      auto trim = SynthStudioEdit::make(SynthStudioEdit::Kind::trimNotes, round % 4);
      // Room for the two spare pages is reserved here, so the render thread can hand them over
      // without growing the vector. The trim must follow the trackNotes edit that brought those
      // pages.
      trim->pages.reserve(2);
      engine.post(SynthRendererCommand::install(std::move(trim)));
      auto quantize = SynthStudioEdit::make(SynthStudioEdit::Kind::trackQuantization, round % 4);
      quantize->quantization = {round % 2 == 0, SynthQuantizeGrid::eighth, 0.5};
      engine.post(SynthRendererCommand::install(std::move(quantize)));
    }
    if (round % 31 == 0) {
      // The studio plays its tracks' notes, each with its own design: first,
      // as the service does, what the idle trim took is made again.
      auto restore = SynthStudioEdit::make(SynthStudioEdit::Kind::switchOn);
      restore->keepsRuntimes.fill(true);
      for (int track = 0; track < SynthTrackStudio::trackCount; ++track)
        restore->prepareSwitchOn(track, sounds[static_cast<std::size_t>(track)], true);
      engine.post(SynthRendererCommand::install(std::move(restore)));
      engine.post(SynthRendererCommand::install(SynthStudioEdit::make(SynthStudioEdit::Kind::togglePlayback)));
    }
    if (round % 23 == 0) {
      // Off, the tracks give up their runtimes, lines and echoes; on, they
      // get them back, made here.
      engine.post(SynthRendererCommand::acceptsInput(false, nullptr));
      // The order matters: the input is refused and the tracks are switched off before new delay
      // lines and runtimes are posted, so the engine passes through the empty state and is then
      // supplied again.
      engine.post(SynthRendererCommand::install(SynthStudioEdit::make(SynthStudioEdit::Kind::switchOff)));
      engine.post(SynthRendererCommand::acceptsInput(true, std::make_unique<SynthDelayLines>()));
      auto on = SynthStudioEdit::make(SynthStudioEdit::Kind::switchOn);
      SynthParameters chained = defaultSynthParameters();
      chained.design = designFor(round);
      for (int track = 0; track < SynthTrackStudio::trackCount; ++track) on->prepareSwitchOn(track, chained, false);
      engine.post(SynthRendererCommand::install(std::move(on)));
    }
    // Every other trim carries room for the lines of bypassed effects and
    // those of the tracks.
    std::unique_ptr<SynthEffectMemory> memory;
    if (round % 2 == 1) {
      memory = std::make_unique<SynthEffectMemory>();
      // designFor makes three effects, so room for four lines means that the render thread can
      // push them without an allocation. Even rounds send no memory at all.
      memory->lines.reserve(4);
      for (auto& lines : memory->trackLines) lines.reserve(4);
    }
    engine.post(SynthRendererCommand::trimIdleEffectMemory(std::move(memory)));
    engine.post(
        SynthRendererCommand::note(SynthMIDIMessage::noteOff(5, static_cast<std::uint8_t>(40 + round % 40), 0)));
    (void)engine.readout();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Commands are consumed by rendering, so the queue must be empty before mainDone allows it to
  // stop. Otherwise the last ones could stay behind and the check of waitingCommands would fail.
  while (engine.waitingCommands() > 0 && !rendered.load()) {
    engine.collect();
    std::this_thread::yield();
  }
  mainDone.store(true);
  // The audio thread goes first: it cannot end before the MIDI is sent, and its end sets the flag
  // that the capture loop waits for.
  audio.join();
  midi.join();
  capture.join();
  // Picks up what the final blocks returned after the loop above had already seen an empty queue.
  engine.collect();

  EXPECT_GE(framesMade, leastFrames);
  EXPECT_EQ(engine.waitingCommands(), 0u);
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);
  // The last chained track's three units reached the main thread.
  const auto& chains = engine.readout().trackEffects;
  // Three is the number of effects designFor puts in a chain, so a full chain has been published
  // by the render thread.
  EXPECT_TRUE(std::ranges::any_of(chains, [](const SynthChainReadout& chain) { return chain.count == 3; }));
}

// A sample take as the capture's thread fills it while the designer's meter
// reads it: more than eight seconds arrive, eight are kept, and a chunk of
// another format ends the take.
TEST(SynthRealtime, ASampleTakeFillsOnTheCaptureThreadWithoutAllocatingOrLocking) {
  SynthTakeBuffer buffer;
  RecorderPCMChunk chunk;
  chunk.sampleRate = 48'000;
  chunk.channelCount = 2;
  chunk.pcm16Interleaved = QByteArray(480 * 2 * 2, '\x10');
  RecorderPCMChunk mono = chunk;
  mono.channelCount = 1;
  RecorderLevelSample level;
  level.squareSum = 0.25;
  level.sampleCount = 1;
  std::atomic<bool> done{false};
  const RealtimeCounts before;
  std::thread capture([&] {
    // Marks this thread as one whose allocations, frees and locks are counted; without it the
    // zeros below would prove nothing.
    const RealtimeAudioScope realtime;
    // 900 blocks of 480 frames are 9 seconds, so the buffer is full after 800 and the last 100
    // meet a full take.
    for (int block = 0; block < 900; ++block) {
      buffer.append(chunk);
      buffer.setLevel(level);
    }
    buffer.append(mono);
    done.store(true);
  });
  double seconds = 0;
  while (!done.load()) {
    // Polling while the other thread appends makes reader and writer overlap; the value itself is
    // not checked.
    seconds = std::max(seconds, buffer.seconds());
    std::this_thread::yield();
  }
  capture.join();
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0);
  EXPECT_EQ(realtimeFrees.load() - before.frees, 0);
  EXPECT_EQ(realtimeLocks.load() - before.locks, 0);
  EXPECT_TRUE(buffer.isFull());
  EXPECT_EQ(buffer.seconds(), 8.0);
  // The level is the root of the mean square: sqrt(0.25 / 1) = 0.5.
  EXPECT_EQ(buffer.level(), 0.5);
  const SynthRecordedTake take = buffer.take();
  EXPECT_EQ(take.sampleRate, 48'000);
  EXPECT_EQ(take.channels, 2);
  ASSERT_EQ(take.samples.size(), 8u * 48'000 * 2);
  // Two bytes of 0x10 make the sample 0x1010, or 4,112, and divided by 32,768 that is exactly
  // representable as a float, so equality is fair.
  EXPECT_EQ(take.samples.front(), float(0x1010) / 32768.0f);
  EXPECT_EQ(take.samples.back(), float(0x1010) / 32768.0f);

  SynthTakeBuffer changed;
  changed.append(chunk);
  changed.append(mono);
  changed.append(chunk);
  EXPECT_TRUE(changed.isFull()) << "a new format ends the take";
  // Of the three chunks only the first counts. The stereo chunk after the mono one would have
  // fitted but is refused, since a take that has ended does not resume.
  EXPECT_EQ(changed.take().samples.size(), 480u * 2);
}

}  // namespace
