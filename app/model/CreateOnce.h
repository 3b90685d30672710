#pragma once
// A module model made on its first read and kept for the life of its owner.
// The module's area installs the factory; with none installed (or one that
// makes nothing) every read gives null and callers skip the module.
// Thread: main thread only.
#include <functional>
#include <memory>

namespace Orvanta {

template <class Model, class... Arguments>
Model* createOnce(std::unique_ptr<Model>& slot,
                  const std::function<std::unique_ptr<Model>(Arguments...)>& factory, Arguments... arguments) {
  if (!slot && factory) {
    auto made = factory(arguments...);
    // A factory that read its own member back may have filled it already;
    // the first instance stays.
    if (!slot) slot = std::move(made);
  }
  return slot.get();
}

}  // namespace Orvanta
