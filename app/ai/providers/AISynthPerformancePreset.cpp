/*
 * Ties each built-in performance to its tool name and two aliases, and finds a performance from
 * any of them. Both directions read the same table, so a new preset needs its row there and a
 * place in allAISynthPerformancePresets to be found.
 */
#include "app/ai/providers/AISynthPerformancePreset.h"

#include <array>

#include "app/ai/providers/AIText.h"

namespace Orvanta {

namespace {

using Names = std::array<const char*, 3>;

Names names(AISynthPerformancePreset preset) {
  switch (preset) {
    case AISynthPerformancePreset::clairDeLuneOpening:
      return Names{"clair_de_lune_opening", "clair de lune", "debussy clair de lune"};
    case AISynthPerformancePreset::chopinNocturneOpening:
      return Names{"chopin_nocturne_op9_no2_opening", "chopin nocturne", "nocturne op 9 no 2"};
    case AISynthPerformancePreset::bachPreludeCMajor:
      return Names{"bach_prelude_c_major", "bach prelude", "prelude in c major"};
    case AISynthPerformancePreset::moonlightSonataOpening:
      return Names{"moonlight_sonata_opening", "moonlight sonata", "beethoven moonlight"};
  }
  return {};
}

}  // namespace

// Index 0 must stay the tool name; the view outlives the temporary array because it points at a
// string literal.
std::string_view toolName(AISynthPerformancePreset preset) { return names(preset)[0]; }

std::optional<AISynthPerformancePreset> synthPerformancePresetFromName(const QString& name) {
  const QString key = lettersOnly(name);
  for (const auto preset : allAISynthPerformancePresets) {
    for (const char* candidate : names(preset)) {
      // Both sides go through lettersOnly, so they are compared in the same form; on a tie the
      // earlier preset wins.
      if (lettersOnly(QString::fromUtf8(candidate)) == key) return preset;
    }
  }
  return std::nullopt;
}

}  // namespace Orvanta
