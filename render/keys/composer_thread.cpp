// The keys composer's thread: it waits for wake-ups, follows the decoding jobs of the layers,
// runs the processing pass when asked and delivers the keys whose image changed.

#include <variant>

#include "render/keys/key_entry.h"
#include "render/keys/keys_composer.h"

using namespace KeysComposer;

namespace {

// Job statuses in the per-key job maps.
constexpr std::uint32_t job_settled = 0;
constexpr std::uint32_t job_running = 2;
constexpr std::uint32_t job_finished = 3; // finished, waiting for the jobs still running

} // namespace

void CKeysComposer::run()
{
    setPriority(QThread::HighPriority);
    std::unique_lock lock(m_mutex);
    m_threadState.fetch_and(~Starting);
    m_wakeup = never;
    for (;;) {
        m_waker.wait(lock, m_wakeup);
        scanJobs();
        switch (m_threadState.load() & 3) {
        case Stopped:
            return;
        case Processing:
            processingPass();
            break;
        case Idle:
            m_wakeup = never;
            break;
        case Timed:
        default:
            break;
        }
        deliver();
    }
}

void CKeysComposer::scanJobs()
{
    m_jobs.resize(m_keys.size());
    std::vector<std::size_t> finished;
    bool running = false;
    for (std::size_t key = 0; key < m_jobs.size(); ++key) {
        for (auto &[layerId, status] : m_jobs[key]) {
            if (status == job_finished) {
                finished.push_back(key);
                continue;
            }
            if (status != job_running)
                continue;
            const KeyEntry *e = m_keys[key].get();
            const Layer *layer = e ? e->find(layerId) : nullptr;
            const DeferredState state = layer ? layer->deferredState() : DeferredState::Ready;
            switch (state) {
            case DeferredState::Ready:
                status = job_settled;
                m_delivery.push_back({key, true});
                break;
            case DeferredState::Running:
                running = true;
                break;
            case DeferredState::Finished:
                status = job_finished;
                finished.push_back(key);
                break;
            case DeferredState::Cancelling:
                status = job_settled;
                break;
            case DeferredState::Requested:
            default:
                break;
            }
        }
    }
    // Keys whose decoding ended at different times are delivered together.
    if (running || finished.empty())
        return;
    m_threadState.store(Idle);
    for (std::size_t key : finished) {
        if (KeyEntry *e = m_keys[key].get())
            for (const auto &layer : e->layers())
                layer->resetDeferred();
        m_jobs[key].clear();
    }
    for (std::size_t key : finished)
        m_delivery.push_back({key, true});
}

void CKeysComposer::processingPass()
{
    m_jobs.resize(m_keys.size());
    SteadyTime next = never;
    const SteadyTime now = std::chrono::steady_clock::now();
    for (std::size_t key = 0; key < m_keys.size(); ++key) {
        KeyEntry *e = m_keys[key].get();
        if (!e)
            continue;
        std::map<std::uint32_t, std::uint32_t> pending;
        for (const auto &layer : e->layers()) {
            if (!layer->hasDeferredWork())
                continue;
            const DeferredOutcome outcome = layer->processDeferred(now);
            if (const auto *time = std::get_if<SteadyTime>(&outcome))
                next = std::min(next, *time);
            else if (const auto *animated = std::get_if<AnimateIdentity>(&outcome))
                m_delivery.push_back(*animated);
            else if (const auto *job = std::get_if<PendingJob>(&outcome))
                pending.emplace(job->layer, job->status); // a layer keeps its first status
        }
        if (!pending.empty())
            m_jobs[key] = std::move(pending);
    }
    if (next == never || !m_delivery.empty()) {
        m_threadState.store(Idle);
        m_wakeup = never;
    } else {
        m_wakeup = next;
    }
}

void CKeysComposer::deliver()
{
    if (m_delivery.empty())
        return;
    std::vector<AnimateIdentity> delivered;
    delivered.swap(m_delivery);
    emit animate(delivered);
}
