/*
 * Asks the dynamic loader which loaded file holds an address, takes off that file's load base, and
 * searches the file's functions, sorted by start, for the one that covers the resulting offset. A
 * file's table is read from its ELF sections on the first request for its path and kept for later
 * ones. Names stay mangled in the table; a lookup demangles just the one it matched.
 */
#include "app/platform/stall/CodeSymbols.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvanta {

namespace {

// `start` is the symbol's value in the file, before any load base is added.
struct FunctionSymbol {
  std::uintptr_t start = 0;
  std::uintptr_t size = 0;
  std::string name;
};

// One file's functions by start, from .symtab, else from .dynsym.
using FunctionTable = std::vector<FunctionSymbol>;

// A file that can't be opened, mapped or understood gives an empty table, which leads the lookup
// to its "?" form.
FunctionTable readFunctionTable(const char* path) {
  FunctionTable table;
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return table;
  struct stat status {};
  // The header is read straight from the mapping, so the file must be at least that long.
  if (::fstat(file, &status) != 0 || status.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) {
    ::close(file);
    return table;
  }
  const auto length = static_cast<std::size_t>(status.st_size);
  // The mapping outlives the descriptor, which can be closed at once.
  void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file, 0);
  ::close(file);
  if (mapped == MAP_FAILED) return table;
  const auto* bytes = static_cast<const unsigned char*>(mapped);
  // Subtracts rather than adds, so a huge offset or size can't wrap round: with length 100, offset
  // 90 and size 20, 20 <= 10 fails.
  const auto inside = [&](std::uint64_t offset, std::uint64_t size) {
    return offset <= length && size <= length - offset;
  };
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes);
  const bool usable = std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_ident[EI_CLASS] == ELFCLASS64 &&
                      header->e_shentsize == sizeof(Elf64_Shdr) &&
                      inside(header->e_shoff, std::uint64_t(header->e_shnum) * sizeof(Elf64_Shdr));
  if (usable) {
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header->e_shoff);
    // Checks sh_link here because it later indexes the section array to find the names.
    const auto tableOf = [&](Elf64_Word type) -> const Elf64_Shdr* {
      for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type == type && sections[i].sh_link < header->e_shnum) return &sections[i];
      }
      return nullptr;
    };
    const Elf64_Shdr* symbols = tableOf(SHT_SYMTAB);
    if (!symbols) symbols = tableOf(SHT_DYNSYM);
    if (symbols && symbols->sh_entsize == sizeof(Elf64_Sym) && inside(symbols->sh_offset, symbols->sh_size)) {
      const Elf64_Shdr& names = sections[symbols->sh_link];
      if (inside(names.sh_offset, names.sh_size)) {
        const auto* entries = reinterpret_cast<const Elf64_Sym*>(bytes + symbols->sh_offset);
        const char* text = reinterpret_cast<const char*>(bytes + names.sh_offset);
        const std::size_t count = symbols->sh_size / sizeof(Elf64_Sym);
        for (std::size_t i = 0; i < count; ++i) {
          const Elf64_Sym& entry = entries[i];
          // A zero value marks a function imported from elsewhere. The name check also keeps the
          // length passed to strnlen above zero.
          if (ELF64_ST_TYPE(entry.st_info) != STT_FUNC || entry.st_value == 0 || entry.st_name >= names.sh_size) {
            continue;
          }
          const char* name = text + entry.st_name;
          // Copies the name, since the mapping goes away before the table is used.
          table.push_back({entry.st_value, entry.st_size, std::string(name, ::strnlen(name, names.sh_size - entry.st_name))});
        }
      }
    }
  }
  ::munmap(mapped, length);
  std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  return table;
}

// A name that doesn't demangle, such as a C function's, comes back unchanged.
std::string demangled(const std::string& name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !plain) return name;
  std::string text(plain);
  std::free(plain);
  return text;
}

// The reference stays valid after the lock is released: entries are neither replaced nor erased.
// Reading under the lock keeps two threads from loading the same file twice.
const FunctionTable& functionTable(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<const FunctionTable>> tables;
  const std::lock_guard lock(mutex);
  auto& table = tables[path];
  if (!table) table = std::make_unique<const FunctionTable>(readFunctionTable(path.c_str()));
  return *table;
}

}  // namespace

QString codeSymbol(const void* address) {
  Dl_info info{};
  link_map* object = nullptr;
  if (::dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0 || !object) {
    return QStringLiteral("? (0x%1)").arg(reinterpret_cast<std::uintptr_t>(address), 0, 16);
  }
  // The main program's entry has no name of its own.
  const bool program = !object->l_name || object->l_name[0] == '\0';
  const std::string path = program ? std::string("/proc/self/exe") : std::string(object->l_name);
  // Offsets in the file's own addresses, as its symbols and addr2line count.
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(address) - object->l_addr;
  const QString file = program ? QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1)
                               : QString::fromLocal8Bit(object->l_name).section(u'/', -1);
  const QString where = QStringLiteral("(%1+0x%2)").arg(file).arg(offset, 0, 16);

  const FunctionTable& table = functionTable(path);
  // Finds the first start past the offset: with starts 0x100 and 0x200, offset 0x110 gives 0x200,
  // and one step back gives the candidate.
  auto after = std::upper_bound(table.begin(), table.end(), offset,
                                [](std::uintptr_t at, const FunctionSymbol& symbol) { return at < symbol.start; });
  // Among symbols at the same start (aliases), any one that covers it.
  while (after != table.begin()) {
    const FunctionSymbol& symbol = *--after;
    // A symbol of size zero counts as one byte, so it matches its exact start.
    if (offset < symbol.start + std::max<std::uintptr_t>(symbol.size, 1)) {
      return QStringLiteral("%1+0x%2 %3")
          .arg(QString::fromStdString(demangled(symbol.name)))
          .arg(offset - symbol.start, 0, 16)
          .arg(where);
    }
    if (after == table.begin() || std::prev(after)->start != symbol.start) break;
  }
  return QStringLiteral("? ") + where;
}

}  // namespace Orvanta
