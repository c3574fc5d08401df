#pragma once
// A thread with a chosen stack size that can be joined with a time limit.
//
//   WorkerThread t;
//   t.Start([state] { Run(*state); }, ClientInfo::threadStackSize);
//   if (!t.JoinFor(std::chrono::milliseconds(800))) t.Detach();
//
// std::thread cannot set a stack size, so this is a pthread. The body runs with everything it
// captured; a detached body must only touch what it owns (shared state it holds a reference to).
// An exception leaving the body is swallowed. The destructor of a thread still joinable joins it.
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits.h>
#include <memory>
#include <mutex>

class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread() { Join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    WorkerThread(WorkerThread&& o) noexcept : thread_(o.thread_), joinable_(o.joinable_), control_(std::move(o.control_)) {
        o.joinable_ = false;
    }
    WorkerThread& operator=(WorkerThread&& o) noexcept {
        if (this != &o) {
            Join();
            thread_ = o.thread_;
            joinable_ = o.joinable_;
            control_ = std::move(o.control_);
            o.joinable_ = false;
        }
        return *this;
    }

    // Starts body on a new thread; a stack size of 0 or less keeps the system default. Sizes are
    // raised to the system minimum and rounded up to whole pages. False when no thread could be
    // made (the body is then dropped without running).
    bool Start(std::function<void()> body, long long stackBytes) {
        if (joinable_) return false;
        auto control = std::make_shared<Control>();
        control->body = std::move(body);
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) return false;
        if (stackBytes > 0) pthread_attr_setstacksize(&attr, StackSize(stackBytes));
        auto* arg = new std::shared_ptr<Control>(control);
        const int rc = pthread_create(&thread_, &attr, &Entry, arg);
        pthread_attr_destroy(&attr);
        if (rc != 0) {
            delete arg;
            return false;
        }
        control_ = std::move(control);
        joinable_ = true;
        return true;
    }

    bool joinable() const { return joinable_; }
    // The body has returned (also true for a thread never started).
    bool finished() const {
        if (!control_) return true;
        std::lock_guard<std::mutex> lock(control_->mutex);
        return control_->finished;
    }

    void Join() {
        if (!joinable_) return;
        pthread_join(thread_, nullptr);
        joinable_ = false;
    }

    // Joins when the body returns within `limit`; false, still joinable, otherwise.
    bool JoinFor(std::chrono::milliseconds limit) {
        if (!joinable_) return true;
        {
            std::unique_lock<std::mutex> lock(control_->mutex);
            if (!control_->done.wait_for(lock, limit, [this] { return control_->finished; })) return false;
        }
        Join();
        return true;
    }

    // Lets the thread run on by itself.
    void Detach() {
        if (!joinable_) return;
        pthread_detach(thread_);
        joinable_ = false;
    }

    // The stack size a request of `bytes` is given.
    static std::size_t StackSize(long long bytes) {
        const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
        std::size_t size = static_cast<std::size_t>(bytes);
        if (size < static_cast<std::size_t>(PTHREAD_STACK_MIN)) size = static_cast<std::size_t>(PTHREAD_STACK_MIN);
        const std::size_t p = static_cast<std::size_t>(page);
        return (size + p - 1) / p * p;
    }

private:
    struct Control {
        std::function<void()> body;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };

    static void* Entry(void* arg) {
        std::shared_ptr<Control> control = std::move(*static_cast<std::shared_ptr<Control>*>(arg));
        delete static_cast<std::shared_ptr<Control>*>(arg);
        try {
            control->body();
        } catch (...) {
        }
        control->body = nullptr;  // what it captured goes with the thread, not with the handle
        {
            std::lock_guard<std::mutex> lock(control->mutex);
            control->finished = true;
        }
        control->done.notify_all();
        return nullptr;
    }

    pthread_t thread_{};
    bool joinable_ = false;
    std::shared_ptr<Control> control_;
};
