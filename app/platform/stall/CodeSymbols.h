#pragma once
// Names of code addresses from the loaded files' own symbol tables, for a
// stack taken without debug information: the function (demangled) and the
// file with the address's offset in it, which addr2line turns into a line
// against the same build. A file without a symbol table (stripped) names the
// functions it exports, and only addresses inside one of them.
//
// Thread: any; reads each file's table once and keeps it. Not for a signal
// handler.
#include <QString>

namespace Orvanta {

// "function+0x1c (file+0x4a2f0)", or "? (file+0x4a2f0)" where no symbol
// covers the address; the file as its name without its folder.
QString codeSymbol(const void* address);

}  // namespace Orvanta
