#pragma once
// Bounds for Pearson's chi-square statistic that a correct generator leaves
// about once in a million runs (half of that on each side), from the
// Wilson-Hilferty approximation, which is close for the degrees of freedom
// these tests have (tens and more).

#include <cmath>
#include <span>

namespace macbatch::testing {

struct ChiSquareBounds {
  double low;
  double high;
};

inline ChiSquareBounds chiSquareBounds(double degreesOfFreedom) {
  constexpr double z = 4.892;  // the standard normal's 1 - 2.5e-7 quantile
  const double spread = 2.0 / (9.0 * degreesOfFreedom);
  const auto quantile = [&](double at) {
    return degreesOfFreedom * std::pow(1.0 - spread + at * std::sqrt(spread), 3);
  };
  return {quantile(-z), quantile(z)};
}

// Sum of (observed - expected)^2 / expected over the cells with something expected.
inline double chiSquare(std::span<const double> observed, std::span<const double> expected) {
  double sum = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    if (expected[i] > 0) sum += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
  }
  return sum;
}

}  // namespace macbatch::testing
