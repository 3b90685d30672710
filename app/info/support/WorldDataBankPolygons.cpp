/*
 * Turns a flat run of six-byte records into closed map polygons. The loop decodes a record and
 * passes it to OutlineReader, which gathers points until the next outline header or the end of the
 * input, then appends a polygon to the reading both share or drops the outline. A bad record marks
 * the open outline alone, and finish() must follow the last record or the final outline would be
 * lost.
 */
#include "app/info/support/WorldDataBankPolygons.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/info/support/MapGeometry.h"

namespace Orvanta {

namespace {

constexpr int worldDataBankRecordBytes = 6;
constexpr int worldDataBankFirstOutlineHeader = 1000;
constexpr int worldDataBankMaximumDetailLevel = 5;
constexpr int worldDataBankMaximumLatitude = 90 * 60;    // arc-minutes
constexpr int worldDataBankMaximumLongitude = 180 * 60;  // arc-minutes
constexpr int worldDataBankFullTurn = 360 * 60;

int littleEndianInt16(const char* bytes) {
  // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
  // other half. The bytes F0 FF give 0xFFF0, which the last cast turns into -16.
  const auto low = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]));
  const auto high = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[1]));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// One outline as it is read: its points in arc-minutes, longitudes carried on
// past ±180° so that consecutive points never jump a whole turn.
class OutlineReader {
 public:
  explicit OutlineReader(WorldDataBankReading& reading) : reading_(reading) {}

  void start() {
    finish();
    open_ = true;
  }
  // A record that breaks the file's rules spoils the outline it falls in.
  void reject() { damaged_ = open_; }
  void add(int latitude, int longitude) {
    if (!open_ || damaged_) return;
    if (!minutes_.empty()) {
      // A step of more than half a turn is taken as crossing 180°. From 10790 to -10790 the step
      // is -21580, so turns_ grows by 21600 and the point is stored as 10810, 20 past the one
      // before. lastLongitude_ must stay the raw value for this test to work.
      const int step = longitude - lastLongitude_;
      if (step > worldDataBankMaximumLongitude) turns_ -= worldDataBankFullTurn;
      if (step < -worldDataBankMaximumLongitude) turns_ += worldDataBankFullTurn;
    }
    lastLongitude_ = longitude;
    minutes_.push_back({latitude, longitude + turns_});
  }
  void finish() {
    if (open_) keep();
    open_ = false;
    damaged_ = false;
    turns_ = 0;
    minutes_.clear();
  }

 private:
  struct Minutes {
    int latitude;
    int longitude;
  };

  void keep() {
    // Once round the world is a cap on a pole; more is no outline at all.
    if (damaged_ || std::abs(turns_) > worldDataBankFullTurn) {
      ++reading_.rejectedPolygons;
      return;
    }
    // The data holds a few outlines of one point repeated: nothing to fill.
    if (minutes_.size() < 3) return;
    BaseMapPolygon polygon;
    polygon.points.reserve(minutes_.size() + 2);
    double latitudeSum = 0;
    for (const Minutes& point : minutes_) {
      const MapPoint mapPoint = mapPointForCoordinate({point.latitude / 60.0, point.longitude / 60.0});
      polygon.points.emplace_back(mapPoint.x, mapPoint.y);
      latitudeSum += point.latitude;
    }
    // Crossing 180° and coming back leaves turns_ at 0; a turn left over is treated as circling a
    // pole. Two corners on the map's edge then close the shape, below or above its last and first
    // points. A negative latitude sum picks the southern edge, mapWorldSize, otherwise 0.
    if (turns_ != 0) {
      const double poleY = latitudeSum < 0 ? mapWorldSize : 0.0;
      polygon.points.emplace_back(polygon.points.back().x(), poleY);
      polygon.points.emplace_back(polygon.points.front().x(), poleY);
    }
    // At least three points are present here, so the iterators can be dereferenced.
    const auto [minX, maxX] = std::minmax_element(polygon.points.begin(), polygon.points.end(),
                                                  [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    const auto [minY, maxY] = std::minmax_element(polygon.points.begin(), polygon.points.end(),
                                                  [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    polygon.bounds = QRectF(QPointF(minX->x(), minY->y()), QPointF(maxX->x(), maxY->y()));
    reading_.polygons.push_back(std::move(polygon));
  }

  WorldDataBankReading& reading_;
  std::vector<Minutes> minutes_;
  int lastLongitude_ = 0;
  int turns_ = 0;
  bool open_ = false;
  bool damaged_ = false;
};

}  // namespace

WorldDataBankReading readWorldDataBankPolygons(std::string_view bytes) {
  WorldDataBankReading reading;
  reading.truncated = bytes.size() % worldDataBankRecordBytes != 0;
  OutlineReader outline(reading);
  const std::size_t records = bytes.size() / worldDataBankRecordBytes;
  for (std::size_t i = 0; i < records; ++i) {
    const char* record = bytes.data() + i * worldDataBankRecordBytes;
    const int header = littleEndianInt16(record);
    const int latitude = littleEndianInt16(record + 2);
    const int longitude = littleEndianInt16(record + 4);
    // The header record goes on to the range check too, so a bad first point spoils the new
    // outline and not the one just finished.
    if (header >= worldDataBankFirstOutlineHeader) {
      outline.start();
    } else if (header < 1 || header > worldDataBankMaximumDetailLevel) {
      // Before the first outline starts nothing is open, so stray leading records are passed over
      // without being counted as a rejection.
      outline.reject();
      continue;
    }
    if (std::abs(latitude) > worldDataBankMaximumLatitude || std::abs(longitude) > worldDataBankMaximumLongitude) {
      outline.reject();
      continue;
    }
    outline.add(latitude, longitude);
  }
  // An outline cut off mid-record has lost its end.
  if (reading.truncated) outline.reject();
  outline.finish();
  return reading;
}

}  // namespace Orvanta
