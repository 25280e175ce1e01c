#pragma once
// The image layers that load a file: the system image (a temporary picture or animation the
// composer sets), the user's image of the state and the action definition's default image.
// Animated files in a threaded composer show their first frame at once; a decoding job on the
// composer's pool reads the rest, and the composer's thread then plays them.

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "render/keys/bit_set.h"
#include "render/keys/layer.h"

namespace KeysComposer {

class StillImageLayer : public Layer {
public:
    struct Frame {
        QImage image;
        int delay = -1; // ms; -1 for a still frame
    };

    StillImageLayer(std::uint32_t id, std::size_t key, int state, QImage slice, LayerContext context);
    ~StillImageLayer() override;

    // Replaces the file the layer shows; empty lets the action name it again at the next prepare.
    void setSourcePath(std::string path) { m_sourcePath = std::move(path); }
    const std::string &storedSourcePath() const noexcept { return m_sourcePath; }
    // Stops a decoding job that runs (it ends between two frames) and waits for it; whatever it
    // decoded is dropped.
    void cancelJob();

    bool hasDeferredWork() const override;
    std::uint32_t prepare(const TCVAction0 &action) override;
    std::uint32_t refresh(const TCVAction0 &action) override;
    int draw(QPainter &painter, int frame) override;
    int currentFrame() const override;
    DeferredState deferredState() const override;
    DeferredOutcome processDeferred(SteadyTime now) override;
    void resetDeferred() override;

    // The file this kind of layer shows for the action; empty for none.
    virtual std::string sourcePath(const TCVAction0 &action) const = 0;
    // Adjusts a still image after loading.
    virtual QImage postProcess(QImage image, const TCVAction0 &action) const;

    std::size_t frameCount() const noexcept { return m_frames.size(); }
    int loopCount() const noexcept { return m_loopCount; }
    const Frame &frame(std::size_t index) const { return m_frames.at(index); }

private:
    // The decoding job, run on a pool worker without the composer mutex. It touches only
    // m_decoded and m_state and wakes the composer's thread when it ends.
    BitSet<unsigned> decodeRemainingFrames(const std::string &path, QSize pixelSize, double ratio);

    std::string m_sourcePath;
    std::vector<Frame> m_frames;
    int m_loopCount = -1;
    std::future<BitSet<unsigned>> m_job;
    std::atomic<DeferredState> m_state{DeferredState::Ready};
    int m_currentFrame = 0;
    SteadyTime m_nextFrameTime = never;
    // Frames 1... decoded by the job; handed over to m_frames once the composer's thread has
    // seen the job finish (the atomic state orders the hand-over).
    std::vector<Frame> m_decoded;
};

// A temporary picture or animation that covers the key's own images; set only by the composer.
class SystemImageLayer : public StillImageLayer {
public:
    SystemImageLayer(std::size_t key, int state, QImage slice, LayerContext context);
    std::uint32_t occludes() const override;
    std::string sourcePath(const TCVAction0 &action) const override;
};

// The user's image of the layer's state.
class CustomImageLayer : public StillImageLayer {
public:
    CustomImageLayer(std::size_t key, int state, QImage slice, LayerContext context);
    std::uint32_t occludes() const override;
    std::string sourcePath(const TCVAction0 &action) const override;
};

// The action definition's image of the state (of state 0 when the state has none).
class DefaultImageLayer : public StillImageLayer {
public:
    DefaultImageLayer(std::size_t key, int state, QImage slice, LayerContext context);
    std::uint32_t occludes() const override;
    std::string sourcePath(const TCVAction0 &action) const override;
    QImage postProcess(QImage image, const TCVAction0 &action) const override;
};

} // namespace KeysComposer
