#pragma once
// The switch that puts the hosted vocabulary catalogue in place of
// AI-written cards. Read anew on every call; any thread.
#include <optional>
#include <string_view>

namespace Orvanta::VocabularyCatalog {

// TESSARINE_VOCABULARY_ENABLED set to exactly "true"; without the variable,
// the application's packaged TessarineVocabularyEnabled value (the build's
// ORVANTA_VOCABULARY_ENABLED, false unless set).
bool isEnabled();

// The rule itself: the variable's value when it is set, else the packaged
// value; a packaged value that is absent or not a Boolean gives false.
bool resolveEnabled(const char* variable, std::optional<bool> packaged);
// A packaged value as a Boolean: true/false, on/off, yes/no or 1/0 in any
// letter case; anything else (an empty text included) is none.
std::optional<bool> packagedBoolean(std::string_view text);

}  // namespace Orvanta::VocabularyCatalog
