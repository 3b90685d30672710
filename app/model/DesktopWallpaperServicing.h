#pragma once
// The desktop pictures the application ships (a dark gray and a light gray
// one) as the application model uses them: set the built-in picture of an
// appearance on every screen, and tell whether the screens show a picture
// of the user's own. The wallpaper service implements it; without one the
// model changes no picture.
//
// Owner: the application installs it on the model, which shares it.
// Thread: main thread only. Failures carry a text shown to the user.
#include <QString>

#include <expected>
#include <filesystem>
#include <vector>

namespace Orvanta {

enum class DesktopWallpaperAppearance { dark, light };

// Who picks a built-in picture: automatic matching of the system's
// appearance, or the user, whose choice ends automatic matching.
enum class BuiltInWallpaperChoice { automaticMatching, user };

struct DesktopWallpaperError {
  enum class Kind { failed, cancelled };
  Kind kind = Kind::failed;
  QString message;

  friend bool operator==(const DesktopWallpaperError&, const DesktopWallpaperError&) = default;
};

class DesktopWallpaperServicing {
 public:
  virtual ~DesktopWallpaperServicing() = default;

  // (Re)writes the appearance's picture and sets it on every
  // screen; its location, or the first screen's failure.
  virtual std::expected<std::filesystem::path, DesktopWallpaperError> applyBuiltInPicture(
      DesktopWallpaperAppearance appearance) = 0;
  // True when any location is not one of the two built-in pictures.
  virtual bool containsCustomPicture(const std::vector<std::filesystem::path>& pictures) const = 0;
};

}  // namespace Orvanta
