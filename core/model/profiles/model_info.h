#pragma once
#include "devices/catalogue/model_info.h"
