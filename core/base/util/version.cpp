#include "core/base/util/version.h"

#include <QString>
#include <QVersionNumber>

namespace tcv {
namespace {

QVersionNumber read_version(std::string_view text)
{
    return QVersionNumber::fromString(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

} // namespace

std::optional<Version> parse_version(std::string_view text)
{
    const QVersionNumber number = read_version(text);
    if (number.isNull())
        return std::nullopt;
    auto segment = [&](qsizetype i) { return std::uint32_t(number.segmentAt(i)); };
    return Version{segment(0), segment(1), segment(2), segment(3)};
}

int compare_versions(std::string_view a, std::string_view b)
{
    const int order = QVersionNumber::compare(read_version(a).normalized(),
                                              read_version(b).normalized());
    return (order > 0) - (order < 0);
}

} // namespace tcv
