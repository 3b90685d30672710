/*
 * Walks the program's dynamic section for its relocation table and tells the kernel to drop the
 * whole pages inside it.
 */
#include "app/platform/runtime/LoadRelocations.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Orvanta {

namespace {

int releaseProgramRelocations(dl_phdr_info* info, size_t, void*) {
  // The first object listed is the program.
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    ElfW(Addr) table = 0;
    ElfW(Xword) size = 0;
    for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
         entry->d_tag != DT_NULL; ++entry) {
      if (entry->d_tag == DT_RELA) table = entry->d_un.d_ptr;
      if (entry->d_tag == DT_RELASZ) size = entry->d_un.d_val;
    }
    if (table == 0 || size == 0) break;
    // glibc rebases the entry in place where the dynamic section is writable.
    if (table < info->dlpi_addr) table += info->dlpi_addr;
    const auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
    // Rounded inward, since the edge pages also hold neighbouring data: with 4096-byte pages, a
    // table at 0x1234 of size 0x3000 gives 0x2000 to 0x4000. A table covering no whole page is
    // left alone.
    const ElfW(Addr) first = (table + page - 1) & ~(page - 1);
    const ElfW(Addr) end = (table + size) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    break;
  }
  // A nonzero result ends the walk, so the libraries' tables are not touched.
  return 1;
}

}  // namespace

void releaseLoadRelocations() { dl_iterate_phdr(releaseProgramRelocations, nullptr); }

}  // namespace Orvanta
