#pragma once
// Whether a composer text asks to switch into the module creator or back
// to chat: the commands "/creator" and "/chat", and short English and
// Japanese requests. Pure; any thread (the patterns are built once).
#include <QString>

#include <optional>

namespace Orvanta {

enum class ModuleCreatorModeRequest { creator, chat };

// None for any other text, and for a text over 240 UTF-8 bytes.
std::optional<ModuleCreatorModeRequest> modeCommand(const QString& text);

}  // namespace Orvanta
