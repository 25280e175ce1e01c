#include "core/base/util/aes.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

const QByteArray kIv = hex("000102030405060708090a0b0c0d0e0f");
const QByteArray kPlain = hex("6bc1bee22e409f96e93d7e117393172a"
                              "ae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52ef"
                              "f69f2445df4f9b17ad2b417be66c3710");

QByteArray keyFor(QAESEncryption::KeyLength length)
{
    switch (length) {
    case QAESEncryption::Aes128:
        return hex("2b7e151628aed2a6abf7158809cf4f3c");
    case QAESEncryption::Aes192:
        return hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b");
    case QAESEncryption::Aes256:
        return hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    }
    return {};
}

struct Vector {
    QAESEncryption::Mode mode;
    QAESEncryption::KeyLength length;
    const char *cipher;
};

// NIST SP 800-38A, appendix F (CFB is CFB128).
const Vector kVectors[] = {
    {QAESEncryption::ECB, QAESEncryption::Aes128,
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {QAESEncryption::ECB, QAESEncryption::Aes192,
     "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
     "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
    {QAESEncryption::ECB, QAESEncryption::Aes256,
     "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
     "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
    {QAESEncryption::CBC, QAESEncryption::Aes128,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {QAESEncryption::CBC, QAESEncryption::Aes192,
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {QAESEncryption::CBC, QAESEncryption::Aes256,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    {QAESEncryption::CFB, QAESEncryption::Aes128,
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
     "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
    {QAESEncryption::CFB, QAESEncryption::Aes192,
     "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a"
     "2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa042ae8fba584b09ff"},
    {QAESEncryption::CFB, QAESEncryption::Aes256,
     "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
     "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471"},
    {QAESEncryption::OFB, QAESEncryption::Aes128,
     "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
     "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
    {QAESEncryption::OFB, QAESEncryption::Aes192,
     "cdc80d6fddf18cab34c25909c99a4174fcc28b8d4c63837c09e81700c1100401"
     "8d9a9aeac0f6596f559c6d4daf59a5f26d9f200857ca6c3e9cac524bd9acc92a"},
    {QAESEncryption::OFB, QAESEncryption::Aes256,
     "dc7e84bfda79164b7ecd8486985d38604febdc6740d20b3ac88f6ad82a4fb08d"
     "71ab47a086e86eedf39d1c5bba97c4080126141d67f37be8538f5a8be740e484"},
};

const QAESEncryption::Mode kModes[] = {QAESEncryption::ECB, QAESEncryption::CBC, QAESEncryption::CFB,
                                       QAESEncryption::OFB};

} // namespace

TEST(Aes, KnownAnswersOfEveryModeAndKeyLength)
{
    for (const auto &v : kVectors) {
        for (auto padding : {QAESEncryption::Zero, QAESEncryption::Pkcs7, QAESEncryption::Iso}) {
            QAESEncryption aes(v.length, v.mode, padding);
            SCOPED_TRACE(testing::Message() << "mode " << v.mode << " length " << v.length << " padding " << padding);
            const QByteArray cipher = aes.encrypt(kPlain, keyFor(v.length), kIv);
            EXPECT_EQ(cipher.toHex(), QByteArray(v.cipher));
            EXPECT_EQ(aes.decrypt(cipher, keyFor(v.length), kIv), kPlain);
        }
    }
}

TEST(Aes, BlockFunctionsMatchFips197)
{
    // FIPS-197 appendix C; the last schedule words are those of appendix A.
    struct Case {
        QAESEncryption::KeyLength length;
        const char *key;
        const char *cipher;
        int scheduleSize;
    };
    const Case cases[] = {
        {QAESEncryption::Aes128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 176},
        {QAESEncryption::Aes192, "000102030405060708090a0b0c0d0e0f1011121314151617",
         "dda97ca4864cdfe06eaf70a0ec0d7191", 208},
        {QAESEncryption::Aes256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089", 240},
    };
    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    for (const auto &c : cases) {
        QAESEncryption aes(c.length, QAESEncryption::ECB, QAESEncryption::Pkcs7);
        const QByteArray schedule = aes.expandKey(hex(c.key));
        ASSERT_EQ(schedule.size(), c.scheduleSize);
        EXPECT_EQ(schedule.left(hex(c.key).size()), hex(c.key));
        EXPECT_EQ(aes.encryptBlock(schedule, plain).toHex(), QByteArray(c.cipher));
        EXPECT_EQ(aes.decryptBlock(schedule, hex(c.cipher)), plain);
        EXPECT_EQ(aes.encrypt(plain, hex(c.key)).toHex(), QByteArray(c.cipher));
        // A schedule that is not the expansion of its own first words is refused.
        QByteArray tampered = schedule;
        tampered[c.scheduleSize - 1] = static_cast<char>(tampered[c.scheduleSize - 1] ^ 1);
        EXPECT_TRUE(aes.encryptBlock(tampered, plain).isEmpty());
    }

    const char *lastWords[] = {"b6630ca6", "01002202", "706c631e"};
    const QAESEncryption::KeyLength lengths[] = {QAESEncryption::Aes128, QAESEncryption::Aes192,
                                                 QAESEncryption::Aes256};
    for (int i = 0; i < 3; ++i) {
        QAESEncryption aes(lengths[i], QAESEncryption::ECB, QAESEncryption::Zero);
        EXPECT_EQ(aes.expandKey(keyFor(lengths[i])).right(4).toHex(), QByteArray(lastWords[i]));
    }
}

TEST(Aes, PadsPartialBlocksInEveryModeAndNeverAddsAWholeBlock)
{
    const QByteArray key = keyFor(QAESEncryption::Aes192);
    const QByteArray five("hello");
    for (auto mode : kModes) {
        SCOPED_TRACE(mode);
        QAESEncryption pkcs(QAESEncryption::Aes192, mode, QAESEncryption::Pkcs7);
        EXPECT_EQ(pkcs.encrypt(kPlain.left(16), key, kIv).size(), 16);
        EXPECT_TRUE(pkcs.encrypt(QByteArray(), key, kIv).isEmpty());

        const QByteArray cipher = pkcs.encrypt(five, key, kIv);
        ASSERT_EQ(cipher.size(), 16);
        const QByteArray decrypted = pkcs.decrypt(cipher, key, kIv);
        EXPECT_EQ(decrypted, five + QByteArray(11, '\x0b'));
        EXPECT_EQ(QAESEncryption::stripPadding(decrypted, QAESEncryption::Pkcs7), five);

        QAESEncryption iso(QAESEncryption::Aes192, mode, QAESEncryption::Iso);
        const QByteArray isoPlain = iso.decrypt(iso.encrypt(five, key, kIv), key, kIv);
        EXPECT_EQ(isoPlain, five + QByteArray("\x80") + QByteArray(10, '\0'));
        EXPECT_EQ(QAESEncryption::stripPadding(isoPlain, QAESEncryption::Iso), five);

        QAESEncryption zero(QAESEncryption::Aes192, mode, QAESEncryption::Zero);
        const QByteArray zeroPlain = zero.decrypt(zero.encrypt(five, key, kIv), key, kIv);
        EXPECT_EQ(zeroPlain, five + QByteArray(11, '\0'));
        EXPECT_EQ(QAESEncryption::stripPadding(zeroPlain, QAESEncryption::Zero), five);

        // An unknown padding kind pads with zeros.
        QAESEncryption other(QAESEncryption::Aes192, mode, static_cast<QAESEncryption::Padding>(7));
        EXPECT_EQ(other.decrypt(other.encrypt(five, key, kIv), key, kIv), five + QByteArray(11, '\0'));
    }
}

TEST(Aes, RefusesUnusableIvAndKeyButEcbIgnoresTheIv)
{
    const QByteArray key = keyFor(QAESEncryption::Aes128);
    for (auto mode : {QAESEncryption::CBC, QAESEncryption::CFB, QAESEncryption::OFB}) {
        QAESEncryption aes(QAESEncryption::Aes128, mode, QAESEncryption::Pkcs7);
        EXPECT_TRUE(aes.encrypt(kPlain, key, kIv.left(15)).isEmpty());
        EXPECT_TRUE(aes.encrypt(kPlain, key, QByteArray()).isEmpty());
        EXPECT_TRUE(aes.decrypt(kPlain, key, QByteArray()).isEmpty());
        EXPECT_TRUE(aes.encrypt(kPlain, key.left(15), kIv).isEmpty());
    }
    QAESEncryption ecb(QAESEncryption::Aes128, QAESEncryption::ECB, QAESEncryption::Pkcs7);
    EXPECT_EQ(ecb.encrypt(kPlain, key, QByteArray()), ecb.encrypt(kPlain, key, QByteArray("short")));
    EXPECT_FALSE(ecb.encrypt(kPlain, key, QByteArray()).isEmpty());
    EXPECT_TRUE(ecb.encrypt(kPlain, keyFor(QAESEncryption::Aes256), kIv).isEmpty());
    EXPECT_TRUE(ecb.expandKey(key + "x").isEmpty());
}

TEST(Aes, PartialCipherBlocksDecryptOnlyInStreamModes)
{
    const QByteArray key = keyFor(QAESEncryption::Aes128);
    const QByteArray partial = kPlain.left(20);
    for (auto mode : {QAESEncryption::CFB, QAESEncryption::OFB}) {
        QAESEncryption aes(QAESEncryption::Aes128, mode, QAESEncryption::Pkcs7);
        const QByteArray cipher = aes.encrypt(kPlain, key, kIv);
        EXPECT_EQ(aes.decrypt(cipher.left(20), key, kIv), partial);
    }
    for (auto mode : {QAESEncryption::ECB, QAESEncryption::CBC}) {
        QAESEncryption aes(QAESEncryption::Aes128, mode, QAESEncryption::Pkcs7);
        EXPECT_TRUE(aes.decrypt(aes.encrypt(kPlain, key, kIv).left(20), key, kIv).isEmpty());
    }
}

TEST(Aes, StripPaddingRules)
{
    struct Case {
        QByteArray data;
        QAESEncryption::Padding padding;
        QByteArray expected;
    };
    const Case cases[] = {
        {QByteArray(), QAESEncryption::Pkcs7, QByteArray()},
        {QByteArray(16, '\0'), QAESEncryption::Zero, QByteArray()},
        {QByteArray(16, '\0'), QAESEncryption::Iso, QByteArray(16, '\0')},
        {QByteArray("ab\0\0", 4), QAESEncryption::Zero, QByteArray("ab")},
        {QByteArray("ab\x80\0\0", 5), QAESEncryption::Iso, QByteArray("ab")},
        {QByteArray("ab\x81\0", 4), QAESEncryption::Iso, QByteArray("ab\x81\0", 4)},
        // Only the last byte counts; the bytes it removes are not compared with it.
        {QByteArray("abcd\x07\x02", 6), QAESEncryption::Pkcs7, QByteArray("abcd")},
        {QByteArray("ab\x05", 3), QAESEncryption::Pkcs7, QByteArray("ab\x05", 3)},
        {QByteArray("ab\x03", 3), QAESEncryption::Pkcs7, QByteArray()},
        {QByteArray("ab\0", 3), QAESEncryption::Pkcs7, QByteArray("ab\0", 3)},
        {QByteArray("ab\x90", 3), QAESEncryption::Pkcs7, QByteArray("ab\x90", 3)},
        {QByteArray("ab\0", 3), static_cast<QAESEncryption::Padding>(7), QByteArray("ab\0", 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QAESEncryption::stripPadding(c.data, c.padding).toHex(), c.expected.toHex())
            << c.data.toHex().constData() << " kind " << c.padding;
}
