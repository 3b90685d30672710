/*
 * Generates a flat-colour PNG per appearance and hands it to the desktop's picture setting.
 * Applying runs in a fixed order: encode in memory, write to the folder, then set, so the desktop
 * is only pointed at a file that is already complete. The folder and file names also serve the
 * opposite question, whether a picture in use is one of these or the user's own. Errors travel up
 * as values, and the first failing step ends the chain.
 */
#include "app/shell/lifecycle/DesktopWallpaperService.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <array>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "core/platform/ApplicationSupport.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace {

constexpr int pictureSize = 32;

DesktopWallpaperError failure(QString message) {
  return {DesktopWallpaperError::Kind::failed, std::move(message)};
}

}  // namespace

QColor DesktopWallpaperService::builtInGray(DesktopWallpaperAppearance appearance) {
  return appearance == DesktopWallpaperAppearance::dark ? QColor::fromRgbF(0.15f, 0.16f, 0.18f)
                                                        : QColor::fromRgbF(0.92f, 0.92f, 0.91f);
}

// The folder is only resolved here, not created. A missing desktop or screen counter is accepted,
// and the methods below check for both.
DesktopWallpaperService::DesktopWallpaperService(std::shared_ptr<DesktopPictureSettings> desktop,
                                                 std::function<int()> screenCount, std::filesystem::path folder)
    : desktop_(std::move(desktop)),
      screenCount_(std::move(screenCount)),
      folder_(folder.empty() ? KestrelwoodCore::applicationSupportFolder() / "Wallpapers" : std::move(folder)) {}

// These names are both the write targets and the means by which containsCustomPicture() recognises
// the application's pictures. After a change here, a desktop still showing a file under the old
// name would count as customised.
QString DesktopWallpaperService::fileName(DesktopWallpaperAppearance appearance) {
  return appearance == DesktopWallpaperAppearance::dark ? QStringLiteral("Orvanta Dark Gray.png")
                                                        : QStringLiteral("Orvanta Light Gray.png");
}

std::expected<QByteArray, DesktopWallpaperError> DesktopWallpaperService::pngData(
    DesktopWallpaperAppearance appearance) {
  // One flat colour needs no screen-sized image, since scaling leaves it unchanged.
  QImage image(pictureSize, pictureSize, QImage::Format_ARGB32);
  if (image.isNull()) return std::unexpected(failure(imageCreationFailedMessage()));
  image.fill(builtInGray(appearance));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // Encoding goes to memory, so a failure here leaves the file on disk untouched.
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    return std::unexpected(failure(imageCreationFailedMessage()));
  }
  return bytes;
}

std::expected<std::filesystem::path, DesktopWallpaperError> DesktopWallpaperService::writeWallpaperImage(
    DesktopWallpaperAppearance appearance) const {
  const auto bytes = pngData(appearance);
  if (!bytes) return std::unexpected(bytes.error());
  const QString folder = QString::fromStdString(folder_.string());
  if (!KestrelwoodCore::createDirectories(folder_)) {
    return std::unexpected(failure(
        QCoreApplication::translate("Orvanta::DesktopWallpaperService", "The folder %1 could not be created.")
            .arg(folder)));
  }
  // Each appearance has its own file, so writing one never replaces the other.
  const std::filesystem::path target = folder_ / fileName(appearance).toStdString();
  // Written beside the target and renamed over it, so the desktop never reads half a file.
  QSaveFile file(QString::fromStdString(target.string()));
  // The chain stops at the first failure. Permissions are narrowed to the owner before any byte is
  // written, and a short write counts as failure. Without a successful commit the temporary file
  // is dropped and an earlier picture stays in place.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(*bytes) != bytes->size() || !file.commit()) {
    return std::unexpected(failure(file.errorString()));
  }
  return target;
}

std::expected<std::filesystem::path, DesktopWallpaperError> DesktopWallpaperService::applyBuiltInPicture(
    DesktopWallpaperAppearance appearance) {
  auto picture = writeWallpaperImage(appearance);
  if (!picture) return picture;
  // A count of zero returns success with the written path and leaves the setting alone. Without a
  // counter this test is skipped and the picture is set.
  if (screenCount_ && screenCount_() == 0) return picture;
  if (!desktop_) return std::unexpected(failure(desktopPicturesUnsupportedMessage()));
  // The desktop keeps one picture for all its screens: one setting covers them.
  if (const auto set = desktop_->setPicture(*picture); !set) return std::unexpected(failure(set.error()));
  return picture;
}

// Paths are compared after lexical normalisation, without touching the disk: "Wallpapers/./Orvanta
// Dark Gray.png" matches the dark picture in the same folder. One foreign path among several is
// enough for true; an empty list gives false.
bool DesktopWallpaperService::containsCustomPicture(const std::vector<std::filesystem::path>& pictures) const {
  const std::array ownPictures{(folder_ / fileName(DesktopWallpaperAppearance::light).toStdString()).lexically_normal(),
                               (folder_ / fileName(DesktopWallpaperAppearance::dark).toStdString()).lexically_normal()};
  return std::ranges::any_of(pictures, [&](const std::filesystem::path& picture) {
    return !picture.empty() && std::ranges::find(ownPictures, picture.lexically_normal()) == ownPictures.end();
  });
}

std::vector<std::filesystem::path> DesktopWallpaperService::screenPictures() const {
  // A negative count is clamped, because the cast to size_t below would turn it into a huge
  // length.
  const int screens = screenCount_ ? std::max(screenCount_(), 0) : 0;
  const auto picture = desktop_ ? desktop_->currentPicture() : std::nullopt;
  // The single picture is repeated per screen: three screens showing P give {P, P, P}, and three
  // empty paths when no picture is known.
  return std::vector<std::filesystem::path>(static_cast<std::size_t>(screens), picture.value_or(std::filesystem::path()));
}

QString DesktopWallpaperService::imageCreationFailedMessage() {
  return QCoreApplication::translate("Orvanta::DesktopWallpaperService",
                                     "Orvanta could not create the wallpaper image.");
}

QString DesktopWallpaperService::desktopPicturesUnsupportedMessage() {
  return QCoreApplication::translate("Orvanta::DesktopWallpaperService",
                                     "This desktop does not let applications set its picture.");
}

}  // namespace Orvanta
