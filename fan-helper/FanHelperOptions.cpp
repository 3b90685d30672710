/*
 * Builds the helper's settings in layers: built-in defaults, then the configuration file, then the
 * flags, each overwriting what came before. The parser checks the shape of the argument list
 * first, then looks for the file's path among the flags, because the file has to be applied before
 * the other flags are. File lines and most flags go through the same applySetting, so both accept
 * the same keys and refuse the same values. The first error ends the parse, and no partly filled
 * options are returned.
 */
#include "fan-helper/FanHelperOptions.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/AtomicFile.h"
#include "core/FanBoostRecords.h"
#include "core/FanBoostSession.h"
#include "core/NumberFormat.h"
#include "fan-helper/UniqueFd.h"

#ifndef ORVANTA_DEFAULT_APPLICATION_PATH
// Applies only when the build has not defined a path of its own.
#define ORVANTA_DEFAULT_APPLICATION_PATH "/usr/bin/Orvanta"
#endif

namespace KestrelwoodFanHelper {

namespace {

using Error = FanHelperOptionsError;
using Result = std::expected<void, Error>;

std::string_view trimmed(std::string_view text) {
  // No newline here, since the text is already split into lines; the carriage return lets files
  // with CRLF endings read the same.
  constexpr std::string_view blanks = " \t\r";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The settings a file and the flags share.
Result applySetting(FanHelperOptions& options, std::string_view key, std::string_view value) {
  // Tested before the key, so an unknown key with an empty value is reported as an invalid value.
  if (value.empty()) return std::unexpected(Error::invalidValue);
  if (key == "application") {
    options.application = std::string(value);
  } else if (key == "group") {
    options.group = std::string(value);
  } else if (key == "socket") {
    options.socketPath = std::string(value);
  } else if (key == "journal-folder") {
    options.journalFolder = std::string(value);
  } else if (key == "sysfs-root") {
    options.sysRoot = std::string(value);
  } else {
    // The lease and tick settings are not among these keys, so a file that names them ends up
    // here; they can only be given as flags.
    return std::unexpected(Error::unknownOption);
  }
  return {};
}

// The file decides which program may drive the fans, so only root may have
// written it.
std::expected<std::optional<std::string>, Error> readConfiguration(const std::filesystem::path& path, bool required) {
  const auto fd = KestrelwoodCore::openRegularFile(path, O_RDONLY);
  if (!fd) {
    // Three outcomes are kept apart: an error, a success without text for an optional file that
    // does not exist, and a success with text. Other open failures are errors even for the default
    // file.
    if (!required && fd.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
    return std::unexpected(Error::unreadableConfiguration);
  }
  const UniqueFd file(*fd);
  struct stat info {};
  // Owner and mode are taken from the open descriptor, so they describe the very file that is read
  // below, even if the path is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0) return std::unexpected(Error::unreadableConfiguration);
  // The mask 022 covers writing by group and others: mode 0644 leaves 0 and passes, 0664 leaves
  // 020 and is refused.
  if (info.st_uid != 0 || (info.st_mode & 022) != 0) return std::unexpected(Error::unsafeConfiguration);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    // A read interrupted by a signal is repeated, not taken as a failure.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(Error::unreadableConfiguration);
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return std::optional<std::string>(std::move(text));
}

// A later line with the same key wins. Lines before a bad one have already changed the options, so
// the caller must discard them on failure.
Result applyConfiguration(FanHelperOptions& options, std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // A '#' starts a comment anywhere in the line, so a value cannot contain one: "group = fans #
    // note" is read as "group = fans".
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    // The first '=' splits the line, so a value may hold more of them: "socket = /run/a=b" gives
    // /run/a=b.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::unexpected(Error::invalidValue);
    if (auto applied = applySetting(options, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
        !applied) {
      return applied;
    }
  }
  return {};
}

}  // namespace

std::string_view message(FanHelperOptionsError error) {
  switch (error) {
    case Error::unknownOption: return "Unknown option.";
    case Error::missingValue: return "An option is missing its value.";
    case Error::invalidValue: return "An option has an invalid value.";
    case Error::unreadableConfiguration: return "The configuration file cannot be read.";
    case Error::unsafeConfiguration: return "The configuration file must belong to root and be writable only by it.";
  }
  return "Unknown option.";
}

const std::string_view fanHelperUsage =
    "Usage: KestrelwoodFanHelper [--config PATH] [--application PATH] [--group NAME] [--socket PATH]\n"
    "                            [--journal-folder PATH] [--sysfs-root PATH]\n"
    "The root daemon that forces the fans to maximum while Orvanta holds a boost and hands them\n"
    "back to automatic control. Settings come from the root-owned file named by --config\n"
    "(default /etc/orvanta/fan-helper.conf, \"key = value\" lines: application, group, socket,\n"
    "journal-folder, sysfs-root), then from the flags, which win.\n";

FanHelperOptions FanHelperOptions::defaults() {
  // The values are matched to the members by position, so their order must follow the struct's
  // declaration.
  return {ORVANTA_DEFAULT_APPLICATION_PATH,
          "orvanta",
          std::string(KestrelwoodCore::FanBoostService::socketPath),
          std::string(KestrelwoodCore::FanBoostService::journalFolder),
          "/sys",
          KestrelwoodCore::FanBoostSession::leaseSeconds,
          std::chrono::milliseconds(2000)};
}

std::expected<FanHelperOptions, FanHelperOptionsError> parseFanHelperOptions(
    std::span<const std::string_view> arguments) {
  // A flag the helper does not know is named as such, also when it stands
  // last or among flags without values.
  constexpr std::string_view known[] = {"--config", "--application", "--group", "--socket", "--journal-folder",
                                        "--sysfs-root", "--lease-seconds", "--tick-ms"};
  // Flags stand at even positions and their values at odd ones, so the step of two keeps values
  // from being looked up as flags.
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    if (std::ranges::find(known, arguments[i]) == std::end(known)) return std::unexpected(Error::unknownOption);
  }
  // From here on each flag has a value after it, which the loops below rely on when they read i +
  // 1.
  if (arguments.size() % 2 != 0) return std::unexpected(Error::missingValue);
  std::filesystem::path configuration{std::string(defaultConfigurationPath)};
  bool configurationRequired = false;
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    if (arguments[i] == "--config") {
      configuration = std::string(arguments[i + 1]);
      // A file named on the command line has to exist, unlike the default one. If the flag is
      // repeated, the last path is used.
      configurationRequired = true;
    }
  }

  auto options = FanHelperOptions::defaults();
  const auto text = readConfiguration(configuration, configurationRequired);
  if (!text) return std::unexpected(text.error());
  if (*text) {
    if (auto applied = applyConfiguration(options, **text); !applied) return std::unexpected(applied.error());
  }

  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const auto flag = arguments[i];
    const auto value = arguments[i + 1];
    if (!flag.starts_with("--")) return std::unexpected(Error::unknownOption);
    const auto key = flag.substr(2);
    // Already used above, and applySetting would refuse it as unknown.
    if (key == "config") continue;
    if (key == "lease-seconds") {
      const auto seconds = KestrelwoodCore::parseDouble(value);
      // NaN needs the isfinite test, because comparing it with 0 is false and would let it
      // through.
      if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::unexpected(Error::invalidValue);
      options.leaseSeconds = *seconds;
    } else if (key == "tick-ms") {
      const auto milliseconds = KestrelwoodCore::parseInt64(value);
      if (!milliseconds || *milliseconds <= 0) return std::unexpected(Error::invalidValue);
      options.tickInterval = std::chrono::milliseconds(*milliseconds);
    } else if (auto applied = applySetting(options, key, value); !applied) {
      return std::unexpected(applied.error());
    }
  }
  return options;
}

}  // namespace KestrelwoodFanHelper
