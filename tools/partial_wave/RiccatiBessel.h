#pragma once
// Riccati-Bessel functions u_l(x) = x j_l(x) and w_l(x) = x y_l(x), with
// u_0 = sin x and w_0 = -cos x, so that u_l cos(d) - w_l sin(d) -> sin(x - l pi/2 + d).

#include <vector>

namespace partial_wave {

// Orders 0..lMax by upward recurrence; accurate only for lMax < x - 1, where the
// recurrence is stable for both kinds.
void riccatiBesselUpward(double x, int lMax, double* u, double* w);

// u_l and w_l at any x > 0 for one order l, through the downward-recurrence ratio
// u_{l+1}/u_l and the cross product u_{l+1} w_l - u_l w_{l+1} = 1.
void riccatiBessel(int l, double x, double& u, double& w);

}  // namespace partial_wave
