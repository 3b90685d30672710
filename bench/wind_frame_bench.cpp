// One frame of the wind map's particles: 150 trails stroked on a
// transparent 960 × 600 picture, at a clock where most particles are in
// mid-life, over a field of Japan's wind. Goal: under 5 ms a frame. The
// trajectories are integrated before timing starts, as the map does once
// per field.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "app/info/weather-maps/WindParticles.h"

using namespace Orvanta;

namespace {

GFSWindField japanWind() {
  GFSWindField field;
  field.southLatitude = 30;
  field.northLatitude = 41;
  field.westLongitude = 133;
  field.eastLongitude = 146;
  field.columns = 53;
  field.rows = 45;
  for (int row = 0; row < field.rows; ++row) {
    for (int column = 0; column < field.columns; ++column) {
      field.eastwardValues.push_back(6 + 4 * std::sin(row * 0.2) + column * 0.05);
      field.northwardValues.push_back(3 * std::cos(column * 0.15));
    }
  }
  return field;
}

void BM_WindFrame(benchmark::State& state) {
  const auto preparation = WindParticlePreparation::make(japanWind(), {30.5, 40.5, 133.5, 145.5});
  QImage image(960, 600, QImage::Format_ARGB32_Premultiplied);
  double clock = 100;
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawWindParticles(painter, QSizeF(960, 600), clock, *preparation);
    painter.end();
    clock += 1.0 / 30 * 0.72;
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["goal_ms"] = 5;
}

BENCHMARK(BM_WindFrame)->Unit(benchmark::kMillisecond);

}  // namespace
