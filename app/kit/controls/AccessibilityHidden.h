#pragma once
// The kit's name for the marking that hides a part of a view from assistive
// technology; it lives with the usage probes, which wear it too.
#include "app/common/usage/AccessibilityHidden.h"
