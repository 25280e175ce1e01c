#include "plugins/crypto/protected_data.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "plugins/crypto/byte_array.h"
#include "plugins/crypto/package_format.h"

namespace tcv::crypto::scheme {
namespace {

// Puts the stream back where it was, also when the test throws.
class PositionGuard {
public:
    explicit PositionGuard(DataStream &stream) : m_stream(stream), m_position(stream.position()) {}
    ~PositionGuard() { m_stream.seek(m_position); }
    PositionGuard(const PositionGuard &) = delete;
    PositionGuard &operator=(const PositionGuard &) = delete;

private:
    DataStream &m_stream;
    std::uint64_t m_position;
};

} // namespace

bool is_protected_stream(DataStream &stream)
{
    if (stream.length() < format::prologue_size)
        return false;
    PositionGuard guard(stream);
    byte_array prologue(format::prologue_size);
    stream.seek(0);
    if (stream.read(prologue.data(), prologue.size()) != prologue.size())
        throw std::runtime_error("Invalid prologue data");
    const std::array<std::uint8_t, 2> version{static_cast<std::uint8_t>(format::version >> 8),
                                              static_cast<std::uint8_t>(format::version & 0xff)};
    return std::equal(format::identifier.begin(), format::identifier.end(), prologue.begin())
           && std::equal(version.begin(), version.end(), prologue.begin() + format::identifier.size());
}

bool is_protected_file(const std::filesystem::path &path)
{
    FileStream stream(path);
    return is_protected_stream(stream);
}

} // namespace tcv::crypto::scheme
