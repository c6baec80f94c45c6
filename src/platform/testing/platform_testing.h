// The test controls of the platform layer: one include for all of them.
// Each part adds the header of its own controls here.
#pragma once

#include "clock_control.h"
#include "ddraw_controls.h"
#include "gdi_objects.h"
#include "input_injection.h"
#include "reset_platform.h"
#include "resources.h"
#include "user_records.h"
