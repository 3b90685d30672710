#include "core/PowerControlError.h"

#include <string_view>

namespace KestrelwoodCore {

namespace {

std::string withStatus(std::string_view text, std::int32_t status) {
  return std::string(text) + std::to_string(status) + ").";
}

}  // namespace

std::string message(const PowerControlError& error) {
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
