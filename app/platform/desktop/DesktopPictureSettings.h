#pragma once
// The picture the desktop environment shows behind the windows, where it
// keeps it in GSettings: GNOME and its relatives, Cinnamon and MATE, each
// with one picture for every screen. Other desktops are not supported:
// reading gives nothing and setting fails with a message saying so.
//
// Owner: the application (shared by the wallpaper service and the
// delegate). Thread: main thread; the handler is called there, from GLib's
// main context, which Qt's event loop runs.
// Failures: setting returns a text for the user; nothing here throws.
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace Orvanta {

// Where one desktop keeps its picture.
struct DesktopPictureSchema {
  std::string_view schema;
  std::string_view key;
  // The picture shown in the dark appearance, where the desktop keeps one apart.
  std::string_view darkKey;
  // A file URI rather than a plain path.
  bool storesURI = true;

  friend bool operator==(const DesktopPictureSchema&, const DesktopPictureSchema&) = default;
};

// The schema of the first desktop named in `currentDesktops` (the
// colon-separated XDG_CURRENT_DESKTOP, case ignored) that we know.
std::optional<DesktopPictureSchema> desktopPictureSchema(std::string_view currentDesktops);

// The GNOME interface's "enable-animations" set to false; false where the
// key or GSettings is missing.
bool desktopInterfaceDisablesAnimations();

// Loads GIO, its settings backend and the schemas that answer reads, which the
// first read otherwise does on its caller's thread; from any thread.
void preloadDesktopInterfaceSettings();

// Keeps calling `changed` with that answer after each change of the key,
// until destroyed; reports nothing where the key or GSettings is missing.
class DesktopAnimationsWatch {
 public:
  virtual ~DesktopAnimationsWatch() = default;
};
std::unique_ptr<DesktopAnimationsWatch> watchDesktopInterfaceAnimations(std::function<void(bool disables)> changed);

// Answers `disables` in place of the desktop's key, and tells every watch,
// until called with none (tests, which cannot write the desktop's key);
// main thread.
void overrideDesktopInterfaceAnimations(std::optional<bool> disables);

class DesktopPictureSettings {
 public:
  virtual ~DesktopPictureSettings() = default;

  // False where the running desktop keeps its picture nowhere we can reach.
  virtual bool isSupported() const = 0;
  // The picture shown now (in the desktop's current appearance); absent
  // where there is none or the desktop is not supported.
  virtual std::optional<std::filesystem::path> currentPicture() const = 0;
  // Shows `picture` on every screen, in both appearances, filling the screen.
  virtual std::expected<void, QString> setPicture(const std::filesystem::path& picture) = 0;
  // Called after the desktop's picture (or its appearance) changed, by
  // anyone; replaces the handler, an empty one stops reporting.
  virtual void setChangedHandler(std::function<void()> changed) = 0;
};

// The desktop's picture for the running desktop (XDG_CURRENT_DESKTOP), in
// the user's settings store.
std::unique_ptr<DesktopPictureSettings> makeDesktopPictureSettings();
// The same over a given schema, kept in a key file of GLib's keyfile
// format at `keyfile` instead of the user's store when one is given (tests).
std::unique_ptr<DesktopPictureSettings> makeGSettingsDesktopPictures(const DesktopPictureSchema& schema,
                                                                     const std::filesystem::path& keyfile = {});

}  // namespace Orvanta
