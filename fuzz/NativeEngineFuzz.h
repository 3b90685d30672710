#pragma once
// One fuzz input through a native engine's readers: as a recipe's `native`
// section (field check, decoding, validation, a written form that checks and
// reads back equal) and as a saved state against the racing sample. Aborts
// when an invariant breaks. Used by the libFuzzer target and by the replay
// test that runs under the sanitizers.
#include <cstdlib>
#include <string_view>

#include <QString>

#include "app/native-engines/ModuleNativeEngineSamples.h"
#include "app/native-engines/ModuleNativeState.h"
#include "core/JSONWriter.h"

namespace OrvantaFuzz {

inline void requireEngine(bool condition) {
  if (!condition) std::abort();
}

inline void fuzzNativeEngine(std::string_view bytes) {
  const auto value = KestrelwoodCore::parseJSON(bytes);
  if (!value) return;
  if (Orvanta::ModuleNativeEngine::checkFields(*value)) {
    if (const auto engine = Orvanta::decodeModuleNativeEngine(*value)) {
      requireEngine(engine->parameters.size() <= 32 && engine->sequence.size() <= 1024 && engine->effects.size() <= 4);
      const bool valid = bool(engine->validate());
      const auto written = Orvanta::encodeJSON(*engine);
      requireEngine(bool(Orvanta::ModuleNativeEngine::checkFields(written)));
      const auto again = Orvanta::decodeModuleNativeEngine(written);
      requireEngine(again && bool(again->validate()) == valid);
      if (valid) requireEngine(*again == *engine && Orvanta::ModuleNativeState::digest(*engine).has_value());
    }
  }
  static const auto racing = Orvanta::nativeEngineSample(QStringLiteral("racing"));
  if (const auto state = Orvanta::decodeModuleNativeState(*value)) {
    if (state->validate(racing)) {
      requireEngine(state->parameters.size() <= 32 && state->values.size() == racing.behavior->variables.size());
      const auto again = Orvanta::decodeModuleNativeState(Orvanta::encodeJSON(*state));
      requireEngine(again && *again == *state);
    }
  }
}

}  // namespace OrvantaFuzz
