#include "core/model/packaging/added_resources.h"

#include "core/base/logging/logging.h"
#include "core/model/packaging/packaging_log.h"
#include "core/model/resources/resources.h"

namespace tcv::packaging {

void AddedResources::record(const uuids::uuid &id)
{
    std::lock_guard lock(m_mutex);
    if (m_abandoned && !m_kept)
        remove_from_live(id);
    else
        m_ids.push_back(id);
}

void AddedResources::keep() noexcept
{
    std::lock_guard lock(m_mutex);
    m_kept = true;
    m_ids.clear();
}

void AddedResources::abandon() noexcept
{
    std::lock_guard lock(m_mutex);
    m_abandoned = true;
    if (m_kept)
        return;
    for (const auto &id : m_ids)
        remove_from_live(id);
    m_ids.clear();
}

void AddedResources::remove_from_live(const uuids::uuid &id) noexcept
{
    try {
        if (!m_live.remove(id))
            logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "failed to take back resource {}", uuids::to_string(id));
    } catch (const std::exception &e) {
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "failed to take back resource {}: {}", uuids::to_string(id), e.what());
    } catch (...) {
    }
}

} // namespace tcv::packaging
