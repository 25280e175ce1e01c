#include "core/model/profiles/naming.h"

#include <algorithm>
#include <regex>

#include <QCoreApplication>
#include <QString>

namespace tcv::profiles {
namespace {

std::string translated(const char *text)
{
    return QCoreApplication::translate("QObject", text).toStdString();
}

bool is_taken(const std::vector<std::string> &names, const std::string &candidate)
{
    return std::find(names.begin(), names.end(), candidate) != names.end();
}

// The name without the copy word and a number after it, wherever the word stands. A translated
// word is used as pattern text; one that is no valid pattern leaves the name as it is.
std::string base_name(const std::string &name, const std::string &copy_word)
{
    try {
        const std::regex pattern("(\\s+)?" + copy_word + "(\\s+\\d+)?", std::regex::ECMAScript);
        return std::regex_replace(name, pattern, "");
    } catch (const std::regex_error &) {
        return name;
    }
}

} // namespace

std::string make_new_umbrella_name(const std::vector<std::string> &names, bool default_name)
{
    if (default_name || names.empty())
        return translated("Default Profile");
    const QString pattern = QCoreApplication::translate("QObject", "Profile %1");
    for (unsigned long long n = 1;; ++n) {
        auto candidate = pattern.arg(n).toStdString();
        if (!is_taken(names, candidate))
            return candidate;
    }
}

std::string make_copy_name(const std::vector<std::string> &names, const std::string &name)
{
    const std::string copy_word = translated("copy");
    const std::string base = base_name(name, copy_word);
    if (!is_taken(names, base))
        return base;
    const std::string with_word = base + " " + copy_word;
    if (!is_taken(names, with_word))
        return with_word;
    for (unsigned long long n = 1;; ++n) {
        auto candidate = with_word + " " + std::to_string(n);
        if (!is_taken(names, candidate))
            return candidate;
    }
}

} // namespace tcv::profiles
