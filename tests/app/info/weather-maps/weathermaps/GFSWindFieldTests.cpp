// The wind map's values: the layer's raw values, bilinear sampling with
// the field's edges and a field joined across 0°, the Web-Mercator view
// mapping, and the cache file's form.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/info/weather-maps/GFSWindField.h"
#include "app/support/DeepJSONText.h"

using namespace Orvanta;

namespace {

// 3 × 2 points over 10°–20° N, 100°–140° E; u = column, v = 10 × row.
GFSWindField smallField() {
  GFSWindField field;
  field.modelRunAt = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);
  field.validAt = field.modelRunAt.addSecs(36'000);
  field.fetchedAt = field.modelRunAt.addSecs(37'000);
  field.southLatitude = 10;
  field.northLatitude = 20;
  field.westLongitude = 100;
  field.eastLongitude = 140;
  field.columns = 3;
  field.rows = 2;
  // The field stores its southern row first, the reverse of the usual GFS message: the first three
  // values lie at 10° N and the last three at 20° N.
  field.eastwardValues = {0, 1, 2, 0, 1, 2};
  field.northwardValues = {0, 0, 0, 10, 10, 10};
  return field;
}

}  // namespace

TEST(WeatherMapLayer, ReadsOnlyItsExactRawValues) {
  for (const auto layer : {WeatherMapLayer::precipitation, WeatherMapLayer::wind, WeatherMapLayer::hybrid}) {
    EXPECT_EQ(weatherMapLayer(rawValue(layer)), layer);
  }
  // The match is case-sensitive, and an unknown text gives no layer instead of a default one.
  EXPECT_EQ(weatherMapLayer("Wind"), std::nullopt);
  EXPECT_EQ(weatherMapLayer(""), std::nullopt);
}

TEST(GFSWindField, SamplesBilinearlyInsideTheBoxEdgesIncluded) {
  const GFSWindField field = smallField();
  EXPECT_EQ(field.vector(20, 140), (WindVector{2, 10}));  // the north-east corner exactly
  // 110 lies halfway between columns 0 and 1, and 15 halfway between the rows, so u is 0.5 and v
  // is 5.
  EXPECT_EQ(field.vector(15, 110), (WindVector{0.5, 5}));
  EXPECT_EQ(field.vector(15, 120 - 360), (WindVector{1, 5}));  // −240° is 120° E
  EXPECT_FALSE(field.vector(20.0001, 120));
  EXPECT_FALSE(field.vector(15, 140.0001));
  EXPECT_FALSE(field.vector(15, 99.9));
  GFSWindField shortArrays = field;
  // Five northward values for six points: the sample is refused although the box contains the
  // point.
  shortArrays.northwardValues.pop_back();
  EXPECT_FALSE(shortArrays.vector(15, 120));

  GFSWindField dateLine = field;
  dateLine.westLongitude = 180;
  dateLine.eastLongitude = 200;
  // −170 is brought to 190, the middle of 180 to 200, and so falls exactly on column 1.
  EXPECT_EQ(dateLine.vector(10, -170), (WindVector{1, 0}));  // sampled at 190
}

// The east edge may exceed 360, so a longitude is shifted by whole turns until it fits the box: 0
// becomes 360 and lands on column 1, 5 becomes 365 on column 2, and 6 becomes 366, past the edge.
TEST(GFSWindField, AFieldJoinedAcrossZeroSamplesBothSides) {
  GFSWindField london = smallField();
  london.westLongitude = 355;
  london.eastLongitude = 365;  // 5° E
  EXPECT_EQ(london.vector(10, 0), (WindVector{1, 0}));
  EXPECT_EQ(london.vector(10, 5), (WindVector{2, 0}));
  EXPECT_EQ(london.vector(10, -5), (WindVector{0, 0}));
  EXPECT_FALSE(london.vector(10, 6));
}

TEST(WindMapViewport, MapsTheUnitSquareOnWebMercator) {
  const WindMapViewport box{0, 60, 100, 140};
  const auto middle = box.coordinate(0.5, 0.5);
  // The middle is halfway in Mercator height, not in degrees, so it lies at 35.26° and not at 30°.
  EXPECT_NEAR(middle.latitude, 35.26, 0.01);
  EXPECT_DOUBLE_EQ(middle.longitude, 120);
  // A position outside the unit square is held at its edge; here 2 counts as 1.
  EXPECT_DOUBLE_EQ(box.coordinate(2, 0).longitude, 140);
  EXPECT_NEAR(box.coordinate(0, 0).latitude, 60, 1e-9);
  const WindMapViewport polar{-90, 90, 0, 10};
  // Mercator height is infinite at the poles, so latitude is limited to about 85.0511°, where the
  // world map is square.
  EXPECT_NEAR(polar.coordinate(0, 0).latitude, 85.0511, 1e-6);
}

TEST(GFSWindFieldFile, RoundTripsAndRefusesAnythingButAWholeBoundedField) {
  const GFSWindField field = smallField();
  const auto encoded = encodeGFSWindField(field);
  ASSERT_TRUE(encoded);
  EXPECT_NE(encoded->find("\"modelRunAt\":736214400"), std::string::npos);  // seconds since 2001
  EXPECT_EQ(decodeGFSWindField(*encoded), field);

  // A text that isn't found is reported, and the guard keeps replace from throwing on npos.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = *encoded;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // Four columns by two rows would need 8 values where there are 6. The other cases break a type,
  // a range, the order of the edges, a required key or the JSON itself.
  for (const auto& damaged : {replaced("\"columns\":3", "\"columns\":4"), replaced("\"rows\":2", "\"rows\":1"),
                              replaced("\"rows\":2", "\"rows\":2.5"), replaced("\"southLatitude\":10", "\"southLatitude\":-91"),
                              replaced("\"westLongitude\":100", "\"westLongitude\":-1"),
                              replaced("\"eastLongitude\":140", "\"eastLongitude\":99"),
                              replaced("[0,1,2,0,1,2]", "[0,1,2,0,1,\"2\"]"), replaced("\"validAt\"", "\"valid\""),
                              replaced("\"columns\":3", "\"columns\":3000000"), std::string(*encoded, 0, 40),
                              OrvantaTest::deeplyNestedJSON()}) {
    EXPECT_FALSE(decodeGFSWindField(damaged)) << damaged.substr(0, 120);
  }
  GFSWindField infinite = field;
  // JSON has no way to write infinity, so the whole field is refused on encoding.
  infinite.eastwardValues[0] = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(encodeGFSWindField(infinite));
}
