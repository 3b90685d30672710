#pragma once
// JMA's tide pages as the service writes them: a station page's row for
// Tokyo and a day's line of the fixed-width table.
#include <QString>

#include <vector>

namespace OrvantaTest {

// The station page's row for Tokyo ("TK"), 113.9 cm datum.
inline constexpr const char* jmaTokyoTideStationRow =
    R"(<tr class="mtx"><td>1</td><td>TK</td><td><a>東京</a></td><td>35°39'</td><td>139°46'</td><td>113.9</td>)";

struct TideSlot {
  int time;
  int height;
};

// One day of a JMA table: 24 hourly heights, then the date, the station's
// two letters and four high and four low waters (9999/999 for none).
inline QString tideLine(int year, int month, int day, int base, std::vector<TideSlot> highs = {},
                        std::vector<TideSlot> lows = {}) {
  QString line;
  for (int hour = 0; hour < 24; ++hour) line += QStringLiteral("%1").arg(base + hour, 3);
  line += QStringLiteral("%1%2%3TK").arg(year % 100, 2, 10, QChar(u'0')).arg(month, 2).arg(day, 2);
  for (auto waters : {highs, lows}) {
    waters.resize(4, TideSlot{9999, 999});
    for (const auto& [time, height] : waters) line += QStringLiteral("%1%2").arg(time, 4).arg(height, 3);
  }
  return line;
}

}  // namespace OrvantaTest
