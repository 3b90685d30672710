#pragma once
// A recipe as the creator service (hosted or the user's own key) returns it.
// Plain value; any thread.
#include <QString>

#include <optional>

#include "app/assistant/providers/AIProvider.h"

namespace Orvanta {

struct ModuleCreatorReply {
  QString model;   // the model that wrote the recipe
  QString recipe;  // the recipe as JSON text
  // Set only when the user's own provider key answered; never read from JSON.
  std::optional<AIProvider> personalProvider;

  friend bool operator==(const ModuleCreatorReply&, const ModuleCreatorReply&) = default;
};

}  // namespace Orvanta
