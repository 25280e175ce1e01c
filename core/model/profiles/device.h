#pragma once
// The profile store's record of one device: its profiles and the two templates from which folder
// actions and empty pages are made.

#include <memory>
#include <string>
#include <unordered_map>

#include "core/model/dom/umbrella.h"
#include "core/model/profiles/stash.h"
#include "core/base/util/uuid.h"

namespace tcv::dom {

struct Device {
    std::string model; // key of the device-model catalogue
    std::string id;    // equals its key in the store and the device id of each of its profiles
    std::unordered_map<uuids::uuid, Umbrella> umbrellas;
    std::shared_ptr<tcv::profiles::Stash> folder_template;
    std::shared_ptr<tcv::profiles::Stash> page_template;
};

} // namespace tcv::dom
