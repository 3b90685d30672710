#pragma once
// The switch that puts the hosted vocabulary catalogue in place of
// AI-written cards. Read anew on every call; any thread.
namespace Orvanta::VocabularyCatalog {

// TESSARINE_VOCABULARY_ENABLED set to exactly "true". Without the variable,
// the application's own packaged switch, which a Linux build does not carry:
// false.
bool isEnabled();

}  // namespace Orvanta::VocabularyCatalog
