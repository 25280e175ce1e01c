#pragma once
// JSON values as Qt variant trees. A JSON null becomes a variant holding a null pointer, so that
// it stays distinguishable from an absent value.

#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json_fwd.hpp>

QVariant jsonToVariant(const nlohmann::json &value);
// The map of a JSON object; an empty map for any other JSON value.
QVariantMap jsonObjectToVariantMap(const nlohmann::json &value);
