#pragma once
// The keys composer: turns the actions placed on the keys of one key grid into key images.
//
// Each assigned key has a stack of layers built from its action (images, titles, overlays, a
// temporary system image). A render resolves which layers show and paints them, bottom to top,
// at the configured size, format and pixel ratio; or, configured for lazy images, answers with an
// identity and a provider that paints when the consumer really needs the pixels.
//
// A composer configured as threaded runs a thread of its own (named "CKeysComposer") and a pool
// of decoding workers. The thread paints nothing: it starts the decoding of animated files, plays
// their frames, expires feedback images and announces the keys whose image changed through
// `animate`. The owner asks for that work with `requestProcessing` (after it has rendered the keys
// of an `animate` signal, or after an image refresh) and pauses it with `pauseProcessing`.
//
// All operations but setBackgroundImage take the composer mutex; `animate` is emitted with it held,
// so receivers must connect queued.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QThread>

#include "core/model/dom/title_style.h"
#include "core/base/util/thread_pool.h"
#include "render/keys/bit_set.h"
#include "render/keys/configuration.h"
#include "devices/hw/image_job.h"
#include "render/keys/layer.h"
#include "render/keys/waker.h"

class TCVAction0;

namespace KeysComposer {
class KeyEntry;
}

class CKeysComposer : public QThread {
    Q_OBJECT
public:
    using Configuration = KeysComposer::Configuration;
    template <typename Word>
    using BitSet = KeysComposer::BitSet<Word>;

    // The two low bits of the thread state word.
    enum ThreadState : std::uint64_t {
        Stopped = 0,    // the thread ends at its next dispatch
        Processing = 1, // the next dispatch runs the processing pass
        Idle = 2,       // the next dispatch only delivers
        Timed = 3,      // the next dispatch keeps the wake-up time and only delivers
    };
    static constexpr std::uint64_t Starting = 0x8000; // set while the thread starts

    static constexpr std::size_t keyLimit = 1024;

    // The image a key shows now is named by the composer's generation and the key's version (the
    // serial of its layer stack); both 0 while the composer is unconfigured or the key unassigned.
    struct ImageVersion {
        std::uint64_t generation = 0;
        std::uint64_t version = 0;
        friend bool operator==(const ImageVersion &, const ImageVersion &) = default;
    };

    explicit CKeysComposer(QObject *parent = nullptr);
    ~CKeysComposer() override;

    // Applies a configuration: every key is emptied (earlier identities become stale) and the
    // thread and pool start when the configuration is threaded and they do not run yet.
    void configure(const Configuration &configuration);
    // The device background sliced per key: `origins` hold each key's top-left corner and
    // `keyUnit` the size of one key, both in the image's pixels. Takes no lock: call it on the
    // thread that calls assign.
    void setBackgroundImage(const QImage &image, const std::vector<QPoint> &origins, QSize keyUnit);
    // Builds the key's stack from the action (none: an empty key) in the state (-1: the action's
    // current one). Indices from keyLimit on are refused with a warning.
    void assign(std::size_t key, std::shared_ptr<TCVAction0> action, int state);
    // Shows the image on top of the key for the duration in ms (0: until replaced).
    bool setKeyImage(std::size_t key, const QImage &image, std::uint64_t duration);
    // Makes the file the source of the key's system image layer; empty removes it.
    bool find_layer(std::size_t key, const std::string &path);
    // Forces the title style of every title layer of the key, until the key is assigned again.
    bool update_layers(std::size_t key, const tcv::TitleStyle &style);
    // The key's image now, or its identity and a provider. An empty mask uses the key's own
    // paint flags.
    KeysComposer::KeyImage render(std::size_t key, BitSet<unsigned int> mask);
    // Paints the key image an identity names; the blank image for a stale identity.
    QImage imageFor(const KeysComposer::ImageIdentity &identity);

    // Asks the thread for a processing pass (frames, expiries, decoding jobs). Nothing happens
    // while the composer is unconfigured or runs no thread.
    void requestProcessing();
    // Lets the thread go idle after its current wait; work it follows stays where it is.
    void pauseProcessing();
    // The paint flags a render with an empty mask uses for the key (12: the pressed look). False
    // while the composer is unconfigured or the key unassigned.
    bool setPaintFlags(std::size_t key, unsigned int flags);
    ImageVersion imageVersion(std::size_t key) const;
    Configuration configuration() const;
    bool isConfigured() const;
    std::uint64_t threadState() const noexcept { return m_threadState.load(); }

signals:
    void animate(std::vector<KeysComposer::AnimateIdentity> animatics);

protected:
    void run() override;

private:
    struct ProviderAnchor;

    KeysComposer::KeyEntry *entry(std::size_t key) const;
    QImage canvasFor(const KeysComposer::KeyEntry &entry) const;
    QImage sliceFor(std::size_t key, bool withAction) const;
    KeysComposer::LayerContext layerContext();
    bool configured() const noexcept { return m_config.has(KeysComposer::Configured); }

    // The thread's steps, all with the composer mutex held.
    void scanJobs();
    void processingPass();
    void deliver();

    mutable std::mutex m_mutex;
    Configuration m_config;
    std::uint64_t m_generation = 0;
    std::vector<std::unique_ptr<KeysComposer::KeyEntry>> m_keys;
    // Per key: the decoding jobs the thread follows, layer id -> job status.
    std::vector<std::map<std::uint32_t, std::uint32_t>> m_jobs;
    QImage m_deviceBackground;
    std::vector<QPoint> m_deviceOrigins;

    std::atomic<std::uint64_t> m_threadState{Idle};
    KeysComposer::Waker m_waker;
    std::vector<KeysComposer::AnimateIdentity> m_delivery;
    KeysComposer::SteadyTime m_wakeup = KeysComposer::never;
    orv::threads::pool m_pool;
    std::shared_ptr<ProviderAnchor> m_anchor;
};
