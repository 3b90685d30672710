#pragma once
// Where the helper finds its socket, journal, fans and the one program it
// serves. Read from a root-owned configuration file of "key = value" lines
// ('#' starts a comment), then from command-line flags, which win:
//   --config PATH          the file (default /etc/orvanta/fan-helper.conf;
//                          a missing default file is fine)
//   application = PATH     --application PATH   the installed application binary
//   group = NAME           --group NAME         the group that may open the socket
//   socket = PATH          --socket PATH
//   journal-folder = PATH  --journal-folder PATH
//   sysfs-root = PATH      --sysfs-root PATH    where class/hwmon is found
// and, for tests only, --lease-seconds N and --tick-ms N. --help (or -h)
// anywhere prints the usage and starts nothing.
// Pure apart from reading the file; failures are typed.
#include <chrono>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace KestrelwoodFanHelper {

enum class FanHelperOptionsError {
  unknownOption,
  missingValue,
  invalidValue,
  unreadableConfiguration,
  unsafeConfiguration,
};
std::string_view message(FanHelperOptionsError error);

struct FanHelperOptions {
  std::filesystem::path application;
  std::string group;
  std::filesystem::path socketPath;
  std::filesystem::path journalFolder;
  std::filesystem::path sysRoot;
  double leaseSeconds;
  std::chrono::milliseconds tickInterval;

  static FanHelperOptions defaults();
};

inline constexpr std::string_view defaultConfigurationPath = "/etc/orvanta/fan-helper.conf";
// Beside the journal, root-only like it.
inline constexpr std::string_view automaticModesFileName = "automatic-fan-modes.json";

// What --help prints: the flags above.
extern const std::string_view fanHelperUsage;

// `arguments` without the program name.
std::expected<FanHelperOptions, FanHelperOptionsError> parseFanHelperOptions(std::span<const std::string_view> arguments);

}  // namespace KestrelwoodFanHelper
