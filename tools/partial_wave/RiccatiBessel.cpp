#include "RiccatiBessel.h"

#include <cmath>

namespace partial_wave {

void riccatiBesselUpward(double x, int lMax, double* u, double* w) {
  const double s = std::sin(x), c = std::cos(x);
  u[0] = s;
  w[0] = -c;
  if (lMax < 1) return;
  u[1] = s / x - c;
  w[1] = -c / x - s;
  for (int l = 1; l < lMax; ++l) {
    const double f = (2 * l + 1) / x;
    u[l + 1] = f * u[l] - u[l - 1];
    w[l + 1] = f * w[l] - w[l - 1];
  }
}

void riccatiBessel(int l, double x, double& u, double& w) {
  // w by upward recurrence (stable: w is the dominant solution) up to order l + 1.
  double wl = -std::cos(x), wl1 = -std::cos(x) / x - std::sin(x);
  for (int n = 1; n <= l; ++n) {
    const double next = (2 * n + 1) / x * wl1 - wl;
    wl = wl1;
    wl1 = next;
  }
  // Ratio u_{n+1}/u_n from far above both l and x, where it is close to zero.
  const int top = l + static_cast<int>(x) + 40 + static_cast<int>(2.0 * std::sqrt(x + l));
  double ratio = 0.0;
  for (int n = top; n > l; --n) ratio = 1.0 / ((2 * n + 1) / x - ratio);
  w = wl;
  u = 1.0 / (ratio * wl - wl1);
}

}  // namespace partial_wave
