#pragma once
// One assigned key of a keys composer: the action shown, its state, the key's slice of the
// device background and the stack of layers built from the action. The entry resolves which
// layers are visible and paints them; the composer calls it under its mutex.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "render/keys/bit_set.h"
#include "render/keys/layer.h"

class TCVAction0;

namespace KeysComposer {

class KeyEntry {
public:
    // Render-mask bits.
    enum MaskBit : unsigned {
        FirstFrame = 1,     // animated layers show their first frame
        RoundedClip = 2,    // clip the image area to the rounded key outline
        ScaledImage = 3,    // scale the image area from keySize to scaledSize (pressed look)
    };

    // Builds the stack for the action (none: an empty key) and evaluates every layer.
    KeyEntry(std::size_t key, int state, QImage slice, LayerContext context, std::weak_ptr<TCVAction0> action,
             std::uint64_t serial);
    ~KeyEntry();
    KeyEntry(const KeyEntry &) = delete;
    KeyEntry &operator=(const KeyEntry &) = delete;

    // Full: every layer is prepared again. Partial: hidden layers become available and only
    // unevaluated ones are prepared.
    void evaluate(bool full);
    // Decides which layers show now. Bit 0: something is visible; bit 1: a layer that became
    // visible in this pass is dynamic.
    std::uint32_t resolve();
    // Paints the visible layers, bottom first, onto the target; the frame index shown.
    int paint(QImage &target, BitSet<unsigned> mask, int frame);

    // The first layer with the id, or null.
    Layer *find(std::uint32_t id) const;
    const std::vector<std::unique_ptr<Layer>> &layers() const noexcept { return m_layers; }

    std::size_t key() const noexcept { return m_key; }
    int state() const noexcept { return m_state; }
    std::uint64_t serial() const noexcept { return m_serial; }
    const QImage &slice() const noexcept { return m_slice; }
    bool actionAlive() const noexcept { return !m_action.expired(); }

    // The paint flags a render with an empty mask uses (the pressed look, for one).
    unsigned paintFlags() const noexcept { return m_paintFlags; }
    void setPaintFlags(unsigned flags) noexcept { m_paintFlags = flags; }

private:
    void build(bool withAction);
    void markAllEmpty();

    std::size_t m_key;
    int m_state;
    QImage m_slice;
    LayerContext m_context;
    std::weak_ptr<TCVAction0> m_action;
    std::vector<std::unique_ptr<Layer>> m_layers; // stack order, top first
    std::uint64_t m_serial;
    unsigned m_paintFlags = 0;
};

} // namespace KeysComposer
