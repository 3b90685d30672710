/*
 * Supplies a stateless thermal source with one fixed answer, shared by all callers.
 */
#include "core/platform/ThermalState.h"

namespace KestrelwoodCore {

namespace {
class NominalThermalStateSource final : public ThermalStateSource {
 public:
  SystemThermalState thermalState() const override { return SystemThermalState::nominal; }
};
}  // namespace

std::shared_ptr<const ThermalStateSource> nominalThermalStateSource() {
  // Built on the first call; C++ guarantees that concurrent first calls still create just one.
  static const auto source = std::make_shared<const NominalThermalStateSource>();
  return source;
}

}  // namespace KestrelwoodCore
