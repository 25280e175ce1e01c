#include "render/keys/layer.h"

#include <QPainter>

#include "core/base/util/key_image.h"
#include "render/keys/configuration.h"

namespace KeysComposer {

Layer::Layer(std::uint32_t id, std::size_t key, int state, QImage slice, LayerContext context)
    : m_id(id), m_key(key), m_state(state), m_slice(std::move(slice)), m_context(context)
{
}

Layer::~Layer() = default;

bool Layer::hasDeferredWork() const
{
    return false;
}

int Layer::currentFrame() const
{
    return -1;
}

DeferredState Layer::deferredState() const
{
    return DeferredState::Ready;
}

DeferredOutcome Layer::processDeferred(SteadyTime)
{
    return {};
}

void Layer::resetDeferred() {}

bool Layer::isTitle() const noexcept
{
    switch (m_id) {
    case DynSystemTitle:
    case DynTitle:
    case CustomTitle:
    case DefaultTitle:
        return true;
    default:
        return false;
    }
}

unsigned Layer::category() const noexcept
{
    switch (m_id) {
    case DynOverlayImage:
        return 4;
    case StillOverlayImage:
        return 5;
    case DynSystemTitle:
    case DynTitle:
        return 6;
    case CustomTitle:
    case DefaultTitle:
        return 7;
    case DynImage:
        return 8;
    case SystemImage:
    case CustomImage:
    case DefaultImage:
        return 9;
    default:
        return 10;
    }
}

QSize Layer::keyPixelSize() const
{
    return pixel_size(config().keySize, config().devicePixelRatio);
}

QImage Layer::fitToKey(QImage image) const
{
    const QSize size = keyPixelSize();
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(config().devicePixelRatio);
    return paintable(std::move(image));
}

QImage Layer::paintable(QImage image)
{
    // Other formats leave the painter on its generic per-span path, which for keys of more than
    // 95 rows even hands each paint to worker threads.
    const QImage::Format fast = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (!image.isNull() && image.format() != fast)
        image.convertTo(fast);
    return image;
}

QImage Layer::withOutline(const QImage &image)
{
    QImage result = tcv::image::outline_layer(image, QColor(30, 30, 30, 180), 1);
    if (result.isNull())
        return image;
    {
        QPainter painter(&result);
        painter.drawImage(QPointF(0, 0), image);
    }
    return paintable(std::move(result));
}

} // namespace KeysComposer
