#include "plugins/crypto/data_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tcv::crypto::scheme {

MemoryStream::MemoryStream(const void *data, std::size_t length) noexcept
    : m_data(static_cast<const std::uint8_t *>(data)), m_length(data == nullptr ? 0 : length)
{
}

std::size_t MemoryStream::read(void *buffer, std::size_t length)
{
    if (m_position >= m_length || length == 0)
        return 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_length - m_position));
    std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count;
}

FileStream::FileStream(const std::filesystem::path &path)
{
    m_file.exceptions(std::ios_base::failbit | std::ios_base::badbit);
    m_file.open(path, std::ios_base::in | std::ios_base::binary);
    m_file.seekg(0, std::ios_base::end);
    m_length = static_cast<std::uint64_t>(static_cast<std::streamoff>(m_file.tellg()));
    m_file.seekg(0, std::ios_base::beg);
    // From here on only a real I/O error throws; the end of the file is a short read.
    m_file.exceptions(std::ios_base::badbit);
}

std::size_t FileStream::read(void *buffer, std::size_t length)
{
    if (m_position >= m_length || length == 0)
        return 0;
    constexpr auto max_chunk = static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max());
    m_file.read(static_cast<char *>(buffer), static_cast<std::streamsize>(std::min(length, max_chunk)));
    const auto count = static_cast<std::size_t>(m_file.gcount());
    m_file.clear();
    m_position += count;
    return count;
}

void FileStream::seek(std::uint64_t position)
{
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(std::min(position, m_length)), std::ios_base::beg);
    m_position = position;
}

} // namespace tcv::crypto::scheme
