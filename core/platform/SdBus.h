#pragma once
// sd-bus handles and one checked method call. A connection is not
// thread-safe: whoever holds it serialises every use. Failures carry the
// negative errno that sd-bus reports.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <expected>
#include <memory>

namespace KestrelwoodCore {

struct SdBusDeleter {
  void operator()(sd_bus* bus) const noexcept { sd_bus_flush_close_unref(bus); }
};
using SdBusPtr = std::unique_ptr<sd_bus, SdBusDeleter>;

struct SdBusMessageDeleter {
  void operator()(sd_bus_message* message) const noexcept { sd_bus_message_unref(message); }
};
using SdBusMessagePtr = std::unique_ptr<sd_bus_message, SdBusMessageDeleter>;

// The addresses come from DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS
// (or their standard defaults).
enum class BusKind { system, session };

struct BusCallFailure {
  std::int32_t status = 0;      // negative errno
  bool serviceMissing = false;  // no bus, nobody serves the name, or it lacks the object or method
};

// A connection whose method calls give up (-ETIMEDOUT) after this.
inline constexpr std::uint64_t methodCallTimeoutMicroseconds = 3'000'000;

std::expected<SdBusPtr, BusCallFailure> openBus(BusKind kind);

struct BusMethod {
  const char* destination;
  const char* path;
  const char* interface;
  const char* member;
};

BusCallFailure busCallFailure(sd_bus* bus, int status, const sd_bus_error& error);

// `types` and `arguments` as for sd_bus_call_method; strings as const char*.
template <typename... Arguments>
std::expected<SdBusMessagePtr, BusCallFailure> callMethod(sd_bus* bus, const BusMethod& method, const char* types,
                                                          Arguments... arguments) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int status = sd_bus_call_method(bus, method.destination, method.path, method.interface, method.member, &error,
                                        &reply, types, arguments...);
  if (status < 0) {
    const BusCallFailure failure = busCallFailure(bus, status, error);
    sd_bus_error_free(&error);
    return std::unexpected(failure);
  }
  return SdBusMessagePtr(reply);
}

}  // namespace KestrelwoodCore
