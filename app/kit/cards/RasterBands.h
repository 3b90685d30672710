#pragma once
// Qt's raster engine hands a blend of 96 spans or more to its global thread
// pool and waits for it. For a paint that recurs (a card's surface as each
// column first shows, a wallpaper frame's paste) waking a dozen pooled
// threads and waiting for them costs more than the blend: such paints go
// in bands of fewer spans, each clipped or cut to its rows, so they stay on
// the painter's thread. The pixels are the same.
namespace Orvanta {

inline constexpr int rasterEngineThreadedSpans = 96;

}  // namespace Orvanta
