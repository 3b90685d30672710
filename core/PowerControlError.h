#pragma once
// Failures of the power controller. Each case but `rootDomainUnavailable`
// carries the platform's status of the failing call (on Linux a negative errno).
#include <cstdint>
#include <string>

namespace KestrelwoodCore {

struct PowerControlError {
  enum class Case { assertionFailed, assertionReleaseFailed, rootDomainOpenFailed, clamshellUpdateFailed, rootDomainUnavailable };

  Case kind = Case::rootDomainUnavailable;
  std::int32_t status = 0;  // 0 for rootDomainUnavailable

  static PowerControlError assertionFailed(std::int32_t status) { return {Case::assertionFailed, status}; }
  static PowerControlError assertionReleaseFailed(std::int32_t status) { return {Case::assertionReleaseFailed, status}; }
  static PowerControlError rootDomainOpenFailed(std::int32_t status) { return {Case::rootDomainOpenFailed, status}; }
  static PowerControlError clamshellUpdateFailed(std::int32_t status) { return {Case::clamshellUpdateFailed, status}; }
  static PowerControlError rootDomainUnavailable() { return {Case::rootDomainUnavailable, 0}; }

  friend bool operator==(const PowerControlError&, const PowerControlError&) = default;
};

// The fixed English text, the status in decimal: "Linux rejected the keep-awake assertion (-13)."
std::string message(const PowerControlError& error);

}  // namespace KestrelwoodCore
