/*
 * Builds the extension package in stages, each of which can end the work with a failure value. The
 * checks on helper, folder, grant path and earlier package run first, so a refusal there leaves
 * the disk untouched. The manifest and a copy of the helper then go into a bundle folder, which is
 * packed into an archive beside it, measured, read back and written to the final name. An earlier
 * package is therefore not replaced until a complete new archive exists. The temporary folder is
 * removed by its guard on success and failure alike.
 */
#include "app/agent-access/mcp/OrvanMCPDesktopExtension.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QChar>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/agent-access/mcp/OrvanMCPConnectionTexts.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "app/platform/runtime/RuntimeLibrary.h"
#include "core/UUID.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace fs = std::filesystem;

namespace {

using Failure = std::unexpected<OrvanMCPExtensionFailure>;

Failure fails(OrvanMCPDesktopExtensionError error) { return Failure(error); }
Failure cancelled() { return Failure(OrvanCancellation{}); }
Failure systemError(int number, const fs::path& path) {
  return Failure(PrivateEndpointFiles::errnoError(number, path));
}
// Narrows a capability error to the failure type used here. Cancellation keeps its own alternative
// so callers can still tell it from a fault; any other error survives only as its description
// text.
Failure passedOn(const OrvanCapabilityError& error) {
  if (std::holds_alternative<OrvanCancellation>(error)) return cancelled();
  return Failure(OrvanSystemError{describe(error)});
}

// Removes the temporary folder on every way out.
struct TemporaryFolder {
  // The error_code overload keeps the destructor from throwing, so a failed cleanup neither ends
  // the process nor replaces the result being returned.
  fs::path path;
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// libzip (and the libcrypto it needs) loads when a package is first made.
#define ORVANTA_ZIP_FUNCTIONS(X)             \
  X(zip_close)                               \
  X(zip_discard)                             \
  X(zip_file_add)                            \
  X(zip_file_set_external_attributes)        \
  X(zip_open)                                \
  X(zip_register_cancel_callback_with_state) \
  X(zip_source_file)                         \
  X(zip_source_free)

ORVANTA_RUNTIME_FUNCTIONS(ZipFunctions, loadedZip, "libzip.so.4", ORVANTA_ZIP_FUNCTIONS)

// Only once writeArchive has loaded it.
const ZipFunctions& libzip() { return *loadedZip(); }

// Owns an open archive until it is closed. Discarding drops the pending entries without writing
// them, which is what every early return in writeArchive needs.
struct ZipArchive {
  zip_t* handle = nullptr;
  ~ZipArchive() {
    if (handle) libzip().zip_discard(handle);
  }
};

// libzip polls this while it writes the archive; a nonzero answer makes zip_close give up.
int stopRequested(zip_t*, void* state) { return static_cast<std::stop_token*>(state)->stop_requested() ? 1 : 0; }

// manifest.json and server/OrvantaMCP (executable) at the archive's root.
// No directory entries: the bridge's file entry carries its folder, and an
// unpacker given a "server/" entry of unstated mode may make it writable by
// anyone or refuse it outright. Every entry states its own Unix mode.
bool writeArchive(const fs::path& bundle, const fs::path& archive, std::stop_token& stop) {
  // This has to come first: libzip() dereferences the loaded table without a check, also in the
  // destructor of ZipArchive.
  if (!loadedZip()) return false;
  int error = 0;
  // ZIP_EXCL makes an existing file at this path an error instead of opening it and adding to it.
  ZipArchive zip{libzip().zip_open(archive.c_str(), ZIP_CREATE | ZIP_EXCL, &error)};
  if (!zip.handle) return false;
  // The callback keeps a pointer to the caller's token, hence the reference parameter: the token
  // has to live until zip_close returns.
  libzip().zip_register_cancel_callback_with_state(zip.handle, stopRequested, nullptr, &stop);
  const auto add = [&](const char* name, mode_t mode) {
    // Offset 0 and length -1 take the whole file. The source only names the file; its content is
    // read during zip_close, so the bundle must stay in place until then.
    zip_source_t* source = libzip().zip_source_file(zip.handle, (bundle / name).c_str(), 0, -1);
    if (!source) return false;
    const zip_int64_t index = libzip().zip_file_add(zip.handle, name, source, ZIP_FL_ENC_UTF_8);
    // A successful zip_file_add hands the source over to the archive, so it is freed here only
    // when the add failed. Freeing it after success would release it twice.
    if (index < 0) {
      libzip().zip_source_free(source);
      return false;
    }
    // For Unix entries the file type and mode sit in the upper 16 bits of the attributes: S_IFREG
    // with 0755 is 0x81ED, stored as 0x81ED0000.
    return libzip().zip_file_set_external_attributes(zip.handle, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                            static_cast<zip_uint32_t>(S_IFREG | mode) << 16) == 0;
  };
  if (!add("manifest.json", 0644) || !add("server/OrvantaMCP", 0755)) return false;
  // The compressing and writing happen here. On failure the handle is still open and the
  // destructor discards it; on success libzip has freed it, so it must be cleared before the
  // destructor runs.
  if (libzip().zip_close(zip.handle) != 0) return false;
  zip.handle = nullptr;
  return true;
}

// Uses stat, so a symbolic link to a suitable file passes. The size must lie between 1 and
// 2,097,152 bytes, both included; an empty file is refused like a missing one.
std::expected<void, OrvanMCPExtensionFailure> checkHelper(const fs::path& helper) {
  struct stat status {};
  if (!helper.is_absolute() || ::stat(helper.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size < 1 || static_cast<std::uintmax_t>(status.st_size) > extensionHelperByteLimit ||
      ::access(helper.c_str(), X_OK) != 0) {
    return fails(OrvanMCPDesktopExtensionError::missingHelper);
  }
  return {};
}

// Comparing all of 07777 means extra bits count too: 01700 is refused just as 0750 is. lstat looks
// at the folder entry itself, not at a link's target.
std::expected<void, OrvanMCPExtensionFailure> checkGrantFolder(const fs::path& folder) {
  struct stat status {};
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(folder) || ::lstat(folder.c_str(), &status) != 0 ||
      !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & 07777) != 0700) {
    return fails(OrvanMCPDesktopExtensionError::invalidStorage);
  }
  return {};
}

// No earlier package is the normal first run and passes. An existing one must be a regular file of
// this user with exactly 0600, so a link or folder under that name is refused, not overwritten.
std::expected<void, OrvanMCPExtensionFailure> checkEarlierPackage(const fs::path& package) {
  struct stat status {};
  if (::lstat(package.c_str(), &status) != 0) {
    if (errno == ENOENT) return {};
    return systemError(errno, package);
  }
  if (!S_ISREG(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & 07777) != 0600) {
    return fails(OrvanMCPDesktopExtensionError::invalidStorage);
  }
  return {};
}

}  // namespace

QString message(OrvanMCPDesktopExtensionError error) {
  switch (error) {
    case OrvanMCPDesktopExtensionError::missingHelper:
      return QStringLiteral("The Orvanta MCP helper is unavailable. Reinstall Orvanta, then try again.");
    case OrvanMCPDesktopExtensionError::invalidStorage:
      return QStringLiteral(
          "The assistant connection folder is unavailable or unsafe. Use manual setup or contact support.");
    case OrvanMCPDesktopExtensionError::archiveFailed:
      return QStringLiteral("The Claude extension could not be prepared. Try connecting again.");
  }
  return {};
}

QString message(const OrvanMCPExtensionFailure& failure) {
  if (const auto* error = std::get_if<OrvanMCPDesktopExtensionError>(&failure)) return message(*error);
  if (const auto* system = std::get_if<OrvanSystemError>(&failure)) return qtext(system->description);
  return QStringLiteral("The operation was cancelled.");
}

// The manifest itself uses "${__dirname}" as a placeholder, so a grant path containing "${" could
// be taken for one as well and is refused.
std::expected<std::string, OrvanMCPExtensionFailure> extensionManifest(const fs::path& grantFile,
                                                                        const QString& version) {
  const std::string path = grantFile.string();
  if (!grantFile.is_absolute() || path.size() > 4096 || path.find("${") != std::string::npos ||
      containsControlCharacter(qtext(path))) {
    return fails(OrvanMCPDesktopExtensionError::invalidStorage);
  }
  const AIJSONValue manifest{
      {"manifest_version", "0.3"},
      {"name", "orvanta"},
      {"display_name", "Orvanta"},
      {"version", version.isEmpty() ? std::string("1.0.0") : utf8(version)},
      {"author", AIJSONValue{{"name", "Orvanta"}}},
      {"description", "Read and control Orvanta modules on this computer."},
      {"long_description",
       "Keep Orvanta running with external assistant access enabled. Tools can read module data and edit media, "
       "notes, tasks and settings. Tool results are shared with Claude. File imports and visual inspection retain "
       "local permission prompts. Disable access in Orvanta to revoke control."},
      {"homepage", "https://orvanta.app"},
      {"compatibility", AIJSONValue{{"platforms", AIJSONValue::array({"linux"})}}},
      {"tools_generated", true},
      {"server", AIJSONValue{{"type", "binary"},
                             {"entry_point", "server/OrvantaMCP"},
                             {"mcp_config", AIJSONValue{{"command", "${__dirname}/server/OrvantaMCP"},
                                                        {"args", AIJSONValue::array({"--grant", path})}}}}}};
  KestrelwoodCore::JSONWriteOptions options;
  options.keyOrder = KestrelwoodCore::JSONKeyOrder::sorted;
  options.layout = KestrelwoodCore::JSONLayout::prettyPrinted;
  options.slashes = KestrelwoodCore::JSONSlashes::unescaped;
  return KestrelwoodCore::writeJSON(manifest, options).value_or(std::string());
}

std::expected<fs::path, OrvanMCPExtensionFailure> buildDesktopExtension(const fs::path& helper,
                                                                        const fs::path& grantFile,
                                                                        const QString& version, std::stop_token stop) {
  if (stop.stop_requested()) return cancelled();
  if (auto checked = checkHelper(helper); !checked) return std::unexpected(checked.error());
  const fs::path folder = grantFile.parent_path();
  if (auto checked = checkGrantFolder(folder); !checked) return std::unexpected(checked.error());
  auto manifest = extensionManifest(grantFile, version);
  if (!manifest) return std::unexpected(manifest.error());
  const fs::path package = folder / extensionPackageName;
  if (auto checked = checkEarlierPackage(package); !checked) return std::unexpected(checked.error());

  // The random UUID gives each build its own folder, so two builds do not share files. The guard
  // is declared before mkdir so that every later return passes through it.
  const TemporaryFolder temporary{folder / (".claude-extension-" + KestrelwoodCore::UUID::random().uuidString())};
  if (::mkdir(temporary.path.c_str(), 0700) != 0) return systemError(errno, temporary.path);
  const fs::path bundle = temporary.path / "bundle";
  std::error_code error;
  if (auto made = KestrelwoodCore::createDirectories(bundle / "server"); !made) {
    return systemError(made.error().value(), bundle);
  }
  fs::permissions(bundle, fs::perms::owner_all, error);
  fs::permissions(bundle / "server", fs::perms::owner_all, error);
  if (auto written = PrivateEndpointFiles::writePrivateFile(bundle / "manifest.json", *manifest); !written) {
    return passedOn(written.error());
  }
  const fs::path copy = bundle / "server" / "OrvantaMCP";
  fs::copy_file(helper, copy, error);
  // Permissions are set only after a good copy, since this call would otherwise overwrite the
  // copy's error. The mode here serves the temporary file; the archive entry gets 0755 from
  // writeArchive.
  if (!error) fs::permissions(copy, fs::perms::owner_all, error);
  if (error) return systemError(error.value(), copy);

  if (stop.stop_requested()) return cancelled();
  const fs::path archive = temporary.path / "extension.mcpb";
  const bool archived = writeArchive(bundle, archive, stop);
  // Tested before the archive result: a stop during zip_close also makes writeArchive return
  // false, and would otherwise be reported as archiveFailed.
  if (stop.stop_requested()) return cancelled();
  if (!archived) return fails(OrvanMCPDesktopExtensionError::archiveFailed);
  struct stat status {};
  // The limit is the helper's limit plus 65,536 bytes (2,097,152 + 65,536 = 2,162,688), which
  // leaves room for the manifest and the ZIP records.
  if (::stat(archive.c_str(), &status) != 0 || static_cast<std::uintmax_t>(status.st_size) > extensionArchiveByteLimit) {
    return fails(OrvanMCPDesktopExtensionError::archiveFailed);
  }
  auto bytes = PrivateEndpointFiles::readPrivateFile(archive, extensionArchiveByteLimit);
  if (!bytes) return passedOn(bytes.error());
  // The last point at which a stop takes effect. Once the write below begins, its outcome is
  // returned even if a stop arrives meanwhile.
  if (stop.stop_requested()) return cancelled();
  if (auto written = PrivateEndpointFiles::writePrivateFile(package, *bytes); !written) return passedOn(written.error());
  return package;
}

}  // namespace Orvanta
