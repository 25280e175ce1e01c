#pragma once
// Translations of a plug-in's user-visible texts, one JSON file per language.

#include <string>

#include "core/model/dom/plugin.h"

namespace tcv::dom::plugin {

// A copy of the plug-in whose names, tooltips, state names and trigger descriptions come from
// "<language>.json" in the plug-in folder or its "locales" folder wherever that file gives them.
// A missing or unreadable file leaves the copy unchanged; never throws for it.
Plugin localize_plugin(const Plugin &plugin, const std::string &language);

} // namespace tcv::dom::plugin
