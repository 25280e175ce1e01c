#include "core/engine/core/live_action_pool.h"

#include <bit>
#include <span>
#include <stdexcept>

#include "actions/core/action0.h"

namespace tcv::viewmodels {
namespace {

std::uint64_t big_endian(std::span<const std::uint8_t, 16> bytes, std::size_t offset)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value = value << 8 | bytes[offset + i];
    return value;
}

std::uint64_t widen(std::int32_t value)
{
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

} // namespace

std::uint64_t page_hash(const uuids::uuid &page) noexcept
{
    const auto bytes = page.as_bytes();
    return big_endian(bytes, 0) ^ big_endian(bytes, 8);
}

std::uint64_t container_path_hash(const std::vector<std::size_t> &path) noexcept
{
    std::uint64_t hash = 0x5BADFACEDEADBEEFULL;
    for (const std::size_t element : path)
        hash = std::rotl(hash, 4) ^ static_cast<std::uint64_t>(element);
    return hash;
}

std::size_t DataPoolKeyHash::operator()(const tcv::Address &address) const noexcept
{
    const auto &c = address.coordinates;
    return static_cast<std::size_t>(page_hash(address.page) ^ widen(c.column) ^ std::rotl(widen(c.row), 13)
                                    ^ container_path_hash(address.path));
}

bool DataPoolKeyEqual::operator()(const tcv::Address &a, const tcv::Address &b) const noexcept
{
    return a.coordinates == b.coordinates && a.page == b.page && a.path == b.path;
}

DataPool::DataPool()
{
    m_items.max_load_factor(1.0F);
}

void DataPool::insert(std::shared_ptr<TCVAction0> item, const tcv::Address &key)
{
    if (m_items.find(key) != m_items.end())
        throw std::logic_error("DataPool: item is already in the pool");
    m_items.emplace(key, std::move(item));
}

std::shared_ptr<TCVAction0> DataPool::obtain(const tcv::Address &key,
                                             const std::function<std::shared_ptr<TCVAction0>()> &make)
{
    if (const auto hit = m_items.find(key); hit != m_items.end())
        return hit->second;
    auto item = make();
    if (!item)
        return nullptr;
    item->setAddress(key);
    insert(item, key);
    return item;
}

void DataPool::release(const tcv::Address &key)
{
    const auto entry = m_items.find(key);
    if (entry != m_items.end() && entry->second.use_count() == 1)
        m_items.erase(entry);
}

} // namespace tcv::viewmodels
