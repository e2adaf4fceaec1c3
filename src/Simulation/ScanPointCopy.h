#pragma once
// Copying a scan point into another simulation (a deep copy of a whole simulation).

class ScanPointOwner;
class quivex_sample;
class scan_point;

// A new point at the source's position, owned by newOwner, whose region references
// (kept trajectories) point into newSample. The caller owns the result; source must be
// held in memory while it is copied.
scan_point* copyScanPoint(const scan_point& source, ScanPointOwner& newOwner, const quivex_sample& newSample);
