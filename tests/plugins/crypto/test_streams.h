#pragma once
// Data streams that let the tests watch what the crypto layer does with a stream.

#include <cstdint>
#include <string>

#include "plugins/crypto/data_stream.h"

// A memory stream that counts the bytes read, can report a longer length than it has, and can tell
// when it is destroyed.
class ObservedStream final : public tcv::crypto::scheme::DataStream {
public:
    explicit ObservedStream(const std::string &bytes, std::uint64_t claimed_length = 0, bool *destroyed = nullptr)
        : m_inner(bytes.data(), bytes.size()), m_claimed(claimed_length ? claimed_length : bytes.size()),
          m_destroyed(destroyed)
    {
    }
    ~ObservedStream() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    std::uint64_t length() const override { return m_claimed; }
    std::size_t read(void *buffer, std::size_t length) override
    {
        const auto n = m_inner.read(buffer, length);
        bytes_read += n;
        return n;
    }
    void seek(std::uint64_t position) override { m_inner.seek(position); }
    std::uint64_t position() const override { return m_inner.position(); }

    std::uint64_t bytes_read = 0;

private:
    tcv::crypto::scheme::MemoryStream m_inner;
    std::uint64_t m_claimed;
    bool *m_destroyed;
};
