#pragma once
// Each built-in instrument's animated line drawing: strokes shaped after
// the instrument (rings, waves, strings, keys, reeds, pipes, rain), one per
// pitch region, lit while notes near it sound and moving with the energy.
// Main thread (it paints); nothing fails; a size without area draws nothing.
#include <QColor>
#include <QSizeF>

#include "app/interfaces/synth/SynthesizerControlling.h"

class QPainter;

namespace Orvanta {

struct SynthVisualFrame;

// How many strokes the instrument's glyph draws.
int instrumentGlyphStrokeCount(SynthInstrument instrument);
// The MIDI note stroke `index` of `count` stands for (36...96).
int instrumentGlyphStrokePitch(int index, int count);

void drawInstrumentGlyph(QPainter& painter, const QSizeF& size, SynthInstrument instrument,
                         const SynthVisualFrame& frame, double time, double opacity, const QColor& primary,
                         const QColor& secondary);

}  // namespace Orvanta
