/*
 * Reads two hwmon fans, forces them to full duty and hands them back to their driver. Each public
 * call looks the device up again, so the only state that lasts between calls is the file of
 * automatic modes. setMaximum writes that file before it touches a fan, and restoreAutomatic reads
 * it to choose what to write back. Both send their changes through writeAttribute, which counts a
 * store as done only when the value reads back, and both end with a check of the fans as a whole.
 */
#include "core/platform/HwmonFanHardware.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <string>

#include "core/AtomicFile.h"
#include "core/JSONWriter.h"
#include "core/platform/HwmonChipTemperatures.h"
#include "core/platform/ProcFS.h"

namespace KestrelwoodCore {

namespace {

using Error = FanBoostHardwareError;
namespace fs = std::filesystem;

constexpr int fanCount = 2;
constexpr std::int64_t fullDuty = 255;
constexpr std::int64_t fullSpeedMode = 0;
constexpr std::int64_t manualMode = 1;
constexpr std::int64_t defaultAutomaticMode = 2;

// Modes above 2 are the driver's own variants, so they are kept as numbers and not folded into 2.
bool isAutomaticMode(std::int64_t mode) { return mode >= defaultAutomaticMode; }

// Fan index 0 is channel 1 ("fan1_input", "pwm1").
std::string channel(int index) { return std::to_string(index + 1); }
fs::path fanFile(const fs::path& device, int index, std::string_view suffix) {
  return device / ("fan" + channel(index) + std::string(suffix));
}
fs::path pwmFile(const fs::path& device, int index) { return device / ("pwm" + channel(index)); }
std::string enableName(int index) { return "pwm" + channel(index) + "_enable"; }
fs::path enableFile(const fs::path& device, int index) { return device / enableName(index); }

// An attribute the driver lets us store to has its owner write bit set.
bool isWritableAttribute(const fs::path& path) {
  struct stat info {};
  // The mode bits are tested instead of access(), which for root would also accept a read-only
  // attribute. The answer is therefore the same for root and for an ordinary reader.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0;
}

bool isFanInputName(std::string_view name) {
  constexpr std::string_view prefix = "fan", suffix = "_input";
  // The size test refuses "fan_input", whose empty digit part all_of would otherwise accept.
  if (!name.starts_with(prefix) || !name.ends_with(suffix) || name.size() <= prefix.size() + suffix.size()) return false;
  const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

bool isFanDevice(const fs::path& device) {
  std::vector<std::string> inputs;
  for (const auto& entry : sortedFolderEntries(device, "fan")) {
    if (isFanInputName(entry.filename().string())) inputs.push_back(entry.filename().string());
  }
  // The comparison is exact and relies on the entries being in name order. A single fan or an
  // additional fan3_input rules the device out.
  if (inputs != std::vector<std::string>{"fan1_input", "fan2_input"}) return false;
  for (int index = 0; index < fanCount; ++index) {
    if (!isWritableAttribute(pwmFile(device, index)) || !isWritableAttribute(enableFile(device, index))) return false;
  }
  return true;
}

// Stores the value and reads it back: sysfs may refuse a write, and a driver
// may accept one without applying it.
FanBoostResult writeAttribute(const fs::path& path, std::int64_t value) {
  const std::string text = std::to_string(value) + "\n";
  // Without O_CREAT a missing attribute is an error and not a new file, and O_NOFOLLOW refuses a
  // link in the last component.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error::rejected);
  ssize_t written;
  do {
    written = ::write(fd, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  // Closed before the read-back, and a failing close counts as a failed store.
  const bool closed = ::close(fd) == 0;
  if (written != static_cast<ssize_t>(text.size()) || !closed) return std::unexpected(Error::rejected);
  // An unreadable attribute gives no value, which compares unequal, so it is rejected as well.
  if (readKernelInteger(path) != value) return std::unexpected(Error::rejected);
  return {};
}

// All five attributes must be readable, or the fan has no reading at all; no figure is filled in
// with a guess.
std::expected<FanSpeed, Error> readFan(const fs::path& device, int index) {
  const auto actual = readKernelInteger(fanFile(device, index, "_input"));
  const auto minimum = readKernelInteger(fanFile(device, index, "_min"));
  const auto maximum = readKernelInteger(fanFile(device, index, "_max"));
  const auto duty = readKernelInteger(pwmFile(device, index));
  const auto mode = readKernelInteger(enableFile(device, index));
  if (!actual || !minimum || !maximum || !duty || !mode) return std::unexpected(Error::invalidReading);
  if (*duty < 0 || *duty > fullDuty || *mode < 0) return std::unexpected(Error::invalidReading);
  const auto maximumRPM = static_cast<double>(*maximum);
  // With a maximum of 5000 and a duty of 102 the target is 5000 * 102 / 255 = 2000. In mode 0 the
  // duty is ignored.
  const double targetRPM =
      *mode == fullSpeedMode ? maximumRPM : maximumRPM * static_cast<double>(*duty) / static_cast<double>(fullDuty);
  const FanSpeed fan{index,     static_cast<double>(*actual), static_cast<double>(*minimum), maximumRPM,
                     targetRPM, !isAutomaticMode(*mode)};
  if (!fan.isValid()) return std::unexpected(Error::invalidReading);
  return fan;
}

using AutomaticModes = std::map<std::string, std::int64_t>;

// A missing or unreadable file gives no modes; handing back then uses the
// default automatic mode rather than leaving the fans forced.
AutomaticModes loadAutomaticModes(const fs::path& file) {
  AutomaticModes modes;
  const auto bytes = readRegularFile(file);
  if (!bytes) return modes;
  const auto json = parseJSON(*bytes);
  if (!json || !json->is_object()) return modes;
  for (const auto& [name, value] : json->items()) {
    // Entries below 2 are dropped, so a damaged file cannot make the hand-back write a forced
    // mode.
    if (value.is_number_integer() && isAutomaticMode(value.get<std::int64_t>())) modes[name] = value.get<std::int64_t>();
  }
  return modes;
}

FanBoostResult saveAutomaticModes(const fs::path& file, const AutomaticModes& modes) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [name, mode] : modes) json[name] = mode;
  const auto bytes = writeJSON(json);
  // Written atomically, so an interrupted save does not leave a half-written file in place of the
  // earlier modes.
  if (!bytes || !writeFileAtomically(file, *bytes, 0600)) return std::unexpected(Error::unavailable);
  return {};
}

}  // namespace

HwmonFanHardware::HwmonFanHardware(fs::path sysRoot, fs::path automaticModesFile,
                                   std::function<uid_t()> effectiveUserID)
    : sysRoot_(std::move(sysRoot)),
      automaticModesFile_(std::move(automaticModesFile)),
      effectiveUserID_(std::move(effectiveUserID)) {}

// Searched on each call and not remembered, since hwmon numbers can change when a driver is
// reloaded.
std::optional<fs::path> HwmonFanHardware::fanDevice() const {
  for (const auto& device : sortedFolderEntries(sysRoot_ / "class" / "hwmon")) {
    if (isFanDevice(device)) return device;
  }
  return std::nullopt;
}

std::expected<std::vector<FanSpeed>, FanBoostHardwareError> HwmonFanHardware::readFans() {
  const auto device = fanDevice();
  if (!device) return std::unexpected(Error::unsupported);
  std::vector<FanSpeed> fans;
  for (int index = 0; index < fanCount; ++index) {
    auto fan = readFan(*device, index);
    if (!fan) return std::unexpected(fan.error());
    fans.push_back(*fan);
  }
  return fans;
}

ChipTemperatureReading HwmonFanHardware::readChips() { return HwmonChipTemperatureReader(sysRoot_).read(); }

// The order matters: check the user, prove that both fans read properly, save the modes, and only
// then force. A failure in the first three steps leaves the fans as they were.
FanBoostResult HwmonFanHardware::setMaximum() {
  if (effectiveUserID_() != 0) return std::unexpected(Error::rejected);
  const auto fans = readFans();
  if (!fans) return std::unexpected(fans.error());
  const auto device = fanDevice();
  if (!device) return std::unexpected(Error::unsupported);

  // Saved before anything is forced; a channel already forced keeps the mode
  // saved for it earlier.
  auto modes = loadAutomaticModes(automaticModesFile_);
  for (int index = 0; index < fanCount; ++index) {
    const auto mode = readKernelInteger(enableFile(*device, index));
    // If pwm1_enable is 5, 5 is saved. A second call finds 1 there, skips this line and so keeps
    // the 5 loaded from the file.
    if (mode && isAutomaticMode(*mode)) modes[enableName(index)] = *mode;
  }
  // Without a saved record nothing is forced, as the driver's own mode could not be restored
  // later.
  if (auto saved = saveAutomaticModes(automaticModesFile_, modes); !saved) return saved;

  for (int index = 0; index < fanCount; ++index) {
    // Manual mode comes before the duty, because in an automatic mode the driver sets the duty
    // itself. Mode 0 is also moved to manual. An early return can leave one fan forced, but its
    // mode is already on disk for restoreAutomatic.
    if (readKernelInteger(enableFile(*device, index)) != manualMode) {
      if (auto done = writeAttribute(enableFile(*device, index), manualMode); !done) return done;
    }
    if (auto done = writeAttribute(pwmFile(*device, index), fullDuty); !done) return done;
  }
  return verifyForcedToMaximum(*this);
}

// Does not ask readFans first, so a fan whose speed figures are unreadable or invalid can still be
// handed back.
FanBoostResult HwmonFanHardware::restoreAutomatic() {
  if (effectiveUserID_() != 0) return std::unexpected(Error::rejected);
  const auto device = fanDevice();
  if (!device) return std::unexpected(Error::unsupported);
  const auto modes = loadAutomaticModes(automaticModesFile_);
  bool modeChangeFailed = false;
  // A failure on one fan must not keep the other from being handed back.
  for (int index = 0; index < fanCount; ++index) {
    const auto current = readKernelInteger(enableFile(*device, index));
    // A channel already in an automatic mode is left alone, even if it differs from the saved one.
    // An unreadable mode does not count as automatic, so the write is still tried.
    if (current && isAutomaticMode(*current)) continue;
    const auto saved = modes.find(enableName(index));
    const auto mode = saved != modes.end() ? saved->second : defaultAutomaticMode;
    // The failure is only noted here, and the closing check receives it once both fans have had
    // their turn.
    if (!writeAttribute(enableFile(*device, index), mode)) modeChangeFailed = true;
  }
  return verifyAutomatic(*this, modeChangeFailed);
}

}  // namespace KestrelwoodCore
