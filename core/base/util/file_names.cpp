#include "core/base/util/file_names.h"

#include "core/base/util/string_helpers.h"

namespace tcv {
namespace {

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_separator(char c)
{
    return c == '-' || c == '.';
}

bool is_identifier_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || is_separator(c);
}

} // namespace

std::string sanitize_file_name(std::string &name, char replacement)
{
    name = trim(std::move(name));
    for (char &c : name) {
        if (is_c_space(c))
            c = ' ';
        else if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
            c = replacement;
    }
    return name.substr(0, name.find('\0'));
}

bool is_valid_reverse_dns_identifier(std::string_view text) noexcept
{
    if (text.empty() || text.size() > 256)
        return false;
    if (is_separator(text.front()) || is_separator(text.back()))
        return false;
    bool has_dot = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!is_identifier_char(c))
            return false;
        has_dot = has_dot || c == '.';
        if (i > 0 && is_separator(c) && is_separator(text[i - 1]))
            return false;
    }
    return has_dot;
}

} // namespace tcv
