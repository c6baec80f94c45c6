/*
 * Forwards straight to the unqualified C names and keeps no state here.
 */
#include "c_random_other_unit.h"

#include <stdlib.h>

int DrawFromOtherUnit() { return rand(); }
void SeedFromOtherUnit(unsigned int seed) { srand(seed); }
