#include "render/keys/keys_composer.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>

#include "actions/core/action0.h"
#include "core/base/logging/logging.h"
#include "render/keys/image_layers.h"
#include "render/keys/key_entry.h"
#include "render/keys/still_image_layers.h"
#include "render/keys/title_layers.h"

using namespace KeysComposer;

// Providers may outlive the composer (a device's queue can still hold a job when the key grid
// goes away); they reach it only through this anchor, which the destructor detaches first.
struct CKeysComposer::ProviderAnchor {
    std::mutex mutex;
    CKeysComposer *composer = nullptr;
    QImage blank; // answered once the composer is gone
};

namespace {

constexpr int pool_priority = 3;
constexpr unsigned max_pool_workers = 8;

QImage filled_image(QSize logical, const Configuration &c, const QColor &fill, Qt::GlobalColor fallback)
{
    QImage image(pixel_size(logical, c.devicePixelRatio), c.imageFormat);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(c.devicePixelRatio);
    if (fill.isValid())
        image.fill(fill);
    else
        image.fill(fallback);
    return image;
}

SteadyTime expiry_after(std::uint64_t duration)
{
    if (duration == 0)
        return never;
    const auto now = std::chrono::steady_clock::now();
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(never - now).count();
    if (duration >= static_cast<std::uint64_t>(room))
        return never;
    return now + std::chrono::milliseconds(static_cast<std::int64_t>(duration));
}

} // namespace

CKeysComposer::CKeysComposer(QObject *parent)
    : QThread(parent), m_config(Configuration::defaults()), m_pool("CKeysComposer-pool", pool_priority),
      m_anchor(std::make_shared<ProviderAnchor>())
{
    setObjectName(QStringLiteral("CKeysComposer"));
    qRegisterMetaType<std::vector<KeysComposer::AnimateIdentity>>();
    m_anchor->composer = this;
}

CKeysComposer::~CKeysComposer()
{
    {
        // Providers take the anchor before the composer mutex, so it is never taken the other way.
        std::lock_guard guard(m_anchor->mutex);
        m_anchor->composer = nullptr;
        m_anchor->blank = m_config.blankImage;
    }
    {
        std::lock_guard lock(m_mutex);
        m_keys.clear(); // layers with a running decoding job cancel it and wait
        m_jobs.clear();
        m_threadState.store(Stopped);
    }
    if (isRunning()) {
        m_waker.wake();
        wait();
    }
    {
        // The thread left its loop holding this lock (it may have done so before the check
        // above); taking it once more orders everything the thread did before the members go.
        // QThread::wait alone is invisible to ThreadSanitizer, which does not see inside Qt.
        std::lock_guard lock(m_mutex);
    }
    m_pool.stop();
}

LayerContext CKeysComposer::layerContext()
{
    return LayerContext{&m_config, &m_pool, &m_waker};
}

KeyEntry *CKeysComposer::entry(std::size_t key) const
{
    return key < m_keys.size() ? m_keys[key].get() : nullptr;
}

QImage CKeysComposer::canvasFor(const KeyEntry &entry) const
{
    // Painting detaches the copy, so the slice and the background stay as they are.
    return entry.slice().isNull() ? m_config.backgroundImage : entry.slice();
}

void CKeysComposer::configure(const Configuration &configuration)
{
    std::unique_lock lock(m_mutex);
    m_threadState.store(Idle);
    ++m_generation;
    m_keys.clear();
    m_jobs.clear();

    m_config = configuration;
    m_config.flags |= Configured;
    if (m_config.titleSize.width() < 0 || m_config.titleSize.height() < 0)
        m_config.titleSize = m_config.keySize;
    if (m_config.backgroundImage.isNull())
        m_config.backgroundImage = filled_image(m_config.canvasSize, m_config, m_config.backgroundColor, Qt::black);
    else
        m_config.backgroundImage = m_config.backgroundImage.convertToFormat(m_config.imageFormat);
    if (m_config.blankImage.isNull())
        m_config.blankImage = filled_image(m_config.canvasSize, m_config, m_config.blankColor, Qt::transparent);

    if (m_config.has(Threaded) && !isRunning()) {
        m_threadState.fetch_or(Starting);
        m_pool.start(std::clamp(std::thread::hardware_concurrency(), 1u, max_pool_workers));
        start(QThread::InheritPriority);
        lock.unlock();
        while (m_threadState.load() & Starting)
            QThread::yieldCurrentThread();
    }
}

void CKeysComposer::setBackgroundImage(const QImage &image, const std::vector<QPoint> &origins, QSize keyUnit)
{
    m_deviceBackground = QImage();
    m_deviceOrigins.clear();
    // A key unit of 0 would scale by infinity.
    if (!configured() || image.isNull() || origins.empty() || keyUnit.width() <= 0 || keyUnit.height() <= 0)
        return;
    // Slices are cut at the canvas's pixel size, so they paint 1:1 at any pixel ratio.
    const QSize canvas = pixel_size(m_config.canvasSize, m_config.devicePixelRatio);
    const double fx = static_cast<double>(canvas.width()) / keyUnit.width();
    const double fy = static_cast<double>(canvas.height()) / keyUnit.height();
    m_deviceBackground = image.scaled(static_cast<int>(image.width() * fx), static_cast<int>(image.height() * fy),
                                      Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_deviceOrigins.reserve(origins.size());
    for (const QPoint &origin : origins)
        m_deviceOrigins.emplace_back(static_cast<int>(origin.x() * fx), static_cast<int>(origin.y() * fy));
}

QImage CKeysComposer::sliceFor(std::size_t key, bool withAction) const
{
    if ((withAction && !m_config.has(BackgroundUnderActions)) || m_deviceBackground.isNull() ||
        key >= m_deviceOrigins.size())
        return QImage();
    const QSize size = pixel_size(m_config.canvasSize, m_config.devicePixelRatio);
    QImage slice = m_deviceBackground.copy(QRect(m_deviceOrigins[key], size));
    slice.convertTo(m_config.imageFormat);
    slice.setDevicePixelRatio(m_config.devicePixelRatio);
    return slice;
}

void CKeysComposer::assign(std::size_t key, std::shared_ptr<TCVAction0> action, int state)
{
    if (key >= keyLimit) {
        logging::log(1, "CKeysComposer", __PRETTY_FUNCTION__, logging::msg_type::text, "Invalid key index: {}", key);
        return;
    }
    std::lock_guard lock(m_mutex);
    if (!configured())
        return;
    if (m_keys.size() <= key)
        m_keys.resize(key + 1);
    m_jobs.resize(m_keys.size());
    m_jobs[key].clear();

    int shown = 0;
    if (action) {
        if (state < 0)
            state = action->currentState();
        shown = (state < 0 || state >= std::max(action->stateCount(false), 1)) ? 0 : state;
    }
    const std::unique_ptr<KeyEntry> &old = m_keys[key];
    const std::uint64_t serial = old ? old->serial() + 1 : 1;
    const unsigned paintFlags = old ? old->paintFlags() : 0;
    auto created = std::make_unique<KeyEntry>(key, shown, sliceFor(key, action != nullptr), layerContext(),
                                              std::weak_ptr<TCVAction0>(action), serial);
    created->setPaintFlags(paintFlags);
    m_keys[key] = std::move(created); // the old entry goes now, its layers last first
}

bool CKeysComposer::setKeyImage(std::size_t key, const QImage &image, std::uint64_t duration)
{
    std::lock_guard lock(m_mutex);
    KeyEntry *e = configured() ? entry(key) : nullptr;
    auto *overlay = e ? static_cast<StillOverlayImageLayer *>(e->find(StillOverlayImage)) : nullptr;
    if (!overlay)
        return false;
    overlay->setImage(image, expiry_after(duration));
    overlay->setStatus(LayerStatus::Unevaluated);
    e->evaluate(false);
    return true;
}

bool CKeysComposer::find_layer(std::size_t key, const std::string &path)
{
    std::lock_guard lock(m_mutex);
    KeyEntry *e = configured() ? entry(key) : nullptr;
    auto *layer = e ? static_cast<StillImageLayer *>(e->find(SystemImage)) : nullptr;
    if (!layer)
        return false;
    layer->cancelJob();
    layer->setSourcePath(path);
    layer->setStatus(LayerStatus::Unevaluated);
    e->evaluate(false);
    return true;
}

bool CKeysComposer::update_layers(std::size_t key, const tcv::TitleStyle &style)
{
    std::lock_guard lock(m_mutex);
    KeyEntry *e = configured() ? entry(key) : nullptr;
    if (!e)
        return false;
    bool taken = false;
    for (const auto &layer : e->layers()) {
        if (auto *title = dynamic_cast<TextLayer *>(layer.get())) {
            title->overrideStyle(style);
            taken = true;
        }
    }
    if (taken)
        e->evaluate(false);
    return taken;
}

KeyImage CKeysComposer::render(std::size_t key, BitSet<unsigned int> mask)
{
    std::lock_guard lock(m_mutex);
    KeyImage answer;
    KeyEntry *e = configured() ? entry(key) : nullptr;
    if (!e) {
        answer.image = m_config.blankImage.copy();
        return answer;
    }
    if (mask.none())
        mask = BitSet<unsigned int>(e->paintFlags());
    answer.identity = ImageIdentity{key, 0, e->serial(), m_generation};

    const std::uint32_t shown = e->resolve();
    if (!(shown & ShowsContent)) {
        answer.image = e->slice().isNull() ? m_config.blankImage : e->slice();
    } else if (m_config.has(LazyImages) && mask.none() && !(shown & LookAgain) && m_generation != 0) {
        for (const auto &layer : e->layers()) {
            if (layer->status() == LayerStatus::Visible && layer->hasDeferredWork() && layer->currentFrame() >= 0) {
                answer.identity.frame = layer->currentFrame();
                break;
            }
        }
    } else {
        answer.identity.generation = 0;
        answer.image = canvasFor(*e);
        answer.identity.frame = e->paint(answer.image, mask, -1);
    }

    if (answer.identity.generation != 0) {
        answer.render = [anchor = m_anchor](const ImageIdentity &identity) {
            std::lock_guard guard(anchor->mutex);
            return anchor->composer ? anchor->composer->imageFor(identity) : anchor->blank.copy();
        };
    }
    return answer;
}

QImage CKeysComposer::imageFor(const ImageIdentity &identity)
{
    std::lock_guard lock(m_mutex);
    KeyEntry *e = configured() && identity.generation == m_generation ? entry(identity.key) : nullptr;
    if (e) {
        QImage result;
        if (identity.serial == e->serial() && e->actionAlive()) {
            result = canvasFor(*e);
            e->paint(result, BitSet<unsigned int>(0), identity.frame);
        } else {
            result = e->slice().isNull() ? m_config.blankImage : e->slice();
        }
        if (!result.isNull())
            return result;
    }
    return m_config.blankImage.copy();
}

void CKeysComposer::requestProcessing()
{
    std::lock_guard lock(m_mutex);
    if (!configured() || !isRunning())
        return;
    m_threadState.store(Processing);
    m_waker.wake();
}

void CKeysComposer::pauseProcessing()
{
    std::lock_guard lock(m_mutex);
    if (isRunning())
        m_threadState.store(Idle);
}

bool CKeysComposer::setPaintFlags(std::size_t key, unsigned int flags)
{
    std::lock_guard lock(m_mutex);
    KeyEntry *e = configured() ? entry(key) : nullptr;
    if (!e)
        return false;
    e->setPaintFlags(flags);
    return true;
}

CKeysComposer::ImageVersion CKeysComposer::imageVersion(std::size_t key) const
{
    std::lock_guard lock(m_mutex);
    const KeyEntry *e = configured() ? entry(key) : nullptr;
    return e ? ImageVersion{m_generation, e->serial()} : ImageVersion{};
}

CKeysComposer::Configuration CKeysComposer::configuration() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

bool CKeysComposer::isConfigured() const
{
    std::lock_guard lock(m_mutex);
    return configured();
}
