#include "core/base/util/aes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include <openssl/evp.h>

namespace {

using byte = std::uint8_t;

byte xtime(byte x)
{
    return static_cast<byte>((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

byte gf_multiply(byte a, byte b)
{
    byte product = 0;
    for (; b; b >>= 1) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
    }
    return product;
}

byte rotate_left(byte x, int n)
{
    return static_cast<byte>((x << n) | (x >> (8 - n)));
}

// The substitution table is derived from its definition (multiplicative inverse in GF(2^8)
// followed by the affine map) rather than typed in, so it cannot carry a transcription slip.
std::array<byte, 256> make_substitution_table()
{
    std::array<byte, 256> table{};
    for (int x = 0; x < 256; ++x) {
        byte inverse = 0;
        for (int y = 1; x != 0 && y < 256; ++y) {
            if (gf_multiply(static_cast<byte>(x), static_cast<byte>(y)) == 1) {
                inverse = static_cast<byte>(y);
                break;
            }
        }
        table[x] = static_cast<byte>(inverse ^ rotate_left(inverse, 1) ^ rotate_left(inverse, 2) ^
                                     rotate_left(inverse, 3) ^ rotate_left(inverse, 4) ^ 0x63);
    }
    return table;
}

const std::array<byte, 256> &substitution_table()
{
    static const std::array<byte, 256> table = make_substitution_table();
    return table;
}

const EVP_CIPHER *cipher_for(QAESEncryption::KeyLength length, QAESEncryption::Mode mode)
{
    switch (mode) {
    case QAESEncryption::ECB:
        return length == QAESEncryption::Aes256   ? EVP_aes_256_ecb()
               : length == QAESEncryption::Aes192 ? EVP_aes_192_ecb()
                                                  : EVP_aes_128_ecb();
    case QAESEncryption::CBC:
        return length == QAESEncryption::Aes256   ? EVP_aes_256_cbc()
               : length == QAESEncryption::Aes192 ? EVP_aes_192_cbc()
                                                  : EVP_aes_128_cbc();
    case QAESEncryption::CFB:
        return length == QAESEncryption::Aes256   ? EVP_aes_256_cfb128()
               : length == QAESEncryption::Aes192 ? EVP_aes_192_cfb128()
                                                  : EVP_aes_128_cfb128();
    case QAESEncryption::OFB:
        return length == QAESEncryption::Aes256   ? EVP_aes_256_ofb()
               : length == QAESEncryption::Aes192 ? EVP_aes_192_ofb()
                                                  : EVP_aes_128_ofb();
    }
    return nullptr;
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

const byte *bytes_of(const QByteArray &data)
{
    return reinterpret_cast<const byte *>(data.constData());
}

} // namespace

QAESEncryption::QAESEncryption(KeyLength keyLength, Mode mode, Padding padding)
    : m_keyLength(keyLength), m_mode(mode), m_padding(padding)
{
    switch (keyLength) {
    case Aes256:
        m_nk = 8;
        m_nr = 14;
        break;
    case Aes192:
        m_nk = 6;
        m_nr = 12;
        break;
    default:
        m_keyLength = Aes128;
        m_nk = 4;
        m_nr = 10;
        break;
    }
}

QAESEncryption::~QAESEncryption() = default;

bool QAESEncryption::ivUsable(const QByteArray &iv) const
{
    return m_mode == ECB || (!iv.isNull() && iv.size() == blockLength);
}

QByteArray QAESEncryption::run(bool encrypting, Mode mode, const QByteArray &input,
                               const QByteArray &key, const QByteArray &iv) const
{
    const EVP_CIPHER *cipher = cipher_for(m_keyLength, mode);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx)
        return {};
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, bytes_of(key),
                          mode == ECB ? nullptr : bytes_of(iv), encrypting ? 1 : 0) != 1)
        return {};
    // Padding is ours: the cipher only ever sees what we hand it.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);

    QByteArray output(input.size() + blockLength, Qt::Uninitialized);
    auto *out = reinterpret_cast<byte *>(output.data());
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, bytes_of(input), static_cast<int>(input.size())) != 1)
        return {};
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &tail) != 1)
        return {};
    output.truncate(written + tail);
    return output;
}

QByteArray QAESEncryption::encrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv) const
{
    if (!ivUsable(iv) || key.size() != 4 * m_nk)
        return {};

    QByteArray padded = plain;
    // A text that already fills whole blocks gets no padding block, whatever the padding kind:
    // the peer of the device protocol expects exactly this.
    const int missing = static_cast<int>((blockLength - plain.size() % blockLength) % blockLength);
    if (missing > 0) {
        switch (m_padding) {
        case Pkcs7:
            padded.append(missing, static_cast<char>(missing));
            break;
        case Iso:
            padded.append(static_cast<char>(0x80));
            padded.append(missing - 1, '\0');
            break;
        default:
            padded.append(missing, '\0');
            break;
        }
    }
    return run(true, m_mode, padded, key, iv);
}

QByteArray QAESEncryption::decrypt(const QByteArray &cipher, const QByteArray &key, const QByteArray &iv) const
{
    if (!ivUsable(iv) || key.size() != 4 * m_nk)
        return {};
    // The block modes cannot decrypt a partial block; reading one would run past the input.
    if ((m_mode == ECB || m_mode == CBC) && cipher.size() % blockLength != 0)
        return {};
    return run(false, m_mode, cipher, key, iv);
}

QByteArray QAESEncryption::stripPadding(const QByteArray &data, Padding padding)
{
    if (data.isEmpty())
        return data;
    switch (padding) {
    case Zero: {
        qsizetype end = data.size();
        while (end > 0 && data.at(end - 1) == '\0')
            --end;
        return data.left(end);
    }
    case Pkcs7: {
        // Read as a signed byte, as the peer does: values of 0x80 and above remove nothing.
        const int count = static_cast<signed char>(data.back());
        if (count >= 1 && count <= data.size())
            return data.left(data.size() - count);
        return data;
    }
    case Iso: {
        qsizetype last = data.size() - 1;
        while (last >= 0 && data.at(last) == '\0')
            --last;
        if (last >= 0 && static_cast<byte>(data.at(last)) == 0x80)
            return data.left(last);
        return data;
    }
    }
    return data;
}

QByteArray QAESEncryption::expandKey(const QByteArray &key) const
{
    if (key.size() != 4 * m_nk)
        return {};
    const auto &sbox = substitution_table();
    const int words = 4 * (m_nr + 1);
    QByteArray schedule(words * 4, '\0');
    auto *w = reinterpret_cast<byte *>(schedule.data());
    std::memcpy(w, key.constData(), static_cast<size_t>(key.size()));

    byte round_constant = 0x01;
    for (int i = m_nk; i < words; ++i) {
        byte temp[4];
        std::memcpy(temp, w + 4 * (i - 1), 4);
        if (i % m_nk == 0) {
            const byte first = temp[0];
            temp[0] = static_cast<byte>(sbox[temp[1]] ^ round_constant);
            temp[1] = sbox[temp[2]];
            temp[2] = sbox[temp[3]];
            temp[3] = sbox[first];
            round_constant = xtime(round_constant);
        } else if (m_nk > 6 && i % m_nk == 4) {
            for (byte &b : temp)
                b = sbox[b];
        }
        for (int j = 0; j < 4; ++j)
            w[4 * i + j] = w[4 * (i - m_nk) + j] ^ temp[j];
    }
    return schedule;
}

// The schedule begins with the key itself, so the key is recovered from it and the block is run
// through the library cipher; a schedule that expandKey would not have produced is refused.
QByteArray QAESEncryption::keyFromSchedule(const QByteArray &roundKeys) const
{
    if (roundKeys.size() != 16 * (m_nr + 1))
        return {};
    QByteArray key = roundKeys.left(4 * m_nk);
    if (expandKey(key) != roundKeys)
        return {};
    return key;
}

QByteArray QAESEncryption::encryptBlock(const QByteArray &roundKeys, const QByteArray &block) const
{
    const QByteArray key = keyFromSchedule(roundKeys);
    if (key.isEmpty() || block.size() != blockLength)
        return {};
    return run(true, ECB, block, key, {});
}

QByteArray QAESEncryption::decryptBlock(const QByteArray &roundKeys, const QByteArray &block) const
{
    const QByteArray key = keyFromSchedule(roundKeys);
    if (key.isEmpty() || block.size() != blockLength)
        return {};
    return run(false, ECB, block, key, {});
}
