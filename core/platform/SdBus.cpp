#include "core/platform/SdBus.h"

namespace KestrelwoodCore {

std::expected<SdBusPtr, BusCallFailure> openBus(BusKind kind) {
  sd_bus* bus = nullptr;
  const int status = kind == BusKind::system ? sd_bus_open_system(&bus) : sd_bus_open_user(&bus);
  if (status < 0) return std::unexpected(BusCallFailure{status, true});
  // The callers wait on the GUI thread: a service that never answers must
  // not hold it for the bus's usual 25 s.
  sd_bus_set_method_call_timeout(bus, methodCallTimeoutMicroseconds);
  return SdBusPtr(bus);
}

BusCallFailure busCallFailure(sd_bus* bus, int status, const sd_bus_error& error) {
  bool missing = false;
  if (sd_bus_error_is_set(&error)) {
    missing = sd_bus_error_has_names(&error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER,
                                     SD_BUS_ERROR_UNKNOWN_OBJECT, SD_BUS_ERROR_UNKNOWN_METHOD,
                                     SD_BUS_ERROR_UNKNOWN_INTERFACE);
  } else {
    // No reply at all: a connection that has gone means the service is out of reach.
    missing = sd_bus_is_open(bus) <= 0;
  }
  return {status, missing};
}

}  // namespace KestrelwoodCore
