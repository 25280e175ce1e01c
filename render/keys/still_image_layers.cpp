#include "render/keys/still_image_layers.h"

#include <algorithm>
#include <stdexcept>

#include <QImageReader>
#include <QPainter>

#include "actions/core/action0.h"
#include "core/base/util/thread_pool.h"
#include "render/keys/configuration.h"
#include "render/keys/waker.h"

namespace KeysComposer {

namespace {

constexpr int shortest_frame_delay = 25; // ms; faster frames are shown at this pace

int frame_delay(const QImageReader &reader)
{
    return std::max(reader.nextImageDelay(), shortest_frame_delay);
}

void open_reader(QImageReader &reader, const std::string &path)
{
    reader.setDecideFormatFromContent(true);
    reader.setFileName(QString::fromStdString(path));
}

} // namespace

StillImageLayer::StillImageLayer(std::uint32_t id, std::size_t key, int state, QImage slice, LayerContext context)
    : Layer(id, key, state, std::move(slice), context)
{
}

StillImageLayer::~StillImageLayer()
{
    cancelJob();
}

void StillImageLayer::cancelJob()
{
    if (m_job.valid()) {
        DeferredState running = DeferredState::Running;
        m_state.compare_exchange_strong(running, DeferredState::Cancelling);
        // Also waits for a job that already ended but may still be waking the thread.
        m_job.wait();
        m_job = {};
    }
    m_decoded.clear();
    m_state.store(DeferredState::Ready);
}

bool StillImageLayer::hasDeferredWork() const
{
    switch (m_state.load()) {
    case DeferredState::Requested:
    case DeferredState::Running:
    case DeferredState::Finished:
        return true;
    case DeferredState::Cancelling:
        return false;
    case DeferredState::Ready:
    default:
        return m_frames.size() >= 2;
    }
}

std::uint32_t StillImageLayer::prepare(const TCVAction0 &action)
{
    cancelJob();
    m_frames.clear();
    m_currentFrame = 0;
    m_loopCount = -1;
    m_nextFrameTime = never;

    if (m_sourcePath.empty())
        m_sourcePath = sourcePath(action);
    if (m_sourcePath.empty())
        return 0;

    QImageReader reader;
    open_reader(reader, m_sourcePath);
    if (!reader.canRead())
        return 0;
    const int count = reader.imageCount();
    if (count < 1)
        return 0;
    reader.setScaledSize(keyPixelSize());
    QImage image = paintable(reader.read());
    if (image.isNull())
        return 0;
    image.setDevicePixelRatio(config().devicePixelRatio);

    if (config().has(Threaded) && reader.supportsAnimation() && count != 1) {
        const int delay = frame_delay(reader);
        m_frames.reserve(static_cast<std::size_t>(count));
        m_loopCount = reader.loopCount();
        m_state.store(DeferredState::Requested);
        m_frames.push_back({std::move(image), delay});
    } else {
        if (!reader.supportsAnimation())
            image = postProcess(std::move(image), action);
        m_frames.push_back({std::move(image), -1});
    }
    return ShowsContent;
}

std::uint32_t StillImageLayer::refresh(const TCVAction0 &)
{
    return m_frames.empty() ? 0u : std::uint32_t{ShowsContent};
}

int StillImageLayer::draw(QPainter &painter, int frame)
{
    const int index = frame < 0 ? m_currentFrame : frame;
    if (index < 0 || static_cast<std::size_t>(index) >= m_frames.size())
        return -1;
    painter.drawImage(QPointF(0, 0), m_frames[static_cast<std::size_t>(index)].image);
    return index;
}

int StillImageLayer::currentFrame() const
{
    return m_currentFrame;
}

DeferredState StillImageLayer::deferredState() const
{
    return m_state.load();
}

DeferredOutcome StillImageLayer::processDeferred(SteadyTime now)
{
    switch (m_state.load()) {
    case DeferredState::Requested: {
        orv::threads::pool *pool = context().pool;
        m_state.store(DeferredState::Running);
        try {
            if (!pool)
                throw std::runtime_error("no decoding pool");
            m_job = pool->enqueue([this, path = m_sourcePath, size = keyPixelSize(),
                                   ratio = config().devicePixelRatio] {
                return decodeRemainingFrames(path, size, ratio);
            });
        } catch (const std::exception &) {
            // The pool is stopping: the layer keeps showing its first frame.
            m_state.store(DeferredState::Ready);
            return {};
        }
        return PendingJob{id(), 2};
    }
    case DeferredState::Ready:
        break;
    default:
        return {};
    }

    if (m_frames.size() < 2)
        return {};
    if (m_nextFrameTime == never) {
        const int delay = m_frames[static_cast<std::size_t>(m_currentFrame)].delay;
        m_nextFrameTime = now + std::chrono::milliseconds(std::max(delay, 0));
        return m_nextFrameTime;
    }
    if (m_nextFrameTime > now)
        return m_nextFrameTime;

    const bool last = static_cast<std::size_t>(m_currentFrame) + 1 == m_frames.size();
    if (last) {
        if (m_loopCount > 0)
            --m_loopCount;
        if (m_loopCount == 0)
            return {}; // played out: stays on the last frame
    }
    m_currentFrame = (m_currentFrame + 1) % static_cast<int>(m_frames.size());
    m_nextFrameTime = never;
    return AnimateIdentity{keyIndex(), false};
}

void StillImageLayer::resetDeferred()
{
    DeferredState finished = DeferredState::Finished;
    if (!m_state.compare_exchange_strong(finished, DeferredState::Ready))
        return;
    std::move(m_decoded.begin(), m_decoded.end(), std::back_inserter(m_frames));
    m_decoded.clear();
    m_frames.shrink_to_fit();
}

QImage StillImageLayer::postProcess(QImage image, const TCVAction0 &) const
{
    return image;
}

BitSet<unsigned> StillImageLayer::decodeRemainingFrames(const std::string &path, QSize pixelSize, double ratio)
{
    std::vector<Frame> decoded;
    QImageReader reader;
    open_reader(reader, path);
    if (reader.canRead() && reader.supportsAnimation()) {
        const int count = reader.imageCount();
        reader.setScaledSize(pixelSize);
        if (!reader.read().isNull()) { // the first frame, already shown
            for (int i = 1; i < count; ++i) {
                if (m_state.load() == DeferredState::Cancelling)
                    break;
                QImage image = paintable(reader.read());
                if (image.isNull())
                    break;
                image.setDevicePixelRatio(ratio);
                decoded.push_back({std::move(image), frame_delay(reader)});
            }
        }
    }
    decoded.shrink_to_fit();
    const bool animated = !decoded.empty(); // with the first frame: two or more
    Waker *waker = context().waker;
    m_decoded = std::move(decoded);
    m_state.store(animated ? DeferredState::Finished : DeferredState::Ready);
    if (waker)
        waker->wake();
    return BitSet<unsigned>(1);
}

// ----- The three kinds -----

SystemImageLayer::SystemImageLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : StillImageLayer(SystemImage, key, state, std::move(slice), context)
{
}

std::uint32_t SystemImageLayer::occludes() const
{
    return layer_bit(DynImage) | layer_bit(CustomImage) | layer_bit(DefaultImage);
}

std::string SystemImageLayer::sourcePath(const TCVAction0 &) const
{
    return {};
}

CustomImageLayer::CustomImageLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : StillImageLayer(CustomImage, key, state, std::move(slice), context)
{
}

std::uint32_t CustomImageLayer::occludes() const
{
    return layer_bit(DynImage) | layer_bit(DefaultImage);
}

std::string CustomImageLayer::sourcePath(const TCVAction0 &action) const
{
    return action.stateImagePath(stateIndex());
}

DefaultImageLayer::DefaultImageLayer(std::size_t key, int state, QImage slice, LayerContext context)
    : StillImageLayer(DefaultImage, key, state, std::move(slice), context)
{
}

std::uint32_t DefaultImageLayer::occludes() const
{
    return 0;
}

std::string DefaultImageLayer::sourcePath(const TCVAction0 &action) const
{
    const int state = stateIndex();
    if (state < 0 || state >= action.stateCount(true))
        return {};
    const auto &states = action.definition().States;
    const auto index = static_cast<std::size_t>(state);
    std::string base = index < states.size() ? states[index].Image : std::string();
    if (base.empty() && state != 0 && !states.empty())
        base = states.front().Image;
    return TCVAction0::resolveImagePath(base, config().has(HighResolution), true);
}

QImage DefaultImageLayer::postProcess(QImage image, const TCVAction0 &action) const
{
    if (config().has(OutlineBuiltins) && !action.isPluginAction())
        return withOutline(image);
    return image;
}

} // namespace KeysComposer
