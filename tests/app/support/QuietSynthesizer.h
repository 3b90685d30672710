/*
 * Commands do nothing here and reads return constants, so the object has no state and calls may
 * come in any order. The three coroutine calls finish at once and report success, which lets code
 * that awaits them run on without sound or files. A suite that expects a setting to be read back
 * must override the setter and its read together.
 */
#pragma once
// A synthesizer service that plays nothing and saves nothing: suites derive
// from it and override only the calls they watch.
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace OrvantaTest {

struct QuietSynthesizer : Orvanta::SynthesizerControlling {
  // Stays 4 after both shiftKeyboardOctave(1) and setKeyboardOctave(6), since neither stores
  // anything.
  int keyboardOctave() const override { return 4; }
  void shiftKeyboardOctave(int) override {}
  Orvanta::SynthInstrument instrument() const override { return Orvanta::SynthInstrument::aetherGlass; }
  void setInstrument(Orvanta::SynthInstrument) override {}
  bool isDrumKitSelected() const override { return false; }
  void pressPreviewNote(int, int) override {}
  void removePressedPreviewNote(int) override {}
  void clearPressedPreviewNotes() override {}
  void sendNoteOff(int, int, int) override {}
  void stopPerformance() override {}
  // With no co_await in the body, the task completes without suspending; the empty braces are the
  // success value of std::expected.
  QCoro::Task<std::expected<void, QString>> perform(Orvanta::SynthPerformance) override { co_return {}; }
  void setTuningCents(double) override {}
  void setBrightness(double) override {}
  void setTexture(double) override {}
  void setMotion(double) override {}
  void setSpace(double) override {}
  void setMasterGain(double) override {}
  void setKeyboardOctave(int) override {}
  void apply(const Orvanta::SynthParameters&) override {}
  void setAIScore(std::optional<Orvanta::AISynthScore>) override {}
  void setLastPerformedScore(std::optional<Orvanta::AISynthScore>) override {}
  void refreshStatus() override {}
  Orvanta::SynthesizerStatus status() const override { return {}; }
  Orvanta::SynthParameters parameters() const override { return {}; }
  // An empty span points at no storage, so there is no array whose lifetime matters.
  std::span<const Orvanta::SynthFactoryPreset> factoryPresets() const override { return {}; }
  bool studioBusy() const override { return false; }
  void setActive(bool) override {}
  QCoro::Task<std::expected<void, QString>> saveSession(std::filesystem::path) override { co_return {}; }
  // Reports success without looking at the path, so a missing file gives no error here.
  QCoro::Task<std::expected<void, QString>> loadSession(std::filesystem::path) override { co_return {}; }
};

}  // namespace OrvantaTest
