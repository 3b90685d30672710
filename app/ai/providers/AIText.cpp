/*
 * Strips whitespace from both ends, so blank text comes back empty.
 */
#include "app/ai/providers/AIText.h"

namespace Orvanta {

QString trimmedText(const QString& text) { return text.trimmed(); }

}  // namespace Orvanta
