#pragma once
// What a chat turn asks of module control before it talks to the model: the
// query that picks the module-control guides (a short follow-up carries the
// earlier requests), the guides for a query, and the round limit they imply.
// Module control implements it; nothing in the program does yet. Tests
// pass fakes.
//
// Thread: main thread. Failures: none (every operation answers).
#include <QString>
#include <QStringList>

namespace Orvanta {

inline constexpr int defaultLocalActionRoundLimit = 12;
inline constexpr int extendedLocalActionRoundLimit = 32;

class AIModuleControlGuidance {
 public:
  virtual ~AIModuleControlGuidance() = default;

  // `text` is the user's trimmed text; `previousUserTexts` oldest first.
  virtual QString guideRoutingQuery(const QString& text, const QStringList& previousUserTexts) const = 0;
  // The heading and the matching guide sections; empty when none match.
  virtual QString moduleControlGuides(const QString& guideQuery) const = 0;
  // 32 for the synthesizer score and video editor guides, else 12.
  virtual int localActionRoundLimit(const QString& guideQuery) const = 0;
};

}  // namespace Orvanta
