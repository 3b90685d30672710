#pragma once
// The sine every voice and drum of the synthesizer uses: a reduction by
// quarter turns and the classic minimax kernels, in plain double
// arithmetic. It is exact to about an ulp for the arguments voices reach,
// a few times faster than the maths library's, and gives the same bits on
// every build and every version of that library (the room compiles without
// fused multiply-add), which the golden renders rely on.
//
// Pure; any thread; no allocation.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Orvanta {

namespace synthSineKernels {

[[gnu::always_inline]] inline double sineKernel(double r, double z) {
  return r + r * z *
                 (-1.66666666666666324348e-01 +
                  z * (8.33333333332248946124e-03 +
                       z * (-1.98412698298579493134e-04 +
                            z * (2.75573137070700676789e-06 +
                                 z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
}

[[gnu::always_inline]] inline double cosineKernel(double z) {
  return 1.0 - 0.5 * z +
         z * z *
             (4.16666666666666019037e-02 +
              z * (-1.38888888888741095749e-03 +
                   z * (2.48015872894767294178e-05 +
                        z * (-2.75573143513906633035e-07 +
                             z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
}

// x = quadrant x pi/2 + r, |r| <= pi/4. pi/2 is taken away in three parts
// (Cody and Waite), keeping the low bits for the arguments voices reach; the
// quarter turn is rounded by adding and taking away 1.5 x 2^52 (the default
// rounding mode; no fast maths).
// The shifted sum holds k in its low mantissa bits (two's complement
// modulo 4 included), so the quadrant needs no conversion and a loop of
// sines vectorises.
[[gnu::always_inline]] inline double reduceToQuarterTurn(double x, std::uint64_t& quadrant) {
  constexpr double twoOverPi = 6.36619772367581382433e-01;
  constexpr double halfPi1 = 1.57079632673412561417e+00;
  constexpr double halfPi2 = 6.07710050650619224932e-11;
  constexpr double halfPi3 = 2.02226624879595063154e-21;
  constexpr double roundingShift = 6755399441055744.0;
  const double shifted = x * twoOverPi + roundingShift;
  const double k = shifted - roundingShift;
  quadrant = std::bit_cast<std::uint64_t>(shifted) & 3;
  return ((x - k * halfPi1) - k * halfPi2) - k * halfPi3;
}

}  // namespace synthSineKernels

[[gnu::always_inline]] inline double synthSine(double x) {
  std::uint64_t quadrant = 0;
  const double r = synthSineKernels::reduceToQuarterTurn(x, quadrant);
  const double z = r * r;
  const double value = (quadrant & 1) == 0 ? synthSineKernels::sineKernel(r, z) : synthSineKernels::cosineKernel(z);
  return quadrant >= 2 ? -value : value;
}

// The sines of `count` arguments at once; the loop has no branch, so it
// runs as vector arithmetic with the same bits.
[[gnu::always_inline]] inline void synthSines(const double* __restrict arguments, double* __restrict sines,
                                              std::size_t count) {
  // Both kernels, then the quadrant's pick and sign by their bits: the
  // same value synthSine gives.
  for (std::size_t index = 0; index < count; ++index) {
    std::uint64_t quadrant = 0;
    const double r = synthSineKernels::reduceToQuarterTurn(arguments[index], quadrant);
    const double z = r * r;
    const auto sine = std::bit_cast<std::uint64_t>(synthSineKernels::sineKernel(r, z));
    const auto cosine = std::bit_cast<std::uint64_t>(synthSineKernels::cosineKernel(z));
    const std::uint64_t pick = 0 - (quadrant & 1);
    sines[index] = std::bit_cast<double>(((sine & ~pick) | (cosine & pick)) ^ ((quadrant & 2) << 62));
  }
}

// sin x and cos x from one reduction.
[[gnu::always_inline]] inline void synthSineAndCosine(double x, double& sine, double& cosine) {
  std::uint64_t quadrant = 0;
  const double r = synthSineKernels::reduceToQuarterTurn(x, quadrant);
  const double z = r * r;
  const double s = synthSineKernels::sineKernel(r, z);
  const double c = synthSineKernels::cosineKernel(z);
  switch (quadrant) {
    case 0: sine = s, cosine = c; break;
    case 1: sine = c, cosine = -s; break;
    case 2: sine = -s, cosine = -c; break;
    default: sine = -c, cosine = s; break;
  }
}

}  // namespace Orvanta
