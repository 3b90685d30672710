// libFuzzer entry: one Standard MIDI File per input.
#include <cstddef>
#include <cstdint>

#include "fuzz/MIDIFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OrvantaFuzz::fuzzMIDIFile({reinterpret_cast<const char*>(data), size});
  return 0;
}
