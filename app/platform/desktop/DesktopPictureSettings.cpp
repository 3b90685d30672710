// GLib's headers name struct members "signals", which Qt defines as a
// macro (a batch may have read Qt before this file).
#define G_SETTINGS_ENABLE_BACKEND
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include "app/platform/desktop/DesktopPictureSettings.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/platform/runtime/RuntimeLibrary.h"

namespace Orvanta {

namespace {

// gio, and the libraries it needs, load when GSettings is first asked, which
// a desktop that keeps its picture elsewhere never does.
#define ORVANTA_GIO_FUNCTIONS(X)          \
  X(g_keyfile_settings_backend_new)       \
  X(g_settings_apply)                     \
  X(g_settings_backend_get_default)       \
  X(g_settings_delay)                     \
  X(g_settings_get_boolean)               \
  X(g_settings_get_string)                \
  X(g_settings_is_writable)               \
  X(g_settings_new)                       \
  X(g_settings_new_full)                  \
  X(g_settings_revert)                    \
  X(g_settings_schema_has_key)            \
  X(g_settings_schema_source_get_default) \
  X(g_settings_schema_source_lookup)      \
  X(g_settings_schema_unref)              \
  X(g_settings_set_string)                \
  X(g_settings_sync)

// A gio function is reachable through gio() only if it stands in the list above, so a new call
// needs a new line there. GLib and GObject functions such as g_free and g_object_unref are called
// directly instead.
ORVANTA_RUNTIME_FUNCTIONS(GioFunctions, loadedGio, "libgio-2.0.so.0", ORVANTA_GIO_FUNCTIONS)

// Only where an entry point has loaded it.
const GioFunctions& gio() { return *loadedGio(); }

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
// A GSettingsSchema is reference counted but is no GObject, so g_object_unref cannot release it.
// The deleter may use gio() unchecked: a non-null schema can only have come from a library that
// was loaded.
struct SchemaRelease {
  void operator()(GSettingsSchema* schema) const { gio().g_settings_schema_unref(schema); }
};
struct TextRelease {
  void operator()(gchar* text) const { g_free(text); }
};
using Settings = std::unique_ptr<GSettings, GObjectRelease>;
using Backend = std::unique_ptr<GSettingsBackend, GObjectRelease>;
using Schema = std::unique_ptr<GSettingsSchema, SchemaRelease>;
using Text = std::unique_ptr<gchar, TextRelease>;

// GNOME keeps a second picture for the dark appearance, so both keys are written and either may be
// the one on show.
constexpr DesktopPictureSchema gnomeBackground{"org.gnome.desktop.background", "picture-uri", "picture-uri-dark",
                                               true};
constexpr DesktopPictureSchema cinnamonBackground{"org.cinnamon.desktop.background", "picture-uri", "", true};
// MATE stores a plain path, so the value passes in both directions without URI conversion.
constexpr DesktopPictureSchema mateBackground{"org.mate.background", "picture-filename", "", false};

// The reference points at one of the constants above, which live as long as the program;
// desktopPictureSchema() hands out a copy.
struct KnownDesktop {
  std::string_view name;
  const DesktopPictureSchema& schema;
};
// Names must be written in lower case here, because they are compared with an input that was
// lowercased first.
constexpr std::array knownDesktops{
    KnownDesktop{"gnome", gnomeBackground},       KnownDesktop{"gnome-classic", gnomeBackground},
    KnownDesktop{"gnome-flashback", gnomeBackground}, KnownDesktop{"unity", gnomeBackground},
    KnownDesktop{"budgie", gnomeBackground},      KnownDesktop{"pantheon", gnomeBackground},
    KnownDesktop{"x-cinnamon", cinnamonBackground}, KnownDesktop{"cinnamon", cinnamonBackground},
    KnownDesktop{"mate", mateBackground},
};

// Placements that would show a 32-pixel picture as a small square.
constexpr std::array partialPlacements{std::string_view("none"), std::string_view("centered"),
                                       std::string_view("scaled")};

QString unsupportedMessage() {
  return QCoreApplication::translate("Orvanta::DesktopPictureSettings",
                                     "This desktop does not let applications set its picture.");
}

QString lockedMessage() {
  return QCoreApplication::translate("Orvanta::DesktopPictureSettings", "The desktop picture is locked on this computer.");
}

std::string lowercased(std::string_view text) {
  std::string result(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char outside ASCII can have.
  std::ranges::transform(result, result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// Gives null when gio cannot load, no schema source exists or the schema is not installed. Callers
// depend on that answer, since g_settings_new ends the process for a schema that is missing.
Schema lookupSchema(std::string_view identifier) {
  if (!loadedGio()) return nullptr;
  GSettingsSchemaSource* source = gio().g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  // The copy supplies the terminating null a string_view does not promise, and TRUE searches the
  // parent sources too.
  return Schema(gio().g_settings_schema_source_lookup(source, std::string(identifier).c_str(), TRUE));
}

// The key must exist in the schema, as GSettings treats reading an unknown key as a fatal
// programming error; callers check with g_settings_schema_has_key first.
std::string stringValue(GSettings* settings, const std::string& key) {
  const Text value(gio().g_settings_get_string(settings, key.c_str()));
  return value ? std::string(value.get()) : std::string();
}

// Stands in where no picture can be reached, so callers always hold an object and need no null
// check.
class UnsupportedDesktopPictures final : public DesktopPictureSettings {
 public:
  bool isSupported() const override { return false; }
  std::optional<std::filesystem::path> currentPicture() const override { return std::nullopt; }
  std::expected<void, QString> setPicture(const std::filesystem::path&) override {
    return std::unexpected(unsupportedMessage());
  }
  void setChangedHandler(std::function<void()>) override {}
};

// Support is decided once, in the constructor: settings_ stays null when the schema or its main
// key is missing, and the other methods test it. Long-lived settings objects serve reads and
// change signals, while each write goes through a temporary one.
class GSettingsDesktopPictures final : public DesktopPictureSettings {
 public:
  GSettingsDesktopPictures(const DesktopPictureSchema& schema, Backend backend)
      : identifier_(schema.schema), key_(schema.key), darkKey_(schema.darkKey), storesURI_(schema.storesURI),
        backend_(std::move(backend)) {
    schema_ = lookupSchema(identifier_);
    if (!schema_ || !gio().g_settings_schema_has_key(schema_.get(), key_.c_str())) return;
    settings_ = make(schema_.get());
    // An absent dark key is cleared here, so later code needs only an empty() test and never asks
    // GSettings for a key the schema lacks.
    if (darkKey_.empty() || !gio().g_settings_schema_has_key(schema_.get(), darkKey_.c_str())) darkKey_.clear();
    placementKey_ = gio().g_settings_schema_has_key(schema_.get(), "picture-options");
    if (!darkKey_.empty()) {
      // Which of the two pictures shows follows the desktop's own appearance key.
      if (const Schema desktopInterface = lookupSchema("org.gnome.desktop.interface");
          desktopInterface && gio().g_settings_schema_has_key(desktopInterface.get(), "color-scheme")) {
        interface_ = make(desktopInterface.get());
      }
    }
    // GSettings reports changes only of keys that were read once.
    stringValue(settings_.get(), key_);
    // The values are thrown away; the read itself is what matters.
    if (!darkKey_.empty()) stringValue(settings_.get(), darkKey_);
    if (interface_) stringValue(interface_.get(), "color-scheme");
    // Connected without a key name because two keys matter; keyChanged() sorts out the rest. The
    // handler holds a raw pointer to this object, so the destructor has to disconnect it.
    g_signal_connect(settings_.get(), "changed", G_CALLBACK(&GSettingsDesktopPictures::keyChanged), this);
    if (interface_) {
      g_signal_connect(interface_.get(), "changed::color-scheme", G_CALLBACK(&GSettingsDesktopPictures::keyChanged),
                       this);
    }
  }

  // Another reference may keep a GSettings object alive after its pointer here is released, and
  // its signal would then call into a destroyed object.
  ~GSettingsDesktopPictures() override {
    if (settings_) g_signal_handlers_disconnect_by_data(settings_.get(), this);
    if (interface_) g_signal_handlers_disconnect_by_data(interface_.get(), this);
  }

  // Signal handlers carry this object's address, which a copy would not share.
  GSettingsDesktopPictures(const GSettingsDesktopPictures&) = delete;
  GSettingsDesktopPictures& operator=(const GSettingsDesktopPictures&) = delete;

  bool isSupported() const override { return settings_ != nullptr; }

  std::optional<std::filesystem::path> currentPicture() const override {
    if (!settings_) return std::nullopt;
    std::string value;
    if (!darkKey_.empty() && interface_ && stringValue(interface_.get(), "color-scheme") == "prefer-dark") {
      value = stringValue(settings_.get(), darkKey_);
    }
    // Also the fallback for an empty dark picture: with "prefer-dark" set and the dark key empty,
    // the light key's picture is given.
    if (value.empty()) value = stringValue(settings_.get(), key_);
    if (value.empty()) return std::nullopt;
    if (storesURI_ && value.starts_with("file:")) {
      if (const Text path(g_filename_from_uri(value.c_str(), nullptr, nullptr)); path) {
        return std::filesystem::path(path.get());
      }
    }
    // Any other location is a picture of someone else's, kept as written.
    return std::filesystem::path(value);
  }

  // Checks that the keys are writable, collects the changes on a delayed settings object, then
  // applies them together or reverts them all. Other GSettings objects see nothing until the
  // apply.
  std::expected<void, QString> setPicture(const std::filesystem::path& picture) override {
    if (!settings_) return std::unexpected(unsupportedMessage());
    std::string value = picture.string();
    if (storesURI_) {
      GError* error = nullptr;
      // Conversion needs an absolute path; a relative one fails here, and GLib's message is
      // returned before any key is touched.
      const Text uri(g_filename_to_uri(value.c_str(), nullptr, &error));
      if (!uri) {
        const QString reason = QString::fromUtf8(error != nullptr ? error->message : "");
        // The message was copied into a QString above, because this frees it.
        g_clear_error(&error);
        return std::unexpected(reason);
      }
      value = uri.get();
    }
    // One change for every key, so the desktop never shows half of it.
    const Settings writer = make(schema_.get());
    // An empty key counts as writable, so a desktop without a dark picture is not reported as
    // locked.
    const auto writable = [&](const std::string& key) {
      return key.empty() || gio().g_settings_is_writable(writer.get(), key.c_str());
    };
    if (!writable(key_) || !writable(darkKey_)) return std::unexpected(lockedMessage());
    // Delay mode belongs to this one object and ends with it, so settings_ keeps reading applied
    // values.
    gio().g_settings_delay(writer.get());
    bool written = gio().g_settings_set_string(writer.get(), key_.c_str(), value.c_str());
    if (written && !darkKey_.empty()) written = gio().g_settings_set_string(writer.get(), darkKey_.c_str(), value.c_str());
    // Only a placement that leaves the screen partly uncovered is replaced: "centered" becomes
    // "zoom", while "stretched" stays as the user chose it.
    if (written && placementKey_ &&
        std::ranges::find(partialPlacements, stringValue(writer.get(), "picture-options")) !=
            partialPlacements.end()) {
      written = gio().g_settings_set_string(writer.get(), "picture-options", "zoom");
    }
    if (!written) {
      gio().g_settings_revert(writer.get());
      return std::unexpected(lockedMessage());
    }
    gio().g_settings_apply(writer.get());
    // Writes may be asynchronous; this waits for them, so the picture is kept even if the process
    // ends right afterwards.
    gio().g_settings_sync();
    return {};
  }

  void setChangedHandler(std::function<void()> changed) override { changed_ = std::move(changed); }

 private:
  Settings make(GSettingsSchema* schema) const {
    // A null backend_ selects the default backend, and the null path takes the one fixed in the
    // schema.
    return Settings(gio().g_settings_new_full(schema, backend_.get(), nullptr));
  }

  static void keyChanged(GSettings* settings, const gchar* key, gpointer data) {
    auto* self = static_cast<GSettingsDesktopPictures*>(data);
    // A string_view must not be built from a null pointer.
    const std::string_view changed(key != nullptr ? key : "");
    const bool picture = settings == self->settings_.get() && (changed == self->key_ || changed == self->darkKey_);
    // No key test is needed, since the handler on interface_ is connected for "color-scheme"
    // alone. Changes of other background keys are dropped, and setting a picture in both keys can
    // call the handler once for each.
    const bool appearance = settings == self->interface_.get();
    if ((picture || appearance) && self->changed_) self->changed_();
  }

  std::string identifier_;
  std::string key_;
  std::string darkKey_;
  bool storesURI_;
  bool placementKey_ = false;
  // Declared ahead of the settings objects made with it, so that it is released after them; the
  // same holds for schema_.
  Backend backend_;
  Schema schema_;
  Settings settings_;
  // Null unless the desktop has a dark key and a "color-scheme" key; currentPicture() then reads
  // only the main key.
  Settings interface_;
  std::function<void()> changed_;
};

// Settings nobody else reads: the desktop would never see a picture set there.
bool storesOnlyInMemory() {
  if (!loadedGio()) return true;
  // The call returns a reference of our own, which Backend releases.
  const Backend backend(gio().g_settings_backend_get_default());
  if (!backend) return true;
  // These backend types are not in GIO's public headers, so they can be told apart only by name.
  // GIO falls back to the memory one when no persistent backend is available.
  const std::string_view type = G_OBJECT_TYPE_NAME(backend.get());
  return type == "GMemorySettingsBackend" || type == "GNullSettingsBackend";
}

}  // namespace

// Names are tried from left to right. For "ubuntu:GNOME", "ubuntu" matches nothing, seven
// characters are dropped, and "gnome" gives the GNOME schema. Empty names match no entry.
std::optional<DesktopPictureSchema> desktopPictureSchema(std::string_view currentDesktops) {
  while (!currentDesktops.empty()) {
    const auto end = currentDesktops.find(':');
    const std::string name = lowercased(currentDesktops.substr(0, end));
    for (const auto& desktop : knownDesktops) {
      if (desktop.name == name) return desktop.schema;
    }
    if (end == std::string_view::npos) break;
    currentDesktops.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// The answer is discarded; the lookup and read behind it do the loading. With an override in force
// nothing is loaded.
void preloadDesktopInterfaceSettings() { [[maybe_unused]] const bool disabled = desktopInterfaceDisablesAnimations(); }

namespace {
// While this holds a value, it hides the desktop's key from reads and from the watches.
std::optional<bool> animationsOverride;
// Points at the changed_ member of each living watch; the address serves as the watch's identity.
std::vector<std::function<void(bool)>*> animationsListeners;
}  // namespace

bool desktopInterfaceDisablesAnimations() {
  if (animationsOverride) return *animationsOverride;
  const Schema schema = lookupSchema("org.gnome.desktop.interface");
  // Schema and key are both checked before the settings object is made, because GSettings ends the
  // process for either one missing.
  if (!schema || !gio().g_settings_schema_has_key(schema.get(), "enable-animations")) return false;
  const Settings settings(gio().g_settings_new("org.gnome.desktop.interface"));
  return settings && !gio().g_settings_get_boolean(settings.get(), "enable-animations");
}

namespace {

class GSettingsAnimationsWatch final : public DesktopAnimationsWatch {
 public:
  explicit GSettingsAnimationsWatch(std::function<void(bool)> changed) : changed_(std::move(changed)) {
    // Registered before the schema check, so an override reaches the watch even where the desktop
    // has no such key.
    animationsListeners.push_back(&changed_);
    const Schema schema = lookupSchema("org.gnome.desktop.interface");
    if (!schema || !gio().g_settings_schema_has_key(schema.get(), "enable-animations")) return;
    settings_ = Settings(gio().g_settings_new("org.gnome.desktop.interface"));
    if (!settings_) return;
    // GSettings reports changes only of keys that were read once.
    gio().g_settings_get_boolean(settings_.get(), "enable-animations");
    g_signal_connect(settings_.get(), "changed::enable-animations",
                     G_CALLBACK(&GSettingsAnimationsWatch::keyChanged), this);
  }
  ~GSettingsAnimationsWatch() override {
    std::erase(animationsListeners, &changed_);
    if (settings_) g_signal_handlers_disconnect_by_data(settings_.get(), this);
  }
  GSettingsAnimationsWatch(const GSettingsAnimationsWatch&) = delete;
  GSettingsAnimationsWatch& operator=(const GSettingsAnimationsWatch&) = delete;

 private:
  static void keyChanged(GSettings* settings, const gchar*, gpointer data) {
    auto* self = static_cast<GSettingsAnimationsWatch*>(data);
    // The override's answer stands, so a change of the real key alters nothing for listeners.
    if (animationsOverride) return;
    // The key says whether animations are on and listeners hear whether they are off, hence the
    // negation.
    if (self->changed_) self->changed_(!gio().g_settings_get_boolean(settings, "enable-animations"));
  }

  std::function<void(bool)> changed_;
  Settings settings_;
};

}  // namespace

std::unique_ptr<DesktopAnimationsWatch> watchDesktopInterfaceAnimations(std::function<void(bool disables)> changed) {
  return std::make_unique<GSettingsAnimationsWatch>(std::move(changed));
}

void overrideDesktopInterfaceAnimations(std::optional<bool> disables) {
  // Compares effective answers rather than overrides: forcing true while the desktop already
  // disables animations tells nobody.
  const bool was = desktopInterfaceDisablesAnimations();
  animationsOverride = disables;
  const bool now = desktopInterfaceDisablesAnimations();
  if (now == was) return;
  // A copy: a listener may end a watch.
  const auto listeners = animationsListeners;
  // Each pointer is looked up again in the live list before use, since an earlier listener may
  // have destroyed its watch.
  for (auto* changed : listeners)
    if (std::ranges::find(animationsListeners, changed) != animationsListeners.end() && *changed) (*changed)(now);
}

std::unique_ptr<DesktopPictureSettings> makeDesktopPictureSettings() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  const auto schema = desktopPictureSchema(desktops != nullptr ? desktops : "");
  // The schema is tested first, so an unknown desktop returns without loading gio.
  if (!schema || storesOnlyInMemory()) return std::make_unique<UnsupportedDesktopPictures>();
  auto settings = std::make_unique<GSettingsDesktopPictures>(*schema, nullptr);
  // The desktop may be known by name while its schema is not installed.
  if (!settings->isSupported()) return std::make_unique<UnsupportedDesktopPictures>();
  return settings;
}

std::unique_ptr<DesktopPictureSettings> makeGSettingsDesktopPictures(const DesktopPictureSchema& schema,
                                                                     const std::filesystem::path& keyfile) {
  Backend backend;
  // The root path "/" covers every schema path. Without a keyfile the backend stays null and the
  // user's own store is used.
  if (!keyfile.empty() && loadedGio()) backend.reset(gio().g_keyfile_settings_backend_new(keyfile.c_str(), "/", nullptr));
  return std::make_unique<GSettingsDesktopPictures>(schema, std::move(backend));
}

}  // namespace Orvanta
