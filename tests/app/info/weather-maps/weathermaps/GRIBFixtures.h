/*
 * Makes GRIB2 bodies for tests by running eccodes' command-line tools, reads reference values back
 * through the same tools, and finds and overwrites octets for damaged cases. A test describes its
 * grids as GRIBMessage values, passes them to writeGRIB, and may compare a decoder's result with
 * gribValues, which covers the first message. For damage it takes a section's start from
 * gribSectionOffset, adds the field's place in that section and hands the sum to patchGRIB. The
 * tools run as child processes over temporary files, so a test should check with
 * ORVANTA_REQUIRE_ECCODES before it writes anything.
 */
#pragma once
// GRIB2 bodies that eccodes writes at test time (grib_filter on its
// lat/lon sample), their values as grib_get_data lists them, and byte
// patches for the damaged cases.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "app/support/TestProcesses.h"

namespace OrvantaTest {

// The defaults agree with each other: four columns 0.25° apart run from 139 to 139.75, and three
// rows from 36 down to 35.5. writeGRIB fixes the step at 0.25°, so a change to the columns or rows
// needs new last coordinates too, and `values` needs one number per grid point, 12 here.
struct GRIBMessage {
  int columns = 4;
  int rows = 3;
  double firstLatitude = 36;
  double firstLongitude = 139;
  double lastLatitude = 35.5;
  double lastLongitude = 139.75;
  int scanningMode = 0;
  int category = 2;
  int number = 2;  // 2: u, 3: v
  int bitsPerValue = 12;
  std::vector<double> values;  // in stored (scanning) order
};

// Skips, or fails under CI, when eccodes' tools are missing.
#define ORVANTA_REQUIRE_ECCODES()                                                                   \
  do {                                                                                              \
    if (QStandardPaths::findExecutable(QStringLiteral("grib_filter")).isEmpty()) {                  \
      if (OrvantaTest::runsInCI()) {                                                                \
        FAIL() << "grib_filter is missing: scripts/setup installs it";                              \
      }                                                                                             \
      GTEST_SKIP() << "grib_filter (libeccodes-tools) is missing";                                  \
    }                                                                                               \
  } while (false)

// The template message that grib_filter reads; the rules then replace its grid, parameter and
// values for each message written.
inline QString gribSample() { return QStringLiteral("/usr/share/eccodes/samples/regular_ll_sfc_grib2.tmpl"); }

// Seventeen significant digits are enough for a double to come back unchanged from its text.
inline QString gribNumber(double value) { return QString::number(value, 'g', 17); }

// The messages one after the other in one body.
inline QByteArray writeGRIB(const std::vector<GRIBMessage>& messages) {
  QTemporaryDir folder;
  const QString output = folder.filePath(QStringLiteral("out.grib2"));
  QString rules;
  for (const auto& message : messages) {
    QStringList values;
    for (double value : message.values) values << gribNumber(value);
    // The markers are filled from the lowest number up: three single calls take %1 to %3, the call
    // with four strings takes %4 to %7, and the last three take %8 to %10. A new marker in the
    // middle therefore needs its argument at the same place in the chain. Each message sets the
    // full list again, so nothing stays behind from the one before.
    rules += QStringLiteral(
                 "set Ni = %1; set Nj = %2; set scanningMode = %3;\n"
                 "set latitudeOfFirstGridPointInDegrees = %4; set longitudeOfFirstGridPointInDegrees = %5;\n"
                 "set latitudeOfLastGridPointInDegrees = %6; set longitudeOfLastGridPointInDegrees = %7;\n"
                 "set iDirectionIncrementInDegrees = 0.25; set jDirectionIncrementInDegrees = 0.25;\n"
                 "set parameterCategory = %8; set parameterNumber = %9; set bitsPerValue = %10;\n")
                 .arg(message.columns)
                 .arg(message.rows)
                 .arg(message.scanningMode)
                 .arg(gribNumber(message.firstLatitude), gribNumber(message.firstLongitude),
                      gribNumber(message.lastLatitude), gribNumber(message.lastLongitude))
                 .arg(message.category)
                 .arg(message.number)
                 .arg(message.bitsPerValue);
    // The values come after the grid and bitsPerValue, so they are packed with those settings.
    // Each message writes to the same output path within one run of the filter, which puts them
    // one after the other.
    rules += QStringLiteral("set values = {%1};\nwrite \"%2\";\n").arg(values.join(u','), output);
  }
  QFile rulesFile(folder.filePath(QStringLiteral("rules")));
  // A fatal assertion cannot be used in a function that returns a value, so a failure here is
  // recorded and the test goes on, possibly with an empty body.
  EXPECT_TRUE(rulesFile.open(QIODevice::WriteOnly));
  rulesFile.write(rules.toUtf8());
  // Closing flushes the rules to disk before the other process opens the file.
  rulesFile.close();
  QProcess filter;
  filter.start(QStringLiteral("grib_filter"), {rulesFile.fileName(), gribSample()});
  EXPECT_TRUE(filter.waitForFinished(30'000));
  EXPECT_EQ(filter.exitCode(), 0) << filter.readAllStandardError().toStdString();
  QFile result(output);
  EXPECT_TRUE(result.open(QIODevice::ReadOnly));
  // The octets are read into memory before `folder` goes out of scope and deletes the file.
  return result.readAll();
}

// grib_get_data's listing of the first message: (latitude, longitude) → value.
inline std::map<std::pair<double, double>, double> gribValues(const QByteArray& body) {
  QTemporaryDir folder;
  QFile file(folder.filePath(QStringLiteral("in.grib2")));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(body);
  file.close();
  QProcess get;
  // The format prints values with 17 digits, so they can be compared closely with the decoded
  // ones.
  get.start(QStringLiteral("grib_get_data"), {QStringLiteral("-w"), QStringLiteral("count=1"), QStringLiteral("-F"),
                                              QStringLiteral("%.17g"), file.fileName()});
  EXPECT_TRUE(get.waitForFinished(30'000));
  // The keys are the coordinates exactly as parsed from the listing, so a lookup has to use the
  // same doubles. If a point were listed twice, the later value would stay.
  std::map<std::pair<double, double>, double> values;
  const auto lines = QString::fromUtf8(get.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  for (const auto& line : lines) {
    const auto fields = line.simplified().split(u' ');
    bool a = false, b = false, c = false;
    if (fields.size() != 3) continue;
    const double latitude = fields[0].toDouble(&a);
    const double longitude = fields[1].toDouble(&b);
    const double value = fields[2].toDouble(&c);
    // A heading line can also have three fields, but its words do not parse as numbers, so it is
    // dropped here.
    if (a && b && c) values[{latitude, longitude}] = value;
  }
  return values;
}

// A view without ownership: the array must outlive the span and must not be changed while the span
// is in use.
inline std::span<const std::uint8_t> gribBytes(const QByteArray& body) {
  return {reinterpret_cast<const std::uint8_t*>(body.constData()), static_cast<std::size_t>(body.size())};
}

// The offset of the first section numbered `number` of the message at 0.
inline qsizetype gribSectionOffset(const QByteArray& body, int number) {
  // Section 0 of a GRIB2 message is 16 octets long and has no length field of the usual form, so
  // the walk starts behind it.
  qsizetype at = 16;
  // Each step needs five octets: a big-endian length of four and the section's number. The closing
  // "7777" has four, so at the end of a body the walk stops. With another message behind it, those
  // octets read as a length of 926,365,495 and lead past the end.
  while (at + 5 <= body.size()) {
    // The octets pass through an unsigned type first, because a plain char may be signed and 0x80
    // or above would then fill the upper bits with ones.
    const auto length = (static_cast<std::uint32_t>(static_cast<std::uint8_t>(body[at])) << 24) |
                        (static_cast<std::uint32_t>(static_cast<std::uint8_t>(body[at + 1])) << 16) |
                        (static_cast<std::uint32_t>(static_cast<std::uint8_t>(body[at + 2])) << 8) |
                        static_cast<std::uint32_t>(static_cast<std::uint8_t>(body[at + 3]));
    if (static_cast<std::uint8_t>(body[at + 4]) == number) return at;
    // The length counts its own five header octets. A smaller one is damaged, and zero would keep
    // the loop at the same place for ever.
    if (length < 5) break;
    at += length;
  }
  // The failure is recorded but the caller goes on with offset 0, so a patch that follows lands in
  // section 0.
  ADD_FAILURE() << "no section " << number;
  return 0;
}

// Writes `value` big-endian over `width` octets at `offset`.
inline void patchGRIB(QByteArray& body, qsizetype offset, std::uint64_t value, int width) {
  // Works from the last octet to the first, taking the low eight bits each time: 0x0102 over two
  // octets puts 02 at offset + 1 and then 01 at offset. Bits above the width are dropped, and the
  // octets must already exist in the body.
  for (int i = width - 1; i >= 0; --i) {
    body[offset + i] = static_cast<char>(value & 0xff);
    value >>= 8;
  }
}

}  // namespace OrvantaTest
