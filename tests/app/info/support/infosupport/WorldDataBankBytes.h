#pragma once
// Outline files made at test time: records of (header, latitude, longitude)
// in arc-minutes, written as the data's little-endian int16 triples.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace OrvantaTest {

struct WorldDataBankRecord {
  int header;
  int latitude;   // arc-minutes
  int longitude;  // arc-minutes
};

inline std::string worldDataBankBytes(const std::vector<WorldDataBankRecord>& records) {
  std::string bytes;
  for (const WorldDataBankRecord& record : records)
    for (const int value : {record.header, record.latitude, record.longitude}) {
      const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
      bytes.push_back(static_cast<char>(word & 0xff));
      bytes.push_back(static_cast<char>(word >> 8));
    }
  return bytes;
}

// A closed square outline of `sideMinutes` from its south-west corner.
inline std::vector<WorldDataBankRecord> squareOutline(int header, int south, int west, int sideMinutes) {
  return {{header, south, west},
          {1, south + sideMinutes, west},
          {1, south + sideMinutes, west + sideMinutes},
          {1, south, west + sideMinutes},
          {1, south, west}};
}

inline std::vector<WorldDataBankRecord> joined(std::initializer_list<std::vector<WorldDataBankRecord>> parts) {
  std::vector<WorldDataBankRecord> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace OrvantaTest
