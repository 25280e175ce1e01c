#pragma once
// The fixed error records of the profile readers: one error record under "DOM" for whatever a
// read raised, tried in the order JSON errors, stream failures, other runtime errors, anything
// else.

#include <exception>
#include <string_view>

namespace tcv::dom::profile {

// Logs the exception in flight; call it from a catch block only.
void log_import_failure(std::string_view function);

// Runs the body and returns its result; when it raises, logs as above and returns the empty
// value of the result type (an optional).
template <typename Body>
auto run_logged(std::string_view function, Body &&body) -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        log_import_failure(function);
        return {};
    }
}

} // namespace tcv::dom::profile
