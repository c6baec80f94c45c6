#include "host/x11/x11_keymap.h"
