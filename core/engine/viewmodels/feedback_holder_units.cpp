#include "core/engine/viewmodels/feedback_holder_units.h"

#include <mutex>
#include <variant>

namespace tcv {
namespace {

std::mutex &queryLock()
{
    static std::mutex lock;
    return lock;
}

UnitInfoQuery &currentQuery()
{
    static UnitInfoQuery query;
    return query;
}

bool isEmptyValue(const hw::identifier_value &value)
{
    return std::visit(
        [](const auto &v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, hw::identifier_list>
                               || std::is_same_v<T, hw::identifier_map>)
                return v.empty();
            else
                return false;
        },
        value.value);
}

} // namespace

void setFeedbackUnitInfoQuery(UnitInfoQuery query)
{
    std::lock_guard locker(queryLock());
    currentQuery() = std::move(query);
}

bool isUnitBehindDock(const std::string &deviceId)
{
    UnitInfoQuery query;
    {
        std::lock_guard locker(queryLock());
        query = currentQuery();
    }
    if (!query)
        return false;
    const hw::device unit = query(deviceId);
    if (unit.kind == 0)
        return false;
    const auto it = unit.identifiers.find(hw::ID_PARENT);
    return it != unit.identifiers.end() && !isEmptyValue(it->second);
}

} // namespace tcv
