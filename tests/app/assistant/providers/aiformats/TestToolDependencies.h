/*
 * Gives the catalogue, mapping and request tests fixed answers, so their expected texts can be
 * written out in full. installTestToolDependencies fills two process-wide slots, the dependency
 * object and the memory sanitiser, each just when it is empty, so suites can call it repeatedly
 * and in any order. They do so before they read the catalogue, map a call or prepare a request.
 */
#pragma once
// Stand-ins for the scope, score and memory services the catalogue and the
// mapping take from later parts: small fixed schemas, three scope names, a
// preset score, and a sanitiser that refuses anything mentioning "password".
#include <QString>

#include <memory>

#include "app/assistant/providers/AIToolDependencies.h"

namespace OrvantaTest {

class TestToolDependencies : public Orvanta::AIToolDependencies {
 public:
  Orvanta::AIJSONValue appDataScopeSchema() const override {
    Orvanta::AIJSONValue names = Orvanta::AIJSONValue::array({"overview", "tides", "modules"});
    Orvanta::AIJSONValue properties = Orvanta::AIJSONValue::object();
    properties["scope"] = {{"type", "string"}, {"enum", names}};
    properties["scopes"] = {{"type", "array"}, {"minItems", 1}, {"maxItems", 6}, {"items", {{"type", "string"}, {"enum", names}}}};
    // No "required" key is set, which SchemasHoldTheirRequiredListsAndLimits relies on for
    // read_tessarine_data.
    Orvanta::AIJSONValue schema = Orvanta::AIJSONValue::object();
    schema["type"] = "object";
    schema["properties"] = std::move(properties);
    schema["additionalProperties"] = false;
    return schema;
  }
  bool isKnownAppDataScope(const QString& name) const override {
    // " Modules" is known too, but this key stays local: the envelope keeps the caller's spelling.
    const QString key = name.trimmed().toLower();
    return key == u"overview" || key == u"tides" || key == u"modules";
  }
  Orvanta::AIJSONValue synthScoreToolSchema() const override {
    Orvanta::AIJSONValue schema = Orvanta::AIJSONValue::object();
    schema["type"] = "object";
    schema["properties"] = {{"mode", {{"type", "string"}}}, {"bpm", {{"type", "number"}}}};
    schema["required"] = Orvanta::AIJSONValue::array();
    schema["additionalProperties"] = false;
    return schema;
  }
  Orvanta::AIJSONValue synthPresetScoreArguments(Orvanta::AISynthPerformancePreset preset) const override {
    return {{"title", std::string(Orvanta::toolName(preset))}, {"instrument", "concertPiano"}, {"bpm", 60}};
  }
  Orvanta::AIJSONValue canonicalScoreNotes(const Orvanta::AIJSONValue& legacy) const override {
    // Wrapping the input unchanged makes the conversion visible: [1] becomes {"converted":[1]}.
    return {{"converted", legacy}};
  }
};

inline void installTestToolDependencies() {
  if (!Orvanta::hasAIToolDependencies()) Orvanta::installAIToolDependencies(std::make_shared<TestToolDependencies>());
  if (!Orvanta::installedAIMemorySanitiser()) {
    Orvanta::installAIMemorySanitiser([](const QString&, const QString& key, const QString& value, double) {
      // "password" is matched with case, and the length counts after trimming, so "ab " has 2
      // characters and is refused.
      return !value.contains(u"password") && !key.trimmed().isEmpty() && value.trimmed().size() >= 3;
    });
  }
}

}  // namespace OrvantaTest
