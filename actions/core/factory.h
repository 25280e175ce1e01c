#pragma once
// Makes every live action object: a plug-in action for an action of a plug-in the user installed,
// the built-in class of a built-in identifier, and a placeholder for anything else.

#include <memory>

#include "actions/core/action0.h"

namespace tcv::plugins {
class Storage;
}

// Makes one object of one class from the definition, the stored record and the multi-action flag.
using TCVActionCreator = std::shared_ptr<TCVAction0> (*)(const tcv::dom::Action &definition,
                                                         const tcv::dom::Action &action, bool isInMultiAction);

namespace tcv::actions {

// The context every action is made in: the loaded plug-ins and the shared resource store. The
// model core owns it; the plug-in store must outlive it. GUI thread only.
class Factory {
public:
    Factory(const plugins::Storage &plugins, std::shared_ptr<resources::Resources> resources);

    // A new object of the class the record's identifier selects, connected to the resource store
    // and restored from the record's settings. Never null.
    std::shared_ptr<TCVAction0> create(const dom::Action &record, bool isInMultiAction) const;

private:
    const plugins::Storage &m_plugins;
    std::shared_ptr<resources::Resources> m_resources;
};

// The stored record of a new action of the kind a manifest entry defines: its identifier, name,
// plug-in, state title styles and delays, a fresh instance id and empty settings.
dom::Action actionToStoredRecord(const dom::Action &entry);

} // namespace tcv::actions
