#pragma once
// What the AI Workspace's file tools fail with: the service's own refusals,
// each with its fixed text, or the file system's error passed on unchanged.
// Plain values; any thread.
#include <QString>

#include <expected>
#include <optional>
#include <system_error>
#include <variant>

namespace Orvanta {

struct AIWorkspaceError {
  enum class Kind {
    missingField,
    invalidPath,
    unsupportedFileType,
    projectNotFound,
    fileNotFound,
    fileTooLarge,
    destinationExists,
    invalidGeneratedImage,
    generatedImageTooLarge,
    imageGenerationHandledBySession,
    compactionHandledBySession,
    appDataHandledBySession,
    userMemoryHandledBySession,
  };

  Kind kind = Kind::invalidPath;
  QString field;  // missingField only: "project", "path", "destinationPath" or "content"

  static AIWorkspaceError missingField(QString name) { return {Kind::missingField, std::move(name)}; }
  static AIWorkspaceError of(Kind kind) { return {kind, {}}; }
  friend bool operator==(const AIWorkspaceError&, const AIWorkspaceError&) = default;
};

QString message(const AIWorkspaceError& error);

using AIWorkspaceFailure = std::variant<AIWorkspaceError, std::error_code>;
QString message(const AIWorkspaceFailure& failure);

template <typename T>
using AIWorkspaceResult = std::expected<T, AIWorkspaceFailure>;

inline std::unexpected<AIWorkspaceFailure> workspaceRefusal(AIWorkspaceError::Kind kind) {
  return std::unexpected(AIWorkspaceFailure(AIWorkspaceError::of(kind)));
}
inline std::unexpected<AIWorkspaceFailure> workspaceSystemError(std::error_code error) {
  return std::unexpected(AIWorkspaceFailure(error));
}

// A tool call's field that counts as missing: absent, or white space only.
inline bool isBlankField(const std::optional<QString>& field) { return !field || field->trimmed().isEmpty(); }

// Text that is not UTF-8: reported like a file system error, since it is
// the file's content that cannot be read.
const std::error_category& workspaceTextCategory();
std::error_code notUTF8TextError();

}  // namespace Orvanta
