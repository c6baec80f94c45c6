#include "host/x11/x11_events.h"
