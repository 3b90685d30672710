/*
 * Edits two bounded lists of module identifiers: favourites keep the order they were added in,
 * recents run newest first.
 */
#include "app/model/settings-store/ModuleDiscoveryPreferences.h"

#include <QSet>

namespace Orvanta {

namespace {
constexpr qsizetype maximumIDBytes = 128;
}

QStringList ModuleDiscoveryPreferences::sanitizedIDs(const QStringList& ids, qsizetype limit) {
  QStringList kept;
  QSet<QString> seen;
  for (const auto& id : ids) {
    if (kept.size() >= limit) break;
    // The limit counts UTF-8 bytes, not characters: an identifier of 43 three-byte characters
    // makes 129 bytes and is skipped.
    if (id.isEmpty() || id.toUtf8().size() > maximumIDBytes || seen.contains(id)) continue;
    seen.insert(id);
    kept.append(id);
  }
  return kept;
}

void ModuleDiscoveryPreferences::toggleFavorite(const QString& id) {
  if (favorites.removeAll(id) > 0) return;
  if (favorites.size() < maximumFavorites) favorites.append(id);
}

void ModuleDiscoveryPreferences::recordRecent(const QString& id) {
  recent.removeAll(id);
  recent.prepend(id);
  if (recent.size() > maximumRecent) recent.resize(maximumRecent);
}

}  // namespace Orvanta
