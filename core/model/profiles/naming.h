#pragma once
// Names for new profiles and for copies of profiles, unique among the names the caller gathers
// (usually those of the target device's profiles). The words follow the user's language.

#include <string>
#include <vector>

namespace tcv::profiles {

// "Default Profile" when asked for the default name or when there are no names yet; otherwise the
// first "Profile <n>" (n = 1, 2, ...) that no name equals.
std::string make_new_umbrella_name(const std::vector<std::string> &names, bool default_name);

// The name with every "copy" word (and a number after it) removed, when that is free; else the
// first free of "<base> copy", "<base> copy 1", "<base> copy 2", ...
std::string make_copy_name(const std::vector<std::string> &names, const std::string &name);

} // namespace tcv::profiles
