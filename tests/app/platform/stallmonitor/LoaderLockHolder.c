// A library whose constructor holds the dynamic loader's lock until told to
// let go, as a large library (an OpenGL driver with LLVM) does for seconds
// while it loads: it writes a byte to ORVANTA_LOADER_STARTED_FD, then waits
// for one on ORVANTA_LOADER_RELEASE_FD.
#include <stdlib.h>
#include <unistd.h>

static int descriptor(const char* name) {
  const char* value = getenv(name);
  return value == NULL ? -1 : atoi(value);
}

__attribute__((constructor)) static void holdTheLoaderLock(void) {
  const int started = descriptor("ORVANTA_LOADER_STARTED_FD");
  const int release = descriptor("ORVANTA_LOADER_RELEASE_FD");
  if (started < 0 || release < 0) return;
  char byte = 1;
  if (write(started, &byte, 1) != 1) return;
  while (read(release, &byte, 1) < 0) {
  }
}
