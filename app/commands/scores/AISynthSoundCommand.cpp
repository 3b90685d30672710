#include "app/commands/scores/AISynthSoundCommand.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "app/commands/scores/AISynthScoreModel.h"
#include "app/commands/scores/AISynthSoundPatch.h"
#include "app/interfaces/synth/SynthInstrumentDesigning.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"

namespace Orvanta {

namespace {

using Reply = AIAppControlResult<QString>;

const QString soundUpdatedReply = QStringLiteral(
    "Sound updated locally. Read synthesizer state or inspect_sound to inspect it; microphone capture was not started.");

constexpr std::array<const char*, 9> soundFamilies{"Unrestricted", "Keys",    "Plucks",      "Bass",       "Pads",
                                                   "Poly & Leads", "Acoustic", "Atmospheres", "Soundscapes"};

AIAppControlError refusal(const QString& text) { return AIAppControlError::invalid(text); }

template <typename E>
QString joinedRawValues(const QString& separator) {
  QStringList names;
  for (const auto value : RawValues<E>::values) names.append(qtext(value));
  return names.join(separator);
}

QString soundControlsText(const SynthInstrumentDesigning& designer) {
  QStringList families;
  for (const char* family : soundFamilies) families.append(QString::fromUtf8(family));
  QStringList effectMeanings;
  for (std::size_t index = 0; index < RawValues<SynthPedalKind>::values.size(); ++index) {
    const auto kind = static_cast<SynthPedalKind>(index);
    effectMeanings.append(rawValueString(kind) + QStringLiteral(": ") + amountLabel(kind) + QStringLiteral(" / ") +
                          characterLabel(kind));
  }
  const QStringList sections{
      QStringLiteral("generate_sound {family?,seed?,character?,movement?,attack_character?,roughness?,"
                     "randomize_effects?:boolean}. Families: ") +
          families.join(QStringLiteral(", ")) +
          QStringLiteral(". Soundscapes/Atmospheres create evolving spectral scenes. true creates a seeded two/three-effect "
                         "rack with randomized kinds, tuning and optional movement; false uses the original matched "
                         "palette. Omission keeps the UI mode. Effect locks still apply."),
      QStringLiteral("configure_visualizer {mode?:terrain/abstract/off,expression?:") +
          joinedRawValues<SynthAbstractExpression>(QStringLiteral("/")) +
          QStringLiteral("}. Visual-only preferences; do not edit the sound or start playback. soundDriven follows source "
                         "structure; manual expressions retain recipe-specific color, geometry and note response. "
                         "Current: ") +
          rawValueString(designer.generatedVisualizer()) + QStringLiteral(", ") +
          rawValueString(designer.abstractExpression()) + QStringLiteral("."),
      QStringLiteral("edit_sound {patch:{...}} merges nested objects; arrays replace. Inspect first."),
      QStringLiteral("synthesis: enabled/generic/mono/legato booleans; attack/decay/release 0.001...8 seconds; "
                     "sustain/sourceBlend/fm/noise/detune/cutoff/resonance/glide 0...1; filterEnvelope -1...1."),
      QStringLiteral("source: structure ") + joinedRawValues<SynthProceduralSource::Structure>(QStringLiteral(", ")) +
          QStringLiteral("; partials 3...6 {ratio:0.5...20,amplitude:0...1,decay:0...30,phase:-pi...pi}, sum amplitudes "
                         "<=1; modulatorRatio 0.25...8; depth 0...1; evolution 0.05...8. articulation "
                         "{strike/body/drift:0...1,strikeRatio:0.5...8,strikeDecay:0.01...4 seconds}. Version 4 adds "
                         "spectralCloud/harmonicCascade/resonantSwarm and optional journey "
                         "{bloom/orbitDepth/ripple/width:0...1,bloomTime:0.1...16 seconds,orbitRate:0.01...2 "
                         "Hz,rippleRate:0.02...8 Hz}; journey requires articulation. Generate first, preserve "
                         "version/seed and unedited fields."),
      QStringLiteral("effects: up to four in order; {kind,mix:0...1,amount:0...1,character:0...1,bypassed:false,"
                     "extra?:0...1,sidechainTrack?:0...3,modulation?:{shape,rate:0...1,depth:0...1,"
                     "beats?:0.25/0.5/1/2/4/8}}. Omitted IDs/defaults are filled locally. amount/character meanings "
                     "by kind:"),
      effectMeanings.join(QStringLiteral("; ")),
      QStringLiteral("routes: up to eight {source,target,depth:-1...1}; source ") +
          joinedRawValues<SynthRouteSource>(QStringLiteral(", ")) + QStringLiteral("; target ") +
          joinedRawValues<SynthRouteTarget>(QStringLiteral(", ")) +
          QStringLiteral(". lfo1/lfo2 and effect modulation shape: ") +
          joinedRawValues<SynthModulationShape>(QStringLiteral(", ")) +
          QStringLiteral("; rate/depth normalized 0...1; optional beats sets tempo sync, null removes sync."),
      QStringLiteral("performance: chordEnabled/arpEnabled booleans; chord ") +
          joinedRawValues<SynthChordKind>(QStringLiteral(", ")) + QStringLiteral("; pattern ") +
          joinedRawValues<SynthArpPattern>(QStringLiteral(", ")) +
          QStringLiteral("; intervals 1...8 semitones each -36...36, inversion 0...7, spread 0...2, strum -0.1...0.1 "
                         "seconds, root 0...11, bpm 30...300, beats 1/12...4, gate .05...1, swing/variation 0...0.5, "
                         "octaves 1...4, steps 1...16 values 0...1. Applies to live input only; compose explicit notes "
                         "for songs."),
      QStringLiteral("sample: retain assetID; mode Layer/Imprint/Ring fusion, blend/start/end/crossfade 0...1 "
                     "(end>start), root MIDI 0...127, tuning -24...24 semitones, attack/release .001...8 seconds, "
                     "reverse/loop/keyTracking booleans. Native import/record supplies audio; no generated asset IDs "
                     "or paths."),
  };
  return sections.join(QLatin1Char('\n'));
}

const AIJSONValue* argument(const AIJSONValue& arguments, const char* key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

bool isFiniteNumber(const AIJSONValue& value) { return value.is_number() && std::isfinite(value.get<double>()); }

AIAppControlResult<std::optional<double>> optionalFiniteNumber(const AIJSONValue& arguments, const char* key) {
  const auto* value = argument(arguments, key);
  if (value == nullptr) return std::optional<double>{};
  if (!isFiniteNumber(*value)) {
    return std::unexpected(refusal(QStringLiteral("Expected finite number: ") + QString::fromUtf8(key)));
  }
  return std::optional<double>{value->get<double>()};
}

AIAppControlResult<std::optional<std::uint64_t>> optionalNonnegativeInt32(const AIJSONValue& arguments,
                                                                           const char* key) {
  const auto number = optionalFiniteNumber(arguments, key);
  if (!number) return std::unexpected(number.error());
  if (!*number) return std::optional<std::uint64_t>{};
  const double value = **number;
  if (value < 0 || value > 2147483647.0 || std::trunc(value) != value) {
    return std::unexpected(refusal(QStringLiteral("Expected nonnegative 32-bit integer: ") + QString::fromUtf8(key)));
  }
  return std::optional<std::uint64_t>{static_cast<std::uint64_t>(value)};
}

Reply generateSound(SynthInstrumentDesigning& designer, const AIJSONValue& arguments) {
  if (auto checked = rejectUnsupportedFields(arguments, {"family", "seed", "character", "movement", "attack_character",
                                                         "roughness", "randomize_effects"});
      !checked) {
    return std::unexpected(checked.error());
  }
  SynthGenerationChoices choices = designer.generationChoices();
  const auto attack = unitInterval(arguments, "attack_character", choices.attackCharacter);
  if (!attack) return std::unexpected(attack.error());
  const auto roughness = unitInterval(arguments, "roughness", choices.roughness);
  if (!roughness) return std::unexpected(roughness.error());
  bool randomize = choices.randomizeEffects;
  if (const auto* value = argument(arguments, "randomize_effects")) {
    if (!value->is_boolean()) return std::unexpected(refusal(QStringLiteral("randomize_effects must be boolean")));
    randomize = value->get<bool>();
  }
  QString family = choices.family;
  if (const auto* value = argument(arguments, "family")) {
    if (!value->is_string()) return std::unexpected(refusal(QStringLiteral("Expected string: family")));
    family = qtext(value->get_ref<const std::string&>());
  }
  if (std::ranges::none_of(soundFamilies, [&](const char* name) { return family == QString::fromUtf8(name); })) {
    return std::unexpected(refusal(QStringLiteral("Unknown sound family")));
  }
  const auto seed = optionalNonnegativeInt32(arguments, "seed");
  if (!seed) return std::unexpected(seed.error());
  const auto character = optionalFiniteNumber(arguments, "character");
  if (!character) return std::unexpected(character.error());
  const auto movement = optionalFiniteNumber(arguments, "movement");
  if (!movement) return std::unexpected(movement.error());
  const double characterValue = character->value_or(choices.character);
  const double movementValue = movement->value_or(choices.movement);
  const auto unit = [](double value) { return std::isfinite(value) && value >= 0 && value <= 1; };
  if (!unit(characterValue) || !unit(movementValue)) {
    return std::unexpected(refusal(QStringLiteral("Seed must be nonnegative; character and movement must be 0...1")));
  }
  choices.attackCharacter = *attack;
  choices.roughness = *roughness;
  choices.randomizeEffects = randomize;
  choices.family = family;
  choices.seed = seed->value_or(choices.seed & 2147483647U);
  choices.character = characterValue;
  choices.movement = movementValue;
  designer.setGenerationChoices(choices);
  if (auto generated = designer.generateFromChoices(*seed); !generated) {
    return std::unexpected(AIAppControlError::unavailable(generated.error()));
  }
  return soundUpdatedReply;
}

Reply configureVisualizer(SynthInstrumentDesigning& designer, const AIJSONValue& arguments) {
  if (auto checked = rejectUnsupportedFields(arguments, {"mode", "expression"}); !checked) {
    return std::unexpected(checked.error());
  }
  QString mode = rawValueString(designer.generatedVisualizer());
  QString expression = rawValueString(designer.abstractExpression());
  for (auto [key, field] : {std::pair{"mode", &mode}, std::pair{"expression", &expression}}) {
    if (const auto* value = argument(arguments, key)) {
      if (!value->is_string()) return std::unexpected(refusal(QStringLiteral("Expected string: ") + QString::fromUtf8(key)));
      *field = qtext(value->get_ref<const std::string&>());
    }
  }
  const auto visualizer = fromRawValue<SynthGeneratedVisualizer>(mode);
  const auto abstract = fromRawValue<SynthAbstractExpression>(expression);
  if (!visualizer || !abstract) {
    return std::unexpected(refusal(QStringLiteral("Unknown visualizer mode or expression; read sound_controls")));
  }
  designer.setVisualizer(*visualizer, *abstract);
  return QStringLiteral("Generated sound visualizer: ") + mode + QStringLiteral(", expression: ") + expression +
         QStringLiteral(". Sound and playback preserved.");
}

// The design as the assistant reads and patches it: the chain that is heard.
SynthSoundDesign designInForce(const SynthInstrumentDesigning& designer) {
  SynthSoundDesign design = designer.currentDesign();
  design.effects = designer.liveEffects();
  return design;
}

Reply inspectSound(const SynthInstrumentDesigning& designer, const AIJSONValue& arguments) {
  if (auto checked = rejectUnsupportedFields(arguments, {}); !checked) return std::unexpected(checked.error());
  const auto bytes = KestrelwoodCore::writeJSON(
      encodeJSON(designInForce(designer)),
      {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::compact, KestrelwoodCore::JSONSlashes::escaped});
  if (!bytes) return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The sound holds a number JSON cannot write")));
  return qtext(*bytes);
}

void commitDesign(SynthInstrumentDesigning& designer, SynthSoundDesign design) {
  SynthParameters parameters = designer.currentParameters();
  parameters.design = std::move(design);
  designer.commit(parameters, true);
}

Reply editSound(SynthInstrumentDesigning& designer, const AIJSONValue& arguments) {
  if (auto checked = rejectUnsupportedFields(arguments, {"patch"}); !checked) return std::unexpected(checked.error());
  const auto* patch = argument(arguments, "patch");
  if (patch == nullptr) return std::unexpected(AIAppControlError::missing(QStringLiteral("patch")));
  auto design = soundDesignApplyingPatch(*patch, designInForce(designer), aiSoundPatchChangedAssetText);
  if (!design) return std::unexpected(design.error());
  commitDesign(designer, std::move(*design));
  return soundUpdatedReply;
}

Reply configureSound(SynthInstrumentDesigning& designer, const AIJSONValue& arguments) {
  const auto* patch = argument(arguments, "patch");
  if (patch == nullptr || !patch->is_object()) return std::unexpected(AIAppControlError::missing(QStringLiteral("patch")));
  const auto bytes = soundPatchBytes(*patch);
  if (!bytes) return std::unexpected(bytes.error());
  auto design = decodeSoundPatchDesign(*bytes);
  if (!design) return std::unexpected(design.error());
  if (!isValid(*design) || design->sample.assetID != designer.currentDesign().sample.assetID) {
    return std::unexpected(
        refusal(QStringLiteral("Invalid patch or changed sample asset; import samples through the native editor")));
  }
  commitDesign(designer, std::move(*design));
  return soundUpdatedReply;
}

}  // namespace

bool isSoundCommand(const QString& command) {
  static const std::set<QString> commands{
      QStringLiteral("sound_controls"), QStringLiteral("inspect_sound"), QStringLiteral("configure_visualizer"),
      QStringLiteral("generate_sound"), QStringLiteral("edit_sound"),    QStringLiteral("undo_sound"),
      QStringLiteral("compare_sound"),  QStringLiteral("configure_sound")};
  return commands.contains(command);
}

AIAppControlResult<QString> handleSoundCommand(SynthInstrumentDesigning* designer, const QString& command,
                                                const AIJSONValue& arguments) {
  if (designer == nullptr || !designer->hasSynthesizer()) {
    return std::unexpected(AIAppControlError::unavailable(QStringLiteral("Synth unavailable")));
  }
  if (command == QLatin1String("sound_controls")) {
    if (auto checked = rejectUnsupportedFields(arguments, {}); !checked) return std::unexpected(checked.error());
    return soundControlsText(*designer);
  }
  if (command == QLatin1String("inspect_sound")) return inspectSound(*designer, arguments);
  if (command == QLatin1String("configure_visualizer")) return configureVisualizer(*designer, arguments);
  if (designer->isLocked()) {
    return std::unexpected(
        AIAppControlError::unavailable(QStringLiteral("Finish recording or importing before editing the sound")));
  }
  if (command == QLatin1String("generate_sound")) return generateSound(*designer, arguments);
  if (command == QLatin1String("edit_sound")) return editSound(*designer, arguments);
  if (command == QLatin1String("undo_sound") || command == QLatin1String("compare_sound")) {
    if (auto checked = rejectUnsupportedFields(arguments, {}); !checked) return std::unexpected(checked.error());
    if (command == QLatin1String("undo_sound")) {
      if (!designer->canUndo()) return std::unexpected(refusal(QStringLiteral("No sound change to undo")));
      designer->undoLastChange();
    } else {
      if (!designer->hasAlternate()) return std::unexpected(refusal(QStringLiteral("No alternate sound to compare")));
      designer->compareAlternate();
    }
    return soundUpdatedReply;
  }
  if (command == QLatin1String("configure_sound")) return configureSound(*designer, arguments);
  return std::unexpected(refusal(QStringLiteral("Unknown sound command")));
}

}  // namespace Orvanta
