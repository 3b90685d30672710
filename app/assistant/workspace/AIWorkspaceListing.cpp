// The workspace listing, the generated-image store and the attachment
// records made from workspace files (members of AIWorkspaceService).
#include <QUuid>

#include <algorithm>
#include <vector>

#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

using Kind = AIWorkspaceError::Kind;
using Action = AIWorkspaceToolCall::Action;

bool isHidden(const std::string& name) { return name.starts_with('.'); }
// For text shown or stored in records. Calls to the file system keep using the name's own bytes.
QString text(const std::string& bytes) { return QString::fromStdString(bytes); }

// Folders of the application that later live under the root and that no
// tool of the model may reach.
bool isReservedTopFolder(const std::string& name) {
  return name == "Agent Access" || name == "Capability Jobs" || name == "MCP";
}

// Depth first, names in byte order, stopping at the entry limit. A folder
// that cannot be opened is listed without its contents.
AIWorkspaceResult<void> walkProjects(const AIWorkspaceFolder& folder, const QString& prefix, QStringList& entries) {
  // `entries` is shared by the whole recursion, so the limit counts folders and files of all
  // depths together. Failing to read a folder's names is not an error, while a failed status below
  // ends the whole listing with that error.
  auto names = folder.entryNames();
  if (!names) return {};
  for (const std::string& name : *names) {
    if (entries.size() >= workspaceListingProjectEntryLimit) return {};
    if (isHidden(name)) continue;
    auto status = folder.status(name);
    if (!status) return workspaceSystemError(status.error());
    // An entry that vanished since the names were read is skipped, and so is a link, which keeps
    // the walk from leaving the tree or going round in a circle.
    if (!*status || S_ISLNK((*status)->st_mode)) continue;
    const QString path = prefix + text(name);
    if (S_ISDIR((*status)->st_mode)) {
      // The trailing slash marks a folder: "Projects/Demo/" is followed by
      // "Projects/Demo/README.md". The limit is tested again because this append may have reached
      // it, which saves opening the folder.
      entries.append(path + u'/');
      if (entries.size() >= workspaceListingProjectEntryLimit) return {};
      auto inner = folder.openFolder(name);
      if (!inner) continue;
      auto walked = walkProjects(*inner, path + u'/', entries);
      if (!walked) return walked;
    } else if (AIWorkspaceService::isEditablePath(path)) {
      entries.append(path);
    }
  }
  return {};
}

// Problems here shorten the list rather than fail it: an unreadable folder gives no entries, and
// an entry whose status cannot be had is left out.
QStringList generatedImageEntries(const AIWorkspaceFolder& root) {
  QStringList entries;
  auto images = root.openFolder("Generated Images");
  if (!images) return entries;
  auto names = images->entryNames();
  if (!names) return entries;
  int considered = 0;
  for (const std::string& name : *names) {
    if (isHidden(name)) continue;
    // Counts the visible names looked at, not those listed, so a subfolder or link uses up part of
    // the limit too. This bounds the number of status calls.
    if (++considered > workspaceListingImageLimit) break;
    auto status = images->status(name);
    if (!status || !*status || !S_ISREG((*status)->st_mode)) continue;
    entries.append(QStringLiteral("Generated Images/") + text(name));
  }
  return entries;
}

// Makes a fresh id on each call, so two records of the same file are distinct.
AIChatAttachment attachment(AIChatAttachment::Kind kind, QString relativePath, QString displayName, QString mimeType,
                            bool modelInput) {
  return AIChatAttachment{QUuid::createUuid(), kind,      std::move(relativePath), std::move(displayName),
                          std::move(mimeType), modelInput};
}

// Letters, marks and numbers of any script count. Marks are included so that an "e" followed by a
// combining accent keeps its accent in a file name instead of getting a hyphen.
bool isAlphanumeric(char32_t scalar) {
  switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
  }
}

}  // namespace

// A workspace whose root or Projects folder is missing or cannot be opened reads as empty, not as
// an error, and its generated images are then not listed either. Unlike perform, this creates no
// folders when called directly.
AIWorkspaceResult<QString> AIWorkspaceService::workspaceListing() {
  std::scoped_lock lock(mutex_);
  const QString empty = QStringLiteral("Projects/ (empty)");
  auto root = openRootFolder();
  if (!root) return empty;
  auto projectsStatus = root->status("Projects");
  if (!projectsStatus || !*projectsStatus) return empty;
  auto projects = root->openFolder("Projects");
  if (!projects) return empty;

  QStringList entries;
  auto walked = walkProjects(*projects, QStringLiteral("Projects/"), entries);
  if (!walked) return std::unexpected(walked.error());
  // Images have their own limit and are added after the walk, so a full project list does not
  // crowd them out.
  if (auto imagesStatus = root->status("Generated Images"); imagesStatus && *imagesStatus) {
    entries.append(generatedImageEntries(*root));
  }
  if (entries.isEmpty()) return empty;

  // Code-point order of the normalised text: compare NFC as UTF-8 bytes.
  std::vector<std::pair<QByteArray, QString>> keyed;
  // The key is computed once per entry, and the entry itself keeps its original spelling. UTF-8
  // bytes sort in code point order, which UTF-16 units do not: U+1F600 starts with the unit D83D
  // and would come before U+FF01, but its first byte F0 comes after EF.
  keyed.reserve(static_cast<std::size_t>(entries.size()));
  for (const QString& entry : entries)
    keyed.emplace_back(entry.normalized(QString::NormalizationForm_C).toUtf8(), entry);
  // This order differs from the walk's, because whole paths are compared: the walk meets folder
  // "a" before "a-b.md", but "Projects/a-b.md" sorts before "Projects/a/" as '-' is a lower byte
  // than '/'.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList sorted;
  for (auto& [key, entry] : keyed) sorted.append(std::move(entry));
  return sorted.join(u'\n');
}

// The leading bytes decide the type, and the declared type can only veto it. PNG bytes declared as
// "image/jpeg" match the first branch, fail its inner test and fall through to the refusal at the
// end.
AIWorkspaceResult<AIWorkspaceService::SniffedImage> AIWorkspaceService::sniffedImageType(
    const QByteArray& data, const QString& declaredMIMEType) {
  // Parameters are dropped, so "Image/PNG; q=1" becomes "image/png".
  const QString declared = declaredMIMEType.section(u';', 0, 0).trimmed().toLower();
  // Twelve bytes are enough for the longest test: "RIFF", a four-byte size that is not looked at,
  // then "WEBP".
  const QByteArray head = data.left(12);
  auto accepts = [&declared](std::initializer_list<const char*> types) {
    // With no declared type the bytes alone decide.
    if (declared.isEmpty()) return true;
    return std::any_of(types.begin(), types.end(),
                       [&declared](const char* type) { return declared == QLatin1String(type); });
  };
  if (head.startsWith(QByteArray::fromHex("89504E470D0A1A0A"))) {
    if (accepts({"image/png"})) return SniffedImage{QStringLiteral("image/png"), QStringLiteral("png")};
  } else if (head.startsWith(QByteArray::fromHex("FFD8FF"))) {
    if (accepts({"image/jpeg", "image/jpg"})) return SniffedImage{QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
  } else if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") {
    if (accepts({"image/webp"})) return SniffedImage{QStringLiteral("image/webp"), QStringLiteral("webp")};
  }
  return workspaceRefusal(Kind::invalidGeneratedImage);
}

// Turns a free-text hint into a file name without separators or dots. "Sunset over_Rome (v2).png"
// loses ".png", the parentheses become hyphens, and the pieces "Sunset", "over_Rome" and "v2" are
// joined to "Sunset-over_Rome-v2".
QString AIWorkspaceService::imageFileStem(const std::optional<QString>& hint) {
  QString name = hint.value_or(QString()).trimmed();
  // The last extension of the last component, as a path would lose it.
  const qsizetype slash = name.lastIndexOf(u'/');
  const qsizetype dot = name.lastIndexOf(u'.');
  // A dot that starts the last component is no extension: ".png" has its dot at 0, which is not
  // greater than -1 + 1, so the name stays and ends up as "png".
  if (dot > slash + 1) name.truncate(dot);

  QString replaced;
  // Goes by code points, so a character outside the basic plane is judged whole and not as two
  // surrogates.
  for (const char32_t scalar : name.toUcs4()) {
    if (isAlphanumeric(scalar) || scalar == U' ' || scalar == U'-' || scalar == U'_') {
      replaced.append(QString::fromUcs4(&scalar, 1));
    } else {
      replaced.append(u'-');
    }
  }
  // Splitting at spaces and then at hyphens, with empty parts skipped, collapses runs of either
  // and removes them at the ends.
  QStringList pieces;
  for (const QString& piece : replaced.split(u' ', Qt::SkipEmptyParts)) {
    pieces.append(piece.split(u'-', Qt::SkipEmptyParts));
  }
  const QString stem = pieces.join(u'-');
  if (stem.isEmpty()) return QStringLiteral("generated-image");
  // Cuts between graphemes, so that a letter is not parted from its combining marks.
  return graphemePrefix(stem, imageFileStemLimit);
}

// Expects the extension without its dot. Unknown extensions, and "txt", fall to plain text.
// imageAttachment relies on jpg, jpeg and png being the only ones that give an image type here.
QString AIWorkspaceService::mimeType(const QString& pathExtension) {
  const QString extension = pathExtension.toLower();
  if (extension == u"jpg" || extension == u"jpeg") return QStringLiteral("image/jpeg");
  if (extension == u"png") return QStringLiteral("image/png");
  if (extension == u"md") return QStringLiteral("text/markdown");
  if (extension == u"csv") return QStringLiteral("text/csv");
  if (extension == u"tsv") return QStringLiteral("text/tab-separated-values");
  if (extension == u"json") return QStringLiteral("application/json");
  if (extension == u"yaml" || extension == u"yml") return QStringLiteral("application/yaml");
  return QStringLiteral("text/plain");
}

// Checks the bytes before it touches the image folder, then tries numbered names until one is
// free. The extension comes from the detected type, not from the hint.
AIWorkspaceResult<AIChatAttachment> AIWorkspaceService::saveGeneratedImage(const QByteArray& data,
                                                                           const std::optional<QString>& nameHint,
                                                                           const QString& mimeType) {
  // prepareWorkspace locks the same mutex again on this thread, so the mutex has to allow
  // re-entry.
  std::scoped_lock lock(mutex_);
  if (auto prepared = prepareWorkspace(); !prepared) return std::unexpected(prepared.error());
  // Empty data gets the same refusal as data over the limit.
  if (data.isEmpty() || static_cast<std::size_t>(data.size()) > generatedImageByteLimit) {
    return workspaceRefusal(Kind::generatedImageTooLarge);
  }
  auto type = sniffedImageType(data, mimeType);
  if (!type) return std::unexpected(type.error());

  auto root = openRootFolder();
  if (!root) return std::unexpected(root.error());
  const std::string folderName = "Generated Images";
  auto folderStatus = root->status(folderName);
  if (!folderStatus) return workspaceSystemError(folderStatus.error());
  if (*folderStatus && (S_ISLNK((*folderStatus)->st_mode) || !S_ISDIR((*folderStatus)->st_mode))) {
    return workspaceRefusal(Kind::invalidPath);
  }
  if (!*folderStatus) {
    auto made = root->makeFolder(folderName);
    // EEXIST means that someone else made the entry since the status call. Whether it is a real
    // folder is settled by the open that follows.
    if (!made && made.error() != std::errc::file_exists) return workspaceSystemError(made.error());
  }
  auto folder = root->openFolder(folderName);
  if (!folder) {
    // These are the errors for a link or a file that took the folder's place after the check
    // above, so they get the same refusal as that check.
    if (folder.error() == std::errc::too_many_symbolic_link_levels || folder.error() == std::errc::not_a_directory) {
      return workspaceRefusal(Kind::invalidPath);
    }
    return workspaceSystemError(folder.error());
  }

  const QString stem = imageFileStem(nameHint);
  const std::string_view bytes(data.constData(), static_cast<std::size_t>(data.size()));
  // For the stem "sunset" and a PNG the names tried are "sunset.png", "sunset-2.png",
  // "sunset-3.png" and so on, up to 99,999 of them.
  for (int counter = 1; counter < 100'000; ++counter) {
    const QString name = (counter == 1 ? stem : stem + u'-' + QString::number(counter)) + u'.' + type->fileExtension;
    const std::string fileName = name.toStdString();
    auto status = folder->status(fileName);
    if (!status) return workspaceSystemError(status.error());
    if (*status) continue;
    auto url = confined(generatedImagesURL() / fileName, generatedImagesURL());
    if (!url) return std::unexpected(url.error());
    // Never replace: another instance may have taken the name meanwhile.
    auto written = folder->writeFile(fileName, bytes, AIWorkspaceFolder::Replacing::refused);
    // The name was taken between the status call and the write: go on to the next number.
    if (!written && written.error() == std::errc::file_exists) continue;
    if (!written) return workspaceSystemError(written.error());
    return attachment(AIChatAttachment::Kind::image, QStringLiteral("Generated Images/") + name, name, type->mimeType,
                      false);
  }
  return workspaceSystemError(std::make_error_code(std::errc::file_exists));
}

// Gives a record of the file that a write, append or move has left in place, so it is meant to
// follow a perform that succeeded. Other actions, and a target that is not a regular file, such as
// a moved folder, give an empty optional and no error.
AIWorkspaceResult<std::optional<AIChatAttachment>> AIWorkspaceService::fileAttachment(const AIWorkspaceToolCall& call) {
  std::scoped_lock lock(mutex_);
  const std::optional<QString>* field = nullptr;
  const char* fieldName = nullptr;
  switch (call.action) {
    case Action::writeFile:
    case Action::writeMarkdown:
    case Action::appendFile:
    case Action::appendMarkdown:
      field = &call.path;
      fieldName = "path";
      break;
    case Action::moveItem:
      field = &call.destinationPath;
      fieldName = "destinationPath";
      break;
    default: return std::optional<AIChatAttachment>();
  }
  if (isBlankField(*field)) {
    return std::unexpected(AIWorkspaceFailure(AIWorkspaceError::missingField(QString::fromLatin1(fieldName))));
  }
  if (isBlankField(call.project)) {
    return std::unexpected(AIWorkspaceFailure(AIWorkspaceError::missingField(QStringLiteral("project"))));
  }
  // No folders are created here: a lookup must not change the workspace.
  auto item = resolvedURL(*call.project, **field, false);
  if (!item) return std::unexpected(item.error());
  auto status = item->folder->status(item->name);
  if (!status) return workspaceSystemError(status.error());
  if (!*status) return workspaceSystemError(std::make_error_code(std::errc::no_such_file_or_directory));
  if (S_ISLNK((*status)->st_mode) || !S_ISREG((*status)->st_mode)) return std::optional<AIChatAttachment>();
  if (!isEditablePath(item->relativePath)) return workspaceRefusal(Kind::unsupportedFileType);
  const QString name = text(item->name);
  return std::optional<AIChatAttachment>(attachment(AIChatAttachment::Kind::file, item->relativePath, name,
                                                    mimeType(workspacePathExtension(name)), false));
}

// Checks a path three ways before making a record: as text, with links resolved, and by walking it
// folder by folder. It looks at the file's name and status and loads none of its bytes.
AIWorkspaceResult<AIChatAttachment> AIWorkspaceService::imageAttachment(const QString& relativePath) {
  std::scoped_lock lock(mutex_);
  namespace fs = std::filesystem;
  // A zero character would end the path early in the system calls, so that the path checked would
  // not be the path opened.
  if (relativePath.contains(QChar(0))) return workspaceRefusal(Kind::invalidPath);
  // Joining an absolute path replaces the root altogether, so "/etc/x" stays "/etc/x" and is
  // refused by confined.
  auto url = confined(rootURL() / relativePath.toStdString(), rootURL());
  if (!url) return std::unexpected(url.error());

  std::error_code ignored;
  // Both sides are resolved, so links above the root, which are allowed, do not make an item
  // inside it look foreign.
  const std::string resolvedRoot = fs::weakly_canonical(rootURL(), ignored).lexically_normal().string();
  const std::string resolvedItem = fs::weakly_canonical(*url, ignored).lexically_normal().string();
  // The added slash rules out the root itself and a sibling whose name merely begins with the
  // root's name.
  if (!resolvedItem.starts_with(resolvedRoot + '/')) return workspaceRefusal(Kind::invalidPath);

  // Walk the same path without following links: one that points back
  // inside is refused too, so what is checked is what gets read.
  auto base = confined(rootURL(), rootURL());
  if (!base) return std::unexpected(base.error());
  const fs::path relative = url->lexically_relative(*base);
  std::vector<std::string> components;
  for (const auto& part : relative) {
    if (part.empty() || part == ".") continue;
    components.push_back(part.string());
  }
  // The root itself, given as "" or ".", leaves no components. Past this point components.back()
  // is valid.
  if (components.empty()) return workspaceRefusal(Kind::invalidGeneratedImage);
  if (isReservedTopFolder(components.front())) return workspaceRefusal(Kind::invalidPath);

  auto root = openRootFolder();
  if (!root) return std::unexpected(root.error());
  AIWorkspaceFolder folder = std::move(*root);
  // Opens all components but the last: for "Generated Images/a.png" one folder is opened and
  // "a.png" is looked up in it.
  for (std::size_t index = 0; index + 1 < components.size(); ++index) {
    auto next = folder.openFolder(components[index]);
    if (!next) {
      if (next.error() == std::errc::too_many_symbolic_link_levels || next.error() == std::errc::not_a_directory) {
        return workspaceRefusal(Kind::invalidPath);
      }
      return workspaceSystemError(next.error());
    }
    folder = std::move(*next);
  }
  auto status = folder.status(components.back());
  if (!status) return workspaceSystemError(status.error());
  if (!*status) return workspaceSystemError(std::make_error_code(std::errc::no_such_file_or_directory));
  const struct stat& info = **status;
  if (S_ISLNK(info.st_mode) || !S_ISREG(info.st_mode)) return workspaceRefusal(Kind::invalidGeneratedImage);
  // A file with a second name may be shared with a place outside the workspace, so it is refused
  // as readFile refuses it.
  if (info.st_nlink > 1) return workspaceRefusal(Kind::invalidPath);
  if (static_cast<std::uintmax_t>(info.st_size) > modelInputImageByteLimit)
    return workspaceRefusal(Kind::invalidGeneratedImage);

  const QString name = text(components.back());
  const QString type = mimeType(workspacePathExtension(name));
  if (type != u"image/jpeg" && type != u"image/png") return workspaceRefusal(Kind::invalidGeneratedImage);
  // The path recorded is the normalised one, not the text passed in. The final true marks the
  // image as input for the model, unlike the records made elsewhere in this code.
  return attachment(AIChatAttachment::Kind::image, text(relative.generic_string()), name, type, true);
}

}  // namespace Orvanta
