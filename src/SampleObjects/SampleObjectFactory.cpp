/*
 * Maps a stored type code to a new default-constructed object of the matching class; the caller
 * owns the pointer. Reading an object's fields is left to that object's read.
 */
#include "SampleObjects/SampleObjectFactory.h"

#include "SampleObjects/Substrate.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Cone.h"
#include "SampleObjects/Cylindre.h"
#include "SampleObjects/MeshObject.h"
#include "SampleObjects/Plane.h"
#include "SampleObjects/RoundRec.h"
#include "SampleObjects/Sphere.h"
#include "SampleObjects/TruncatedPyramid.h"

SampleObject* createSampleObject(int32_t type) {
  switch (type) {
    case SampleObjectTypeSubstrate:
      return new Substrate();
    case SampleObjectTypePlane:
      return new Plane();
    case SampleObjectTypeBox:
      return new Box();
    case SampleObjectTypeSphere:
      return new Sphere();
    case SampleObjectTypeCone:
      return new Cone();
    case SampleObjectTypeCylindre:
      return new Cylindre();
    case SampleObjectTypeRoundRec:
      return new RoundRec();
    case SampleObjectTypeTruncatedPyramid:
      return new TruncatedPyramid();
    case SampleObjectTypeMesh:
      return new MeshObject();
    default:
      // Unknown codes and SampleObjectTypePlain give the base object, which has no geometry and no
      // limits.
      return new SampleObject();
  }
}
