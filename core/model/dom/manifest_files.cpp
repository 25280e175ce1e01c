#include "core/model/dom/manifest_files.h"

#include <exception>
#include <fstream>

#include "core/base/util/safe_files.h"

namespace tcv::dom {
namespace {

nlohmann::json parse_file(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    in.exceptions(std::ios::badbit);
    return nlohmann::json::parse(in);
}

} // namespace

void write_json_file(const nlohmann::json &value, const std::filesystem::path &file, int indent)
{
    const std::string text = value.dump(indent > 0 ? indent : -1);
    tcv::safe_write_file(text, file);
}

nlohmann::json read_json_file(const std::filesystem::path &file)
{
    try {
        return parse_file(file);
    } catch (const std::exception &) {
        const std::exception_ptr original = std::current_exception();
        try {
            return parse_file(tcv::backup_path_for(file.string()));
        } catch (const std::exception &) {
            std::rethrow_exception(original);
        }
    }
}

} // namespace tcv::dom
