#include "render/feedback/json_variant.h"

#include <QString>
#include <QVariantList>

#include <nlohmann/json.hpp>

namespace {

QString utf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariantMap objectToMap(const nlohmann::json &value)
{
    QVariantMap map;
    for (auto it = value.begin(); it != value.end(); ++it) {
        QVariant converted = jsonToVariant(it.value());
        if (converted.isValid())
            map.insert(utf8(it.key()), std::move(converted));
    }
    return map;
}

} // namespace

QVariant jsonToVariant(const nlohmann::json &value)
{
    using type = nlohmann::json::value_t;
    switch (value.type()) {
    case type::null:
        return QVariant::fromValue(nullptr);
    case type::object:
        return objectToMap(value);
    case type::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const auto &element : value) {
            QVariant converted = jsonToVariant(element);
            if (converted.isValid())
                list.append(std::move(converted));
        }
        return list;
    }
    case type::string:
        return utf8(value.get_ref<const std::string &>());
    case type::boolean:
        return value.get<bool>();
    case type::number_integer:
        return QVariant::fromValue(static_cast<qlonglong>(value.get<std::int64_t>()));
    case type::number_unsigned:
        return QVariant::fromValue(static_cast<qulonglong>(value.get<std::uint64_t>()));
    case type::number_float:
        return value.get<double>();
    case type::binary:
    case type::discarded:
        break;
    }
    return {};
}

QVariantMap jsonObjectToVariantMap(const nlohmann::json &value)
{
    return value.is_object() ? objectToMap(value) : QVariantMap();
}
