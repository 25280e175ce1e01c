#pragma once
// One stored action that an edit deleted, as the change signals report it.

#include <optional>
#include <string>
#include <vector>

#include <QMetaType>

namespace tcv::actions {

struct RemovedAction {
    std::string action_identifier;
    std::optional<std::string> generation; // the action's GenerationID, when it has one
    int controller_kind = 0;

    friend bool operator==(const RemovedAction &, const RemovedAction &) = default;
};

} // namespace tcv::actions

Q_DECLARE_METATYPE(tcv::actions::RemovedAction)
Q_DECLARE_METATYPE(std::vector<tcv::actions::RemovedAction>)
