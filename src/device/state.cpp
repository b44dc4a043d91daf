#include "device.h"

// The depth-tested routines are installed by the first open.
DeviceState gDevice{.depthBufferOn = 1};
