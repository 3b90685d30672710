/*
 * Builds a complete engine definition in memory and wraps its JSON encoding in a recipe with a
 * single component. The kind passed in selects one of two branches, which fill in the controls,
 * bindings and program variables; both share the seed and the start of the program.
 */
#include "app/native-engines/ModuleNativeEngineSamples.h"

namespace Orvanta {

namespace {

using Program = ModuleProgram;

Program sampleBehavior() {
  Program behavior;
  behavior.mode = "app";
  behavior.camera = Program::Camera{{"", 0.45}, {"", 0.35}};
  return behavior;
}

}  // namespace

ModuleNativeEngine nativeEngineSample(const QString& kind) {
  ModuleNativeEngine engine;
  engine.seed = 7319;
  Program behavior = sampleBehavior();
  if (kind == u"racing") {
    engine.kind = "racing";
    engine.preset = "canyon";
    engine.parameters = {{"players", 2}, {"opponents", 2}};
    engine.controls = {{"weight", "Vehicle weight", "mass"}, {"suspension", "Suspension", "stiffness"}};
    engine.bindings = {{"victory", "outcome"}};
    behavior.variables = {{"engine_distance", "Distance", 0, 0, 10000, false},
                          {"checkpoints", "Checkpoints", 0, 0, 1000, false},
                          {"victory", "", 0, -1, 1, false}};
    // Both rules run on the checkpoint event, so victory is tested only there, against the
    // engine_distance written just before the event is sent. A checkpoint at 790 m leaves victory
    // at 0 and the next one at 850 m sets it to 1, which the binding above carries to "outcome".
    behavior.rules = {{"engine:checkpoint", {"", 0}, "always", {"", 0}, "checkpoints", "add", {"", 1}},
                      {"engine:checkpoint", {"engine_distance", 0}, "greaterOrEqual", {"", 800}, "victory", "set",
                       {"", 1}}};
  } else {
    engine.kind = kind.toStdString();
    engine.preset = "Pads";
    engine.controls = {{"color", "Color", "brightness"}, {"movement", "Movement", "motion"}, {"space", "Space", "space"}};
    for (int note : {48, 52, 55, 60})
      engine.buttons.push_back({"note_" + std::to_string(note), "Note " + std::to_string(note), "note", double(note)});
    engine.bindings = {{"cutoff", "cutoff"}};
    engine.effects = {{"reverb", 0.35, 0.4, 0.5}};
    // The final true marks the variable as an input, so a change of the bound "cutoff" parameter
    // goes through the program first and reaches the sound from there.
    behavior.variables = {{"cutoff", "Filter cutoff", 0.7, 0, 1, true}};
  }
  engine.behavior = std::move(behavior);
  return engine;
}

ModuleRecipe nativeEngineSampleRecipe(const QString& kind) {
  const bool racing = kind == u"racing";
  const QString title = racing ? QStringLiteral("Canyon rivals") : QStringLiteral("Orbital instrument");
  ModuleRecipe::Component component;
  component.kind = ModuleComponentKind::nativeEngine;
  component.id = QStringLiteral("engine");
  component.title = title;
  component.native = encodeJSON(nativeEngineSample(kind));
  return {9, title,
          racing ? QStringLiteral("Two local players and two opponents race through a native canyon. Reach 800 m to "
                                  "win; checkpoints track progress. Tune weight and suspension before Play.")
                 : QStringLiteral("An original procedural instrument with native effects, editable sound and custom "
                                  "macro controls. Enable audio, then hold a note."),
          {component}};
}

}  // namespace Orvanta
