#include "devices/protocols/hw_error.h"

namespace tcv::hw {

std::string error_text(error_t code)
{
    switch (code) {
    case ERR_SUCCESS:
        return "SUCCESS";
    case ERR_FAILED:
        return "FAILED";
    case ERR_TIMED_OUT:
        return "TIMED OUT";
    case ERR_DISCONNECTED:
        return "DISCONNECTED";
    case ERR_NOT_OPEN:
        return "NOT OPEN";
    case ERR_NOT_SUPPORTED:
        return "NOT SUPPORTED";
    case ERR_WATCHDOG_TIMED_OUT:
        return "WATCHDOG TIMED OUT";
    case ERR_SCAVENGER_TIMED_OUT:
        return "SCAVENGER TIMED OUT";
    case ERR_TOO_MANY_CONNECTED:
        return "TOO MANY CONNECTED";
    default:
        return "ERROR" + std::to_string(code);
    }
}

} // namespace tcv::hw
