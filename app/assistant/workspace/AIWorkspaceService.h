#pragma once
// The AI Workspace: the folder in which the assistant keeps its projects and
// generated images, and beside which the chat session keeps conversations,
// history and memory. The service carries out the assistant's file tools
// strictly inside Projects/<project>/, answers each with the short text the
// model gets back, and refuses the tool calls the chat session runs itself.
//
// Confinement: every path is walked folder by folder from the root with
// O_NOFOLLOW, so a symbolic link anywhere below the root, the last component
// included, is refused rather than followed; regular files linked more than
// once (a hard link may share its content with a file outside) are refused
// by every tool; writes replace files atomically; moves never replace.
//
// Owner: the chat session (through a shared_ptr; the awaited forms keep the
// service alive while they run). Threads: the blocking calls may be made from
// any thread and run one at a time per instance; the main thread uses the
// `...Async` forms, which run them on the thread pool and resume on the main
// thread. Two instances over one folder are not coordinated beyond atomic
// replacement.
// Failures: AIWorkspaceError with its fixed text, or the file system's error
// code unchanged.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/workspace/AIWorkspaceError.h"
#include "app/assistant/workspace/AIWorkspaceFolder.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

inline constexpr std::size_t workspaceTextFileByteLimit = 200'000;
inline constexpr int workspaceProjectNameLimit = 80;
inline constexpr int workspaceListingProjectEntryLimit = 200;
inline constexpr int workspaceListingImageLimit = 50;
inline constexpr std::size_t generatedImageByteLimit = 25 * 1024 * 1024;
inline constexpr std::size_t modelInputImageByteLimit = 5 * 1024 * 1024;
inline constexpr int imageFileStemLimit = 80;

// An item that a tool path names: its folder, opened along the way, and its
// name there. The folder stays the one checked, whatever is renamed later.
struct AIWorkspaceItem {
  std::shared_ptr<AIWorkspaceFolder> folder;
  std::string name;           // one component; may not exist yet
  std::filesystem::path url;  // root-based path, for callers that need one
  QString relativePath;       // "Projects/Demo/notes.md"
};

class AIWorkspaceService : public std::enable_shared_from_this<AIWorkspaceService> {
 public:
  explicit AIWorkspaceService(std::filesystem::path rootURL);
  virtual ~AIWorkspaceService() = default;
  AIWorkspaceService(const AIWorkspaceService&) = delete;
  AIWorkspaceService& operator=(const AIWorkspaceService&) = delete;

  // "AI Workspace" in the application's folder of the user's data folder.
  // Without a user data folder it lies in $XDG_RUNTIME_DIR (a per-user
  // folder, never the shared /tmp); with neither it is empty and every
  // operation fails. Creates nothing.
  static std::filesystem::path defaultRootURL();

  const std::filesystem::path& rootURL() const { return rootURL_; }
  static std::filesystem::path projectsURL(const std::filesystem::path& root) { return root / "Projects"; }
  static std::filesystem::path conversationsURL(const std::filesystem::path& root) { return root / "Conversations"; }
  static std::filesystem::path generatedImagesURL(const std::filesystem::path& root) {
    return root / "Generated Images";
  }
  static std::filesystem::path inspectionsURL(const std::filesystem::path& root) { return root / "Inspections"; }
  std::filesystem::path projectsURL() const { return projectsURL(rootURL_); }
  std::filesystem::path conversationsURL() const { return conversationsURL(rootURL_); }
  std::filesystem::path generatedImagesURL() const { return generatedImagesURL(rootURL_); }
  std::filesystem::path inspectionsURL() const { return inspectionsURL(rootURL_); }

  // "md", "txt", "csv", "tsv", "json", "yaml", "yml"; compared in lower case.
  static const std::set<QString>& allowedTextExtensions();
  // Whether a path's extension is one of them.
  static bool isEditablePath(const QString& path);

  // Creates the root (0700 where it is made), Projects/ and Conversations/.
  virtual AIWorkspaceResult<void> prepareWorkspace();
  // One tool call, after prepareWorkspace(); the result text for the model.
  virtual AIWorkspaceResult<QString> perform(const AIWorkspaceToolCall& call);
  // Image data a provider returned, checked and saved under Generated Images/.
  virtual AIWorkspaceResult<AIChatAttachment> saveGeneratedImage(const QByteArray& data,
                                                                 const std::optional<QString>& nameHint,
                                                                 const QString& mimeType);
  // The file a write, append or move just left behind; nothing for other calls.
  virtual AIWorkspaceResult<std::optional<AIChatAttachment>> fileAttachment(const AIWorkspaceToolCall& call);
  // A JPEG or PNG of the workspace, to be sent to a model.
  virtual AIWorkspaceResult<AIChatAttachment> imageAttachment(const QString& relativePath);
  // The short tree of Projects/ and Generated Images/ the model sees.
  virtual AIWorkspaceResult<QString> workspaceListing();
  // Projects/<checked name>/ (it need not exist).
  virtual AIWorkspaceResult<std::filesystem::path> projectURL(const QString& name);
  // The editable file a call names (project and path required).
  virtual AIWorkspaceResult<AIWorkspaceItem> fileURL(const AIWorkspaceToolCall& call, bool creatingFolders);
  // The item a project-relative path names, its folders checked (and made
  // when asked) on the way.
  virtual AIWorkspaceResult<AIWorkspaceItem> resolvedURL(const QString& project, const QString& path,
                                                         bool creatingFolders);
  // `item` standardised (no "." or ".." left), when it lies in `base`.
  virtual AIWorkspaceResult<std::filesystem::path> confined(const std::filesystem::path& item,
                                                            const std::filesystem::path& base);

  // The checked project name: trimmed, cut to 80 characters.
  static AIWorkspaceResult<QString> validatedProjectName(const QString& name);
  static AIWorkspaceResult<QString> validatedContent(const std::optional<QString>& content);

  struct SniffedImage {
    QString mimeType;
    QString fileExtension;
  };
  static AIWorkspaceResult<SniffedImage> sniffedImageType(const QByteArray& data, const QString& declaredMIMEType);
  static QString imageFileStem(const std::optional<QString>& hint);
  static QString mimeType(const QString& pathExtension);

  // Awaited forms for the main thread.
  QCoro::Task<AIWorkspaceResult<void>> prepareWorkspaceAsync();
  QCoro::Task<AIWorkspaceResult<QString>> performAsync(AIWorkspaceToolCall call);
  QCoro::Task<AIWorkspaceResult<AIChatAttachment>> saveGeneratedImageAsync(QByteArray data,
                                                                           std::optional<QString> nameHint,
                                                                           QString mimeType);
  QCoro::Task<AIWorkspaceResult<std::optional<AIChatAttachment>>> fileAttachmentAsync(AIWorkspaceToolCall call);
  QCoro::Task<AIWorkspaceResult<AIChatAttachment>> imageAttachmentAsync(QString relativePath);
  QCoro::Task<AIWorkspaceResult<QString>> workspaceListingAsync();

 private:
  // The workspace's root; a link or a file in its place is refused as a
  // path that is not allowed.
  AIWorkspaceResult<AIWorkspaceFolder> openRootFolder() const;
  AIWorkspaceResult<AIWorkspaceFolder> openProjectsFolder();
  AIWorkspaceResult<QString> createProject(const AIWorkspaceToolCall& call);
  AIWorkspaceResult<QString> createFolder(const AIWorkspaceToolCall& call);
  AIWorkspaceResult<QString> readFile(const AIWorkspaceToolCall& call);
  AIWorkspaceResult<QString> writeFile(const AIWorkspaceToolCall& call);
  AIWorkspaceResult<QString> appendFile(const AIWorkspaceToolCall& call);
  AIWorkspaceResult<QString> moveItem(const AIWorkspaceToolCall& call);

  std::filesystem::path rootURL_;
  std::recursive_mutex mutex_;  // the actor: one operation at a time
};

// The last extension of the last path component, in lower case; a name
// that begins with its only dot has none.
QString workspacePathExtension(const QString& path);

}  // namespace Orvanta
