// Calls of the C library's generator by its C names, made from a translation
// unit of their own, as the saver's code makes them.
#pragma once

int DrawFromOtherUnit();
void SeedFromOtherUnit(unsigned int seed);
