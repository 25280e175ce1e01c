#pragma once
// What each protocol class's factory sets on a new unit: the model's grid, image geometry,
// encodings and capabilities, over the defaults of the protocol object.

#include "devices/catalogue/product_table.h"

class TCVHWCommModelImp;

namespace tcv::hw {

void describe_model(TCVHWCommModelImp &unit, unit_class cls);

} // namespace tcv::hw
