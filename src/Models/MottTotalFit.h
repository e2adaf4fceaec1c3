#pragma once
// Fit constants of the total cross section of the Mott-by-equation elastic model,
// index Z - 1 for Z = 1..94.

extern const double mottTotalFitG[94];
extern const double mottTotalFitA[94];
