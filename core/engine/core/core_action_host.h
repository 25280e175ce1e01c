#pragma once
// What the live actions ask of the model core, answered from the core's stores and device
// entries.

#include "actions/core/action_host.h"

namespace tcv {

class Core;

class CoreActionHost : public actions::ActionHost {
public:
    explicit CoreActionHost(Core &core) : m_core(core) {}

    const plugins::Storage *plugin_store() const override;
    std::optional<bool> device_high_dpi(const std::string &device_id) const override;
    actions::DisplayedLocation displayed_location(const std::string &device_id) const override;
    int page_count(const uuids::uuid &profile) const override;
    int current_page_index(const uuids::uuid &profile) const override;
    std::vector<uuids::uuid> ordered_pages(const uuids::uuid &profile) const override;
    bool switch_to_profile(const std::string &device_id, const uuids::uuid &page, int page_index) override;
    bool owns_image_file(const Address &address, const std::filesystem::path &file) const override;

private:
    Core &m_core;
};

} // namespace tcv
