#pragma once
// Rules on single recipe fields that other areas apply too: the text rule,
// identifiers, the countdown day and the connection address, and the
// tracker's public-host and settings checks. Pure; any thread.
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <expected>
#include <optional>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"

namespace Orvanta {

// Limits count UTF-8 bytes; without allowsEmpty a blank text fails.
std::expected<void, ModuleCreatorError> validateText(const QString& text, qsizetype limit, bool allowsEmpty);
// Any scalar below U+0020 other than tab and line feed.
bool containsControlCharacters(QStringView text);
// Any scalar outside U+0021...U+007E.
bool containsNonPrintableASCII(QStringView text);
// "^[a-z][a-z0-9_]{0,39}$"
bool isIdentifier(QStringView text);
// The first moment of a real YYYY-MM-DD day from 2000 to 2100 in the zone.
std::optional<QDateTime> countdownDate(const QString& text, const QTimeZone& zone);
// An absolute HTTPS address without credentials or a fragment.
std::optional<QUrl> validateConnectionURL(const QString& text);

// A public DNS name: dotted, with a letter, not a reserved last label.
bool isPublicHost(const QString& host);
// A short query and a refresh interval of 5 minutes (with a connection) or
// 1 hour (without) up to 7 days.
std::expected<void, ModuleCreatorError> validate(const ModuleTracker& tracker,
                                                 const std::optional<ModuleRecipe::Connection>& connection);

}  // namespace Orvanta
