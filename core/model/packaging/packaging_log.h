#pragma once
// Shared by the exporter, the importer and the restore: their log module, and the one way a step
// inside a longer operation reports failure (caught once at the operation's boundary).

#include <stdexcept>
#include <string>

namespace tcv::packaging {

inline constexpr const char log_module[] = "packaging";

[[noreturn]] inline void fail(const std::string &text)
{
    throw std::runtime_error(text);
}

} // namespace tcv::packaging
