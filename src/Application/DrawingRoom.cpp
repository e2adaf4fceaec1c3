/*
 * Compares the memory the process may still take with the reserve kept for drawing its windows,
 * and builds the refusal text when it falls short. The second overload gathers the process's own
 * figures and passes them to the first.
 */
#include "Application/DrawingRoom.h"

#include <algorithm>

#include "Base/Utilities.h"

std::string drawingRoomRefusal(const std::string& refused, const Platform::MemoryRoom& room, std::uint64_t reserve,
                               std::optional<std::uint64_t> addressSpaceLimit, double othersHold) {
  // The address-space figure counts when it is known and is no larger than the memory figure, or
  // when the memory figure is unknown. With 1 GiB of address space and 4 GiB of memory, 1 GiB is
  // left and the text names the limit.
  const bool underLimit = room.addressSpace && (!room.memory || *room.addressSpace <= *room.memory);
  const std::optional<std::uint64_t> left = underLimit ? room.addressSpace : room.memory;
  if (!left || *left >= reserve) return std::string();
  std::string text = refused + " the program may take only " + memorySizeText(static_cast<double>(*left)) +
                     " more memory, less than the " + memorySizeText(static_cast<double>(reserve)) +
                     " it keeps for drawing its windows";
  if (underLimit && addressSpaceLimit)
    text += " (its address-space limit, ulimit -v, is " + memorySizeText(static_cast<double>(*addressSpaceLimit)) +
            ")";
  // Closing simulations is suggested only if their bytes would cover the gap. For example, 100 MB
  // left, a 300 MB reserve and 250 MB held give 350 ≥ 300.
  const bool closingHelps = othersHold > 0.0 && static_cast<double>(*left) + othersHold >= static_cast<double>(reserve);
  if (underLimit)
    text += closingHelps ? ". Raise the limit, or close other simulations." : ". Raise the limit.";
  else
    text += closingHelps ? ". Close other simulations or programs." : ". Close other programs.";
  return text;
}

std::string drawingRoomRefusal(const std::string& refused, double othersHold) {
  // What the allocator holds free (a simulation closed) is taken again first.
  Platform::MemoryRoom room = Platform::wholeMemoryRoom();
  const std::uint64_t free = Platform::allocatorFreeBytes();
  // The free bytes are added to both figures, so whichever one is chosen as the limit counts them
  // as available.
  if (room.memory) *room.memory += free;
  if (room.addressSpace) *room.addressSpace += free;
  return drawingRoomRefusal(refused, room, Platform::memoryReserve(), Platform::addressSpaceLimit(), othersHold);
}
