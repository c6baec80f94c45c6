#include "host/x11/x11_message_box.h"
