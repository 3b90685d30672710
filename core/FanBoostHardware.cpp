/*
 * Reads two fans through an SMC connection, forces them to their maximum speed or hands them back
 * to automatic control. Fan operations connect through connect(), which admits only listed machine
 * models, and exchange values by four-character key through readKey and writeKey. A target or mode
 * is written only after the same key has been read and its type and size checked. setMaximum and
 * restoreAutomatic require effective user ID 0 and end with a fresh reading, so their success
 * rests on what the device then reports.
 */
#include "core/FanBoostHardware.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/platform/ProcFS.h"

namespace KestrelwoodCore {

namespace {

using Error = FanBoostHardwareError;

struct KeyValue {
  FourCharCode type;
  std::vector<std::uint8_t> bytes;
};

// The complete set of keys writeKey lets through: mode and target of fans 0 and 1. A key missing
// here is refused before any call is made.
constexpr std::array<FourCharCode, 4> writableKeys{"F0Md", "F1Md", "F0Tg", "F1Tg"};

// "F" + index + suffix: fan 0's actual speed is "F0Ac".
FourCharCode fanKey(int index, std::string_view suffix) {
  std::string key = "F";
  key.append(std::to_string(index)).append(suffix);
  return FourCharCode::parse(key).value_or(FourCharCode{});
}

// Folds every failure of performSMCCall into Error::rejected, so the helpers below deal with one
// error type.
std::expected<SMCCallRecord, Error> call(SMCConnection& connection, const SMCCallRecord& request) {
  auto reply = performSMCCall(connection, request);
  if (!reply) return std::unexpected(Error::rejected);
  return *reply;
}

// Needs two calls on the same record: the first learns the key's type and size, the second reads
// with that size filled in. Only sizes 1 and 4 go on, the two that decode handles, and the check
// comes before the size is used to cut the value bytes.
std::expected<KeyValue, Error> readKey(SMCConnection& connection, FourCharCode key) {
  auto request = SMCCallRecord::request(key, SMCCommand::describeKey);
  const auto described = call(connection, request);
  if (!described) return std::unexpected(described.error());
  const auto size = described->dataSize();
  if (size != 1 && size != 4) return std::unexpected(Error::invalidReading);
  request.setDataSize(size);
  request.setCommand(SMCCommand::readKey);
  const auto value = call(connection, request);
  if (!value) return std::unexpected(value.error());
  const auto bytes = value->valueBytes().first(size);
  return KeyValue{described->dataType(), {bytes.begin(), bytes.end()}};
}

FanBoostResult writeKey(SMCConnection& connection, FourCharCode key, std::span<const std::uint8_t> bytes) {
  if (std::ranges::find(writableKeys, key) == writableKeys.end()) return std::unexpected(Error::rejected);
  auto request = SMCCallRecord::request(key, SMCCommand::writeKey);
  request.setDataSize(static_cast<std::uint32_t>(bytes.size()));
  if (!request.setValueBytes(bytes)) return std::unexpected(Error::rejected);
  const auto reply = call(connection, request);
  if (!reply) return std::unexpected(reply.error());
  return {};
}

bool isFanIndex(int index) { return index == 0 || index == 1; }

// Writes the target as a little-endian float. The key must already hold a four-byte float and
// `rpm` must lie within 500 to 10000, both ends included; otherwise the result is unsupported and
// nothing is written.
FanBoostResult setTarget(SMCConnection& connection, int index, double rpm) {
  const auto key = fanKey(index, "Tg");
  const auto current = readKey(connection, key);
  if (!current) return std::unexpected(current.error());
  if (!isFanIndex(index) || current->type != smcTypeFloat || current->bytes.size() != 4 || !std::isfinite(rpm) ||
      rpm < 500 || rpm > 10000) {
    return std::unexpected(Error::unsupported);
  }
  const auto bytes = littleEndianBytes(static_cast<float>(rpm));
  return writeKey(connection, key, bytes);
}

FanBoostResult setMode(SMCConnection& connection, int index, bool manual) {
  const auto key = fanKey(index, "Md");
  const auto current = readKey(connection, key);
  if (!current) return std::unexpected(current.error());
  if (!isFanIndex(index) || current->type != smcTypeUInt8 || current->bytes.size() != 1) {
    return std::unexpected(Error::unsupported);
  }
  const std::uint8_t wanted = manual ? 1 : 0;
  // A fan already in the wanted mode gets no write, so a repeated request only reads.
  if (current->bytes[0] == wanted) return {};
  return writeKey(connection, key, std::span<const std::uint8_t>(&wanted, 1));
}

std::expected<FanSpeed, Error> readFan(SMCConnection& connection, int index) {
  std::optional<double> values[5];
  // The order is tied to the indices below: values[0] to values[3] fill FanSpeed in this sequence
  // and values[4] is the mode.
  constexpr std::string_view suffixes[5] = {"Ac", "Mn", "Mx", "Tg", "Md"};
  for (int i = 0; i < 5; ++i) {
    const auto value = readKey(connection, fanKey(index, suffixes[i]));
    if (!value) return std::unexpected(value.error());
    values[i] = FanBoostHardware::decode(value->type, value->bytes);
  }
  if (std::ranges::any_of(values, [](const auto& value) { return !value.has_value(); })) {
    return std::unexpected(Error::invalidReading);
  }
  const double mode = *values[4];
  // The mode byte arrives as a double, which holds small whole numbers exactly, so direct
  // comparison works. A mode of 2 is refused, not taken for manual.
  if (mode != 0 && mode != 1) return std::unexpected(Error::invalidReading);
  const FanSpeed fan{index, *values[0], *values[1], *values[2], *values[3], mode == 1};
  if (!fan.isValid()) return std::unexpected(Error::invalidReading);
  return fan;
}

}  // namespace

// Reads the fans again, since an accepted write does not prove the speed took effect. One fan that
// fails isForcedToMaximum makes the whole result rejected.
FanBoostResult verifyForcedToMaximum(FanBoostControlling& device) {
  const auto fans = device.readFans();
  if (!fans) return std::unexpected(fans.error());
  if (!std::ranges::all_of(*fans, &FanSpeed::isForcedToMaximum)) return std::unexpected(Error::rejected);
  return {};
}

// A failed reading returns its own error first. After that, an earlier failed mode change gives
// rejected even when no fan reads as manual.
FanBoostResult verifyAutomatic(FanBoostControlling& device, bool modeChangeFailed) {
  const auto fans = device.readFans();
  if (!fans) return std::unexpected(fans.error());
  if (modeChangeFailed || std::ranges::any_of(*fans, &FanSpeed::manual)) return std::unexpected(Error::rejected);
  return {};
}

std::optional<std::string> FanBoostPlatform::dmiMachineModel(const std::filesystem::path& sysRoot) {
  auto model = readKernelText(sysRoot / "class" / "dmi" / "id" / "product_name");
  if (!model) return std::nullopt;
  // Cuts the text at its first NUL. Without one, find gives npos, the largest size, so min keeps
  // the full length.
  model->resize(std::min(model->size(), model->find('\0')));
  return model;
}

// chips_ takes its transport from platform_, because the parameter has been moved from by then.
// Members are initialised in declaration order, so platform_ has to stay declared before chips_.
FanBoostHardware::FanBoostHardware(FanBoostPlatform platform)
    : platform_(std::move(platform)), chips_(SMCChipTemperatureSensor::forThisMachine("/proc", platform_.transport)) {}

FanBoostHardware::FanBoostHardware(FanBoostPlatform platform, SMCChipTemperatureSensor chips)
    : platform_(std::move(platform)), chips_(std::move(chips)) {}

// A byte passes as it is; a float must be finite and within 0 to 20000, so -1 or 25000 gives no
// value. Any other pairing of type and size gives none either.
std::optional<double> FanBoostHardware::decode(FourCharCode type, std::span<const std::uint8_t> bytes) {
  if (type == smcTypeUInt8 && bytes.size() == 1) return static_cast<double>(bytes[0]);
  if (type == smcTypeFloat && bytes.size() == 4) {
    const double value = floatFromLittleEndian(bytes.first<4>());
    if (std::isfinite(value) && value >= 0 && value <= 20000) return value;
  }
  return std::nullopt;
}

// The model is checked before the transport is opened, so an unknown or unlisted machine gets
// unsupported without a connection being tried.
std::expected<std::unique_ptr<SMCConnection>, FanBoostHardwareError> FanBoostHardware::connect() const {
  const auto model = platform_.machineModel();
  if (!model || std::ranges::find(fanBoostSupportedMachineModels, *model) == fanBoostSupportedMachineModels.end()) {
    return std::unexpected(Error::unsupported);
  }
  auto connection = platform_.transport->open();
  if (!connection) return std::unexpected(Error::unavailable);
  return std::move(*connection);
}

std::expected<std::vector<FanSpeed>, FanBoostHardwareError> FanBoostHardware::readFans() {
  auto connection = connect();
  if (!connection) return std::unexpected(connection.error());
  const auto count = readKey(**connection, "FNum");
  if (!count) return std::unexpected(count.error());
  // An empty optional also differs from 2.0, so a count that cannot be decoded is unsupported just
  // like a count of 1 or 3.
  if (decode(count->type, count->bytes) != 2.0) return std::unexpected(Error::unsupported);
  std::vector<FanSpeed> fans;
  for (int index = 0; index < 2; ++index) {
    auto fan = readFan(**connection, index);
    // One unreadable fan fails the whole call; a partial list is never returned.
    if (!fan) return std::unexpected(fan.error());
    fans.push_back(*fan);
  }
  return fans;
}

ChipTemperatureReading FanBoostHardware::readChips() { return chips_.read(); }

FanBoostResult FanBoostHardware::setMaximum() {
  if (platform_.effectiveUserID() != 0) return std::unexpected(Error::rejected);
  // Both fans must read as valid before the first write, and this reading supplies the maximum
  // that each target is set to.
  const auto fans = readFans();
  if (!fans) return std::unexpected(fans.error());
  {
    auto connection = connect();
    if (!connection) return std::unexpected(connection.error());
    for (const auto& fan : *fans) {
      const int index = static_cast<int>(fan.id);
      // The target goes in before and after the mode change, since switching
      // to manual may reset it.
      if (auto done = setTarget(**connection, index, fan.maximumRPM); !done) return done;
      if (auto done = setMode(**connection, index, true); !done) return done;
      if (auto done = setTarget(**connection, index, fan.maximumRPM); !done) return done;
    }
  }
  // The block above has released its connection by now; the check opens another through readFans.
  return verifyForcedToMaximum(*this);
}

// Reads no speeds beforehand, unlike setMaximum, so an invalid speed value cannot prevent the
// hand-back: setMode looks only at the mode key.
FanBoostResult FanBoostHardware::restoreAutomatic() {
  if (platform_.effectiveUserID() != 0) return std::unexpected(Error::rejected);
  bool modeChangeFailed = false;
  {
    auto connection = connect();
    if (!connection) return std::unexpected(connection.error());
    // A failure on one fan must not keep the other from being handed back.
    for (int index = 0; index < 2; ++index) {
      if (!setMode(**connection, index, false)) modeChangeFailed = true;
    }
  }
  return verifyAutomatic(*this, modeChangeFailed);
}

}  // namespace KestrelwoodCore
