// The element types that layouts and owners can place, by type name.
#include <functional>
#include <map>

#include "render/feedback/bar_elements.h"
#include "render/feedback/layout_view.h"
#include "render/feedback/movie_element.h"
#include "render/feedback/pixmap_element.h"
#include "render/feedback/text_element.h"

namespace {

using maker_t = std::function<std::unique_ptr<CElementImp>(const QRect &)>;

template <typename T>
maker_t maker()
{
    return [](const QRect &geometry) { return std::make_unique<T>(geometry); };
}

const std::map<std::string, maker_t> &typeTable()
{
    // Names compare exactly; "placcard" is spelled with a double c.
    static const std::map<std::string, maker_t> table{
        {"rectangle", maker<CElementImp>()}, {"placcard", maker<CElementImp>()},
        {"pixmap", maker<CPixmapElement>()}, {"movie", maker<CMovieElement>()},
        {"bar", maker<CBarElement>()},       {"gbar", maker<CGBarElement>()},
        {"sbar", maker<CSBarElement>()},     {"text", maker<CTextElement>()}};
    return table;
}

} // namespace

std::shared_ptr<FeedbackViewElement> createLayoutElement(const std::string &type,
                                                         FeedbackCodes::elementId_t id,
                                                         const QRect &geometry)
{
    const auto &table = typeTable();
    const auto it = table.find(type);
    if (it == table.end())
        return nullptr;
    auto wrapper = std::make_shared<FeedbackViewElement>(id, it->second(geometry));
    CElementImp *element = wrapper->element();
    FeedbackViewElement *view = wrapper.get();
    QObject::connect(element, &CElementImp::invalidated, view, &FeedbackViewElement::onInvalidated);
    QObject::connect(element, &CElementImp::innerInvalidated, view,
                     [view](bool repaint) { emit view->innerInvalidated(view->id(), repaint); });
    QObject::connect(element, &CElementImp::animationStarted, view,
                     [view](QString animation) { emit view->animationStarted(view->id(), animation); });
    QObject::connect(element, &CElementImp::animationCompleted, view,
                     [view](bool finished, QString animation) {
                         emit view->animationCompleted(finished, view->id(), animation);
                     });
    return wrapper;
}
