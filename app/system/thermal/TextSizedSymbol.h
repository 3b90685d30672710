#pragma once
// The thermal views' symbols beside their texts are the kit's; this name of
// the header stays for the code that still includes it from here.
#include "app/kit/symbols/TextSizedSymbol.h"
