#include "core/base/util/zip_error.h"

namespace orv::zip {

std::string_view error_text(error_code code)
{
    switch (code) {
    case error_code::already_open:
        return "reader already opened";
    case error_code::open_failed:
        return "failed to open archive";
    case error_code::read_failed:
        return "read or extraction failed";
    case error_code::write_failed:
        return "write operation failed";
    case error_code::entry_not_found:
        return "entry not found";
    case error_code::bad_password:
        return "incorrect password or encrypted archive";
    case error_code::unsupported:
        return "unsupported compression method or feature";
    case error_code::cancelled:
        return "operation cancelled";
    case error_code::too_large:
        return "member or archive exceeds the size limit";
    }
    return "unknown error";
}

Error make_error(error_code code, std::string subject)
{
    return Error{code, std::move(subject), std::string(error_text(code))};
}

} // namespace orv::zip
