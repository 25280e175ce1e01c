#include "render/feedback/layout.h"

#include <stdexcept>

#include <QString>
#include <QVariantList>

#include "core/base/logging/logging.h"

namespace {

constexpr const char *kLogModule = "FeedbackComposerLayout";

std::string text(const QVariant &value)
{
    return value.toString().toStdString();
}

[[noreturn]] void reject(const std::string &message)
{
    throw std::runtime_error(message);
}

void logFailure(const char *function, const std::string &message)
{
    logging::log(logging::default_level(), kLogModule, function, logging::msg_type::text, "{}",
                 message);
}

} // namespace

FeedbackLayout::error_t FeedbackLayout::deserializeLayout(const QVariantMap &document,
                                                          const QRect &bounds)
{
    try {
        id = text(document.value(QStringLiteral("id")));
        if (id.empty())
            reject("layout has no ID");
        const QVariant itemsValue = document.value(QStringLiteral("items"));
        const QVariantList list = itemsValue.metaType().id() == QMetaType::QVariantList
                                      ? itemsValue.toList()
                                      : QVariantList();
        if (list.isEmpty())
            reject("layout has no items: " + id);

        QRect bbox;
        for (const QVariant &entry : list) {
            const QVariantMap map = entry.metaType().id() == QMetaType::QVariantMap
                                        ? entry.toMap()
                                        : QVariantMap();
            if (map.isEmpty())
                reject("malformed item definition in layout: " + id);
            item_t item;
            item.key = text(map.value(QStringLiteral("key")));
            if (item.key.empty())
                reject("item has no 'key' in layout: " + id);
            if (items.contains(item.key))
                reject("redefined item '" + item.key + "' in layout: " + id);
            item.type = text(map.value(QStringLiteral("type")));
            if (item.type.empty())
                reject("item '" + item.key + "' has no 'type' in layout: " + id);

            const QVariant rectValue = map.value(QStringLiteral("rect"));
            const QVariantList rect = rectValue.metaType().id() == QMetaType::QVariantList
                                          ? rectValue.toList()
                                          : QVariantList();
            if (rect.size() != 4)
                reject("invalid or missing geometry of item '" + item.key + "' in layout: " + id);
            const int x = rect[0].toInt(), y = rect[1].toInt();
            const int w = rect[2].toInt(), h = rect[3].toInt();
            if (w < 1 || h < 1)
                reject("invalid geometry of item '" + item.key + "' in layout: " + id);
            item.rect = QRect(x, y, w, h);
            bbox = bbox.united(*item.rect);

            const int z = map.value(QStringLiteral("zOrder")).toInt();
            if (static_cast<unsigned>(z) > 699u)
                reject("invalid zOrder value of item '" + item.key + "' in layout: " + id);
            item.zOrder = z;
            item.enabled = map.contains(QStringLiteral("enabled"))
                               ? map.value(QStringLiteral("enabled")).toBool()
                               : true;
            item.value = map.value(QStringLiteral("value"));

            static const QStringList reserved = {"key",     "type", "rect",    "zOrder", "enabled",
                                                 "value",   "pt",   "animate", "default"};
            for (auto it = map.begin(); it != map.end(); ++it) {
                if (!reserved.contains(it.key()))
                    item.properties.insert(it.key(), it.value());
            }
            items.emplace(item.key, std::move(item));
        }

        const QRect limits = bounds.adjusted(-1, -1, 1, 1);
        if (!(bbox.left() > limits.left() && bbox.top() > limits.top()
              && bbox.right() < limits.right() && bbox.bottom() < limits.bottom()))
            reject("invalid geometry, items out of bbox in layout: " + id);
        return eSuccess;
    } catch (const std::runtime_error &e) {
        logFailure(__PRETTY_FUNCTION__, logging::string_printf("RT ERROR: %s", e.what()));
    } catch (...) {
        logFailure(__PRETTY_FUNCTION__, "INTERNAL FAILURE");
    }
    return eNonsense;
}

std::vector<FeedbackLayout::item_t>
FeedbackLayout::deserializeComponent(const QVariantMap &changes) const
{
    std::vector<item_t> result;
    try {
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            const std::string key = it.key().toStdString();
            if (!items.contains(key))
                continue;
            item_t item;
            item.key = key;
            const QVariant &change = it.value();
            const int type = change.metaType().id();
            if (type == QMetaType::Bool) {
                item.enabled = change.toBool();
            } else if (type == QMetaType::QVariantMap) {
                const QVariantMap map = change.toMap();
                for (auto entry = map.begin(); entry != map.end(); ++entry) {
                    const QString &name = entry.key();
                    const QVariant &value = entry.value();
                    if (name == u"pt") {
                        if (value.metaType().id() == QMetaType::QVariantList) {
                            const QVariantList pt = value.toList();
                            if (pt.size() == 2)
                                item.rect = QRect(pt[0].toInt(), pt[1].toInt(), -1, -1);
                        }
                    } else if (name == u"zOrder") {
                        item.zOrder = value.toInt();
                    } else if (name == u"enabled") {
                        item.enabled = value.toBool();
                    } else if (name == u"value") {
                        item.value = value;
                    } else if (name == u"animate") {
                        item.animate = value;
                    } else if (name != u"key" && name != u"type" && name != u"rect") {
                        item.properties.insert(name, value);
                    }
                }
            } else {
                item.value = change;
            }
            result.push_back(std::move(item));
        }
    } catch (const std::runtime_error &e) {
        logFailure(__PRETTY_FUNCTION__, logging::string_printf("RT ERROR: %s", e.what()));
        result.clear();
    } catch (...) {
        logFailure(__PRETTY_FUNCTION__, "INTERNAL FAILURE");
        result.clear();
    }
    return result;
}

std::string describeFeedbackValue(const QVariant &value)
{
    if (!value.isValid())
        return "(none)";
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? "'true' (bool)" : "'false' (bool)";
    case QMetaType::LongLong:
        return "'" + std::to_string(value.toLongLong()) + "' (int)";
    case QMetaType::ULongLong:
        return "'" + std::to_string(value.toULongLong()) + "' (int)";
    case QMetaType::Double:
    case QMetaType::Float:
        return "'" + QString::number(value.toDouble(), 'f', 6).toStdString() + "' (real)";
    case QMetaType::QVariantMap:
        return "(map)";
    case QMetaType::QVariantList:
        return "(list)";
    case QMetaType::QString:
        return "'" + value.toString().toStdString() + "' (string)";
    case QMetaType::Nullptr:
        return "(null)";
    default:
        return "(unknown: " + std::to_string(value.metaType().id()) + ")";
    }
}
