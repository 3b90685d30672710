#pragma once
// The two plain desktop pictures the application ships, a light gray and a
// dark gray one: generated PNG files in the "Wallpapers" folder of the
// application's data folder, set on the screens through the desktop's own
// picture setting (which shows one picture on every screen).
//
// Owner: the application, shared with the model and the delegate.
// Thread: main thread only. Failures come back as DesktopWallpaperError
// with the reason for the user; nothing throws.
#include <QByteArray>
#include <QColor>

#include <functional>
#include <memory>

#include "app/model/DesktopWallpaperServicing.h"

namespace Orvanta {

class DesktopPictureSettings;

class DesktopWallpaperService final : public DesktopWallpaperServicing {
 public:
  // `screenCount`: how many screens the system lists now. An empty
  // `folder` stands for "Wallpapers" in the application's data folder;
  // nothing is created until a picture is written.
  DesktopWallpaperService(std::shared_ptr<DesktopPictureSettings> desktop, std::function<int()> screenCount,
                          std::filesystem::path folder = {});

  static QString fileName(DesktopWallpaperAppearance appearance);
  // The appearance's gray, as its picture holds it.
  static QColor builtInGray(DesktopWallpaperAppearance appearance);
  // A 32 x 32 opaque PNG of the appearance's gray.
  static std::expected<QByteArray, DesktopWallpaperError> pngData(DesktopWallpaperAppearance appearance);
  // Creates the folder and (re)writes the picture in one atomic step.
  std::expected<std::filesystem::path, DesktopWallpaperError> writeWallpaperImage(
      DesktopWallpaperAppearance appearance) const;

  // Writes the picture every time; with no screens nothing is set.
  std::expected<std::filesystem::path, DesktopWallpaperError> applyBuiltInPicture(
      DesktopWallpaperAppearance appearance) override;
  // Empty locations (screens without a picture) are left out.
  bool containsCustomPicture(const std::vector<std::filesystem::path>& pictures) const override;
  // Each screen's picture in the system's order; empty where there is none.
  std::vector<std::filesystem::path> screenPictures() const;

  const std::filesystem::path& wallpapersFolder() const { return folder_; }

  static QString imageCreationFailedMessage();
  static QString desktopPicturesUnsupportedMessage();

 private:
  std::shared_ptr<DesktopPictureSettings> desktop_;
  std::function<int()> screenCount_;
  std::filesystem::path folder_;
};

}  // namespace Orvanta
