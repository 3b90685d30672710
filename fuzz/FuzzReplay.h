#pragma once
// What the replay tests share: a target's seed corpus read from fuzz/corpus,
// and deterministic mutations of a seed (byte changes from an alphabet of
// the format's own tokens, insertions, deletions, splices of other seeds).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace OrvantaFuzz {

// Sorted, so that a run's mutations follow from its seed number alone.
inline std::vector<std::string> corpusSeeds(const std::filesystem::path& folder) {
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

inline std::string mutatedSeed(std::string bytes, const std::vector<std::string>& seeds, std::string_view alphabet,
                               std::size_t spliceBytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 6);
  for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
    const std::size_t at = random() % bytes.size();
    switch (random() % 4) {
      case 0: bytes[at] = alphabet[random() % alphabet.size()]; break;
      case 1: bytes.insert(at, 1, static_cast<char>(random())); break;
      case 2: bytes.erase(at, 1 + random() % 8); break;
      default: {
        const auto& other = seeds[random() % seeds.size()];
        bytes.insert(at, other.substr(random() % other.size(), random() % spliceBytes));
      }
    }
  }
  return bytes;
}

}  // namespace OrvantaFuzz
