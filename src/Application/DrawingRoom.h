#pragma once
// Whether the memory the program keeps for drawing its windows (Platform::memoryReserve)
// is still there. The toolkit and the renderer take their memory without asking first
// and end the process when an allocation fails: a simulation is opened or made only
// while that much is left beside everything the program holds.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/AvailableMemory.h"

// Empty when room (Platform::wholeMemoryRoom; none: unknown, enough) holds the reserve;
// otherwise `refused` (what cannot be done, ending in a colon or a comma) and the
// figures: the memory the program may still take, the reserve, the address-space limit
// when that is what leaves so little, and what to do (closing other simulations only
// when the bytes they hold, othersHold, would make up what is missing).
std::string drawingRoomRefusal(const std::string& refused, const Platform::MemoryRoom& room, std::uint64_t reserve,
                               std::optional<std::uint64_t> addressSpaceLimit, double othersHold);

// drawingRoomRefusal with the process's room (and what its allocator holds free), its
// reserve and its limit.
std::string drawingRoomRefusal(const std::string& refused, double othersHold);
