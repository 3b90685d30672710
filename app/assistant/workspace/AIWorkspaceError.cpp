/*
 * Turns workspace errors into text for the user and supplies an error code for files that are not
 * UTF-8. The workspace's own errors go through the translation lookup, while system codes bring
 * their own message.
 */
#include "app/assistant/workspace/AIWorkspaceError.h"

#include <QCoreApplication>

namespace Orvanta {

namespace {

// The switch has no default, so compilers can warn when a new kind lacks a text. Limits and file
// types appear here only as words and must be changed together with the checks that enforce them.
const char* englishText(AIWorkspaceError::Kind kind) {
  using Kind = AIWorkspaceError::Kind;
  switch (kind) {
    case Kind::missingField: return "The workspace action is missing '%@'.";
    case Kind::invalidPath: return "The requested workspace path is not allowed.";
    case Kind::unsupportedFileType: return "Orvanta can edit only .md, .txt, .csv, .tsv, .json, .yaml, and .yml files.";
    case Kind::projectNotFound: return "Create the project before accessing its files.";
    case Kind::fileNotFound: return "The requested workspace item does not exist.";
    case Kind::fileTooLarge: return "Editable workspace files are limited to 200,000 bytes.";
    case Kind::destinationExists: return "The destination already exists; Orvanta will not overwrite it.";
    case Kind::invalidGeneratedImage: return "The provider returned unsupported or invalid image data.";
    case Kind::generatedImageTooLarge: return "Generated images are limited to 25 MB.";
    case Kind::imageGenerationHandledBySession: return "Image generation must be handled by the chat session.";
    case Kind::compactionHandledBySession: return "Conversation compaction must be handled by the chat session.";
    case Kind::appDataHandledBySession: return "Orvanta app data must be read by the chat session.";
    case Kind::userMemoryHandledBySession: return "User-conveyed memory must be handled by the chat session.";
  }
  return "";
}

class WorkspaceTextCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "orvanta.workspace.text"; }
  std::string message(int) const override { return "The file is not UTF-8 text."; }
};

}  // namespace

QString message(const AIWorkspaceError& error) {
  // The English text is the translation key.
  QString text = QCoreApplication::translate("AIWorkspaceError", englishText(error.kind));
  // Filled in after the lookup, because the key must still contain the placeholder to be found;
  // translations have to keep it. A field of "path" gives "The workspace action is missing
  // 'path'."
  if (error.kind == AIWorkspaceError::Kind::missingField) text.replace(QStringLiteral("%@"), error.field);
  return text;
}

QString message(const AIWorkspaceFailure& failure) {
  if (const auto* own = std::get_if<AIWorkspaceError>(&failure)) return message(*own);
  return QString::fromStdString(std::get<std::error_code>(failure).message());
}

// Error codes compare their categories by address, so the single static instance is what makes two
// such codes equal.
const std::error_category& workspaceTextCategory() {
  static const WorkspaceTextCategory category;
  return category;
}

// The value is 1 because an error code of 0 tests as no error.
std::error_code notUTF8TextError() { return {1, workspaceTextCategory()}; }

}  // namespace Orvanta
