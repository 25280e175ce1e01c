#pragma once
// The image layers whose content is an image held in memory: the raw image, the images an action
// draws at run time (dynamic image and overlay) and the short feedback image laid over a key.

#include "render/keys/layer.h"

namespace KeysComposer {

// Bottom of every stack; nothing fills it yet, so it shows only once given an image.
class RawImageLayer : public Layer {
public:
    RawImageLayer(std::size_t key, int state, QImage slice, LayerContext context);

    std::uint32_t prepare(const TCVAction0 &action) override;
    std::uint32_t occludes() const override;
    std::uint32_t refresh(const TCVAction0 &action) override;
    int draw(QPainter &painter, int frame) override;

private:
    QImage m_image;
};

// The image an action draws itself at run time; asked for again on every render.
class DynImageLayer : public Layer {
public:
    DynImageLayer(std::size_t key, int state, QImage slice, LayerContext context);

    std::uint32_t prepare(const TCVAction0 &action) override;
    std::uint32_t occludes() const override;
    std::uint32_t refresh(const TCVAction0 &action) override;
    int draw(QPainter &painter, int frame) override;

private:
    QImage m_image;
};

// An image an action lays over its key at run time.
class DynOverlayImageLayer : public Layer {
public:
    DynOverlayImageLayer(std::size_t key, int state, QImage slice, LayerContext context);

    std::uint32_t prepare(const TCVAction0 &action) override;
    std::uint32_t occludes() const override;
    std::uint32_t refresh(const TCVAction0 &action) override;
    int draw(QPainter &painter, int frame) override;

private:
    QImage m_image;
};

// A feedback image shown on top of the key until it expires or is replaced.
class StillOverlayImageLayer : public Layer {
public:
    StillOverlayImageLayer(std::size_t key, int state, QImage slice, LayerContext context);

    // The image and the time it goes away (`never` to keep it until replaced).
    void setImage(QImage image, SteadyTime expiry);

    bool hasDeferredWork() const override;
    std::uint32_t prepare(const TCVAction0 &action) override;
    std::uint32_t occludes() const override;
    std::uint32_t refresh(const TCVAction0 &action) override;
    int draw(QPainter &painter, int frame) override;
    DeferredOutcome processDeferred(SteadyTime now) override;

private:
    QImage m_image;
    SteadyTime m_expiry = never;
};

} // namespace KeysComposer
