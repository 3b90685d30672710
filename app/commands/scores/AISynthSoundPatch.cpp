/*
 * Turns JSON instrument settings into a synthesizer sound. applyInstrumentSpec works on a copy of
 * the current sound in a fixed order: generation, named instrument, patch, macros, so each later
 * step sees what the earlier ones left. A patch travels through soundDesignApplyingPatch: its
 * effect and route elements are completed over defaults, the current design is encoded to JSON,
 * the two are merged, and the merged coding is written to bytes, measured, parsed and decoded into
 * a fresh design that must pass validation. Each step hands back either a value or a refusal, and
 * the first refusal ends the work with the caller's sound untouched.
 */
#include "app/commands/scores/AISynthSoundPatch.h"

#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/commands/scores/AISynthScoreModel.h"
#include "app/platform/text/GraphemeText.h"
#include "app/synth/sound-design/SynthRandomEffects.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "app/synth/sound-design/SynthSoundGenerator.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

AIAppControlError patchRefusal(const QString& text) { return AIAppControlError::invalid(text); }

// One refusal text serves every value here that has to be an object: a patch, an effect, a route,
// "generate" and "macros".
const QString& notAnObjectText() {
  static const QString text = QStringLiteral("Score event must be an object");
  return text;
}

std::string newIdentifierText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

// The coding of a new route, the base every route element merges into.
AIJSONValue defaultRouteObject() {
  // These four names are also the only ones a route element may use, because mergePatch refuses a
  // name its base lacks. An element {"depth": 0.5} becomes a route from lfo1 to cutoff with depth
  // 0.5 and a new identifier, while an element with its own "id" keeps that one.
  AIJSONValue route = AIJSONValue::object();
  route["id"] = newIdentifierText();
  route["source"] = std::string(rawValue(SynthRouteSource::lfo1));
  route["target"] = std::string(rawValue(SynthRouteTarget::cutoff));
  route["depth"] = 0.2;
  return route;
}

// A patch's "effects" or "routes": at most `limit` elements, each completed.
template <typename Complete>
AIAppControlResult<AIJSONValue> completedElements(const AIJSONValue& patch, const char* key, std::size_t limit,
                                                  const QString& tooMany, Complete complete) {
  // The count is checked before any element is completed, and the first element that fails refuses
  // the whole list, so a caller never gets a partly completed array.
  const auto elements = scoreEventArray(patch, key);
  if (!elements) return std::unexpected(elements.error());
  if (elements->size() > limit) return std::unexpected(patchRefusal(tooMany));
  AIJSONValue completed = AIJSONValue::array();
  for (const auto& element : *elements) {
    auto one = complete(element);
    if (!one) return std::unexpected(one.error());
    completed.push_back(std::move(*one));
  }
  return completed;
}

}  // namespace

AIAppControlResult<void> rejectUnsupportedFields(const AIJSONValue& object, const std::set<std::string>& allowed) {
  // A value that is not an object passes, so a caller that needs an object has to check for one
  // itself.
  if (!object.is_object()) return {};
  std::vector<std::string> names;
  names.reserve(object.size());
  for (const auto& [name, value] : object.items()) names.push_back(name);
  // Sorting makes the refusal name the same field however the object orders its members: with
  // "zeta" and "alpha" both unsupported, "alpha" is reported.
  std::ranges::sort(names);
  for (const auto& name : names) {
    if (!allowed.contains(name)) {
      return std::unexpected(patchRefusal(QStringLiteral("Unsupported field: ") + qtext(name)));
    }
  }
  return {};
}

// The base is taken by value and edited in place, so a refusal halfway through loses only this
// copy. Patching {"lfo1": {"beats": 2}} descends into lfo1, changes beats and leaves the other
// lfo1 members as they were.
AIAppControlResult<AIJSONValue> mergePatch(const AIJSONValue& patch, AIJSONValue base) {
  for (const auto& [name, value] : patch.items()) {
    const auto found = base.find(name);
    if (found == base.end()) {
      return std::unexpected(patchRefusal(QStringLiteral("Unknown patch field %1; inspect the current patch first")
                                              .arg(qtext(name))));
    }
    // Only an object over an object merges. An object over null, or an array over an array,
    // replaces the old value whole, so names inside it are not compared with the base here; that
    // is why list elements are completed before the merge.
    if (value.is_object() && found->is_object()) {
      auto merged = mergePatch(value, std::move(*found));
      if (!merged) return std::unexpected(merged.error());
      *found = std::move(*merged);
    } else {
      *found = value;
    }
  }
  return base;
}

// Completes one effect by merging it over a default effect of the same kind. The kind is settled
// first because the base is built from it; the other members the element names are then checked by
// mergePatch against that base.
AIAppControlResult<AIJSONValue> normalizedEffect(const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(patchRefusal(notAnObjectText()));
  const auto kindMember = value.find("kind");
  std::optional<SynthPedalKind> kind;
  if (kindMember != value.end()) {
    const bool shortText =
        kindMember->is_string() && graphemeCount(qtext(kindMember->get_ref<const std::string&>())) <= 200;
    // Only a kind that is present but not short text gets this refusal. A missing kind and an
    // unknown name both fall through to the next one.
    if (!shortText) return std::unexpected(patchRefusal(QStringLiteral("kind must be text of at most 200 characters")));
    kind = fromRawValue<SynthPedalKind>(std::string_view(kindMember->get_ref<const std::string&>()));
  }
  if (!kind) return std::unexpected(patchRefusal(QStringLiteral("Effect requires a valid kind")));
  SynthPedalSettings effect;
  effect.kind = *kind;
  effect.id = QUuid::createUuid();
  AIJSONValue base = encodeJSON(effect);
  // mergePatch accepts only names the base holds, so these optional members are put in as null to
  // make them patchable.
  base["extra"] = nullptr;
  base["sidechainTrack"] = nullptr;
  // A complete modulation stands in the base so that a partial one can merge into it:
  // {"modulation": {"beats": 1}} keeps the sine shape and the other values given here.
  AIJSONValue modulation = encodeJSON(SynthEffectModulation{SynthModulationShape::sine, 0.3, 0, std::nullopt});
  modulation["beats"] = nullptr;
  base["modulation"] = std::move(modulation);
  auto merged = mergePatch(value, std::move(base));
  if (!merged) return merged;
  // The modulation above is only a base to merge into. An element that did not mention modulation
  // gets null again, otherwise each completed effect would come out modulated. An explicit null in
  // the element has already replaced the object in the merge.
  if (!value.contains("modulation")) (*merged)["modulation"] = nullptr;
  return merged;
}

std::expected<std::string, AIAppControlError> soundPatchBytes(const AIJSONValue& value) {
  auto bytes = KestrelwoodCore::writeJSON(
      value, {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::compact,
              KestrelwoodCore::JSONSlashes::escaped});
  if (!bytes) return std::unexpected(patchRefusal(QStringLiteral("Sound patch holds a number JSON cannot write")));
  // The limit is inclusive: 32,768 bytes pass and 32,769 are refused.
  if (bytes->size() > aiSoundPatchByteLimit) {
    return std::unexpected(patchRefusal(QStringLiteral("Sound patch exceeds 32 KiB")));
  }
  return std::move(*bytes);
}

// The two failures differ in kind: text that does not parse is an invalid request, while a design
// the decoder turns down is reported as unavailable with the decoder's message.
AIAppControlResult<SynthSoundDesign> decodeSoundPatchDesign(const std::string& bytes) {
  const auto parsed = KestrelwoodCore::parseJSON(bytes);
  if (!parsed) return std::unexpected(patchRefusal(QStringLiteral("Sound patch is not valid JSON")));
  auto design = decodeSynthSoundDesign(*parsed);
  if (!design) return std::unexpected(AIAppControlError::unavailable(qtext(design.error().message())));
  return std::move(*design);
}

AIAppControlResult<SynthSoundDesign> soundDesignApplyingPatch(const AIJSONValue& patch, const SynthSoundDesign& design,
                                                              const QString& changedAssetText) {
  if (!patch.is_object()) return std::unexpected(patchRefusal(notAnObjectText()));
  // The lists are completed in a copy, because the merge replaces arrays whole and could not fill
  // in an element's missing members. It follows that a patch with "effects" or "routes" replaces
  // the entire list: one route sent means one route left.
  AIJSONValue changes = patch;
  if (patch.contains("effects")) {
    auto effects = completedElements(patch, "effects", 4, QStringLiteral("At most four effects per instrument"),
                                     [](const AIJSONValue& element) { return normalizedEffect(element); });
    if (!effects) return std::unexpected(effects.error());
    changes["effects"] = std::move(*effects);
  }
  if (patch.contains("routes")) {
    auto routes = completedElements(
        patch, "routes", 8, QStringLiteral("At most eight modulation routes"),
        [](const AIJSONValue& element) -> AIAppControlResult<AIJSONValue> {
          if (!element.is_object()) return std::unexpected(patchRefusal(notAnObjectText()));
          return mergePatch(element, defaultRouteObject());
        });
    if (!routes) return std::unexpected(routes.error());
    changes["routes"] = std::move(*routes);
  }
  // Optional members the coding leaves out become patchable as null.
  AIJSONValue base = encodeJSON(design);
  for (const char* lfo : {"lfo1", "lfo2"}) {
    if (!base[lfo].contains("beats")) base[lfo]["beats"] = nullptr;
  }
  if (!base.contains("source")) base["source"] = nullptr;
  // Naming the asset is allowed so that a patch may repeat the current one; a different value is
  // caught by the comparison after decoding.
  if (!base["sample"].contains("assetID")) base["sample"]["assetID"] = nullptr;
  const auto merged = mergePatch(changes, std::move(base));
  if (!merged) return std::unexpected(merged.error());
  // The size is measured on the merged design, not on the patch, so a small patch can be refused
  // when the design it lands on is already large.
  const auto bytes = soundPatchBytes(*merged);
  if (!bytes) return std::unexpected(bytes.error());
  auto result = decodeSoundPatchDesign(*bytes);
  if (!result) return result;
  // The comparison uses the decoded design, so it holds whichever way the patch reached the asset.
  // Both conditions share the caller's refusal text.
  if (!isValid(*result) || result->sample.assetID != design.sample.assetID) {
    return std::unexpected(patchRefusal(changedAssetText));
  }
  return result;
}

namespace {

// Family names are matched exactly, case included: "Bass" is accepted and "bass" is refused.
constexpr std::array<const char*, 9> generationFamilies{"Unrestricted", "Keys",     "Plucks",      "Bass",       "Pads",
                                                        "Poly & Leads", "Acoustic", "Atmospheres", "Soundscapes"};

bool isShortText(const AIJSONValue& value) {
  return value.is_string() && graphemeCount(qtext(value.get_ref<const std::string&>())) <= 200;
}

// "generate": a new sound with no base, the generator's own tone values.
AIAppControlResult<SynthParameters> generatedSound(const AIJSONValue& generate) {
  if (!generate.is_object()) return std::unexpected(patchRefusal(notAnObjectText()));
  if (auto checked = rejectUnsupportedFields(generate, {"family", "seed", "character", "movement", "randomize_effects"});
      !checked) {
    return std::unexpected(checked.error());
  }
  QString family = QStringLiteral("Unrestricted");
  if (const auto found = generate.find("family"); found != generate.end()) {
    if (!isShortText(*found)) return std::unexpected(patchRefusal(QStringLiteral("family must be text of at most 200 characters")));
    family = qtext(found->get_ref<const std::string&>());
    if (std::ranges::none_of(generationFamilies, [&](const char* name) { return family == QLatin1String(name); })) {
      return std::unexpected(patchRefusal(QStringLiteral("Unknown generation family")));
    }
  }
  const auto seed = requiredScoreInteger(generate, "seed", 1, 0, 2147483647);
  if (!seed) return std::unexpected(seed.error());
  const auto character = unitInterval(generate, "character", 0.5);
  if (!character) return std::unexpected(character.error());
  const auto movement = unitInterval(generate, "movement", 0.55);
  if (!movement) return std::unexpected(movement.error());
  const auto randomize = songBool(generate, "randomize_effects", false);
  if (!randomize) return std::unexpected(randomize.error());
  // The range check above keeps the seed at 0 or more, so the conversion to unsigned cannot change
  // its value.
  const auto seedValue = static_cast<std::uint64_t>(*seed);
  SynthParameters sound = SynthSoundGenerator::generate(family, seedValue, std::nullopt, *character, *movement);
  // A generated sound without a design has nowhere to hold effects and is returned as it is. The
  // chain takes the same seed, family, character and movement as the sound.
  if (*randomize && sound.design) {
    sound.design->effects = randomEffectChain(seedValue, family, *character, *movement);
  }
  return sound;
}

}  // namespace

// Only a missing member, or a value that is not an object, yields the fallback. A member that is
// present must be a real Boolean, so null, 0 and "true" are refused.
AIAppControlResult<bool> songBool(const AIJSONValue& object, const char* key, bool fallback) {
  if (!object.is_object()) return fallback;
  const auto found = object.find(key);
  if (found == object.end()) return fallback;
  if (!found->is_boolean()) return std::unexpected(patchRefusal(QString::fromUtf8(key) + QStringLiteral(" must be boolean")));
  return found->get<bool>();
}

AIAppControlResult<double> unitInterval(const AIJSONValue& object, const char* key, double fallback) {
  const auto number = requiredScoreNumber(object, key, fallback);
  if (!number) return number;
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
  // well. Both ends are allowed.
  if (!(*number >= 0 && *number <= 1)) {
    return std::unexpected(patchRefusal(QString::fromUtf8(key) + QStringLiteral(" must be 0...1")));
  }
  return number;
}

AIAppControlResult<SynthParameters> applyInstrumentSpec(const AIJSONValue& spec, const SynthParameters& current) {
  SynthParameters result = current;
  if (!spec.is_object() || spec.empty()) return result;
  const auto instrument = spec.find("instrument");
  const auto generate = spec.find("generate");
  const bool generates = generate != spec.end();
  // Checked before anything is generated, since the generator makes melodic sounds and a drum kit
  // takes its own settings.
  if (generates && instrument != spec.end() && instrument->is_string() && instrument->get<std::string>() == "drumKit") {
    return std::unexpected(patchRefusal(QStringLiteral("Use drum_style/drum_seed for drum kits, not melodic generation")));
  }
  if (generates) {
    auto sound = generatedSound(*generate);
    if (!sound) return std::unexpected(sound.error());
    const bool bothDesigned = current.design && sound->design;
    // The current sample moves into the generated design, so generating a sound does not drop the
    // track's sample, and a patch in the same request is compared against that sample's asset.
    // Tuning is carried over too; the rest comes from the generator.
    if (bothDesigned) sound->design->sample = current.design->sample;
    sound->tuningCents = current.tuningCents;
    result = std::move(*sound);
  }
  if (instrument != spec.end()) {
    // Characters as a reader sees them, as a score event's instrument counts them.
    if (!instrument->is_string() || graphemeCount(qtext(instrument->get_ref<const std::string&>())) > 200) {
      return std::unexpected(patchRefusal(QStringLiteral("instrument must be text of at most 200 characters")));
    }
    const QString name = qtext(instrument->get_ref<const std::string&>());
    // "drumKit" is accepted without a lookup among the instruments and leaves the sound's own
    // instrument unchanged.
    if (name != QLatin1String("drumKit")) {
      const auto known = fromRawValue<SynthInstrument>(name);
      if (!known) return std::unexpected(patchRefusal(QStringLiteral("Unknown instrument ") + name));
      result.instrument = *known;
      // A named instrument plays its own source unless one is generated.
      if (!generates && result.design) {
        result.design->source.reset();
        result.design->synthesis.generic = false;
      }
    }
  }
  if (const auto patch = spec.find("patch"); patch != spec.end()) {
    // The patch applies to the design as generation and the instrument name left it, or to a
    // default design when the sound has none.
    auto design = soundDesignApplyingPatch(*patch, result.design.value_or(SynthSoundDesign{}), aiSoundPatchChangedAssetText);
    if (!design) return std::unexpected(design.error());
    result.design = std::move(*design);
  }
  if (const auto macros = spec.find("macros"); macros != spec.end()) {
    if (!macros->is_object()) return std::unexpected(patchRefusal(notAnObjectText()));
    if (auto checked =
            rejectUnsupportedFields(*macros, {"brightness", "texture", "motion", "space", "gain", "tuning_cents"});
        !checked) {
      return std::unexpected(checked.error());
    }
    // The current value serves as each macro's fallback, so a macro that is not named keeps its
    // setting. {"gain": 0.4} changes the master gain and leaves the other four as they are.
    for (auto [key, field] : {std::pair{"brightness", &result.brightness}, std::pair{"texture", &result.texture},
                              std::pair{"motion", &result.motion}, std::pair{"space", &result.space},
                              std::pair{"gain", &result.masterGain}}) {
      const auto value = unitInterval(*macros, key, *field);
      if (!value) return std::unexpected(value.error());
      *field = *value;
    }
    const auto tuning = requiredScoreNumber(*macros, "tuning_cents", result.tuningCents);
    if (!tuning) return std::unexpected(tuning.error());
    // Both ends are allowed: -100 and 100 pass, 100.5 is refused.
    if (std::abs(*tuning) > 100) return std::unexpected(patchRefusal(QStringLiteral("tuning_cents must be -100...100")));
    result.tuningCents = *tuning;
  }
  return result;
}

}  // namespace Orvanta
