/*
 * Turns a loosely written instrument name into an enum value in three steps: the exact raw value,
 * then a letters-only comparison with the raw and display names of the declared cases, then a
 * fixed alias table. The first hit wins, so an alias counts only when no case's own name fits.
 */
#include "app/commands/control/AISynthInstrumentNames.h"

#include <map>

#include "app/assistant/providers/AIText.h"

namespace Orvanta {

std::optional<SynthInstrument> synthInstrument(const QString& name) {
  if (const auto exact = fromRawValue<SynthInstrument>(name)) return exact;
  const QString key = lettersOnly(name);
  // A name without letters stops here, before an empty key can be compared.
  if (key.isEmpty()) return std::nullopt;
  for (const SynthInstrument instrument : declaredCases<SynthInstrument>()) {
    if (lettersOnly(rawValueString(instrument)) == key || lettersOnly(displayName(instrument)) == key) {
      return instrument;
    }
  }
  using enum SynthInstrument;
  // Keys must be written as lettersOnly gives them, or they are never found: "e_piano" arrives as
  // "epiano".
  static const std::map<QString, SynthInstrument> aliases{
      {"piano", concertPiano},       {"grand", concertPiano},        {"grandpiano", concertPiano},
      {"acousticpiano", concertPiano}, {"concertgrandpiano", concertPiano}, {"epiano", electricPiano},
      {"electricgrand", electricPiano}, {"electricgrandpiano", electricPiano}, {"guitar", nylonGuitar},
      {"acousticguitar", nylonGuitar}, {"classicalguitar", nylonGuitar}, {"cello", warmCello},
      {"strings", warmCello},        {"brass", brassEnsemble},       {"horns", brassEnsemble},
      {"organ", tidalOrgan}};
  if (const auto alias = aliases.find(key); alias != aliases.end()) return alias->second;
  return std::nullopt;
}

}  // namespace Orvanta
