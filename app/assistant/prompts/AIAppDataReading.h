#pragma once
// Answers a read from a snapshot: one scope, or a batch of one to six, each
// headed as untrusted data. Pure; any thread.
// Failures: an unknown name is AIAppDataError; a batch of the wrong size
// is AIAppControlError::invalid.
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <variant>

#include "app/assistant/chat/AIAppDataPrompting.h"
#include "app/assistant/providers/AIAppControl.h"

namespace Orvanta {

struct AIAppDataError {
  QString unknownScope;  // the name as given; empty for an absent one
  friend bool operator==(const AIAppDataError&, const AIAppDataError&) = default;
};

// "Orvanta does not recognize the app-data scope '<name>'."
QString message(const AIAppDataError& error);

using AIAppDataReadError = std::variant<AIAppDataError, AIAppControlError>;
QString message(const AIAppDataReadError& error);

inline constexpr qsizetype appDataBatchSectionLimit = 4000;

// The header, the capture time in the snapshot's zone, the canonical name and
// the section (or the fixed no-data sentence); never bounded.
std::expected<QString, AIAppDataError> appDataText(const AIAppDataSnapshot& snapshot,
                                                  const std::optional<QString>& scopeName);
// Distinct scopes in first-seen order, each bounded, joined by a blank line.
std::expected<QString, AIAppDataReadError> appDataBatchText(const AIAppDataSnapshot& snapshot,
                                                           const QStringList& scopeNames);

}  // namespace Orvanta
