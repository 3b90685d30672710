/*
 * Keeps one short table of names per preset and uses it both ways: the first name is the one given
 * out, and each of them is accepted when a name is parsed.
 */
#include "app/assistant/providers/AISynthPerformancePreset.h"

#include <array>

#include "app/assistant/providers/AIText.h"

namespace Orvanta {

namespace {

// The raw value first; empty places are null.
using Names = std::array<const char*, 4>;

Names names(AISynthPerformancePreset preset) {
  switch (preset) {
    case AISynthPerformancePreset::clairDeLuneOpening:
      return Names{"clair_de_lune_opening", "clair de lune", "ravesh clair de lune"};
    case AISynthPerformancePreset::varnelNocturneOpening:
      // The earlier raw value stays understood.
      return Names{"chopin_nocturne_op9_no2_opening", "varnel_nocturne_op9_no2_opening", "varnel nocturne",
                   "nocturne op 9 no 2"};
    case AISynthPerformancePreset::tolmPreludeCMajor:
      return Names{"bach_prelude_c_major", "tolm_prelude_c_major", "tolm prelude", "prelude in c major"};
    case AISynthPerformancePreset::moonlightSonataOpening:
      return Names{"moonlight_sonata_opening", "moonlight sonata", "orlund moonlight"};
  }
  return {};
}

}  // namespace

std::string_view toolName(AISynthPerformancePreset preset) { return names(preset)[0]; }

std::optional<AISynthPerformancePreset> synthPerformancePresetFromName(const QString& name) {
  // Digits drop out with spaces and punctuation, so "Nocturne Op. 9 No. 2" becomes "nocturneopno".
  // Aliases of two presets must therefore differ in their letters, or the earlier preset wins.
  const QString key = lettersOnly(name);
  for (const auto preset : allAISynthPerformancePresets) {
    for (const char* candidate : names(preset)) {
      // The null test skips the unused places of shorter lists. A name without letters matches
      // nothing, since each listed name has some.
      if (candidate && lettersOnly(QString::fromUtf8(candidate)) == key) return preset;
    }
  }
  return std::nullopt;
}

}  // namespace Orvanta
