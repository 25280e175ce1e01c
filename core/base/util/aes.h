#pragma once
// AES (FIPS-197) in the block modes ECB, CBC, CFB (128-bit feedback) and OFB, with the padding
// rules the first virtual-device protocol speaks. Stateless between calls; one object must not be
// shared by two threads at once.

#include <QByteArray>
#include <QObject>

class QAESEncryption : public QObject {
public:
    // Fixed underlying types: values outside the named ones are valid and handled.
    enum KeyLength : int { Aes128 = 0, Aes192 = 1, Aes256 = 2 };
    enum Mode : int { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };
    enum Padding : int { Zero = 0, Pkcs7 = 1, Iso = 2 };

    QAESEncryption(KeyLength keyLength, Mode mode, Padding padding = Iso);
    ~QAESEncryption() override;

    // Pads to whole blocks (nothing is added to a text that already fills them) and encrypts.
    // Empty when the IV is unusable (modes other than ECB need exactly 16 bytes) or the key does
    // not have the configured length.
    QByteArray encrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv = {}) const;
    // Decrypts and leaves the padding in place. Empty on an unusable IV or key, and in ECB and CBC
    // when the cipher text is not a whole number of blocks.
    QByteArray decrypt(const QByteArray &cipher, const QByteArray &key, const QByteArray &iv = {}) const;
    static QByteArray stripPadding(const QByteArray &data, Padding padding);

    // The round-key schedule, (rounds + 1) x 16 bytes; empty for a key of the wrong length.
    QByteArray expandKey(const QByteArray &key) const;
    // One block through the cipher with a schedule made by expandKey; empty when the schedule is
    // not one expandKey produces for this key length or the block is not 16 bytes.
    QByteArray encryptBlock(const QByteArray &roundKeys, const QByteArray &block) const;
    QByteArray decryptBlock(const QByteArray &roundKeys, const QByteArray &block) const;

    static constexpr int blockLength = 16;

private:
    QByteArray keyFromSchedule(const QByteArray &roundKeys) const;
    bool ivUsable(const QByteArray &iv) const;
    QByteArray run(bool encrypting, Mode mode, const QByteArray &input, const QByteArray &key,
                   const QByteArray &iv) const;

    KeyLength m_keyLength;
    Mode m_mode;
    int m_nk;
    int m_nr;
    Padding m_padding;
};
