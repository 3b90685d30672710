#pragma once
// The program's own relocation table (1 MiB in the Release build) is read
// once, by the dynamic loader before main; its pages stay mapped and
// resident for nothing after. The lazy binder's table (DT_JMPREL) is kept.
//
// Thread: call first in main, before other threads run.

namespace Orvanta {

// Lets go of the resident pages wholly inside the program's DT_RELA table;
// read again from the file should anything touch them.
void releaseLoadRelocations();

}  // namespace Orvanta
