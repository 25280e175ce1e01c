#pragma once
// Fitting a unit's boot logo into the size the unit accepts.

#include <functional>

#include <QByteArray>

class TCVHWCommImp;

namespace tcv::hw {

// Encodes an image with a format code and a quality; empty when encoding fails.
using logo_encoder_t = std::function<QByteArray(int format, int quality)>;

// The logo encoded in the unit's logo format, first at its start quality; while the result is
// larger than the unit's limit, again 4 lower, as long as the quality stays at least 71. Empty
// when encoding fails or no quality fits: the logo upload then ends with -1.
QByteArray encode_logo(const TCVHWCommImp &unit, const logo_encoder_t &encode);

} // namespace tcv::hw
