#pragma once
// tcv::Task<T>: the result type of a lazily started coroutine.
//
//   tcv::Task<int> answer() { co_return 42; }
//   tcv::Task<int> twice() { co_return 2 * co_await answer(); }
//
// Creating a task runs none of its body; awaiting it starts the body, and the body's end hands
// control straight back to the awaiting coroutine (symmetric transfer, so long chains of tasks
// do not grow the stack). A task is awaited once. Its exception is rethrown to the awaiter.

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tcv {

template <typename T>
class Task;

namespace task_detail {

struct PromiseBase {
    // Resumed when the body ends; nothing until somebody awaits the task.
    std::coroutine_handle<> continuation = std::noop_coroutine();
    std::exception_ptr exception;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) const noexcept
        {
            return self.promise().continuation;
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
    std::optional<T> result;

    Task<T> get_return_object() noexcept;
    template <typename U = T>
    void return_value(U &&value)
    {
        result.emplace(std::forward<U>(value));
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
};

} // namespace task_detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = task_detail::Promise<T>;
    using handle_type = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(handle_type handle) noexcept : m_handle(handle) {}
    Task(Task &&other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task &operator=(Task &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;
    ~Task() { reset(); }

    bool done() const noexcept { return !m_handle || m_handle.done(); }

    // Gives up ownership of the coroutine frame; the caller must destroy it.
    handle_type release() noexcept { return std::exchange(m_handle, {}); }

    // Awaiting the task.
    bool await_ready() const noexcept { return done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept
    {
        m_handle.promise().continuation = awaiting;
        return m_handle;
    }
    T await_resume()
    {
        if (!m_handle)
            throw std::logic_error("awaiting an empty task");
        auto &promise = m_handle.promise();
        if (promise.exception)
            std::rethrow_exception(promise.exception);
        if constexpr (!std::is_void_v<T>)
            return std::move(promise.result.value());
    }

private:
    void reset() noexcept
    {
        if (m_handle)
            m_handle.destroy();
        m_handle = {};
    }

    handle_type m_handle;
};

namespace task_detail {

template <typename T>
Task<T> Promise<T>::get_return_object() noexcept
{
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() noexcept
{
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

} // namespace task_detail

} // namespace tcv
