#pragma once
// The profile store names devices by the hardware device record's identity text.
#include "devices/hw/device.h"
