#pragma once
// The hosted AI service client as the application model holds it: a value
// whose configuration tells whether the hosted service is used at all. The
// requests themselves belong to the hosted-service client.
// Plain value; any thread.
#include <array>

#include "app/platform/RawValueEnum.h"

namespace Orvanta {

enum class TessarineBillingEnvironment { disabled, sandbox, live };

template <>
struct RawValues<TessarineBillingEnvironment> {
  static constexpr std::array<std::string_view, 3> values{"disabled", "sandbox", "live"};
};

struct TessarineBillingConfiguration {
  TessarineBillingEnvironment environment = TessarineBillingEnvironment::disabled;

  bool isEnabled() const { return environment != TessarineBillingEnvironment::disabled; }
  friend bool operator==(const TessarineBillingConfiguration&, const TessarineBillingConfiguration&) = default;
};

struct TessarineBillingClient {
  TessarineBillingConfiguration configuration;

  friend bool operator==(const TessarineBillingClient&, const TessarineBillingClient&) = default;
};

}  // namespace Orvanta
