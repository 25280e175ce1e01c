#include "core/model/dom/coordinates.h"

#include <fmt/format.h>

namespace tcv {

std::string Coordinates::to_string() const
{
    if (column < 0 || row < 0)
        return "invalid";
    return fmt::format("{},{}", column, row);
}

} // namespace tcv
