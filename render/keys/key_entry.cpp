#include "render/keys/key_entry.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "actions/core/action0.h"
#include "render/keys/configuration.h"
#include "render/keys/image_layers.h"
#include "render/keys/still_image_layers.h"
#include "render/keys/title_layers.h"

namespace KeysComposer {

namespace {

constexpr unsigned never_skipped = 10;

bool is_visible(LayerStatus status)
{
    return status == LayerStatus::Visible || status == LayerStatus::VisibleDynamic;
}

// Whether images drawn under the transform land on whole device pixels. There the smoothing hints
// change no pixel but cost several times the plain copy, so they are only set where they matter.
bool pixel_aligned(const QTransform &transform, double ratio)
{
    if (transform.type() > QTransform::TxTranslate)
        return false;
    const auto whole = [](double v) { return v == std::floor(v); };
    return whole(transform.dx() * ratio) && whole(transform.dy() * ratio);
}

void set_hints(QPainter &painter, bool aligned, bool clipped)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !aligned);
    painter.setRenderHint(QPainter::Antialiasing, !aligned || clipped); // clipped: smooth rounded corners
}

} // namespace

KeyEntry::KeyEntry(std::size_t key, int state, QImage slice, LayerContext context, std::weak_ptr<TCVAction0> action,
                   std::uint64_t serial)
    : m_key(key), m_state(state), m_slice(std::move(slice)), m_context(context), m_action(std::move(action)),
      m_serial(serial)
{
    build(!m_action.expired());
    evaluate(true);
}

KeyEntry::~KeyEntry()
{
    // Last first: the bottom layers go before the ones painted over them.
    while (!m_layers.empty())
        m_layers.pop_back();
}

void KeyEntry::build(bool withAction)
{
    const Configuration &c = *m_context.config;
    auto add = [&]<typename L>(bool wanted, std::type_identity<L>) {
        if (wanted)
            m_layers.push_back(std::make_unique<L>(m_key, m_state, m_slice, m_context));
    };
    using std::type_identity;
    if (!withAction) {
        add(true, type_identity<StillOverlayImageLayer>{});
        add(true, type_identity<RawImageLayer>{});
        return;
    }
    add(!c.has(NoStillOverlay), type_identity<StillOverlayImageLayer>{});
    add(!c.has(NoDynOverlay), type_identity<DynOverlayImageLayer>{});
    add(!c.has(NoDynTitles), type_identity<DynSystemTitleLayer>{});
    add(!c.has(NoStillImages), type_identity<SystemImageLayer>{});
    add(!c.has(NoStillTitles), type_identity<CustomTitleLayer>{});
    add(!c.has(NoDynTitles), type_identity<DynTitleLayer>{});
    add(!c.has(NoStillTitles), type_identity<DefaultTitleLayer>{});
    add(!c.has(NoStillImages), type_identity<CustomImageLayer>{});
    add(!c.has(NoDynImage), type_identity<DynImageLayer>{});
    add(!c.has(NoStillImages), type_identity<DefaultImageLayer>{});
    add(true, type_identity<RawImageLayer>{});
}

void KeyEntry::markAllEmpty()
{
    for (auto &layer : m_layers)
        layer->setStatus(LayerStatus::Empty);
}

void KeyEntry::evaluate(bool full)
{
    const std::shared_ptr<TCVAction0> action = m_action.lock();
    if (!action) {
        markAllEmpty();
        return;
    }
    for (auto &layer : m_layers) {
        const LayerStatus status = layer->status();
        if (full || status == LayerStatus::Unevaluated)
            layer->setStatus((layer->prepare(*action) & ShowsContent) ? LayerStatus::Available : LayerStatus::Empty);
        else if (status == LayerStatus::Hidden)
            layer->setStatus(LayerStatus::Available);
    }
}

std::uint32_t KeyEntry::resolve()
{
    const std::shared_ptr<TCVAction0> action = m_action.lock();
    if (!action) {
        markAllEmpty();
        return 0;
    }
    std::uint32_t hidden = 0;
    std::uint32_t vacated = 0;
    std::uint32_t answer = 0;
    for (auto &layer : m_layers) {
        const std::uint32_t bit = layer_bit(layer->id());
        const LayerStatus status = layer->status();
        if (hidden & bit) {
            layer->setStatus(LayerStatus::Hidden);
        } else if (is_visible(status)) {
            hidden |= layer->occludes();
            answer |= ShowsContent;
        } else if (status == LayerStatus::Available || (status == LayerStatus::Hidden && (vacated & bit))) {
            const std::uint32_t f = layer->refresh(*action);
            if (f & ShowsContent) {
                layer->setStatus((f & LookAgain) ? LayerStatus::VisibleDynamic : LayerStatus::Visible);
                hidden |= layer->occludes();
                answer |= f;
            } else {
                layer->setStatus((f & LookAgain) ? LayerStatus::Available : LayerStatus::Empty);
                vacated |= layer->occludes();
            }
        }
    }
    return answer;
}

int KeyEntry::paint(QImage &target, BitSet<unsigned> mask, int frame)
{
    const Configuration &c = *m_context.config;
    QPainter painter(&target);

    QTransform base;
    if (mask.test(ScaledImage) && c.keySize.width() > 0 && c.keySize.height() > 0) {
        const QPointF centre(c.canvasSize.width() / 2.0, c.canvasSize.height() / 2.0);
        base.translate(centre.x(), centre.y());
        base.scale(static_cast<double>(c.scaledSize.width()) / c.keySize.width(),
                   static_cast<double>(c.scaledSize.height()) / c.keySize.height());
        base.translate(-centre.x(), -centre.y());
    }
    const auto centred = [&](QSize area) {
        return QTransform::fromTranslate((c.canvasSize.width() - area.width()) / 2.0,
                                         (c.canvasSize.height() - area.height()) / 2.0) *
               base;
    };
    const QTransform imageTransform = centred(c.keySize);
    const bool titleInKeyArea = c.titleSize == c.keySize;
    const QTransform titleTransform = titleInKeyArea ? imageTransform : centred(c.titleSize);

    const double ratio = target.devicePixelRatio();
    const bool imageAligned = pixel_aligned(imageTransform, ratio);
    const bool titleAligned = pixel_aligned(titleTransform, ratio);

    bool clipped = false;
    if ((mask.test(RoundedClip) || c.has(RoundedCorners)) && c.cornerRadius > 0) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(c.keySize)), c.cornerRadius, c.cornerRadius,
                               Qt::AbsoluteSize);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setTransform(imageTransform);
        painter.setClipPath(outline, Qt::ReplaceClip);
        clipped = true;
    }

    int current = frame;
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        Layer &layer = **it;
        const LayerStatus status = layer.status();
        if (!is_visible(status))
            continue;
        if (status == LayerStatus::VisibleDynamic)
            layer.setStatus(LayerStatus::Available);
        const unsigned category = layer.category();
        if (category != never_skipped && mask.test(category))
            continue;
        if (layer.isTitle()) {
            painter.setTransform(titleTransform);
            painter.setClipping(clipped && titleInKeyArea);
            set_hints(painter, titleAligned, clipped && titleInKeyArea);
        } else {
            painter.setTransform(imageTransform);
            painter.setClipping(clipped);
            set_hints(painter, imageAligned, clipped);
        }
        if (layer.hasDeferredWork())
            current = layer.draw(painter, mask.test(FirstFrame) ? 0 : current);
        else
            layer.draw(painter, -1);
    }
    return current < 1 ? 0 : current;
}

Layer *KeyEntry::find(std::uint32_t id) const
{
    for (const auto &layer : m_layers)
        if (layer->id() == id)
            return layer.get();
    return nullptr;
}

} // namespace KeysComposer
