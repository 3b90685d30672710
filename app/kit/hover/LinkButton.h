#pragma once
// A link: its title in the palette's link colour, with no bezel, a panel or
// a frame; the pointing hand under the pointer. The colour is its own, so
// it keeps it while hovered, and follows the palette (the appearance).
// Owner: the parent widget. Thread: main thread only.
#include <QString>

#include "app/kit/hover/ControlHover.h"

namespace Orvanta {

HoverButton* linkButton(const QString& title, QWidget* parent);

}  // namespace Orvanta
