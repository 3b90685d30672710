#pragma once
// The durable flag that says fans may have been forced and automatic control
// is not yet confirmed back. The fan helper's implementation is a one-byte
// root-only file; tests use a fake. Called from one thread at a time.
#include "core/FanBoostHardware.h"

namespace KestrelwoodCore {

class FanBoostRecoveryJournal {
 public:
  virtual ~FanBoostRecoveryJournal() = default;
  virtual bool needsRestoration() const = 0;
  // Stored durably before it returns; after a failure the flag keeps its old
  // value.
  virtual FanBoostResult setNeedsRestoration(bool value) = 0;
};

}  // namespace KestrelwoodCore
