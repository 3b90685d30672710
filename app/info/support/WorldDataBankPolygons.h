#pragma once
// The outlines of World Data Bank II as Debian ships them (marble-qt-data's
// mwdbii/*.PNT, public domain): records of three little-endian int16 values,
// a header, the latitude and the longitude in arc-minutes. A header of 1000
// or more starts a closed outline (its record is the first point); 1 to 5
// are the detail levels of the points that follow.
//
// Every value is range-checked while reading: an outline holding a record
// out of range is left out whole and reading resumes at the next outline, so
// a damaged file gives fewer outlines, never a crash. Pure; any thread.
#include <QPointF>
#include <QRectF>

#include <string_view>
#include <vector>

namespace Orvanta {

// One closed outline in map points (MapGeometry.h). Its x runs on without a
// jump where the outline crosses 180° (past the world's width or below
// zero); one that circles a pole is closed along the projection's edge.
struct BaseMapPolygon {
  std::vector<QPointF> points;
  QRectF bounds;
};

struct WorldDataBankReading {
  std::vector<BaseMapPolygon> polygons;
  int rejectedPolygons = 0;  // outlines left out for a value out of range
                             // (those of under three points are skipped quietly)
  bool truncated = false;    // the bytes ended inside a record
};

WorldDataBankReading readWorldDataBankPolygons(std::string_view bytes);

}  // namespace Orvanta
