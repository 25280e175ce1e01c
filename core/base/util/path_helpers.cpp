#include "core/base/util/path_helpers.h"

#include <vector>

namespace fs = std::filesystem;

fs::path strip_trailing_separators(const fs::path &path)
{
    if (path.empty())
        return {};
    std::vector<fs::path> elements(path.begin(), path.end());
    while (elements.size() > 1 && elements.back().empty())
        elements.pop_back();
    fs::path result;
    for (const auto &element : elements)
        result /= element;
    return result;
}

namespace zeroconf {

bool same_path(const fs::path &a, const fs::path &b, bool lexical_only)
{
    auto ia = a.begin();
    auto ib = b.begin();
    fs::path prefix_a;
    fs::path prefix_b;
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        prefix_a /= *ia;
        prefix_b /= *ib;
        if (*ia == *ib)
            continue;
        if (lexical_only)
            return false;
        std::error_code ec;
        if (!fs::equivalent(prefix_a, prefix_b, ec) || ec)
            return false;
    }
    return ia == a.end() && ib == b.end();
}

} // namespace zeroconf
