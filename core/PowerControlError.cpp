#include "core/PowerControlError.h"

#include <cerrno>
#include <string_view>

namespace KestrelwoodCore {

namespace {

std::string withStatus(std::string_view text, std::int32_t status) {
  return std::string(text) + std::to_string(status) + ").";
}

// A call that ran out of time, or whose wait was cut short: the service gave
// no answer at all, which is no refusal.
bool isUnanswered(std::int32_t status) { return status == -ETIMEDOUT || status == -EINTR; }
// No system bus to reach it by, or nobody serving it there.
bool isUnreachable(std::int32_t status) { return status == -ENOENT || status == -ECONNREFUSED; }

}  // namespace

// A service that did not answer or could not be reached is named as such,
// not said to have refused.
std::string message(const PowerControlError& error) {
  if (error.kind != PowerControlError::Case::rootDomainUnavailable &&
      error.kind != PowerControlError::Case::rootDomainOpenFailed) {
    if (isUnanswered(error.status)) {
      return withStatus("The system's power service (logind) did not answer in time (", error.status);
    }
    if (isUnreachable(error.status) && error.kind != PowerControlError::Case::assertionReleaseFailed) {
      return withStatus("The system's power service (logind) could not be reached (", error.status);
    }
  }
  switch (error.kind) {
    case PowerControlError::Case::assertionFailed:
      return withStatus("Linux rejected the keep-awake assertion (", error.status);
    case PowerControlError::Case::assertionReleaseFailed:
      return withStatus("Linux could not release the keep-awake assertion (", error.status);
    case PowerControlError::Case::rootDomainOpenFailed:
      return withStatus("Orvanta could not open the power root domain (", error.status);
    case PowerControlError::Case::clamshellUpdateFailed:
      return withStatus("Linux rejected the closed-lid setting (", error.status);
    case PowerControlError::Case::rootDomainUnavailable: return "The Linux power root domain is unavailable.";
  }
  return "The Linux power root domain is unavailable.";
}

}  // namespace KestrelwoodCore
