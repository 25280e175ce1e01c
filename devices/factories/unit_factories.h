#pragma once
// The unit factories: for each protocol class the product table names, the function that builds a
// unit's protocol object from its device record and gives it the model's description (grid, image
// sizes, formats and transforms, brightness, sleep, screensaver and logo behaviour).

#include <memory>

#include "devices/catalogue/product_table.h"

class TCVHWCommImp;

namespace tcv::hw {

// Builds the protocol object of a unit from its device record; the caller owns the result.
using unit_factory_t = TCVHWCommImp *(*)(const device &);

// The factory of a class; null for unit_class::none.
unit_factory_t unit_factory(unit_class cls);

// A new protocol object for `d`, built by the factory of the first record of its model that serves
// its kind (unit_product); null when there is no such record or it names no class.
std::unique_ptr<TCVHWCommImp> create_unit(const device &d);

} // namespace tcv::hw
