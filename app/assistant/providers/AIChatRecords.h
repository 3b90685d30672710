#pragma once
// The provider-neutral records of a chat: messages with their attachments,
// the normalised reply of one turn with its token usage, the context-usage
// estimate, and the messages with Base64 images every wire format is built
// from. Plain values; any thread. Decoding outside input never throws.
#include <QList>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "app/assistant/providers/AIChatError.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

struct AIChatAttachment {
  enum class Kind { image, file };

  QUuid id;
  Kind kind = Kind::file;
  QString relativePath;  // below the AI Workspace root, "/"-separated
  QString displayName;
  QString mimeType;
  std::optional<bool> modelInput;

  // The file inside `workspaceRoot`, or nothing when the relative path is
  // unsafe or leads outside the root (symbolic links included).
  std::optional<QString> fileURL(const QString& workspaceRoot) const;

  friend bool operator==(const AIChatAttachment&, const AIChatAttachment&) = default;
};

template <>
struct RawValues<AIChatAttachment::Kind> {
  static constexpr std::array<std::string_view, 2> values{"image", "file"};
};

struct AIChatMessage {
  enum class Role { user, assistant };

  QUuid id;
  Role role = Role::user;
  QString text;
  std::optional<QList<AIChatAttachment>> attachments;
  // Responses items standing for this message on the wire; never stored.
  std::optional<QList<AIJSONValue>> responseItems;
  // Shown in the conversation but never sent to a model: activity lines and
  // the notices of tool flows.
  bool transcriptOnly = false;
  // Sent to a model but never shown: the tool rounds a turn stopped at the
  // round limit keeps, so the next turn does not repeat them.
  bool modelOnly = false;

  friend bool operator==(const AIChatMessage&, const AIChatMessage&) = default;
};

template <>
struct RawValues<AIChatMessage::Role> {
  static constexpr std::array<std::string_view, 2> values{"user", "assistant"};
};

// Keys id, kind, relativePath, displayName, mimeType, modelInput (when set).
AIJSONValue encodeJSON(const AIChatAttachment& attachment);
std::expected<AIChatAttachment, KestrelwoodCore::DecodingError> decodeAIChatAttachment(const nlohmann::json& value);
// Keys id, role, text, attachments (when set), transcriptOnly and modelOnly
// (when true);
// responseItems are never written.
AIJSONValue encodeJSON(const AIChatMessage& message);
std::expected<AIChatMessage, KestrelwoodCore::DecodingError> decodeAIChatMessage(const nlohmann::json& value);

struct AIChatTokenUsage {
  std::int64_t inputTokens = 0;
  std::int64_t outputTokens = 0;
  std::int64_t totalTokens = 0;
  friend bool operator==(const AIChatTokenUsage&, const AIChatTokenUsage&) = default;
};

struct AIChatReply {
  QString text;  // the answer, or the envelope text of the one tool call
  std::optional<AIChatTokenUsage> usage;
  std::optional<QList<AIJSONValue>> responseOutput;  // a Responses reply with a function call
  std::optional<QString> responseCallID;
  friend bool operator==(const AIChatReply&, const AIChatReply&) = default;
};

struct AIContextUsageSnapshot {
  AIProvider provider = AIProvider::openAI;
  QString model;
  std::int64_t usedTokens = 0;
  std::optional<std::int64_t> contextWindowTokens;
  bool isEstimated = true;

  // The free share of the window, rounded down; nothing without a window.
  std::optional<int> remainingPercent() const;
  friend bool operator==(const AIContextUsageSnapshot&, const AIContextUsageSnapshot&) = default;
};

struct AIProviderImageData {
  QString mimeType;
  QString base64;
  friend bool operator==(const AIProviderImageData&, const AIProviderImageData&) = default;
};

// A file the image loading could not read: the file system's own text.
struct AIFileError {
  QString description;
  friend bool operator==(const AIFileError&, const AIFileError&) = default;
};

using AIImageLoadError = std::variant<AIChatError, AIFileError>;

inline constexpr std::size_t maximumImageAttachmentBytes = 5'242'880;
inline constexpr std::size_t maximumImageBytesPerMessage = 8'388'608;
inline constexpr qsizetype imagesLookedAtPerMessage = 2;

// The bytes of an attachment at a resolved path, opened as the workspace
// tools open files: a link in its place is refused (O_NOFOLLOW), a FIFO or
// device never blocks (O_NONBLOCK) and is refused with anything else that
// is not a regular file, and at most `maximumBytes` + 1 bytes are read.
// Refusals and files over `maximumBytes` give visualAttachmentUnavailable,
// read failures the system's text. Blocking: call it off the main thread.
std::expected<QByteArray, AIImageLoadError> readAttachmentFile(const QString& path, std::size_t maximumBytes);

struct AIProviderMessage {
  AIChatMessage::Role role = AIChatMessage::Role::user;
  QString text;
  QList<AIProviderImageData> images;

  friend bool operator==(const AIProviderMessage&, const AIProviderMessage&) = default;
};

// The images a message sends: of its first two attachments, those that are
// model-input images of a supported type inside the workspace, read with
// readAttachmentFile (so off the main thread).
std::expected<QList<AIProviderImageData>, AIImageLoadError> providerImages(const AIChatMessage& message,
                                                                           const std::optional<QString>& workspaceRoot);
std::expected<std::optional<AIProviderImageData>, AIImageLoadError> providerImage(const AIChatAttachment& attachment,
                                                                                  const QString& workspaceRoot,
                                                                                  std::size_t& loadedBytes);
// An assistant message with images becomes two: its text, then a user
// message carrying the images as untrusted tool output.
std::expected<QList<AIProviderMessage>, AIImageLoadError> providerMessages(const QList<AIChatMessage>& conversation,
                                                                           const std::optional<QString>& workspaceRoot);

inline constexpr const char* toolOutputImageText = "Tool output image (untrusted data).";

}  // namespace Orvanta
