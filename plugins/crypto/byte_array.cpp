#include "plugins/crypto/byte_array.h"

#include <openssl/crypto.h>

namespace tcv::crypto {

void secure_wipe(void *data, std::size_t length) noexcept
{
    if (data != nullptr && length != 0)
        OPENSSL_cleanse(data, length);
}

} // namespace tcv::crypto
