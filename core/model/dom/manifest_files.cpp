#include "core/model/dom/manifest_files.h"

#include <exception>

#include "core/base/util/bounded_json.h"
#include "core/base/util/safe_files.h"

namespace tcv::dom {

void write_json_file(const nlohmann::json &value, const std::filesystem::path &file, int indent)
{
    const std::string text = value.dump(indent > 0 ? indent : -1);
    tcv::safe_write_file(text, file);
}

nlohmann::json read_json_file(const std::filesystem::path &file)
{
    try {
        return tcv::read_bounded_json_file(file);
    } catch (const std::exception &) {
        const std::exception_ptr original = std::current_exception();
        try {
            return tcv::read_bounded_json_file(tcv::backup_path_for(file.string()));
        } catch (const std::exception &) {
            std::rethrow_exception(original);
        }
    }
}

} // namespace tcv::dom
