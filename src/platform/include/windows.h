// The subset of the Win32 API that the saver uses, as our platform layer
// provides it on Linux. Names, types and signatures are the platform's, so the
// saver's sources compile unchanged against this header and against the real
// one. This directory is on the include path of the Linux build only.
#pragma once

#include "win32/base_types.h"
#include "win32/kernel.h"
#include "win32/user.h"
#include "win32/gdi.h"
