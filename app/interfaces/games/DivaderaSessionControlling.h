#pragma once
// The arena game's session as the application model keeps it: created on
// first use, then held for the life of the model. The arena game gives it
// its members when it is built.
//
// Owner: the application model. Thread: main thread only.

namespace Orvanta {

class DivaderaSessionControlling {
 public:
  virtual ~DivaderaSessionControlling() = default;
};

}  // namespace Orvanta
