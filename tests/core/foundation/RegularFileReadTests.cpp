#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/AtomicFile.h"

using namespace KestrelwoodCore;

namespace {

std::filesystem::path scratchFolder() {
  auto folder = std::filesystem::temp_directory_path() / ("regular-file-read-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

// The read buffer follows the file's size: a file of any size, one that ends
// exactly where a buffer would, and one past the largest piece come back
// whole, byte for byte.
TEST(RegularFileRead, EverySizeComesBackWhole) {
  const auto folder = scratchFolder();
  const std::size_t sizes[] = {0, 1, 4095, 4096, 16 * 1024, 1024 * 1024 - 1, 1024 * 1024, 1024 * 1024 + 1,
                               3 * 1024 * 1024 + 7};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    const auto path = folder / ("file-" + std::to_string(size));
    std::ofstream(path, std::ios::binary) << bytes;
    const auto read = readRegularFile(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), size);
    EXPECT_TRUE(*read == bytes);
  }
  std::filesystem::remove_all(folder);
}

// The kernel's files give no size: read in pieces to their end, however long.
TEST(RegularFileRead, AKernelFileWithoutASizeIsReadToItsEnd) {
  ASSERT_EQ(std::filesystem::file_size("/proc/self/smaps"), 0u);
  const auto read = readRegularFile("/proc/self/smaps");
  ASSERT_TRUE(read.has_value());
  EXPECT_GT(read->size(), 64u * 1024) << "longer than a piece, so the pieces are what is tested";
  // The stack is among the last mappings.
  EXPECT_NE(read->find("[stack]"), std::string::npos);
  EXPECT_EQ(read->back(), '\n');
}
