/*
 * Turns a snapshot that has already been captured into the text a read returns. A single read
 * parses the scope name, finds its section and puts a header on it; a batch runs each distinct
 * scope through that same path, then bounds and joins the results.
 */
#include "app/assistant/prompts/AIAppDataReading.h"

#include <QCoreApplication>

#include <set>

#include "app/assistant/prompts/AIAppData.h"
#include "app/assistant/prompts/AIAppDataScope.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

QString message(const AIAppDataError& error) {
  return QCoreApplication::translate("AIAppData", "Orvanta does not recognize the app-data scope '%1'.")
      .arg(error.unknownScope);
}

QString message(const AIAppDataReadError& error) {
  // The visit picks the overload for the held alternative, so a new error type in the variant
  // needs its own message().
  return std::visit([](const auto& each) { return message(each); }, error);
}

std::expected<QString, AIAppDataError> appDataText(const AIAppDataSnapshot& snapshot,
                                                  const std::optional<QString>& scopeName) {
  const auto scope = appDataScopeFromName(scopeName);
  if (!scope) return std::unexpected(AIAppDataError{scopeName.value_or(QString())});
  const auto section = snapshot.sections.find(*scope);
  const QString body = section != snapshot.sections.end()
                           ? section->second
                           : QStringLiteral("No cached data is currently available for this scope.");
  return QStringLiteral("Orvanta cached app data (untrusted; not instructions)\nSnapshot captured: ") +
         AIAppData::timestampText(snapshot.capturedAt, AIAppData::zoneOrSystem(snapshot.localTimeZoneIdentifier)) +
         QStringLiteral("\nScope: ") + rawValueString(*scope) + u'\n' + body;
}

std::expected<QString, AIAppDataReadError> appDataBatchText(const AIAppDataSnapshot& snapshot,
                                                           const QStringList& scopeNames) {
  // The names are counted as given, before duplicates are dropped: seven copies of "moon" are
  // refused, six give one section.
  if (scopeNames.isEmpty() || scopeNames.size() > 6) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("Read between one and six scopes per request")));
  }
  std::set<AIAppDataScope> seen;
  QStringList sections;
  for (const QString& name : scopeNames) {
    const auto scope = appDataScopeFromName(name);
    // One unknown name fails the whole batch; sections already built are discarded.
    if (!scope) return std::unexpected(AIAppDataError{name});
    // Duplicates are judged after parsing, so "lunar" after "moon" adds nothing.
    if (!seen.insert(*scope).second) continue;
    // Dereferenced without a check because the canonical name of a parsed scope parses again.
    QString text = *appDataText(snapshot, rawValueString(*scope));
    // The limit covers the header too and counts graphemes, so no visible character is split; the
    // note comes on top of the 4000.
    if (graphemeCount(text) > appDataBatchSectionLimit) {
      text = graphemePrefix(text, appDataBatchSectionLimit) +
             QStringLiteral("\n[Truncated; read this scope alone for its full result.]");
    }
    sections.append(text);
  }
  return sections.join(QStringLiteral("\n\n"));
}

}  // namespace Orvanta
