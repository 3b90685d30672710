#pragma once
// What a chat message asks of the media tools, by fixed English and
// Japanese patterns over its words: a piece of music, a whole video, a
// picture edit, or ordinary chat. A short confirmation takes its meaning
// from the user's last six earlier messages. Stateless; any thread (the
// compiled patterns are made once and only read).
#include "app/assistant/chat/AIMediaRequestClassifying.h"

namespace Orvanta {

enum class AIRequestIntent { mediaCreation, videoEditing, imageEditing, ordinaryChat };

// `history` oldest first.
AIRequestIntent classifyRequestIntent(const QString& text, const QStringList& history);

class AIRequestIntentClassifier final : public AIMediaRequestClassifying {
 public:
  AIMediaRequestKind mediaRequestKind(const QString& text, const QStringList& previousUserTexts) const override;
};

}  // namespace Orvanta
