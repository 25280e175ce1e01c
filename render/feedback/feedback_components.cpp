// Layout cache and the component operations of the feedback composer.
#include "render/feedback/feedback_composer.h"

#include <map>

#include <QMutexLocker>

#include "core/base/logging/logging.h"

namespace {

constexpr const char *kLogModule = "FeedbackComposer";

// Shared by every composer of the process and used from the owner's thread only.
std::map<std::string, FeedbackLayout> &layoutCache()
{
    static std::map<std::string, FeedbackLayout> cache;
    return cache;
}

const FeedbackLayout *cachedLayout(const std::string &key)
{
    const auto &cache = layoutCache();
    const auto it = cache.find(key);
    return it == cache.end() ? nullptr : &it->second;
}

void logMessage(const char *function, const std::string &message)
{
    logging::log(logging::default_level(), kLogModule, function, logging::msg_type::text, "{}",
                 message);
}

// A poked property merged with the layout item's own value of it: maps are merged key by key
// (keys only the default has are not added), and a null asks for the default.
QVariant mergeVariantDefaults(const QVariant &value, const QVariant &fallback)
{
    const bool valueIsMap = value.isValid() && value.metaType().id() == QMetaType::QVariantMap;
    const bool fallbackIsMap =
        fallback.isValid() && fallback.metaType().id() == QMetaType::QVariantMap;
    if (valueIsMap && fallbackIsMap) {
        const QVariantMap values = value.toMap();
        const QVariantMap defaults = fallback.toMap();
        QVariantMap merged;
        for (auto it = values.begin(); it != values.end(); ++it)
            merged.insert(it.key(), mergeVariantDefaults(it.value(), defaults.value(it.key())));
        return merged;
    }
    if (valueIsMap)
        return value;
    if (value.isValid() && value.metaType().id() == QMetaType::Nullptr && fallback.isValid())
        return fallback;
    return value;
}

} // namespace

// ---- exception ------------------------------------------------------------------------------

CFeedbackComposer::CException::CException(const component_t &component, const std::string &itemKey,
                                          const CLayout::item_t *item, elementId_t other,
                                          error_t error, const std::string &shortMessage)
    : std::runtime_error(shortMessage), m_error(error)
{
    std::string text = "in layout '" + component.layoutId + "' ";
    text += "of plug-in '" + component.path.stem().string() + "' ";
    text += "element '" + itemKey + "' ";
    text += shortMessage.empty() ? std::string("failed") : shortMessage;
    switch (error) {
    case eExists:
        text += ": duplicate element name";
        break;
    case eNotFound:
        text += ": element not found";
        break;
    case eOverlap: {
        text += ": element overlaps with ";
        std::string owner;
        for (const auto &[key, entry] : component.elements) {
            if (entry.first == other) {
                owner = key;
                break;
            }
        }
        text += owner.empty() ? std::string("existing element ") : "element '" + owner + "' ";
        text += "[failed geometry: (";
        if (item && item->rect) {
            text += std::to_string(item->rect->left()) + "," + std::to_string(item->rect->top());
            if (item->rect->width() >= 0 && item->rect->height() >= 0)
                text += " - " + std::to_string(item->rect->width()) + "x"
                        + std::to_string(item->rect->height());
        }
        text += ")";
        if (item && item->zOrder)
            text += ", zOrder: " + std::to_string(*item->zOrder);
        text += "]";
        break;
    }
    case eInvalidImage:
        text += ": invalid image or file not found";
        break;
    case eMisused:
        text += ": entity misused or does not exist";
        break;
    case eNonsense:
        text += ": nonsense value";
        break;
    default:
        text += " due to the internal failure";
        break;
    }
    m_message = std::move(text);
}

// ---- layout cache ---------------------------------------------------------------------------

std::pair<std::string, CFeedbackComposer::error_t>
CFeedbackComposer::loadLayout(const QVariantMap &document, const std::string &name,
                              const QRect &bounds)
{
    CLayout layout(name);
    const error_t read = layout.deserializeLayout(document, bounds);
    std::string key = name.empty() ? layout.id : name;
    if (read != eSuccess)
        return {key, eNonsense};
    auto &cache = layoutCache();
    if (cache.contains(key))
        return {key, eExists};
    cache.emplace(key, std::move(layout));
    return {key, eSuccess};
}

CFeedbackComposer::error_t CFeedbackComposer::unloadLayout(const std::string &key, bool force)
{
    auto &cache = layoutCache();
    const auto it = cache.find(key);
    if (it == cache.end())
        return eNotFound;
    // A layout cached under its id (no name) is protected.
    if (it->second.name.empty() && !force)
        return eMisused;
    cache.erase(it);
    return eSuccess;
}

bool CFeedbackComposer::isLayoutLoaded(const std::string &key)
{
    return cachedLayout(key) != nullptr;
}

std::string CFeedbackComposer::describeValue(const QVariant &value)
{
    return describeFeedbackValue(value);
}

// ---- components -----------------------------------------------------------------------------

void CFeedbackComposer::releaseIds(component_t &component)
{
    for (const auto &[key, entry] : component.elements) {
        // An id that the view no longer has was given back or never placed; returning it again
        // could hand one id to two elements.
        if (m_view->removeElement(entry.first) == eSuccess)
            m_freeIds.insert(entry.first);
    }
    component.elements.clear();
}

std::tuple<CFeedbackComposer::component_t, CFeedbackComposer::error_t>
CFeedbackComposer::defineLayoutComponent(const std::string &layoutKey,
                                         const std::filesystem::path &path, const QPoint &position,
                                         zOrder_t zOrder)
{
    if (zOrder < 1)
        return {component_t{}, eNonsense};
    const CLayout *layout = cachedLayout(layoutKey);
    if (!layout)
        return {component_t{}, eNotFound};
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return {component_t{}, eNoView};

    m_view->hold();
    component_t component;
    component.layoutKey = layout->name.empty() ? layout->id : layout->name;
    component.layoutId = layout->id;
    component.path = path;
    component.position = position;
    component.zOrder = zOrder;
    QRect bounds;
    error_t result = eSuccess;
    try {
        for (const auto &[key, item] : layout->items) {
            const elementId_t id = allocateLocked();
            component.elements[key] = {id, item.enabled.value_or(true)};
            const QRect rect = item.rect.value_or(QRect()).translated(position);
            const auto [other, added] = m_view->addElement(id, item.type.c_str(), rect,
                                                           zOrder + item.zOrder.value_or(0));
            if (added != eSuccess) {
                // The id never reached the view: it goes straight back to the pool.
                component.elements.erase(key);
                m_freeIds.insert(id);
                throw CException(component, key, &item, other, added, "cannot be defined");
            }
            const QString base = QString::fromStdString(path.string());
            m_view->setElementProperty(id, base, "basepath");
            for (auto it = item.properties.begin(); it != item.properties.end(); ++it) {
                const std::string name = it.key().toStdString();
                const error_t set = m_view->setElementProperty(id, it.value(), name);
                if (set != eSuccess)
                    throw CException(component, key, &item, 0, set,
                                     "cannot set property '" + name + "' to "
                                         + describeValue(it.value()));
            }
            if (item.value.isValid()) {
                const error_t set = m_view->setElementValue(id, item.value);
                if (set != eSuccess)
                    throw CException(component, key, &item, 0, set,
                                     "cannot set initial value to " + describeValue(item.value));
                m_view->setElementProperty(id, item.value, "default");
            }
            m_view->enableElement(id, item.enabled.value_or(true));
            bounds = bounds.united(rect);
        }
        m_view->invalidate(bounds);
        component.boundingRect = bounds.translated(-position);
    } catch (const CException &e) {
        releaseIds(component);
        logMessage(__PRETTY_FUNCTION__,
                   logging::string_printf("Layout instantiation failed: %s", e.what()));
        result = e.error();
    } catch (...) {
        releaseIds(component);
        logMessage(__PRETTY_FUNCTION__,
                   logging::string_printf(
                       "Layout instantiation of '%s' failed due to the internal failure",
                       layoutKey.c_str()));
        result = eMisused;
    }
    m_view->release();
    return {std::move(component), result};
}

CFeedbackComposer::error_t CFeedbackComposer::pokeLayoutComponent(component_t &component,
                                                                  const QVariantMap &changes)
{
    const CLayout *layout = cachedLayout(component.layoutKey);
    if (!layout)
        return eNotFound;
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    m_view->hold();
    error_t result = eSuccess;
    try {
        for (const auto &change : layout->deserializeComponent(changes)) {
            const auto entry = component.elements.find(change.key);
            if (entry == component.elements.end())
                continue;
            const elementId_t id = entry->second.first;
            const CLayout::item_t &original = layout->items.at(change.key);
            if (change.rect) {
                const auto [other, moved] =
                    m_view->moveElement(id, change.rect->topLeft() + component.position);
                if (moved != eSuccess)
                    throw CException(component, change.key, &change, other, moved, "cannot move");
            }
            if (change.zOrder) {
                const auto [other, reordered] =
                    m_view->reorderElement(id, component.zOrder + *change.zOrder);
                if (reordered != eSuccess)
                    throw CException(component, change.key, &change, other, reordered,
                                     "cannot reorder");
            }
            for (auto it = change.properties.begin(); it != change.properties.end(); ++it) {
                const std::string name = it.key().toStdString();
                const QVariant merged =
                    mergeVariantDefaults(it.value(), original.properties.value(it.key()));
                const error_t set = m_view->setElementProperty(id, merged, name);
                if (set != eSuccess)
                    throw CException(component, change.key, &change, 0, set,
                                     "cannot set property '" + name + "'");
            }
            if (change.value.isValid()) {
                const error_t set = m_view->setElementValue(id, change.value);
                if (set != eSuccess)
                    throw CException(component, change.key, &change, 0, set, "cannot set value");
            }
            if (change.enabled) {
                entry->second.second = *change.enabled;
                if (!component.hidden) {
                    const error_t set = m_view->enableElement(id, *change.enabled);
                    if (set != eSuccess)
                        throw CException(component, change.key, &change, 0, set,
                                         "cannot enable/disable");
                }
            }
            if (change.animate.isValid()) {
                const error_t set = m_view->setElementProperty(id, change.animate, "animate");
                if (set != eSuccess)
                    throw CException(component, change.key, &change, 0, set, "cannot animate");
            }
        }
    } catch (const CException &e) {
        logMessage(__PRETTY_FUNCTION__,
                   logging::string_printf("Layout component failed: %s", e.what()));
        result = e.error();
    } catch (...) {
        logMessage(__PRETTY_FUNCTION__,
                   logging::string_printf(
                       "Layout component of '%s' failed due to the internal failure",
                       component.layoutKey.c_str()));
        result = eMisused;
    }
    m_view->release();
    return result;
}

CFeedbackComposer::error_t CFeedbackComposer::reloadLayoutComponent(component_t &component)
{
    const CLayout *layout = cachedLayout(component.layoutKey);
    if (!layout)
        return eNotFound;
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    m_view->hold();
    releaseIds(component);
    const QString base = QString::fromStdString(component.path.string());
    for (const auto &[key, item] : layout->items) {
        const elementId_t id = allocateLocked();
        const bool enabled = item.enabled.value_or(true);
        component.elements[key] = {id, enabled};
        const QRect rect = item.rect.value_or(QRect()).translated(component.position);
        const error_t added = m_view->addElement(id, item.type.c_str(), rect,
                                                 component.zOrder + item.zOrder.value_or(0))
                                  .second;
        if (added != eSuccess) {
            component.elements.erase(key);
            m_freeIds.insert(id);
            releaseIds(component);
            m_view->release();
            return added;
        }
        m_view->setElementProperty(id, base, "basepath");
        for (auto it = item.properties.begin(); it != item.properties.end(); ++it)
            m_view->setElementProperty(id, it.value(), it.key().toStdString());
        if (item.value.isValid())
            m_view->setElementValue(id, item.value);
        m_view->enableElement(id, enabled && !component.hidden);
    }
    m_view->invalidate(component.boundingRect.translated(component.position));
    m_view->release();
    return eSuccess;
}

CFeedbackComposer::error_t CFeedbackComposer::hideLayoutComponent(component_t &component,
                                                                  bool hide)
{
    if (!cachedLayout(component.layoutKey))
        return eNotFound;
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    if (component.hidden == hide)
        return eNothingToDo;
    m_view->hold();
    component.hidden = hide;
    error_t result = eSuccess;
    for (const auto &[key, entry] : component.elements) {
        result = m_view->enableElement(entry.first, entry.second && !hide);
        if (result != eSuccess)
            break;
    }
    m_view->release();
    return result;
}

CFeedbackComposer::error_t CFeedbackComposer::removeLayoutComponent(component_t &component)
{
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    m_view->hold();
    for (const auto &[key, entry] : component.elements) {
        if (m_view->removeElement(entry.first) == eSuccess)
            m_freeIds.insert(entry.first);
    }
    m_view->release();
    return eSuccess;
}

CFeedbackComposer::error_t CFeedbackComposer::setLayoutComponentProperty(
    component_t &component, const std::string &elementName, const QVariant &value,
    const std::string &property)
{
    const auto entry = component.elements.find(elementName);
    if (entry == component.elements.end())
        return eNotFound;
    if (property == "enabled") {
        entry->second.second = value.toBool();
        if (!component.hidden)
            return enableElement(entry->second.first, entry->second.second);
        return eSuccess;
    }
    QMutexLocker locker(&m_lock);
    if (!m_view)
        return eNoView;
    const error_t result = m_view->setElementProperty(entry->second.first, value, property);
    scheduleLocked();
    return result;
}

std::string CFeedbackComposer::layoutComponentElementAt(component_t &component,
                                                        const QPoint &point)
{
    elementId_t hit = 0;
    bool found = false;
    {
        QMutexLocker locker(&m_lock);
        if (!m_view)
            return {};
        const auto &elements = m_view->elements();
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
            const CElementImp *imp = it->second->element();
            if (imp->isEnabled() && imp->geometry().contains(point)) {
                hit = it->first.second;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return {};
    for (const auto &[key, entry] : component.elements) {
        if (entry.first == hit)
            return key;
    }
    return {};
}
