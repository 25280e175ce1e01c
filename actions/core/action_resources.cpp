// Named resource files of an action, kept as ids of the shared resource store, and the image
// files that the action's states and dial display name.

#include <system_error>

#include <QFileInfo>
#include <QString>

#include "actions/core/action0.h"
#include "actions/core/action_host.h"
#include "core/base/logging/logging.h"
#include "core/model/plugins/storage.h"
#include "core/model/resources/resources.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *log_module = "ACTIONS";
constexpr int level_error = 0;
constexpr int level_warning = 1;
constexpr int level_trace = 4;

// Files on disk and compiled-in resources (":/...") alike.
bool file_exists(const std::string &path)
{
    return !path.empty() && QFileInfo::exists(QString::fromStdString(path));
}

// The plug-in whose copy of the manifests holds the definition.
const tcv::dom::Plugin *plugin_declaring(const tcv::plugins::Storage &store, const std::string &identifier)
{
    const tcv::dom::Action *definition = store.find_action(identifier, true);
    if (!definition)
        return nullptr;
    for (const auto &[uuid, entry] : store.plugins())
        for (const auto &candidate : entry.first.Actions)
            if (&candidate == definition)
                return &entry.first;
    return nullptr;
}

} // namespace

TCVAction0::ResourceMap TCVAction0::getResources() const
{
    const auto store = m_resourceStore.lock();
    if (!store) {
        logging::log(level_warning, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: resource store expired", tcv::to_string(m_address));
        return {};
    }
    ResourceMap result;
    result.max_load_factor(1.0F);
    for (const auto &[name, id] : m_action.Resources) {
        fs::path file = store->find(id);
        if (!file.empty())
            result.try_emplace(name, std::move(file));
    }
    return result;
}

bool TCVAction0::setResources(const ResourceMap &resources)
{
    const auto store = m_resourceStore.lock();
    if (!store) {
        logging::log(level_warning, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: resource store expired", tcv::to_string(m_address));
        return false;
    }
    decltype(m_action.Resources) linked;
    for (const auto &[name, file] : resources) {
        const uuids::uuid id = store->link(file);
        if (id.is_nil()) {
            logging::log(level_error, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                         "[{}]: linking resource failed: {}", tcv::to_string(m_address), file.string());
            return false;
        }
        linked.emplace(name, id);
    }
    m_action.Resources = std::move(linked);
    return true;
}

fs::path TCVAction0::getResource(const std::string &name) const
{
    const std::string where = tcv::to_string(m_address);
    if (name.empty()) {
        logging::log(level_trace, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: invalid resource name: (empty)", where);
        return {};
    }
    const auto store = m_resourceStore.lock();
    if (!store) {
        logging::log(level_warning, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: resource store expired", where);
        return {};
    }
    const auto entry = m_action.Resources.find(name);
    if (entry == m_action.Resources.end()) {
        logging::log(level_trace, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: resource not assigned: '{}'", where, name);
        return {};
    }
    fs::path file = store->find(entry->second);
    if (!file.empty())
        return file;
    logging::log(level_warning, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                 "[{}]: resource not found: '{}' -> {}", where, name, entry->second);
    return {};
}

bool TCVAction0::setResource(const std::string &name, const fs::path &file)
{
    const std::string where = tcv::to_string(m_address);
    if (name.empty()) {
        logging::log(level_trace, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: invalid resource name: (empty)", where);
        return false;
    }
    const auto store = m_resourceStore.lock();
    if (!store) {
        logging::log(level_warning, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: resource store expired", where);
        return false;
    }
    const uuids::uuid id = store->link(file);
    if (id.is_nil()) {
        logging::log(level_error, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: linking resource failed: {}", where, file.string());
        return false;
    }
    m_action.Resources[name] = id;
    return true;
}

bool TCVAction0::unsetResource(const std::string &name)
{
    const std::string where = tcv::to_string(m_address);
    if (name.empty()) {
        logging::log(level_trace, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: invalid resource name: (empty)", where);
        return false;
    }
    const auto entry = m_action.Resources.find(name);
    if (entry == m_action.Resources.end()) {
        logging::log(level_trace, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "[{}]: resource not found: '{}'", where, name);
        return false;
    }
    logging::log(level_trace, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                 "[{}]: unset resource: '{}'", where, name);
    m_action.Resources.erase(entry);
    return true;
}

std::string TCVAction0::stateImagePath(int state) const
{
    if (state < 0 || state >= stateCount(false))
        return {};
    const auto index = static_cast<std::size_t>(state);
    if (index >= m_action.States.size())
        return {};
    const std::string &image = m_action.States[index].Image;
    return file_exists(image) ? image : std::string();
}

void TCVAction0::replaceImageFile(std::string &slot, const fs::path &file)
{
    if (!slot.empty() && fs::path(slot) != file) {
        const fs::path previous(slot);
        const tcv::actions::ActionHost *host = tcv::actions::action_host();
        if (host && host->owns_image_file(m_address, previous)) {
            std::error_code ignored;
            fs::remove(previous, ignored);
        }
    }
    slot = file.string();
    emit iconChanged(17);
}

bool TCVAction0::setStateImage(int state, const fs::path &file)
{
    if (state < 0 || state >= stateCount(false))
        return false;
    const auto index = static_cast<std::size_t>(state);
    if (index >= m_action.States.size())
        return false;
    replaceImageFile(m_action.States[index].Image, file);
    return true;
}

namespace {

// A dial block as a document without one reads.
tcv::dom::ActionEncoder empty_encoder()
{
    tcv::dom::ActionEncoder encoder;
    encoder.layout = nlohmann::json::object();
    encoder.layoutPreset = nlohmann::json::object();
    return encoder;
}

} // namespace

bool TCVAction0::setEncoderIcon(const fs::path &file)
{
    if (!m_action.Encoder)
        m_action.Encoder = empty_encoder();
    replaceImageFile(m_action.Encoder->Icon, file);
    return true;
}

bool TCVAction0::setEncoderBackground(const fs::path &file)
{
    if (!m_action.Encoder)
        m_action.Encoder = empty_encoder();
    replaceImageFile(m_action.Encoder->background, file);
    return true;
}

std::string TCVAction0::resolveImagePath(const std::string &base, bool hiRes, bool allowGif)
{
    if (base.empty())
        return {};
    for (const auto &[suffix, wanted] : {std::pair{".gif", allowGif}, std::pair{".svg", true},
                                         std::pair{"@2x.png", hiRes}, std::pair{".png", true}}) {
        if (!wanted)
            continue;
        std::string candidate = base + suffix;
        if (file_exists(candidate))
            return candidate;
    }
    return {};
}

std::string TCVAction0::pluginImagePath(const fs::path &relative, bool hiRes, bool allowGif) const
{
    const tcv::actions::ActionHost *host = tcv::actions::action_host();
    const tcv::plugins::Storage *store = host ? host->plugin_store() : nullptr;
    if (!store)
        return {};
    const tcv::dom::Plugin *plugin = plugin_declaring(*store, identifier());
    if (!plugin || plugin->UUID.empty())
        return {};
    return resolveImagePath((fs::path(plugin->path) / relative).string(), hiRes, allowGif);
}

std::string TCVAction0::multiActionImagePath(int state, bool hiRes) const
{
    if (state < 0 || state >= stateCount(false))
        return {};
    const auto &states = m_definition.States;
    const auto index = static_cast<std::size_t>(state);
    if (index >= states.size())
        return {};
    if (!states[index].MultiActionImage.empty())
        return resolveImagePath(states[index].MultiActionImage, hiRes, false);
    if (!states[index].Image.empty())
        return resolveImagePath(states[index].Image, hiRes, false);
    if (index != 0 && !states.front().Image.empty())
        return resolveImagePath(states.front().Image, hiRes, false);
    return {};
}
