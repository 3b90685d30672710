#pragma once
// The ground under a world point, as the flight step and the autopilot ask
// for it: a borrowed callable (it must outlive the call it is passed to),
// so a step allocates nothing. A callable answering no height (an empty
// optional) means no ground there, which counts as −∞.
#include <limits>
#include <optional>
#include <type_traits>

namespace Orvanta {

class LanderGround {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, LanderGround>)
  LanderGround(const F& function)  // NOLINT(google-explicit-constructor): passed in place of a lambda
      : object_(&function), call_([](const void* object, double x, double z) -> double {
          const auto& f = *static_cast<const F*>(object);
          if constexpr (std::is_convertible_v<decltype(f(x, z)), double>) {
            return f(x, z);
          } else {
            const std::optional<double> height = f(x, z);
            return height ? *height : -std::numeric_limits<double>::infinity();
          }
        }) {}

  double operator()(double x, double z) const { return call_(object_, x, z); }

 private:
  const void* object_;
  double (*call_)(const void*, double, double);
};

}  // namespace Orvanta
