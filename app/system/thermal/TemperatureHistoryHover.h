#pragma once
// Where the history chart's hover readout goes and what it says: the
// plot-area test, the card's frame beside the sample's dot, and the card's
// three lines. Pure functions; main thread for the locale-dependent texts.
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "core/TemperatureSample.h"

namespace Orvanta {

// Left and top edges inside, right and bottom edges outside.
bool plotAreaContains(const QRectF& plotArea, const QPointF& point);

// The card's frame for a sample drawn at `point`: at most 240 wide, 12 right
// of the dot, kept inside the plot area (the right edge wins), its top 8
// below the plot area's.
QRectF hoverCardFrame(const QRectF& plotArea, const QPointF& point);

// "CPU · 54.25 °C", the sample's date and time, its thermal state.
QStringList hoverReadoutLines(const KestrelwoodCore::TemperatureSample& sample, double celsius,
                              const QString& sensorName, const QLocale& locale = QLocale());

}  // namespace Orvanta
