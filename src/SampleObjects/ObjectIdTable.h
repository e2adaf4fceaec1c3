#pragma once
// What a region record needs of the sample's objects: their ids (the object-id
// table the sample block builds from its object map) and, for records that name
// objects instead, their names.

#include <cstdint>
#include <string>
#include <vector>

class SampleObject;

// One object of the sample with its id in the object map and its name.
struct ObjectIdEntry {
  SampleObject* object = nullptr;
  int32_t id = 0;
  std::string name;
};

using ObjectIdTable = std::vector<ObjectIdEntry>;

// A surface that bounds a region: the object (not owned) and the side, 1 inside
// and 2 outside.
struct ObjectSide {
  SampleObject* object = nullptr;
  int32_t side = 0;
};
