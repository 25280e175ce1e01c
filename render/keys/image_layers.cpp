#include "render/keys/image_layers.h"

#include <QPainter>

#include "actions/core/action0.h"
#include "render/keys/configuration.h"

namespace KeysComposer {

namespace {

int scale_for(const Configuration &config)
{
    return config.has(HighResolution) ? 2 : 1;
}

int target_for(const Configuration &config)
{
    return config.has(DeviceTarget) ? 1 : 0;
}

int draw_image(QPainter &painter, const QImage &image)
{
    painter.drawImage(QPointF(0, 0), image);
    return 0;
}

} // namespace

// ----- Raw -----

RawImageLayer::RawImageLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : Layer(RawImage, key, state, std::move(slice), context)
{
}

std::uint32_t RawImageLayer::prepare(const TCVAction0 &)
{
    return ShowsContent;
}

std::uint32_t RawImageLayer::occludes() const
{
    return 0;
}

std::uint32_t RawImageLayer::refresh(const TCVAction0 &)
{
    return m_image.isNull() ? 0u : std::uint32_t{ShowsContent};
}

int RawImageLayer::draw(QPainter &painter, int)
{
    return draw_image(painter, m_image);
}

// ----- Dynamic image -----

DynImageLayer::DynImageLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : Layer(DynImage, key, state, std::move(slice), context)
{
}

std::uint32_t DynImageLayer::prepare(const TCVAction0 &)
{
    return ShowsContent | LookAgain;
}

std::uint32_t DynImageLayer::occludes() const
{
    return layer_bit(DefaultImage);
}

std::uint32_t DynImageLayer::refresh(const TCVAction0 &action)
{
    m_image = QImage();
    QImage image;
    if (!action.dynamicImage(image, scale_for(config()), target_for(config()), stateIndex()) || image.isNull())
        return LookAgain;
    image = fitToKey(std::move(image));
    if (config().has(OutlineBuiltins) && !action.isPluginAction())
        image = withOutline(image);
    m_image = std::move(image);
    return ShowsContent | LookAgain;
}

int DynImageLayer::draw(QPainter &painter, int)
{
    return draw_image(painter, m_image);
}

// ----- Dynamic overlay -----

DynOverlayImageLayer::DynOverlayImageLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : Layer(DynOverlayImage, key, state, std::move(slice), context)
{
}

std::uint32_t DynOverlayImageLayer::prepare(const TCVAction0 &)
{
    return ShowsContent | LookAgain;
}

std::uint32_t DynOverlayImageLayer::occludes() const
{
    return 0;
}

std::uint32_t DynOverlayImageLayer::refresh(const TCVAction0 &action)
{
    m_image = QImage();
    QImage image;
    if (!action.overlayImage(image, scale_for(config()), target_for(config())) || image.isNull())
        return LookAgain;
    m_image = fitToKey(std::move(image));
    return ShowsContent | LookAgain;
}

int DynOverlayImageLayer::draw(QPainter &painter, int)
{
    return draw_image(painter, m_image);
}

// ----- Still overlay -----

StillOverlayImageLayer::StillOverlayImageLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : Layer(StillOverlayImage, key, state, std::move(slice), context)
{
}

void StillOverlayImageLayer::setImage(QImage image, SteadyTime expiry)
{
    m_image = std::move(image);
    m_expiry = expiry;
}

bool StillOverlayImageLayer::hasDeferredWork() const
{
    return m_expiry != never;
}

std::uint32_t StillOverlayImageLayer::prepare(const TCVAction0 &)
{
    if (m_image.isNull())
        return 0;
    m_image = fitToKey(std::move(m_image));
    return ShowsContent;
}

std::uint32_t StillOverlayImageLayer::occludes() const
{
    return layer_bit(DynOverlayImage);
}

std::uint32_t StillOverlayImageLayer::refresh(const TCVAction0 &)
{
    // An image past its time never shows again, even where no thread clears it (composers
    // without a thread of their own, or a thread the owner has not asked to run).
    if (m_image.isNull() || (m_expiry != never && m_expiry <= std::chrono::steady_clock::now()))
        return LookAgain;
    return ShowsContent | LookAgain;
}

int StillOverlayImageLayer::draw(QPainter &painter, int)
{
    return draw_image(painter, m_image);
}

DeferredOutcome StillOverlayImageLayer::processDeferred(SteadyTime now)
{
    if (m_expiry == never)
        return {};
    if (m_expiry <= now) {
        m_expiry = never;
        m_image = QImage();
        setStatus(LayerStatus::Available);
        return AnimateIdentity{keyIndex(), true};
    }
    return m_expiry;
}

} // namespace KeysComposer
