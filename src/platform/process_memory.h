#pragma once

namespace kestal {

// Lets the process keep the heap memory it frees instead of giving it back to the kernel at once. A
// station builds and drops its view of every unit, and the records of every poll, again and again:
// with the allocator's defaults each round returns those pages and takes them anew, and the kernel
// clears every page taken (a third of a ten-thousand-unit start-up went to that). Called first thing
// by the programs that hold a station open.
void KeepFreedMemory();

}  // namespace kestal
