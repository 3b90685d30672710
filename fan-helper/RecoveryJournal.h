#pragma once
// The helper's recovery journal: one byte in "<folder>/recovery", 1 while
// automatic fan control must still be restored. The folder (0700) and the
// file (0600, one link, regular) must belong to root; the file stays open and
// exclusively locked for the life of the process, so a second helper cannot
// start on the same journal. Owned by main(); used from the service's loop.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "core/FanBoostRecoveryJournal.h"
#include "fan-helper/UniqueFd.h"

namespace KestrelwoodFanHelper {

using KestrelwoodCore::FanBoostHardwareError;
using KestrelwoodCore::FanBoostResult;

// Why a journal cannot be used, as the helper prints it.
struct RecoveryJournalRefusal {
  FanBoostHardwareError error = FanBoostHardwareError::unavailable;
  std::string reason;
};

class RecoveryJournal final : public KestrelwoodCore::FanBoostRecoveryJournal {
 public:
  static constexpr const char* fileName = "recovery";

  // Creates the folder when missing. unavailable: a file-system call failed;
  // rejected: not root, or wrong owner, mode, type or link count, or locked
  // by another process; invalidReading: the byte cannot be read, or is other
  // than 0 or 1.
  static std::expected<std::unique_ptr<RecoveryJournal>, RecoveryJournalRefusal> open(
      const std::filesystem::path& folder);

  bool needsRestoration() const override { return needsRestoration_; }
  // Writes the byte, truncates to it and syncs; unavailable on any failure.
  FanBoostResult setNeedsRestoration(bool value) override;

 private:
  RecoveryJournal(UniqueFd fd, bool needsRestoration) : fd_(std::move(fd)), needsRestoration_(needsRestoration) {}

  UniqueFd fd_;
  bool needsRestoration_;
};

}  // namespace KestrelwoodFanHelper
