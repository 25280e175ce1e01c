#include "core/model/dom/import_errors.h"

#include <ios>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/base/logging/logging.h"

namespace tcv::dom::profile {

void log_import_failure(std::string_view function)
{
    using logging::msg_type;
    try {
        throw;
    } catch (const nlohmann::json::exception &e) {
        logging::log(0, "DOM", function, msg_type::text, "ERROR JSON: {}", e.what());
    } catch (const std::ios_base::failure &e) {
        logging::log(0, "DOM", function, msg_type::text, "ERROR I/O: {}", e.what());
    } catch (const std::runtime_error &e) {
        logging::log(0, "DOM", function, msg_type::text, "RT ERROR: {}", e.what());
    } catch (...) {
        logging::log(0, "DOM", function, msg_type::text, "INTERNAL FAILURE");
    }
}

} // namespace tcv::dom::profile
