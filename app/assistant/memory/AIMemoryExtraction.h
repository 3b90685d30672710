#pragma once
// The rule-based facts a user's own message states: the name, preferences,
// projects, decisions and open work. Pure; any thread; never fails.
#include <QList>
#include <QString>

#include "app/assistant/memory/AIMemoryRecords.h"

namespace Orvanta {

// In rule order, and within a rule in text order; nothing at all from a
// message the sensitive-content test flags. Not de-duplicated.
QList<AIMemoryCandidate> memoryCandidates(const QString& userText);

}  // namespace Orvanta
