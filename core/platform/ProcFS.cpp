/*
 * Turns small kernel text files into typed values. The file readers load the whole text through
 * readKernelText, then parse it as one integer or walk its lines with a callback. The walks for
 * the brand and the tick counters stop at the line they want, while the one for memory runs to the
 * end because its fields are spread over several lines. Nothing is cached, so each call reads
 * afresh.
 */
#include "core/platform/ProcFS.h"

#include <algorithm>
#include <array>
#include <ranges>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/NumberFormat.h"

namespace KestrelwoodCore {

namespace {

constexpr std::string_view whiteSpace = " \t\n\r";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(whiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(whiteSpace) - first + 1);
}

// Calls `visit(line)` for each line until it returns false.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  // A final newline yields no extra empty line, because nothing is left after it; a last line
  // without one is still visited.
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (!visit(text.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::optional<std::uint64_t> parseUInt64(std::string_view text) {
  // Signs are refused up front, so the signed result below is not negative and the cast keeps its
  // value.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  const auto value = parseInt64(text);
  if (!value) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

// Length of the well-formed UTF-8 sequence at the start of `text`, 0 if none.
std::size_t validSequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The text must not be empty, as its first byte is read without a size check.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // The size test comes first so that byte(1) exists. For E0 80 80 the low bound is A0, so the
  // second byte 80 is refused.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// One bad byte is replaced at a time and decoding resumes at the next: 41 FF 42 becomes 41 EF BF
// BD 42, five bytes from three.
std::string replacingInvalidUTF8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = validSequenceLength(text);
    if (length == 0) {
      result += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      result.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return result;
}

}  // namespace

std::optional<std::string> readKernelText(const std::filesystem::path& path) {
  auto bytes = readRegularFile(path);
  if (!bytes) return std::nullopt;
  const auto end = bytes->find_last_not_of(whiteSpace);
  // For "45000\n" the last index kept is 4, so five bytes stay. A file of white space alone gives
  // an empty text, not an absent one.
  bytes->resize(end == std::string::npos ? 0 : end + 1);
  return std::move(*bytes);
}

std::optional<std::int64_t> readKernelInteger(const std::filesystem::path& path) {
  const auto text = readKernelText(path);
  if (!text) return std::nullopt;
  return parseInt64(*text);
}

std::vector<std::filesystem::path> sortedFolderEntries(const std::filesystem::path& folder, std::string_view prefix) {
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  // An error while listing ends the loop, and entries found before it are still returned.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with(prefix)) entries.push_back(it->path());
  }
  // Directory order is unspecified, so sorting makes the result repeatable. It compares text:
  // BAT10 comes before BAT2.
  std::ranges::sort(entries);
  return entries;
}

std::optional<std::string> cpuBrandString(const std::filesystem::path& procRoot) {
  const auto text = readKernelText(procRoot / "cpuinfo");
  if (!text) return std::nullopt;
  std::optional<std::string> brand;
  forEachLine(*text, [&](std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "model name") return true;
    std::string_view value = trimmed(line.substr(colon + 1));
    value = value.substr(0, value.find('\0'));
    // The limit counts the raw bytes, before replacement can lengthen them.
    if (!value.empty() && value.size() <= 255) brand = replacingInvalidUTF8(value);
    // The first "model name" line ends the walk even when its value was refused.
    return false;
  });
  return brand;
}

std::optional<CPUTickCounters> readCPUTickCounters(const std::filesystem::path& procRoot) {
  const auto text = readKernelText(procRoot / "stat");
  if (!text) return std::nullopt;
  std::optional<CPUTickCounters> counters;
  forEachLine(*text, [&](std::string_view line) {
    // The space after the name keeps out the lines of single processors, such as cpu0.
    if (!line.starts_with("cpu ")) return true;
    // user nice system idle iowait irq softirq steal guest guest_nice; older
    // kernels end after idle or iowait, missing fields count as 0.
    std::array<std::uint64_t, 8> fields{};
    std::size_t count = 0;
    for (auto word : std::views::split(line.substr(4), ' ')) {
      const std::string_view field(word.begin(), word.end());
      // Runs of spaces, as after the "cpu" label, split into empty fields that must not be
      // counted.
      if (field.empty()) continue;
      if (count == fields.size()) break;
      const auto value = parseUInt64(field);
      if (!value) return false;
      fields[count++] = *value;
    }
    if (count < 4) return false;
    const auto [user, nice, system, idle, iowait, irq, softirq, steal] = fields;
    // For 100 5 50 800 20 1 2 3, busy is 100 + 5 + 50 + 1 + 2 + 3 = 161 and idle is 800 + 20 =
    // 820.
    counters = CPUTickCounters{.busy = user + nice + system + irq + softirq + steal, .idle = idle + iowait};
    return false;
  });
  return counters;
}

MemInfo parseMemInfo(std::string_view text) {
  MemInfo info;
  const std::pair<std::string_view, std::optional<std::uint64_t>*> fields[] = {
      {"MemTotal", &info.memTotal},       {"Active", &info.active},           {"Inactive", &info.inactive},
      {"Unevictable", &info.unevictable}, {"SUnreclaim", &info.sUnreclaim},   {"KernelStack", &info.kernelStack},
      {"PageTables", &info.pageTables},   {"Zswap", &info.zswap},
  };
  forEachLine(text, [&](std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    const auto name = line.substr(0, colon);
    // Names must match in full, so "Active(anon)" is not taken for "Active".
    const auto field = std::ranges::find(fields, name, [](const auto& entry) { return entry.first; });
    if (field == std::end(fields)) return true;
    std::string_view value = trimmed(line.substr(colon + 1));
    std::uint64_t scale = 1;
    if (value.ends_with(" kB")) {
      value = trimmed(value.substr(0, value.size() - 3));
      // 24680700 kB becomes 25273036800 bytes; a value without the unit is taken as it stands.
      scale = 1024;
    }
    // A value that does not parse leaves its field as it was; a repeated name overwrites the
    // earlier figure.
    if (const auto number = parseUInt64(value)) *field->second = *number * scale;
    return true;
  });
  return info;
}

std::optional<MemInfo> readMemInfo(const std::filesystem::path& procRoot) {
  const auto text = readKernelText(procRoot / "meminfo");
  if (!text) return std::nullopt;
  return parseMemInfo(*text);
}

}  // namespace KestrelwoodCore
