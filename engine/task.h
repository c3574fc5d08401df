#pragma once
// Frame-spanning tasks: C++20 coroutines started on a component and stepped by the player.
//
//   engine::Task Blink(Lamp* lamp) {
//       for (;;) { lamp->Toggle(); co_await engine::WaitForSeconds{0.5}; }
//   }
//   TaskHandle h = lamp->StartCoroutine(Blink(lamp));   // first step runs here
//   lamp->StopCoroutine(h);
//
// A wait lasts at least until the next frame, except that a condition that already holds or an
// operation that is already done lets the task go on at once.
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

// Base of every operation that completes over frames (bundle loads, web requests, unloads).
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const { return done_; }
    // 0..1; 1 once done.
    virtual float progress() const { return done_ ? 1.0f : progress_; }

protected:
    void SetProgress(float p) { progress_ = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p); }
    void SetDone() { done_ = true; progress_ = 1.0f; }

private:
    bool done_ = false;
    float progress_ = 0.0f;
};

// Identifies a started task; empty when nothing was started.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit operator bool() const { return id_ != 0; }
    std::uint64_t id() const { return id_; }
    friend bool operator==(const TaskHandle&, const TaskHandle&) = default;

private:
    friend class Player;
    explicit TaskHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

namespace detail {

enum class WaitKind : std::uint8_t { Running, NextFrame, Seconds, RealSeconds, EndOfFrame, Condition };

struct WaitRequest {
    WaitKind kind = WaitKind::NextFrame;
    double seconds = 0.0;
    bool (*poll)(const void*) = nullptr;
    const void* target = nullptr;
};

// Parks the innermost coroutine of the running task until the wait is over. Throws
// std::logic_error when no task of the player is running.
void Suspend(std::coroutine_handle<> h, const WaitRequest& wait);

}  // namespace detail

class Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct Final {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                    auto next = h.promise().continuation;
                    return next ? next : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return Final{};
        }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };

    Task() = default;
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }

    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a task runs it inside the awaiting one; its waits are the outer task's waits.
    auto operator co_await() && noexcept {
        struct Nested {
            std::coroutine_handle<promise_type> h;
            bool await_ready() const noexcept { return !h || h.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> outer) noexcept {
                h.promise().continuation = outer;
                return h;
            }
            void await_resume() const {
                if (h && h.promise().exception) std::rethrow_exception(h.promise().exception);
            }
        };
        return Nested{h_};
    }

private:
    friend class Player;
    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> release() { return std::exchange(h_, {}); }

    std::coroutine_handle<promise_type> h_;
};

// co_await engine::NextFrame{};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::Suspend(h, {detail::WaitKind::NextFrame}); }
    void await_resume() const noexcept {}
};

// Scaled game time; a time scale of 0 holds the task.
struct WaitForSeconds {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        detail::Suspend(h, {detail::WaitKind::Seconds, seconds});
    }
    void await_resume() const noexcept {}
};

// Real time (the player's clock), whatever the time scale: for what must keep pace with the
// world outside, such as audio and the microphone.
struct WaitForSecondsRealtime {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        detail::Suspend(h, {detail::WaitKind::RealSeconds, seconds});
    }
    void await_resume() const noexcept {}
};

// After every late step of the frame.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::Suspend(h, {detail::WaitKind::EndOfFrame}); }
    void await_resume() const noexcept {}
};

// Checked once per frame in the task step.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return !condition || condition(); }
    void await_suspend(std::coroutine_handle<> h) const {
        detail::Suspend(h, {detail::WaitKind::Condition, 0.0, &Poll, this});
    }
    void await_resume() const noexcept {}

private:
    static bool Poll(const void* self) { return static_cast<const WaitUntil*>(self)->condition(); }
};

namespace detail {
struct AsyncAwaiter {
    const AsyncOperation* op;
    std::shared_ptr<const AsyncOperation> keep;  // holds a shared operation while waiting
    bool await_ready() const { return !op || op->isDone(); }
    void await_suspend(std::coroutine_handle<> h) const { Suspend(h, {WaitKind::Condition, 0.0, &Poll, op}); }
    void await_resume() const noexcept {}
    static bool Poll(const void* p) { return static_cast<const AsyncOperation*>(p)->isDone(); }
};
}  // namespace detail

// co_await op;  (the operation must outlive the wait)
inline detail::AsyncAwaiter operator co_await(const AsyncOperation& op) { return {&op, nullptr}; }

// co_await std::make_shared<Load>(...);  (the wait keeps the operation alive)
template <std::derived_from<AsyncOperation> T>
detail::AsyncAwaiter operator co_await(std::shared_ptr<T> op) {
    const AsyncOperation* raw = op.get();
    return {raw, std::move(op)};
}

}  // namespace engine
