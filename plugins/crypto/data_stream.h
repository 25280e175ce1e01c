#pragma once
// Byte streams that the package reader and the prologue test read from.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace tcv::crypto::scheme {

class DataStream {
public:
    virtual ~DataStream() = default;
    // Total length in bytes.
    virtual std::uint64_t length() const = 0;
    // Reads up to `length` bytes at the current position; returns how many were read (fewer only at
    // the end of the data). A real I/O error throws.
    virtual std::size_t read(void *buffer, std::size_t length) = 0;
    // Moves to an absolute position; a position past the end makes later reads return 0.
    virtual void seek(std::uint64_t position) = 0;
    virtual std::uint64_t position() const = 0;
};

// A stream over bytes the caller owns. Nothing is copied: the bytes must outlive the stream.
class MemoryStream final : public DataStream {
public:
    MemoryStream(const void *data, std::size_t length) noexcept;

    std::uint64_t length() const override { return m_length; }
    std::size_t read(void *buffer, std::size_t length) override;
    void seek(std::uint64_t position) override { m_position = position; }
    std::uint64_t position() const override { return m_position; }

    const std::uint8_t *data() const noexcept { return m_data; }

private:
    const std::uint8_t *m_data;
    std::size_t m_length;
    std::uint64_t m_position = 0;
};

// A stream over a file opened in binary mode. A file that cannot be opened throws
// std::ios_base::failure from the constructor.
class FileStream final : public DataStream {
public:
    explicit FileStream(const std::filesystem::path &path);

    std::uint64_t length() const override { return m_length; }
    std::size_t read(void *buffer, std::size_t length) override;
    void seek(std::uint64_t position) override;
    std::uint64_t position() const override { return m_position; }

private:
    std::ifstream m_file;
    std::uint64_t m_length = 0;
    std::uint64_t m_position = 0;
};

} // namespace tcv::crypto::scheme
