/*
 * Keeps the picture being edited on disk with its recipe, and turns it into previews, inspection
 * JPEGs and exports. Opening checks and decodes a file, copies it into the working folder under a
 * new name and writes a session file that names the copy; restoring reads that file back and loads
 * the copy. Previews use the thumbnail held in memory, while an export decodes the source file at
 * full size and is renamed into place when complete. lock_ guards the source path, original path
 * and thumbnail, and a one-thread queue lets callers run the work in order.
 */
#include "app/imaging/image-editor/ImageEditorWorker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/platform/media/BoundedPicture.h"
#include "app/platform/media/HeifPicture.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"
#include "core/platform/ApplicationSupport.h"

namespace Orvanta {

namespace {

constexpr const char* sessionFileName = "session.json";

ImageEditorError failed(ImageEditorFailure failure) { return ImageEditorError::of(failure); }

ImageEditorFailure pictureFailure(BoundedPictureFailure failure) {
  return failure == BoundedPictureFailure::tooLarge ? ImageEditorFailure::tooLarge : ImageEditorFailure::invalid;
}

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

QString uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Brands of the HEIF family, which Qt's readers may not know.
bool looksLikeHeif(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Bytes 4 to 7 must read ftyp and bytes 8 to 11 hold the main brand; the compatible brands after
  // it are not looked at.
  const QByteArray head = file.read(12);
  if (head.size() < 12 || head.mid(4, 4) != "ftyp") return false;
  const QByteArray brand = head.mid(8, 4);
  return brand == "heic" || brand == "heix" || brand == "hevc" || brand == "heim" || brand == "heis" ||
         brand == "mif1" || brand == "msf1";
}

ImageEditorError linkedFolderError() {
  return ImageEditorError::described(QCoreApplication::translate(
      "ImageEditor", "The image editor's folder is a symbolic link, so nothing is read or saved there."));
}

// The working folder, never through a link: made when missing.
std::expected<void, ImageEditorError> ensureFolder(const QString& folder) {
  auto made = KestrelwoodCore::createStoreFolder(fsPath(folder));
  if (made) return {};
  if (made.error() == std::errc::too_many_symbolic_link_levels) return std::unexpected(linkedFolderError());
  return std::unexpected(ImageEditorError::fileSystem(made.error().value()));
}

// For reading and clearing: the same refusal, and nothing made.
std::expected<void, ImageEditorError> refuseLinkedFolder(const QString& folder) {
  if (!KestrelwoodCore::refuseLinkedStoreFolder(fsPath(folder))) return std::unexpected(linkedFolderError());
  return {};
}

// A regular file's size, refusing a link or anything else.
std::expected<qint64, ImageEditorError> regularFileSize(const QString& path, bool followLinks) {
  struct stat status {};
  // stat looks through links, so with followLinks the link test below cannot match and a dangling
  // link fails with ENOENT.
  const int result = followLinks ? ::stat(path.toLocal8Bit().constData(), &status)
                                 : ::lstat(path.toLocal8Bit().constData(), &status);
  if (result != 0) return std::unexpected(ImageEditorError::fileSystem(errno));
  if (S_ISLNK(status.st_mode)) return std::unexpected(ImageEditorError::fileSystem(ELOOP));
  if (!S_ISREG(status.st_mode)) return std::unexpected(ImageEditorError::fileSystem(EINVAL));
  return qint64(status.st_size);
}

// The kept copy is owner-only like the exports, whatever the source's mode
// or the umask; 0 or the errno of the step that failed.
int copyOwnerOnly(const QString& from, const QString& to) {
  const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // O_EXCL makes a name that already exists an error, so the copy never writes into another file.
  const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    const int code = errno;
    ::close(in);
    return code;
  }
  // The mode given to open is cut by the umask, so the exact mode is set here. From this point
  // code holds the first error, and a non-zero code skips the remaining steps but not the closes.
  int code = ::fchmod(out, 0600) == 0 ? 0 : errno;
  std::vector<char> buffer(code == 0 ? 1 << 20 : 0);
  while (code == 0) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) code = errno;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && code == 0;) {
      const ssize_t w = ::write(out, buffer.data() + done, std::size_t(n - done));
      if (w < 0 && errno != EINTR) code = errno;
      if (w > 0) done += w;
    }
  }
  if (code == 0 && ::fsync(out) != 0) code = errno;
  ::close(in);
  // A close can report a late write error, which counts unless an earlier step already failed.
  if (::close(out) != 0 && code == 0) code = errno;
  return code;
}

// canonicalFilePath is empty for a file that does not exist yet, so then only its folder is
// resolved: with /a/link pointing to /b, /a/link/new.png becomes /b/new.png. If the folder is
// missing too, the path is only made absolute and tidied.
QString canonicalOrAbsolute(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

bool isInside(const QString& path, const QString& folder) {
  // The slash keeps /a/ImageEditor2 from counting as inside /a/ImageEditor.
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Converted before it is scaled: smooth scaling keeps a one-bit image one
// bit deep, and a two-colour palette then turns to black-and-white noise.
QImage boundedThumbnail(const QImage& image) {
  const QImage converted = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const QSize bounded = boundedPictureSize(converted.size(), ImageEditorWorker::thumbnailSide);
  return bounded == converted.size() ? converted
                                     : converted.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// width and height are those of the whole upright picture, even when image is only the thumbnail.
struct DecodedPicture {
  QImage image;
  qint64 width = 0;
  qint64 height = 0;
};

// Size and orientation come before any pixel is decoded.
// A JPEG cut short still decodes, its missing rows grey, with only a
// warning from the decoder. Its markers are walked from the start to the
// end-of-image marker (segments by their lengths, scans to the next marker
// that is neither a stuffed 0xFF nor a restart), so data appended after the
// image, as motion photos carry, does not count.
bool jpegReachesItsEnd(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  const auto at = [&](qsizetype index) { return static_cast<unsigned char>(bytes[index]); };
  const qsizetype size = bytes.size();
  if (size < 4 || at(0) != 0xFF || at(1) != 0xD8) return false;
  qsizetype index = 2;
  while (index + 1 < size) {
    if (at(index) != 0xFF) return false;
    const unsigned char marker = at(index + 1);
    if (marker == 0xFF) {
      ++index;
      continue;
    }
    if (marker == 0xD9) return true;
    // These markers stand alone, with no length after them.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      index += 2;
      continue;
    }
    if (index + 3 >= size) return false;
    // The length is big-endian and counts its own two bytes but not the marker: bytes 00 10 mean
    // 16, so the next marker is 18 bytes on from this one. A length below 2 is malformed.
    const qsizetype length = (qsizetype(at(index + 2)) << 8) | at(index + 3);
    if (length < 2) return false;
    index += 2 + length;
    if (marker != 0xDA) continue;
    // The entropy-coded data after a scan's header.
    while (index + 1 < size && !(at(index) == 0xFF && at(index + 1) != 0x00 &&
                                 !(at(index + 1) >= 0xD0 && at(index + 1) <= 0xD7))) {
      ++index;
    }
  }
  return false;
}

// Qt's reader is tried first, and the size is checked through it before the pixels are read. A
// HEIF file it cannot read goes to decodeHeifPicture, and the pixel limit is tested on the decoded
// result.
std::expected<DecodedPicture, ImageEditorError> readPicture(const QString& path, bool fullSize) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  // The kept copy has no file extension, so the format has to come from the content.
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) {
    if (!looksLikeHeif(path)) return std::unexpected(failed(ImageEditorFailure::invalid));
    auto heif = decodeHeifPicture(path, 16'384);
    if (!heif || heif->image.isNull()) return std::unexpected(failed(ImageEditorFailure::invalid));
    const qint64 w = heif->image.width(), h = heif->image.height();
    if (double(w) * double(h) > ImageEditorWorker::maximumPixels) return std::unexpected(failed(ImageEditorFailure::tooLarge));
    return DecodedPicture{fullSize ? heif->image : boundedThumbnail(heif->image), w, h};
  }
  const PictureBound bound{.maximumPixels = qint64(ImageEditorWorker::maximumPixels)};
  const auto checked = boundedPictureSize(reader, bound);
  if (!checked) return std::unexpected(failed(pictureFailure(checked.error())));
  const QSize stored = *checked;
  // This bit is set in all four orientations that include a quarter turn. The stored size is the
  // one before the turn, so 4000 by 3000 is reported as 3000 by 4000.
  const bool quarter = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
  // Asked before the read, which may leave the reader's format empty.
  const QByteArray format = reader.format();
  auto read = readBoundedPicture(reader, bound);
  if (!read) return std::unexpected(failed(pictureFailure(read.error())));
  QImage image = std::move(*read);
  if ((format == "jpeg" || format == "jpg") && !jpegReachesItsEnd(path)) {
    return std::unexpected(failed(ImageEditorFailure::invalid));
  }
  const qint64 w = quarter ? stored.height() : stored.width();
  const qint64 h = quarter ? stored.width() : stored.height();
  if (fullSize) return DecodedPicture{image.convertToFormat(QImage::Format_RGBA8888_Premultiplied), w, h};
  return DecodedPicture{boundedThumbnail(image), w, h};
}

}  // namespace

// directory_ is cleaned because openLocked and clear compare it as text with absolutePath, which a
// trailing slash would defeat. One thread runs the queued work in order, and a timeout of -1 keeps
// that thread alive while idle.
ImageEditorWorker::ImageEditorWorker(QString directory) : directory_(QDir::cleanPath(std::move(directory))) {
  queue_.setMaxThreadCount(1);
  queue_.setExpiryTimeout(-1);
  queue_.setObjectName(QStringLiteral("Orvanta.imageEditor"));
}

// Queued work holds a raw pointer to this worker, so it has to finish before the members go.
ImageEditorWorker::~ImageEditorWorker() { queue_.waitForDone(); }

QString ImageEditorWorker::defaultDirectory() {
  return QString::fromStdString((KestrelwoodCore::applicationSupportFolder() / "ImageEditor").string());
}

QString ImageEditorWorker::sessionPath() const { return directory_ + QLatin1Char('/') + QLatin1String(sessionFileName); }

std::optional<QString> ImageEditorWorker::sourcePath() const {
  std::lock_guard guard(lock_);
  return sourcePath_;
}

std::optional<QString> ImageEditorWorker::originalPath() const {
  std::lock_guard guard(lock_);
  return originalPath_;
}

ImageEditorResult<ImageEditorLoad> ImageEditorWorker::open(const QString& path, bool keepCopy, bool recordOriginal) {
  std::lock_guard guard(lock_);
  return openLocked(path, keepCopy, recordOriginal);
}

// The caller must hold lock_; restoreSession comes in this way with the lock already taken. With
// keepCopy the order protects the current session: decode, copy, write the session, and only then
// change the members and delete the previous copy. A failure before that leaves the old picture in
// use.
ImageEditorResult<ImageEditorLoad> ImageEditorWorker::openLocked(const QString& path, bool keepCopy,
                                                                 bool recordOriginal) {
  // A user's file may be reached through links; the kept copy never is.
  auto size = regularFileSize(path, keepCopy);
  if (!size) return std::unexpected(size.error());
  if (*size > maximumFileBytes) return std::unexpected(failed(ImageEditorFailure::tooLarge));
  auto picture = readPicture(path, false);
  if (!picture) return std::unexpected(picture.error());
  ImageEditorLoad load{picture->image, picture->width, picture->height};
  // The file itself becomes the source: nothing is written, recordOriginal has no effect and
  // originalPath_ is left for the caller to set.
  if (!keepCopy) {
    sourcePath_ = path;
    thumbnail_ = load.thumbnail;
    return load;
  }
  if (auto folder = ensureFolder(directory_); !folder) return std::unexpected(folder.error());
  const QString keptName = uuidText();
  const QString keptPath = directory_ + QLatin1Char('/') + keptName;
  const QString resolved = QFileInfo(path).canonicalFilePath();
  std::error_code error;
  if (const int code = resolved.isEmpty() ? ENOENT : copyOwnerOnly(resolved, keptPath); code != 0) {
    std::filesystem::remove(fsPath(keptPath), error);
    return std::unexpected(ImageEditorError::fileSystem(code));
  }
  const std::optional<QString> original =
      recordOriginal ? std::optional<QString>(QFileInfo(path).absoluteFilePath()) : std::nullopt;
  if (auto written = writeSession(keptName, original, ImageEditRecipe::neutral()); !written) {
    std::filesystem::remove(fsPath(keptPath), error);
    return std::unexpected(written.error());
  }
  const std::optional<QString> previous = sourcePath_;
  sourcePath_ = keptPath;
  originalPath_ = original;
  // The old file is deleted only if it lies directly in the working folder, so a source opened in
  // place elsewhere is left alone. It goes last because until the new session is written the old
  // one still names it.
  if (previous && QFileInfo(*previous).absolutePath() == directory_ && *previous != keptPath)
    std::filesystem::remove(fsPath(*previous), error);
  thumbnail_ = load.thumbnail;
  return load;
}

// Called with lock_ held. It stores the bare file name of the source, which restoreSession joins
// to the working folder again, and the original as a file URL; without an original the key is left
// out.
ImageEditorResult<void> ImageEditorWorker::writeSession(const QString& source, const std::optional<QString>& original,
                                                        const ImageEditRecipe& recipe) {
  nlohmann::json session = {{"source", source.toStdString()}, {"recipe", toJSON(recipe)}};
  if (original)
    session["original"] = QUrl::fromLocalFile(*original).toString(QUrl::FullyEncoded).toStdString();
  auto bytes = KestrelwoodCore::writeJSON(session);
  if (!bytes) return std::unexpected(failed(ImageEditorFailure::invalid));
  if (auto folder = ensureFolder(directory_); !folder) return std::unexpected(folder.error());
  auto written = KestrelwoodCore::writeFileAtomically(fsPath(sessionPath()), *bytes);
  if (!written) return std::unexpected(ImageEditorError::fileSystem(written.error().value()));
  return {};
}

// The session file goes first: if that fails, the picture and the members stay as they were.
// Failing to delete the kept copy afterwards is not reported.
ImageEditorResult<void> ImageEditorWorker::clear() {
  std::lock_guard guard(lock_);
  if (auto folder = refuseLinkedFolder(directory_); !folder) return std::unexpected(folder.error());
  std::error_code error;
  const auto session = fsPath(sessionPath());
  // symlink_status does not follow links, so a link in the session's place is found and removed
  // itself, even if its target is missing.
  if (std::filesystem::symlink_status(session, error).type() != std::filesystem::file_type::not_found) {
    if (!std::filesystem::remove(session, error) && error) return std::unexpected(ImageEditorError::fileSystem(error.value()));
  }
  if (sourcePath_ && QFileInfo(*sourcePath_).absolutePath() == directory_) std::filesystem::remove(fsPath(*sourcePath_), error);
  thumbnail_ = QImage();
  sourcePath_.reset();
  originalPath_.reset();
  return {};
}

// With no picture open there is nothing to save and the call succeeds; an invalid recipe fails
// either way.
ImageEditorResult<void> ImageEditorWorker::saveSession(const ImageEditRecipe& recipe) {
  std::lock_guard guard(lock_);
  if (!recipe.validate()) return std::unexpected(failed(ImageEditorFailure::invalid));
  if (!sourcePath_) return {};
  return writeSession(QFileInfo(*sourcePath_).fileName(), originalPath_, recipe);
}

// The session's contents are checked before the picture is opened, and originalPath_ is set only
// after openLocked succeeds, so a failed restore leaves the current picture in place. A missing
// session file comes back as ENOENT, which restoreForCapability treats as an empty editor.
ImageEditorResult<ImageEditorRestoredSession> ImageEditorWorker::restoreSession() {
  std::lock_guard guard(lock_);
  if (auto folder = refuseLinkedFolder(directory_); !folder) return std::unexpected(folder.error());
  auto size = regularFileSize(sessionPath(), false);
  if (!size) return std::unexpected(size.error());
  if (*size > maximumSessionBytes) return std::unexpected(failed(ImageEditorFailure::tooLarge));
  auto bytes = KestrelwoodCore::readRegularFile(fsPath(sessionPath()));
  if (!bytes) return std::unexpected(ImageEditorError::fileSystem(bytes.error().value()));
  // Checked again because the file may have grown since its size was taken.
  if (bytes->size() > std::size_t(maximumSessionBytes)) return std::unexpected(failed(ImageEditorFailure::tooLarge));
  const auto json = KestrelwoodCore::parseJSON(*bytes);
  if (!json || !json->is_object()) return std::unexpected(ImageEditorError::described(QStringLiteral("The session file is damaged.")));
  const auto sourceKey = json->find("source");
  const auto recipeKey = json->find("recipe");
  if (sourceKey == json->end() || !sourceKey->is_string() || recipeKey == json->end())
    return std::unexpected(ImageEditorError::described(QStringLiteral("The session file is damaged.")));
  auto recipe = recipeFromJSON(*recipeKey);
  if (!recipe) return std::unexpected(ImageEditorError::described(recipe.error()));
  std::optional<QString> original;
  if (const auto originalKey = json->find("original"); originalKey != json->end() && !originalKey->is_null()) {
    if (!originalKey->is_string()) return std::unexpected(ImageEditorError::described(QStringLiteral("The session file is damaged.")));
    const QUrl url(QString::fromStdString(originalKey->get<std::string>()));
    // A URL that is not a local file is dropped, and the restore goes on without an original.
    if (url.isLocalFile()) original = url.toLocalFile();
  }
  if (!recipe->validate()) return std::unexpected(failed(ImageEditorFailure::invalid));
  const QString source = QString::fromStdString(sourceKey->get<std::string>());
  // The name is joined to the working folder, so one that could lead out of it or name the folder
  // itself is refused. A link under a plain name is caught later by regularFileSize, which uses
  // lstat when keepCopy is false.
  if (source.isEmpty() || source.contains(QLatin1Char('/')) || source == QLatin1String(".") ||
      source == QLatin1String(".."))
    return std::unexpected(failed(ImageEditorFailure::invalid));
  auto load = openLocked(directory_ + QLatin1Char('/') + source, false, false);
  if (!load) return std::unexpected(load.error());
  originalPath_ = original;
  return ImageEditorRestoredSession{*load, std::move(*recipe), original};
}

ImageEditorResult<QImage> ImageEditorWorker::renderPreview(const ImageEditRecipe& recipe) {
  QImage thumbnail;
  {
    std::lock_guard guard(lock_);
    // QImage shares its pixels, so this copy is cheap and the render can run without the lock.
    thumbnail = thumbnail_;
  }
  if (thumbnail.isNull()) return std::unexpected(failed(ImageEditorFailure::invalid));
  return render(thumbnail, recipe, 0, true, false);
}

QSize ImageEditorWorker::inspectionSize(QSize rendered) {
  // Never enlarges. The sides are cut to whole pixels and kept at 1 or more, so a very thin strip
  // still has a size.
  const double scale = std::min(static_cast<double>(inspectionSide) / std::max(rendered.width(), rendered.height()), 1.0);
  return {std::max(1, static_cast<int>(rendered.width() * scale)), std::max(1, static_cast<int>(rendered.height() * scale))};
}

ImageEditorResult<QByteArray> ImageEditorWorker::inspectionJPEG(const ImageEditRecipe& recipe) {
  QImage thumbnail;
  {
    std::lock_guard guard(lock_);
    thumbnail = thumbnail_;
  }
  if (thumbnail.isNull()) return std::unexpected(failed(ImageEditorFailure::invalid));
  auto rendered = render(thumbnail, recipe, 0, true, true);
  if (!rendered) return std::unexpected(rendered.error());
  const QSize size = inspectionSize(rendered->size());
  QImage scaled = size == rendered->size()
                      ? *rendered
                      : rendered->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) return std::unexpected(failed(ImageEditorFailure::render));
  // Rendered pixels only: no text or profile of the source file comes along.
  const QImage plain = scaled.convertToFormat(QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(75);
  if (!writer.write(plain) || bytes.size() > maximumInspectionBytes) {
    return std::unexpected(failed(ImageEditorFailure::tooLarge));
  }
  return bytes;
}

// lock_ is held for the whole export so that open or clear cannot delete the kept copy under it;
// renderPreview waits for the same lock. The result is written to a temporary file and then
// renamed, so the destination never shows a half-written picture.
ImageEditorResult<void> ImageEditorWorker::exportImage(const ImageEditRecipe& recipe, const QString& destination,
                                                       int width, bool jpeg, double quality,
                                                       ImageEditorExistingFile existing,
                                                       ImageEditorReservation reservation) {
  std::lock_guard guard(lock_);
  if (!sourcePath_) return std::unexpected(failed(ImageEditorFailure::invalid));
  auto picture = readPicture(*sourcePath_, true);
  if (!picture) return std::unexpected(failed(ImageEditorFailure::invalid));
  const QString resolved = canonicalOrAbsolute(destination);
  // Both paths are resolved, so a link to the original counts as the original too. It is refused
  // even when replacing is allowed.
  if (originalPath_ && canonicalOrAbsolute(*originalPath_) == resolved)
    return std::unexpected(failed(ImageEditorFailure::invalid));
  const QString workingFolder = canonicalOrAbsolute(directory_);
  // Keeps an export from landing on the session file or the kept copy.
  if (isInside(QFileInfo(resolved).absolutePath(), workingFolder) || isInside(resolved, workingFolder))
    return std::unexpected(failed(ImageEditorFailure::invalid));
  if (width < 1 || width > maximumExportWidth) return std::unexpected(failed(ImageEditorFailure::tooLarge));
  auto rendered = render(picture->image, recipe, width, false, jpeg);
  if (!rendered) return std::unexpected(rendered.error());
  const QString folder = QFileInfo(destination).path();
  // Placed in the destination's folder because rename cannot move a file between file systems.
  const QString temporary = folder + QLatin1String("/.tessarine-") + uuidText();
  {
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return std::unexpected(failed(ImageEditorFailure::render));
    // Owner-only, as every export is, whatever the umask made it.
    if (::fchmod(file.handle(), 0600) != 0) {
      file.close();
      QFile::remove(temporary);
      return std::unexpected(failed(ImageEditorFailure::render));
    }
    QImageWriter writer(&file, jpeg ? "jpeg" : "png");
    if (jpeg) writer.setQuality(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
    const QImage pixels = jpeg ? rendered->convertToFormat(QImage::Format_RGB888) : *rendered;
    // fsync comes before the rename, so that after a crash the final name does not stand for data
    // that never reached the disk.
    const bool written = writer.write(pixels) && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written) {
      QFile::remove(temporary);
      return std::unexpected(failed(ImageEditorFailure::render));
    }
  }
  const QByteArray from = QFile::encodeName(temporary), to = QFile::encodeName(destination);
  const auto committed = [&] {
    if (existing == ImageEditorExistingFile::replace) return ::rename(from.constData(), to.constData()) == 0;
    if (existing == ImageEditorExistingFile::refuse) {
      // RENAME_NOREPLACE makes the test for an existing file and the rename one step, leaving no
      // gap for another program to create it.
      return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
    }
    // Swapped in one step, then the file that stood there checked: only the
    // untouched reservation is given up, anything else is put back.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) return false;
    // After the swap the temporary name holds what stood at the destination. It must be an empty
    // regular file with the reserved device and inode; lstat keeps a link from passing as its
    // target.
    struct stat status {};
    const bool reserved = ::lstat(from.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0 &&
                          status.st_dev == reservation.device && status.st_ino == reservation.inode;
    // The swap back has to come before returning false, because the failure branch below deletes
    // the temporary name, which at this moment holds someone else's file.
    if (!reserved) {
      ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
      return false;
    }
    ::unlink(from.constData());
    return true;
  };
  if (!committed()) {
    QFile::remove(temporary);
    return std::unexpected(failed(ImageEditorFailure::render));
  }
  return {};
}

}  // namespace Orvanta
