#pragma once
// The rally game's session as the application model keeps it: created on
// first use over the model's settings store, with its settings persisted
// and networking allowed, then held for the life of the model.
//
// Owner: the application model. Thread: main thread only.

namespace Orvanta {

class UserDefaults;

class RallySessionControlling {
 public:
  virtual ~RallySessionControlling() = default;
};

// What the application model passes to the rally session it creates.
struct RallySessionOptions {
  bool persistsSettings = true;
  bool allowsNetworking = true;
};

}  // namespace Orvanta
