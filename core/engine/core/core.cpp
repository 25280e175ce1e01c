#include "core/engine/core/core.h"

#include <optional>

#include <QMetaType>

#include <nlohmann/json.hpp>

#include "actions/core/factory.h"
#include "core/engine/core/core_action_host.h"
#include "core/model/plugins/storage.h"
#include "core/model/profiles/storage.h"
#include "core/model/resources/resources.h"

namespace tcv {
namespace {

Core *g_core = nullptr;

std::function<Core *()> &instance_factory()
{
    static std::function<Core *()> factory;
    return factory;
}

// The profile store outlives neither the factory nor the registry it asks, so each look-up holds
// only weak references and answers nothing once they are gone.
profiles::Storage::action_factory_t default_record_lookup(const std::shared_ptr<actions::Factory> &factory,
                                                          const std::shared_ptr<plugins::Storage> &plugins)
{
    return [factory = std::weak_ptr(factory), plugins = std::weak_ptr(plugins)](
               const std::string &action_id) -> std::optional<dom::Action> {
        const auto live_factory = factory.lock();
        const auto registry = plugins.lock();
        if (!live_factory || !registry)
            return std::nullopt;
        if (const auto *entry = registry->find_action(action_id, false))
            return actions::actionToStoredRecord(*entry);
        return std::nullopt;
    };
}

profiles::Storage::origin_resolver_t origin_lookup(const std::shared_ptr<plugins::Storage> &plugins)
{
    return [plugins = std::weak_ptr(plugins)](const std::string &action_id) -> std::optional<dom::ActionOrigin> {
        if (const auto registry = plugins.lock())
            return registry->find_action_origin(action_id);
        return std::nullopt;
    };
}

void register_meta_types()
{
    qRegisterMetaType<uuids::uuid>("uuids::uuid");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<nlohmann::json>("nlohmann::basic_json<>");
}

} // namespace

Core::Core()
    : QObject(nullptr)
{
    mPlugins = std::make_shared<plugins::Storage>();
    mResources = std::make_shared<resources::Resources>();
    mActionFactory = std::make_shared<actions::Factory>(*mPlugins, mResources);
    mProfiles = std::make_shared<profiles::Storage>(default_record_lookup(mActionFactory, mPlugins),
                                                    origin_lookup(mPlugins));
    make_packaging();
    register_meta_types();
    m_actionHost = std::make_unique<CoreActionHost>(*this);
}

Core::~Core()
{
    if (g_core == this)
        set_instance(nullptr);
    m_actionHost.reset();
    mDevices.clear();
    mDeviceAdapterFactory = nullptr;
    mExporter.reset();
    mImporter.reset();
    mActionFactory.reset();
    mResources.reset();
    mProfiles.reset();
    mPlugins.reset();
}

Core *Core::instance()
{
    if (!g_core && instance_factory())
        set_instance(instance_factory()());
    return g_core;
}

void Core::set_instance(Core *core)
{
    g_core = core;
    actions::set_action_host(core ? core->m_actionHost.get() : nullptr);
}

void Core::set_instance_factory(std::function<Core *()> factory)
{
    instance_factory() = std::move(factory);
}

} // namespace tcv
