#pragma once
// The sine every voice and drum of the synthesizer uses: a reduction by
// quarter turns and the classic minimax kernels, in plain double
// arithmetic. It is exact to about an ulp for the arguments voices reach,
// a few times faster than the maths library's, and gives the same bits on
// every build and every version of that library (the room compiles without
// fused multiply-add), which the golden renders rely on.
//
// Pure; any thread; no allocation.
namespace Orvanta {

[[gnu::always_inline]] inline double synthSine(double x) {
  // pi/2 in three parts (Cody and Waite), so that k x pi/2 is taken away
  // without losing the low bits for the arguments voices reach.
  constexpr double twoOverPi = 6.36619772367581382433e-01;
  constexpr double halfPi1 = 1.57079632673412561417e+00;
  constexpr double halfPi2 = 6.07710050650619224932e-11;
  constexpr double halfPi3 = 2.02226624879595063154e-21;
  // Round to the nearest quarter turn: adding and taking away 1.5 x 2^52
  // leaves the rounded value (the default rounding mode; no fast maths).
  constexpr double roundingShift = 6755399441055744.0;
  const double k = (x * twoOverPi + roundingShift) - roundingShift;
  const double r = ((x - k * halfPi1) - k * halfPi2) - k * halfPi3;
  const double z = r * r;
  const auto quadrant = static_cast<long long>(k) & 3;
  double value = 0;
  if ((quadrant & 1) == 0) {
    value = r + r * z *
                    (-1.66666666666666324348e-01 +
                     z * (8.33333333332248946124e-03 +
                          z * (-1.98412698298579493134e-04 +
                               z * (2.75573137070700676789e-06 +
                                    z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
  } else {
    value = 1.0 - 0.5 * z +
            z * z *
                (4.16666666666666019037e-02 +
                 z * (-1.38888888888741095749e-03 +
                      z * (2.48015872894767294178e-05 +
                           z * (-2.75573143513906633035e-07 +
                                z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
  }
  return quadrant >= 2 ? -value : value;
}

}  // namespace Orvanta
