#pragma once
// An empty object of the class a stored type code names; unknown codes give a
// plain SampleObject, which contributes no triangles.
#include <cstdint>

#include "SampleObjects/SampleObject.h"

SampleObject* createSampleObject(int32_t type);
