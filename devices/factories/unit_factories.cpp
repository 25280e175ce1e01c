#include "devices/factories/unit_factories.h"

#include <array>
#include <utility>

#include "devices/factories/model_descriptions.h"
#include "devices/factories/model_unit.h"

namespace tcv::hw {
namespace {

template <unit_class Class>
TCVHWCommImp *build(const device &d)
{
    auto unit = std::make_unique<TCVHWCommModelImp>(d, Class);
    describe_model(*unit, Class);
    return unit.release();
}

template <std::size_t... I>
constexpr std::array<unit_factory_t, unit_class_count> make_factories(std::index_sequence<I...>)
{
    return {(I == 0 ? nullptr : &build<static_cast<unit_class>(I)>)...};
}

constexpr auto factories = make_factories(std::make_index_sequence<unit_class_count>{});

} // namespace

unit_factory_t unit_factory(unit_class cls)
{
    const auto index = static_cast<std::size_t>(cls);
    return index < factories.size() ? factories[index] : nullptr;
}

std::unique_ptr<TCVHWCommImp> create_unit(const device &d)
{
    const product_t *record = unit_product(d);
    const unit_factory_t factory = record ? unit_factory(record->unit) : nullptr;
    return std::unique_ptr<TCVHWCommImp>(factory ? factory(d) : nullptr);
}

} // namespace tcv::hw
