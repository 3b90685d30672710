/*
 * Carries out the file actions of the AI Workspace's tools and turns each outcome into a reply
 * text or a refusal. perform takes a call under the lock, prepares the folders and hands it to one
 * action, which validates its fields, resolves the path and then works through the returned folder
 * and name. Paths are checked as text and also walked without following links, and the entry found
 * is examined before it is used. The mutex is taken again by nested calls on the same thread, so
 * it must allow re-entry. The coroutines at the end wrap the blocking calls for callers that must
 * not wait on the disk.
 */
#include "app/assistant/workspace/AIWorkspaceService.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>

#include <coroutine>
#include <cstdlib>
#include <functional>

#include "app/platform/text/GraphemeText.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/AtomicFile.h"
#include "core/platform/ApplicationSupport.h"

namespace Orvanta {

namespace {

using Kind = AIWorkspaceError::Kind;
using Action = AIWorkspaceToolCall::Action;

std::unexpected<AIWorkspaceFailure> missing(const char* field) {
  return std::unexpected(AIWorkspaceFailure(AIWorkspaceError::missingField(QString::fromLatin1(field))));
}
// What O_NOFOLLOW | O_DIRECTORY says about a link or a file in a folder's place.
bool isLinkOrNotFolder(const std::error_code& error) {
  return error == std::errc::too_many_symbolic_link_levels || error == std::errc::not_a_directory;
}

bool isLink(const struct stat& info) { return S_ISLNK(info.st_mode); }
bool isFolder(const struct stat& info) { return S_ISDIR(info.st_mode); }
bool isRegular(const struct stat& info) { return S_ISREG(info.st_mode); }
// Restricted to regular files because a folder normally has a link count above one, from "." and
// its subfolders.
bool isLinkedElsewhere(const struct stat& info) { return isRegular(info) && info.st_nlink > 1; }

std::string component(const QString& text) { return text.toStdString(); }

// Malformed input gives nothing instead of text with replacement characters. Being stateless, the
// decoder also reports a sequence cut off at the end of the bytes as an error.
std::optional<QString> strictUTF8(const std::string& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// True once one source gives an absolute path: XDG_DATA_HOME, then HOME, then the user's entry in
// the password database. Relative values are passed over, since they would depend on the current
// folder.
bool hasUserDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return true;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return true;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/';
}


}  // namespace

// "notes/Plan.MD" gives "md". Only the last component counts, so a dot in a folder's name has no
// effect.
QString workspacePathExtension(const QString& path) {
  const QString name = path.section(u'/', -1);
  const qsizetype dot = name.lastIndexOf(u'.');
  // Covers a name without a dot (-1) and one that merely starts with a dot (0): ".md" has no
  // extension and so is not editable.
  if (dot <= 0) return {};
  return name.mid(dot + 1).toLower();
}

AIWorkspaceService::AIWorkspaceService(std::filesystem::path rootURL) : rootURL_(std::move(rootURL)) {}

// Without a home to keep data in, the workspace goes into the session's runtime folder. If that is
// not available either, the path is empty, and prepareWorkspace refuses an empty root.
std::filesystem::path AIWorkspaceService::defaultRootURL() {
  if (hasUserDataFolder()) return KestrelwoodCore::applicationSupportFolder() / "AI Workspace";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime) / KestrelwoodCore::applicationFolderName / "AI Workspace";
  }
  return {};
}

bool AIWorkspaceService::isEditablePath(const QString& path) {
  return allowedTextExtensions().contains(workspacePathExtension(path));
}

// Entries must be in lower case, as workspacePathExtension returns them. An extension added here
// becomes readable, writable and listed at once.
const std::set<QString>& AIWorkspaceService::allowedTextExtensions() {
  static const std::set<QString> extensions{QStringLiteral("md"),  QStringLiteral("txt"),  QStringLiteral("csv"),
                                            QStringLiteral("tsv"), QStringLiteral("json"), QStringLiteral("yaml"),
                                            QStringLiteral("yml")};
  return extensions;
}

// Can be repeated at no harm: folders that exist are left as they are. Mode 0700 keeps the folders
// it makes to the user.
AIWorkspaceResult<void> AIWorkspaceService::prepareWorkspace() {
  std::scoped_lock lock(mutex_);
  if (rootURL_.empty()) return workspaceRefusal(Kind::invalidPath);
  if (auto made = KestrelwoodCore::createDirectories(rootURL_, 0700); !made) return workspaceSystemError(made.error());
  auto root = openRootFolder();
  if (!root) return std::unexpected(root.error());
  for (const char* name : {"Projects", "Conversations"}) {
    auto made = root->makeFolder(name, 0700);
    if (!made && made.error() != std::errc::file_exists) return workspaceSystemError(made.error());
  }
  return {};
}

// Opens the root anew on each call, so a root replaced by a link is noticed by the next operation
// and not just at the start.
AIWorkspaceResult<AIWorkspaceFolder> AIWorkspaceService::openRootFolder() const {
  auto root = AIWorkspaceFolder::openRoot(rootURL_);
  if (!root) {
    if (isLinkOrNotFolder(root.error())) return workspaceRefusal(Kind::invalidPath);
    return workspaceSystemError(root.error());
  }
  return std::move(*root);
}

AIWorkspaceResult<AIWorkspaceFolder> AIWorkspaceService::openProjectsFolder() {
  auto root = openRootFolder();
  if (!root) return std::unexpected(root.error());
  auto projects = root->openFolder("Projects");
  if (!projects) {
    if (isLinkOrNotFolder(projects.error())) return workspaceRefusal(Kind::invalidPath);
    return workspaceSystemError(projects.error());
  }
  return std::move(*projects);
}

// Callers must go on with the returned name, not their own: "  Demo " becomes "Demo", and a long
// name is cut at a grapheme boundary. Without separators, "." and "..", the result is a single
// path component.
AIWorkspaceResult<QString> AIWorkspaceService::validatedProjectName(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty() || trimmed == u"." || trimmed == u"..") return workspaceRefusal(Kind::invalidPath);
  for (const QChar c : trimmed) {
    if (c == u'/' || c == u':' || c == u'\\' || c == QChar(0)) return workspaceRefusal(Kind::invalidPath);
  }
  return graphemePrefix(trimmed, workspaceProjectNameLimit);
}

// The limit is on UTF-8 bytes as stored, not characters: "é" counts as two. Content that passes is
// returned with its white space untouched.
AIWorkspaceResult<QString> AIWorkspaceService::validatedContent(const std::optional<QString>& content) {
  if (isBlankField(content)) return missing("content");
  if (static_cast<std::size_t>(content->toUtf8().size()) > workspaceTextFileByteLimit) {
    return workspaceRefusal(Kind::fileTooLarge);
  }
  return *content;
}

// A comparison of text alone, which does not touch the disk or see links; the walks with open
// folders deal with those. Returns the normalised path.
AIWorkspaceResult<std::filesystem::path> AIWorkspaceService::confined(const std::filesystem::path& item,
                                                                      const std::filesystem::path& base) {
  auto standardized = [](const std::filesystem::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  const std::string itemText = standardized(item);
  const std::string baseText = standardized(base);
  // The character after the base must be a slash: with base "/w/Projects", "/w/Projects/a" is
  // inside, while "/w/ProjectsOld" shares the beginning but has 'O' there. "/w/Projects/../x" has
  // become "/w/x" and fails too.
  const bool inside = itemText == baseText || (itemText.size() > baseText.size() && itemText.starts_with(baseText) &&
                                               (baseText.back() == '/' || itemText[baseText.size()] == '/'));
  if (!inside) return workspaceRefusal(Kind::invalidPath);
  return std::filesystem::path(itemText);
}

AIWorkspaceResult<std::filesystem::path> AIWorkspaceService::projectURL(const QString& name) {
  std::scoped_lock lock(mutex_);
  auto checked = validatedProjectName(name);
  if (!checked) return std::unexpected(checked.error());
  return confined(projectsURL() / component(*checked), projectsURL());
}

// Turns a project and a path inside it into the open parent folder and the name of the last
// component. The last component is neither opened nor required to exist, so each action decides
// what a missing or unsuitable entry means.
AIWorkspaceResult<AIWorkspaceItem> AIWorkspaceService::resolvedURL(const QString& project, const QString& path,
                                                                   bool creatingFolders) {
  std::scoped_lock lock(mutex_);
  if (path.startsWith(u'/') || path.startsWith(u'~')) return workspaceRefusal(Kind::invalidPath);
  // Empty parts are kept so that "a//b", "a/" and an empty path show up as an empty piece and are
  // refused. It also means that pieces is never empty.
  const QStringList pieces = path.split(u'/', Qt::KeepEmptyParts);
  for (const QString& piece : pieces) {
    if (piece.isEmpty() || piece == u"." || piece == u".." || piece.contains(QChar(0)))
      return workspaceRefusal(Kind::invalidPath);
  }
  auto projectFolderURL = projectURL(project);
  if (!projectFolderURL) return std::unexpected(projectFolderURL.error());
  // Taken from the checked path, so the disk sees the trimmed and shortened name.
  const std::string projectName = projectFolderURL->filename().string();

  auto projects = openProjectsFolder();
  if (!projects) return std::unexpected(projects.error());
  auto projectStatus = projects->status(projectName);
  if (!projectStatus) return workspaceSystemError(projectStatus.error());
  if (!*projectStatus) return workspaceRefusal(Kind::projectNotFound);
  auto folder = projects->openFolder(projectName);
  if (!folder) {
    if (isLinkOrNotFolder(folder.error())) return workspaceRefusal(Kind::invalidPath);
    return workspaceSystemError(folder.error());
  }

  // For "notes/2024/plan.md" this opens "notes" and then "2024" inside it, and leaves "plan.md"
  // for the caller.
  for (qsizetype index = 0; index + 1 < pieces.size(); ++index) {
    const std::string name = component(pieces[index]);
    auto next = folder->openFolder(name);
    if (!next && next.error() == std::errc::no_such_file_or_directory) {
      if (!creatingFolders) return workspaceRefusal(Kind::fileNotFound);
      auto made = folder->makeFolder(name);
      // Losing a race to create the folder is fine. It is opened again in the same way, so a link
      // put there instead is still refused.
      if (!made && made.error() != std::errc::file_exists) return workspaceSystemError(made.error());
      next = folder->openFolder(name);
    }
    if (!next) {
      if (isLinkOrNotFolder(next.error())) return workspaceRefusal(Kind::invalidPath);
      return workspaceSystemError(next.error());
    }
    // The parent just left is closed by this assignment; one descriptor is held at a time.
    folder = std::move(next);
  }

  std::filesystem::path url = *projectFolderURL;
  for (const QString& piece : pieces) url /= component(piece);
  auto checked = confined(url, *projectFolderURL);
  if (!checked) return std::unexpected(checked.error());
  // The shared folder keeps the parent open for as long as the item lives, and actions should go
  // through it rather than through the path. The relative path in replies reads like
  // "Projects/Demo/notes/plan.md".
  return AIWorkspaceItem{std::make_shared<AIWorkspaceFolder>(std::move(*folder)), component(pieces.last()),
                         std::move(*checked),
                         QStringLiteral("Projects/") + QString::fromStdString(projectName) + u'/' + path};
}

// The extension is checked before the path is resolved, so a refused file type creates no folders
// even when creatingFolders is set.
AIWorkspaceResult<AIWorkspaceItem> AIWorkspaceService::fileURL(const AIWorkspaceToolCall& call, bool creatingFolders) {
  std::scoped_lock lock(mutex_);
  if (isBlankField(call.project)) return missing("project");
  if (isBlankField(call.path)) return missing("path");
  if (!isEditablePath(*call.path)) return workspaceRefusal(Kind::unsupportedFileType);
  return resolvedURL(*call.project, *call.path, creatingFolders);
}

// The lock is held for the whole action, so the check and the change of one call are not
// interleaved with another call on this service. The private actions rely on this and mostly do
// not lock themselves.
AIWorkspaceResult<QString> AIWorkspaceService::perform(const AIWorkspaceToolCall& call) {
  std::scoped_lock lock(mutex_);
  if (auto prepared = prepareWorkspace(); !prepared) return std::unexpected(prepared.error());
  switch (call.action) {
    case Action::createProject: return createProject(call);
    case Action::createFolder: return createFolder(call);
    case Action::listWorkspace: return workspaceListing();
    case Action::readFile:
    case Action::readMarkdown: return readFile(call);
    case Action::writeFile:
    case Action::writeMarkdown: return writeFile(call);
    case Action::appendFile:
    case Action::appendMarkdown: return appendFile(call);
    case Action::moveItem: return moveItem(call);
    // This action and those below are refused with a kind of their own that names the session as
    // the one to handle them.
    case Action::generateImage: return workspaceRefusal(Kind::imageGenerationHandledBySession);
    case Action::compactConversation: return workspaceRefusal(Kind::compactionHandledBySession);
    case Action::readAppData:
    case Action::controlApp: return workspaceRefusal(Kind::appDataHandledBySession);
    case Action::recallUserMemory:
    case Action::learnUserMemory:
    case Action::appendUserMemory:
    case Action::listUserMemories:
    case Action::searchUserMemories: return workspaceRefusal(Kind::userMemoryHandledBySession);
  }
  return workspaceRefusal(Kind::invalidPath);
}

// Repeating the call for an existing project succeeds: the folder is kept and a README is written
// only where none exists.
AIWorkspaceResult<QString> AIWorkspaceService::createProject(const AIWorkspaceToolCall& call) {
  if (isBlankField(call.project)) return missing("project");
  auto url = projectURL(*call.project);
  if (!url) return std::unexpected(url.error());
  const std::string name = url->filename().string();
  auto projects = openProjectsFolder();
  if (!projects) return std::unexpected(projects.error());

  auto status = projects->status(name);
  if (!status) return workspaceSystemError(status.error());
  if (!*status) {
    auto made = projects->makeFolder(name);
    if (!made && made.error() != std::errc::file_exists) return workspaceSystemError(made.error());
  } else if (isLink(**status) || !isFolder(**status)) {
    return workspaceRefusal(Kind::invalidPath);
  }
  // Opening it confirms that the entry is a real folder, also when makeFolder reported that one
  // had appeared meanwhile.
  auto project = projects->openFolder(name);
  if (!project) {
    if (isLinkOrNotFolder(project.error())) return workspaceRefusal(Kind::invalidPath);
    return workspaceSystemError(project.error());
  }

  auto readme = project->status("README.md");
  if (!readme) return workspaceSystemError(readme.error());
  if (!*readme) {
    const QByteArray text = (QStringLiteral("# ") + *call.project + u'\n').toUtf8();
    // Refusing to replace keeps a README that appeared meanwhile.
    auto written = project->writeFile("README.md", std::string_view(text.constData(), text.size()),
                                      AIWorkspaceFolder::Replacing::refused);
    if (!written && written.error() != std::errc::file_exists) return workspaceSystemError(written.error());
  }
  return QStringLiteral("Created project '") + *call.project + QStringLiteral("' with README.md.");
}

// Missing parents are made by resolvedURL and the last folder here. A folder that already exists
// counts as success.
AIWorkspaceResult<QString> AIWorkspaceService::createFolder(const AIWorkspaceToolCall& call) {
  if (isBlankField(call.project)) return missing("project");
  if (isBlankField(call.path)) return missing("path");
  auto item = resolvedURL(*call.project, *call.path, true);
  if (!item) return std::unexpected(item.error());
  auto status = item->folder->status(item->name);
  if (!status) return workspaceSystemError(status.error());
  if (!*status) {
    auto made = item->folder->makeFolder(item->name);
    if (!made && made.error() != std::errc::file_exists) return workspaceSystemError(made.error());
    // Looked up again because EEXIST is accepted above, and what exists may be a file or a link.
    status = item->folder->status(item->name);
    if (!status) return workspaceSystemError(status.error());
  }
  if (!*status || isLink(**status) || !isFolder(**status)) return workspaceRefusal(Kind::invalidPath);
  return QStringLiteral("Created ") + item->relativePath + QStringLiteral("/.");
}

// Checks twice: first by name, for a precise refusal without opening the file, then on the status
// of the file actually opened, since the name may point to something else by then.
AIWorkspaceResult<QString> AIWorkspaceService::readFile(const AIWorkspaceToolCall& call) {
  auto item = fileURL(call, false);
  if (!item) return std::unexpected(item.error());
  auto status = item->folder->status(item->name);
  if (!status) return workspaceSystemError(status.error());
  if (!*status) return workspaceSystemError(std::make_error_code(std::errc::no_such_file_or_directory));
  if (isLink(**status) || !isRegular(**status)) return workspaceRefusal(Kind::fileNotFound);
  if (isLinkedElsewhere(**status)) return workspaceRefusal(Kind::invalidPath);
  if (static_cast<std::uintmax_t>((*status)->st_size) > workspaceTextFileByteLimit) {
    return workspaceRefusal(Kind::fileTooLarge);
  }

  auto read = item->folder->readFile(item->name, workspaceTextFileByteLimit);
  if (!read) {
    // Replaced by a link or a non-file since the check.
    if (read.error() == std::errc::too_many_symbolic_link_levels || read.error() == std::errc::invalid_argument) {
      return workspaceRefusal(Kind::fileNotFound);
    }
    return workspaceSystemError(read.error());
  }
  // Must come before the test of `read`, which is false for a linked file as well and would report
  // it as too large.
  if (isLinkedElsewhere(read->info)) return workspaceRefusal(Kind::invalidPath);
  if (!read->read) return workspaceRefusal(Kind::fileTooLarge);
  auto text = strictUTF8(read->bytes);
  if (!text) return workspaceSystemError(notUTF8TextError());
  return std::move(*text);
}

// Content is checked before the path, so bad content leaves no new folders behind.
AIWorkspaceResult<QString> AIWorkspaceService::writeFile(const AIWorkspaceToolCall& call) {
  auto content = validatedContent(call.content);
  if (!content) return std::unexpected(content.error());
  auto item = fileURL(call, true);
  if (!item) return std::unexpected(item.error());
  auto status = item->folder->status(item->name);
  if (!status) return workspaceSystemError(status.error());
  // A missing entry is fine and will be created. An existing one must be a regular file with a
  // single name.
  if (*status && (isLink(**status) || !isRegular(**status) || isLinkedElsewhere(**status))) {
    return workspaceRefusal(Kind::invalidPath);
  }
  const QByteArray bytes = content->toUtf8();
  auto written = item->folder->writeFile(item->name, std::string_view(bytes.constData(), bytes.size()));
  if (!written) return workspaceSystemError(written.error());
  return QStringLiteral("Updated ") + item->relativePath + u'.';
}

// Reads the old text, joins the new to it and writes the whole as a replacement, so a failed
// append leaves the old file intact. The lock held by perform keeps two appends through this
// service from losing each other's text.
AIWorkspaceResult<QString> AIWorkspaceService::appendFile(const AIWorkspaceToolCall& call) {
  auto content = validatedContent(call.content);
  if (!content) return std::unexpected(content.error());
  auto item = fileURL(call, true);
  if (!item) return std::unexpected(item.error());
  auto status = item->folder->status(item->name);
  if (!status) return workspaceSystemError(status.error());

  std::string joined;
  if (*status) {
    if (isLink(**status) || !isRegular(**status) || isLinkedElsewhere(**status)) {
      return workspaceRefusal(Kind::invalidPath);
    }
    auto read = item->folder->readFile(item->name, workspaceTextFileByteLimit);
    // A file that vanished since the status call is treated as empty, and the new content becomes
    // the whole file.
    if (!read && read.error() != std::errc::no_such_file_or_directory) {
      if (read.error() == std::errc::too_many_symbolic_link_levels || read.error() == std::errc::invalid_argument) {
        return workspaceRefusal(Kind::invalidPath);
      }
      return workspaceSystemError(read.error());
    }
    if (read) {
      if (isLinkedElsewhere(read->info)) return workspaceRefusal(Kind::invalidPath);
      if (!read->read) return workspaceRefusal(Kind::fileTooLarge);
      // Text that is not UTF-8 is kept as it is: the append fails instead.
      if (!strictUTF8(read->bytes)) return workspaceSystemError(notUTF8TextError());
      joined = std::move(read->bytes);
    }
  }
  const QByteArray addition = content->toUtf8();
  // No line break is put between: "a" plus "b" gives "ab", so the caller supplies its own.
  joined.append(addition.constData(), static_cast<std::size_t>(addition.size()));
  // Old and new text may each be within the limit and still exceed it together.
  if (joined.size() > workspaceTextFileByteLimit) return workspaceRefusal(Kind::fileTooLarge);
  auto written = item->folder->writeFile(item->name, joined);
  if (!written) return workspaceSystemError(written.error());
  return QStringLiteral("Appended to ") + item->relativePath + u'.';
}

// Moves a file or a folder within one project. Both paths are resolved against the same project,
// so an item cannot change projects this way.
AIWorkspaceResult<QString> AIWorkspaceService::moveItem(const AIWorkspaceToolCall& call) {
  if (isBlankField(call.project)) return missing("project");
  if (isBlankField(call.path)) return missing("path");
  // The source's folders must exist already, while those of the destination are made as needed.
  auto source = resolvedURL(*call.project, *call.path, false);
  if (!source) return std::unexpected(source.error());
  auto sourceStatus = source->folder->status(source->name);
  if (!sourceStatus) return workspaceSystemError(sourceStatus.error());
  if (!*sourceStatus) return workspaceRefusal(Kind::fileNotFound);
  if (isLink(**sourceStatus)) return workspaceRefusal(Kind::invalidPath);
  if (isBlankField(call.destinationPath)) return missing("destinationPath");
  auto destination = resolvedURL(*call.project, *call.destinationPath, true);
  if (!destination) return std::unexpected(destination.error());

  if (isRegular(**sourceStatus)) {
    if (isLinkedElsewhere(**sourceStatus)) return workspaceRefusal(Kind::invalidPath);
    // Both ends need an allowed extension, so "a.md" cannot become "a.sh". Folders skip this test.
    if (!isEditablePath(*call.path) || !isEditablePath(*call.destinationPath)) {
      return workspaceRefusal(Kind::unsupportedFileType);
    }
  } else if (!isFolder(**sourceStatus)) {
    return workspaceRefusal(Kind::invalidPath);
  }
  auto destinationStatus = destination->folder->status(destination->name);
  if (!destinationStatus) return workspaceSystemError(destinationStatus.error());
  // Gives the plain refusal in the usual case. The rename itself also refuses to replace, which
  // covers an entry that appears after this check.
  if (*destinationStatus) return workspaceRefusal(Kind::destinationExists);

  auto moved = source->folder->move(source->name, *destination->folder, destination->name);
  if (!moved) {
    if (moved.error() == std::errc::file_exists || moved.error() == std::errc::directory_not_empty) {
      return workspaceRefusal(Kind::destinationExists);
    }
    // Moving a folder into itself, such as "a" to "a/b", ends here with the system's EINVAL.
    return workspaceSystemError(moved.error());
  }
  return QStringLiteral("Moved ") + source->relativePath + QStringLiteral(" to ") + destination->relativePath + u'.';
}

// The service must be owned by a shared_ptr, as shared_from_this requires. The captured pointer
// keeps it alive until the work is done, even if the caller lets go of it.
QCoro::Task<AIWorkspaceResult<void>> AIWorkspaceService::prepareWorkspaceAsync() {
  auto self = shared_from_this();
  ThreadPoolWork<AIWorkspaceResult<void>> work{[self] { return self->prepareWorkspace(); }};
  auto result = co_await work;
  co_return result;
}

// The call is taken by value and copied into the work, so nothing refers to the caller's object
// after the coroutine suspends.
QCoro::Task<AIWorkspaceResult<QString>> AIWorkspaceService::performAsync(AIWorkspaceToolCall call) {
  auto self = shared_from_this();
  ThreadPoolWork<AIWorkspaceResult<QString>> work{[self, call] { return self->perform(call); }};
  auto result = co_await work;
  co_return result;
}

QCoro::Task<AIWorkspaceResult<AIChatAttachment>> AIWorkspaceService::saveGeneratedImageAsync(
    QByteArray data, std::optional<QString> nameHint, QString mimeType) {
  auto self = shared_from_this();
  ThreadPoolWork<AIWorkspaceResult<AIChatAttachment>> work{
      [self, data, nameHint, mimeType] { return self->saveGeneratedImage(data, nameHint, mimeType); }};
  auto result = co_await work;
  co_return result;
}

// Takes the lock separately from performAsync, so another call may change the file between the
// two. It should be started after that one has finished.
QCoro::Task<AIWorkspaceResult<std::optional<AIChatAttachment>>> AIWorkspaceService::fileAttachmentAsync(
    AIWorkspaceToolCall call) {
  auto self = shared_from_this();
  ThreadPoolWork<AIWorkspaceResult<std::optional<AIChatAttachment>>> work{
      [self, call] { return self->fileAttachment(call); }};
  auto result = co_await work;
  co_return result;
}

QCoro::Task<AIWorkspaceResult<AIChatAttachment>> AIWorkspaceService::imageAttachmentAsync(QString relativePath) {
  auto self = shared_from_this();
  ThreadPoolWork<AIWorkspaceResult<AIChatAttachment>> work{
      [self, relativePath] { return self->imageAttachment(relativePath); }};
  auto result = co_await work;
  co_return result;
}

// Runs the listing without perform, so the workspace folders are not created first and a missing
// workspace reads as empty.
QCoro::Task<AIWorkspaceResult<QString>> AIWorkspaceService::workspaceListingAsync() {
  auto self = shared_from_this();
  ThreadPoolWork<AIWorkspaceResult<QString>> work{[self] { return self->workspaceListing(); }};
  auto result = co_await work;
  co_return result;
}

}  // namespace Orvanta
