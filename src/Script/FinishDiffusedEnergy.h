#pragma once
// Brings the diffused energy matrices of a simulation's finished scan points up to
// date and waits until every calculation that this started has ended.

class IntensityScanSource;
class QuivexUIMessageInterface;

// The calculations run side by side on their thread items; a point is held in
// memory while its calculation is started, and its diffusion gate keeps it from
// being swapped out until the calculation ends. Points not done are left alone.
void finishDiffusedEnergy(IntensityScanSource& simulation, QuivexUIMessageInterface* ui);
