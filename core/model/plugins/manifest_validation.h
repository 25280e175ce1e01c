#pragma once
// Decides whether a plug-in read from disk may be used on this system, and repairs what can be
// repaired without refusing it.

#include <string>

#include "core/model/dom/plugin.h"

namespace tcv::plugins {

struct ValidationResult {
    bool ok = false;
    // The reason for a refusal, or the repairs made to an accepted plug-in; empty when there was
    // nothing to report.
    std::string message;
};

// Keeps only what applies to this operating system, refuses a plug-in that cannot work, drops
// the actions and embedded profiles that cannot work, and gives the plug-in's code files the
// permissions they need. The record is changed in place; never throws and logs nothing.
ValidationResult validate_plugin(dom::Plugin &plugin);

} // namespace tcv::plugins
