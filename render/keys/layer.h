#pragma once
// One layer of a key's image stack. The composer resolves which layers are visible and paints
// them bottom to top; each layer loads its content from the key's action and may have timed or
// background work that the composer's thread follows.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <variant>

#include <QImage>

#include "devices/hw/image_job.h"

class QPainter;
class TCVAction0;

namespace orv::threads {
class pool;
}

namespace KeysComposer {

struct Configuration;
class Waker;

using SteadyTime = std::chrono::steady_clock::time_point;
// "Never" for expiries, frame times and wake-ups.
inline constexpr SteadyTime never = SteadyTime::max();

enum class LayerStatus : std::uint32_t {
    Unevaluated = 0, // not evaluated since the last change
    Available = 1,   // has or may have content; refresh decides at the next render
    Visible = 2,
    VisibleDynamic = 3, // back to Available after each paint
    Hidden = 4,         // hidden by a visible layer above it
    Empty = 5,
};

enum class DeferredState : std::int32_t { Ready = 0, Requested = 1, Running = 2, Finished = 3, Cancelling = 4 };

// Layer ids; a layer's occlusion set holds ids as bits (1 << id).
enum LayerId : std::uint32_t {
    DynOverlayImage = 1,
    StillOverlayImage = 2,
    DynSystemTitle = 3,
    SystemImage = 4,
    DynTitle = 5,
    CustomTitle = 6,
    DefaultTitle = 7,
    DynImage = 8,
    CustomImage = 9,
    DefaultImage = 10,
    RawImage = 11,
};

constexpr std::uint32_t layer_bit(std::uint32_t id) noexcept { return 1u << id; }

// Flags answered by prepare and refresh.
enum LayerAnswer : std::uint32_t {
    ShowsContent = 0x1, // prepare: can show something; refresh: visible now
    LookAgain = 0x2,    // prepare: look at every render; refresh: check again next time
};

// A decoding job started by a layer: its id and job status (2 running).
struct PendingJob {
    std::uint32_t layer = 0;
    std::uint32_t status = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// What a layer's timed work asks of the composer's thread: nothing, a wake-up time, a key to
// deliver, or a job to follow.
using DeferredOutcome = std::variant<std::monostate, SteadyTime, AnimateIdentity, PendingJob>;

// The composer's parts that every layer of an entry shares.
struct LayerContext {
    const Configuration *config = nullptr;
    orv::threads::pool *pool = nullptr;
    Waker *waker = nullptr;
};

class Layer {
public:
    Layer(std::uint32_t id, std::size_t key, int state, QImage slice, LayerContext context);
    virtual ~Layer();
    Layer(const Layer &) = delete;
    Layer &operator=(const Layer &) = delete;

    // ----- Virtual operations, in their fixed order -----

    // The layer has timed or deferred work for the thread, or animation frames.
    virtual bool hasDeferredWork() const;
    // (Re)loads the content from the action; LayerAnswer bits.
    virtual std::uint32_t prepare(const TCVAction0 &action) = 0;
    // The ids, as bits, of the layers it hides while visible.
    virtual std::uint32_t occludes() const = 0;
    // Checks the content before a paint; LayerAnswer bits.
    virtual std::uint32_t refresh(const TCVAction0 &action) = 0;
    // Paints at (0, 0); the frame drawn, 0 without frames, -1 when the asked frame does not exist.
    virtual int draw(QPainter &painter, int frame) = 0;
    virtual int currentFrame() const;
    virtual DeferredState deferredState() const;
    // Advances timed work; called by the composer's thread under the composer mutex.
    virtual DeferredOutcome processDeferred(SteadyTime now);
    // Forgets a finished job.
    virtual void resetDeferred();

    // ----- Fixed properties -----

    std::uint32_t id() const noexcept { return m_id; }
    std::size_t keyIndex() const noexcept { return m_key; }
    int stateIndex() const noexcept { return m_state; }
    LayerStatus status() const noexcept { return m_status; }
    void setStatus(LayerStatus status) noexcept { m_status = status; }

    // Title layers paint in the title area, image layers in the image area.
    bool isTitle() const noexcept;
    // The render-mask bit that skips the layer; 10 for the raw image, which no mask skips.
    unsigned category() const noexcept;

protected:
    const Configuration &config() const noexcept { return *m_context.config; }
    const LayerContext &context() const noexcept { return m_context; }
    const QImage &slice() const noexcept { return m_slice; }
    // The key's image area in device pixels.
    QSize keyPixelSize() const;
    // The image at the key's pixel size (stretched when it differs) with the configured ratio.
    QImage fitToKey(QImage image) const;
    // The image in the pixel format the painter blends fastest (premultiplied when it has alpha).
    static QImage paintable(QImage image);
    // The image drawn over a dark outline of its own shape (built-in actions' icons).
    static QImage withOutline(const QImage &image);

private:
    std::uint32_t m_id;
    std::size_t m_key;
    int m_state;
    QImage m_slice;
    LayerContext m_context;
    LayerStatus m_status = LayerStatus::Unevaluated;
};

} // namespace KeysComposer
