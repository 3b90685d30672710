#pragma once
// What the module launcher remembers: favourite and recently used module
// identifiers (a built-in kind's identifier or "created:" + UUID), each kept
// under its own settings key as an array of strings. Pure; any thread.
#include <QStringList>

#include "app/platform/text/TextEquivalence.h"

namespace Orvanta {

struct ModuleDiscoveryPreferences {
  static constexpr qsizetype maximumFavorites = 64;
  static constexpr qsizetype maximumRecent = 8;

  QStringList favorites;
  QStringList recent;

  // Stored identifiers made usable: empty ones and ones of more than 128
  // UTF-8 bytes are skipped, each identifier is kept once, in order, and at
  // most `limit` of them.
  static QStringList sanitizedIDs(const QStringList& ids, qsizetype limit);

  // Removes every occurrence of `id` when it is a favourite; otherwise
  // appends it while fewer than maximumFavorites are kept.
  void toggleFavorite(const QString& id);
  // Moves `id` to the front of `recent` (once) and keeps maximumRecent.
  void recordRecent(const QString& id);

  friend bool operator==(const ModuleDiscoveryPreferences& a, const ModuleDiscoveryPreferences& b) {
    return canonicallyEquivalent(a.favorites, b.favorites) && canonicallyEquivalent(a.recent, b.recent);
  }
};

}  // namespace Orvanta
