#include "devices/units/logo_encoding.h"

#include "devices/protocols/hw_comm_imp.h"

namespace tcv::hw {
namespace {

constexpr int lowest_limited_quality = 71;
constexpr int quality_step = 4;

} // namespace

QByteArray encode_logo(const TCVHWCommImp &unit, const logo_encoder_t &encode)
{
    const bool limited = unit.logoMaxBytes != 0;
    for (int quality = unit.logoImageQuality; !limited || quality >= lowest_limited_quality;
         quality -= quality_step) {
        QByteArray bytes = encode(unit.logoImageFormat, quality);
        if (bytes.isEmpty())
            return {};
        if (!limited || static_cast<std::uint64_t>(bytes.size()) <= unit.logoMaxBytes)
            return bytes;
    }
    return {};
}

} // namespace tcv::hw
