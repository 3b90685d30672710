// The GRIB2 wind decoder on bodies eccodes writes: values against
// grib_get_data for both widths and the scanning modes, message order and
// other parameters, constant fields, and damaged or hostile bodies.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <numeric>

#include "GRIBFixtures.h"
#include "app/info/weather-maps/GFSWindGRIB2Decoder.h"

using namespace Orvanta;
using OrvantaTest::GRIBMessage;

namespace {

const QDateTime decoderRun(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);

std::vector<double> ramp(int count, double from, double step) {
  std::vector<double> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = from + step * i;
  return values;
}

// Builds u for number 2 and v otherwise, on the same grid. Bit 0x40 means rows run from south to
// north and bit 0x80 that points run from east to west, so the first and last coordinates are
// swapped to agree with the flag.
GRIBMessage windMessage(int number, int bits, int scanningMode) {
  GRIBMessage message;
  message.number = number;
  message.bitsPerValue = bits;
  message.scanningMode = scanningMode;
  if (scanningMode & 0x40) std::swap(message.firstLatitude, message.lastLatitude);
  if (scanningMode & 0x80) std::swap(message.firstLongitude, message.lastLongitude);
  message.values = number == 2 ? std::vector<double>{1.5, -2.25, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5}
                               : ramp(12, -1.1, 0.37);
  return message;
}

// Another parameter on the wind's grid, so that only its category and number keep it from being
// taken for u or v.
GRIBMessage temperature() {
  GRIBMessage message;
  message.category = 0;
  message.number = 0;
  message.values = ramp(12, 280, 0.5);
  return message;
}

// The times are handed in by the caller; the tests use a field valid 10 hours after the run and
// fetched 1,000 seconds later.
GFSWindResult decodeBody(const QByteArray& body) {
  return GFSWindGRIB2Decoder::decode(OrvantaTest::gribBytes(body), decoderRun, decoderRun.addSecs(36'000),
                                     decoderRun.addSecs(37'000));
}

struct ScanCase {
  int bits;
  int scanningMode;
};

class DecodedScan : public ::testing::TestWithParam<ScanCase> {};

}  // namespace

// Values are compared with what eccodes lists for the same bytes, not with the input, so the
// rounding of 12-bit packing doesn't count as an error. The points sampled are grid points, so
// nothing is interpolated between neighbours.
TEST_P(DecodedScan, MatchesGribGetDataAtEveryPoint) {
  ORVANTA_REQUIRE_ECCODES();
  const auto [bits, mode] = GetParam();
  const QByteArray u = OrvantaTest::writeGRIB({windMessage(2, bits, mode)});
  const QByteArray v = OrvantaTest::writeGRIB({windMessage(3, bits, mode)});
  // GRIB messages simply follow one another, so two bodies joined end to end are a valid body.
  const auto field = decodeBody(u + v);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->southLatitude, 35.5);
  EXPECT_EQ(field->northLatitude, 36.0);
  EXPECT_EQ(field->westLongitude, 139.0);
  EXPECT_EQ(field->eastLongitude, 139.75);
  EXPECT_EQ(field->columns, 4);
  EXPECT_EQ(field->rows, 3);
  EXPECT_EQ(field->modelRunAt, decoderRun);
  EXPECT_EQ(field->fetchedAt, decoderRun.addSecs(37'000));
  for (const auto& [name, body, component] :
       {std::tuple{"u", u, &WindVector::eastward}, std::tuple{"v", v, &WindVector::northward}}) {
    const auto listed = OrvantaTest::gribValues(body);
    ASSERT_EQ(listed.size(), 12u) << name;
    for (const auto& [point, value] : listed) {
      const auto sampled = field->vector(point.first, point.second);
      ASSERT_TRUE(sampled) << name << " " << point.first << "," << point.second;
      EXPECT_NEAR((*sampled).*component, value, 1e-9) << name << " " << point.first << "," << point.second;
    }
  }
  // The GFS order puts the first stored row in the north.
  if (mode == 0) {
    // The field begins in the south, so with 3 rows of 4 the northern row starts at index 2 × 4 =
    // 8.
    EXPECT_EQ(field->eastwardValues[8], 1.5);
  }
}

INSTANTIATE_TEST_SUITE_P(WidthsAndScans, DecodedScan,
                         ::testing::Values(ScanCase{12, 0}, ScanCase{24, 0}, ScanCase{12, 0x40}, ScanCase{24, 0x40},
                                           ScanCase{12, 0x80}, ScanCase{24, 0x80}));

// 0x90 joins 0x80, east to west, with 0x10, which reverses every second row. Rows 0 and 2
// therefore need mirroring, while row 1 already runs west to east.
TEST(GFSWindGRIB2Decoder, AlternatingRowsMirrorTheEvenSourceRowsOnly) {
  ORVANTA_REQUIRE_ECCODES();
  auto u = windMessage(2, 12, 0x90);
  u.values = ramp(12, 1, 1);
  auto v = windMessage(3, 12, 0x90);
  v.values = ramp(12, 1, 1);
  const auto field = decodeBody(OrvantaTest::writeGRIB({u, v}));
  ASSERT_TRUE(field);
  // Source rows 0, 1, 2 land in rows 2, 1, 0; rows 0 and 2 run east to west.
  EXPECT_EQ(field->eastwardValues, (std::vector<double>{12, 11, 10, 9, 5, 6, 7, 8, 4, 3, 2, 1}));
}

TEST(GFSWindGRIB2Decoder, FindsUAndVInEitherOrderBesideOtherParameters) {
  ORVANTA_REQUIRE_ECCODES();
  const auto plain = decodeBody(OrvantaTest::writeGRIB({windMessage(2, 12, 0), windMessage(3, 12, 0)}));
  ASSERT_TRUE(plain);
  auto secondU = windMessage(2, 12, 0);
  secondU.values = ramp(12, 50, 1);
  const auto mixed = decodeBody(
      OrvantaTest::writeGRIB({temperature(), windMessage(3, 12, 0), windMessage(2, 12, 0), secondU}));
  ASSERT_TRUE(mixed);
  EXPECT_EQ(*mixed, *plain);  // the first u wins over the later one

  // A third message that is not valid spoils the whole body.
  QByteArray broken = OrvantaTest::writeGRIB({temperature()});
  // The template number is the two bytes at offset 9 of section 5. The damaged message is a
  // temperature, which the decoder doesn't need, yet it still makes the body fail.
  OrvantaTest::patchGRIB(broken, OrvantaTest::gribSectionOffset(broken, 5) + 9, 2, 2);  // template 5.2
  EXPECT_EQ(decodeBody(OrvantaTest::writeGRIB({windMessage(2, 12, 0), windMessage(3, 12, 0)}) + broken),
            std::unexpected(GFSWindError::unsupportedGRIB));
  // u alone, or v on another grid, is no field.
  EXPECT_FALSE(decodeBody(OrvantaTest::writeGRIB({windMessage(2, 12, 0), temperature()})));
  auto shifted = windMessage(3, 12, 0);
  // Moved by one grid step, the v grid has the same size but other points, so pairing it with u by
  // index would mix places.
  shifted.firstLongitude += 0.25;
  shifted.lastLongitude += 0.25;
  EXPECT_FALSE(decodeBody(OrvantaTest::writeGRIB({windMessage(2, 12, 0), shifted})));
}

TEST(GFSWindGRIB2Decoder, AConstantFieldIsTheReferenceValue) {
  ORVANTA_REQUIRE_ECCODES();
  auto u = windMessage(2, 0, 0);
  u.values.assign(12, 7.5);
  auto v = windMessage(3, 0, 0);
  v.values.assign(12, -3.25);
  const QByteArray body = OrvantaTest::writeGRIB({u, v});
  // Makes sure the fixture really has the 0-bit form; otherwise the test would pass through
  // ordinary unpacking.
  ASSERT_EQ(static_cast<int>(body[OrvantaTest::gribSectionOffset(body, 5) + 19]), 0);  // 0 bits per value
  const auto field = decodeBody(body);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->eastwardValues, std::vector<double>(12, 7.5));
  EXPECT_EQ(field->northwardValues, std::vector<double>(12, -3.25));
}

// A GRIB2 message opens with a 16-byte indicator section. Up to 15 bytes left at the end can't
// hold one and are ignored, while 16 are read as a further message and refused.
TEST(GFSWindGRIB2Decoder, RefusesTruncatedBodiesAndKeepsOnlyShortTails) {
  ORVANTA_REQUIRE_ECCODES();
  const QByteArray body = OrvantaTest::writeGRIB({windMessage(2, 12, 0), windMessage(3, 12, 0)});
  ASSERT_TRUE(decodeBody(body));
  EXPECT_TRUE(decodeBody(body + QByteArray(15, 'x')));
  EXPECT_FALSE(decodeBody(body + QByteArray(16, 'x')));
  // The cuts take one byte of the end marker, all four of its bytes, half the body, and all but 15
  // bytes. The last leaves only a short tail, and so no u or v.
  for (const qsizetype cut : {qsizetype{1}, qsizetype{4}, body.size() / 2, body.size() - 15}) {
    EXPECT_EQ(decodeBody(body.first(body.size() - cut)), std::unexpected(GFSWindError::unsupportedGRIB)) << cut;
  }
  EXPECT_FALSE(decodeBody(QByteArray("GRIB")));
}

// Counts from the body are checked against a bound of 4,000,000 points before memory is taken for
// them, as a few patched bytes could otherwise ask for gigabytes.
TEST(GFSWindGRIB2Decoder, RefusesHugeCountsBeforeAllocating) {
  ORVANTA_REQUIRE_ECCODES();
  auto u = windMessage(2, 0, 0);
  u.values.assign(12, 1);
  auto v = windMessage(3, 0, 0);
  v.values.assign(12, 1);
  const QByteArray body = OrvantaTest::writeGRIB({u, v});
  const qsizetype section5 = OrvantaTest::gribSectionOffset(body, 5);
  const qsizetype section3 = OrvantaTest::gribSectionOffset(body, 3);
  struct Patch {
    qsizetype offset;
    std::uint64_t value;
  };
  // A 0-bit section claiming 2^32 − 1 values would be 32 GiB of doubles;
  // 3,000 × 3,000 points is past the bound, 2,000 × 2,000 is at it.
  for (const auto [offset, value] : {Patch{section5 + 5, 0xFFFF'FFFF}, Patch{section5 + 5, 4'000'001},
                                     Patch{section3 + 30, 3000}}) {
    QByteArray damaged = body;
    OrvantaTest::patchGRIB(damaged, offset, value, 4);
    // The rows follow the columns four bytes later; with both patched the grid claims 9,000,000
    // points.
    if (offset == section3 + 30) OrvantaTest::patchGRIB(damaged, section3 + 34, 3000, 4);
    EXPECT_EQ(decodeBody(damaged), std::unexpected(GFSWindError::unsupportedGRIB)) << value;
  }
  const auto grid = GFSWindGRIB2Decoder::gridDefinition(OrvantaTest::gribBytes(body), section3, 72);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->columns, 4);
  // Exactly at the bound, so still accepted. With 0 bits per value no packed data is needed, and
  // each value is the reference scaled by the decimal factor: 2.0 ÷ 10 = 0.2.
  const GFSWindGRIB2Decoder::SimplePacking atBound{4'000'000, 2.0, 0, 1, 0};
  const auto constant = GFSWindGRIB2Decoder::unpackSimplePacking(OrvantaTest::gribBytes(body), 0, 0, atBound);
  ASSERT_TRUE(constant);
  EXPECT_EQ(constant->size(), 4'000'000u);
  EXPECT_EQ(constant->back(), 0.2);
}

TEST(GFSWindGRIB2Decoder, ReadsSignAndMagnitudeAnglesAndBoundedIntegers) {
  ORVANTA_REQUIRE_ECCODES();
  QByteArray body = OrvantaTest::writeGRIB({windMessage(2, 12, 0)});
  const qsizetype section3 = OrvantaTest::gribSectionOffset(body, 3);
  // The top bit is the sign and the rest the size in millionths of a degree, so this is −1.0. Read
  // as two's complement it would be about −2146°.
  OrvantaTest::patchGRIB(body, section3 + 46, 0x8000'0000u + 1'000'000u, 4);
  const auto grid = GFSWindGRIB2Decoder::gridDefinition(OrvantaTest::gribBytes(body), section3, 72);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->firstLatitude, -1.0);
  // The section with this grid template is 72 bytes long; one byte less is refused.
  EXPECT_FALSE(GFSWindGRIB2Decoder::gridDefinition(OrvantaTest::gribBytes(body), section3, 71));

  const auto bytes = OrvantaTest::gribBytes(body);
  EXPECT_EQ(GFSWindGRIB2Decoder::readASCII(bytes, 0, 4), "GRIB");
  // The total length stands at byte 8 of the message, and the body holds just this one message.
  EXPECT_EQ(GFSWindGRIB2Decoder::readUInt64(bytes, 8), static_cast<std::uint64_t>(body.size()));
  EXPECT_FALSE(GFSWindGRIB2Decoder::readUInt32(bytes, -1));
  // Only one byte is left at this offset, and a two-byte read must not run past the end.
  EXPECT_FALSE(GFSWindGRIB2Decoder::readUInt16(bytes, body.size() - 1));
  // Adding 8 to this offset would overflow, so the bounds check has to hold without relying on
  // that sum.
  EXPECT_FALSE(GFSWindGRIB2Decoder::readUInt64(bytes, std::numeric_limits<std::int64_t>::max()));
}
