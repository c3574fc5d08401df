#pragma once
// The events of the canvas widgets (a button's click, a toggle's value, a field's text...):
// listeners added at run time, called in the order they were added.
//
// A listener may carry a tag, which is how a binding that wraps callables of its own (a script's
// function) finds the listener again to remove it. Invoke calls the listeners that were there
// when it began, skipping any removed on the way; one that throws is logged and the others still
// run.
#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/debug.h"

namespace engine {

template <class... A>
class UIEvent {
public:
    using Listener = std::function<void(A...)>;

    // A number that removes the listener again.
    int AddListener(Listener f, std::any tag = {}) {
        const int id = ++lastId_;
        entries_.push_back(std::make_unique<Entry>(Entry{id, std::move(f), std::move(tag), false}));
        return id;
    }
    void RemoveListener(int id) {
        RemoveWhere([id](const Entry& e) { return e.id == id; });
    }
    // Removes every listener whose tag answers true.
    template <class Pred>
    void RemoveListenersIf(Pred&& pred) {
        RemoveWhere([&](const Entry& e) { return pred(e.tag); });
    }
    // Every run-time listener goes.
    void RemoveAllListeners() {
        RemoveWhere([](const Entry&) { return true; });
    }
    int GetListenerCount() const {
        int n = 0;
        for (const auto& e : entries_) n += e->removed ? 0 : 1;
        return n;
    }

    // Allocates nothing: events such as a scroll view's position fire every frame. A listener
    // removed while the event runs is only marked (it may be the one running) and goes when the
    // outermost Invoke ends; entries sit behind pointers so that one added meanwhile moves none.
    void Invoke(A... args) const {
        if (entries_.empty()) return;
        // Ids grow with every listener added, so those there at the start are the ones up to here.
        const int last = lastId_;
        ++invoking_;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = *entries_[i];
            if (e.id > last) break;
            if (e.removed || !e.f) continue;
            try {
                e.f(args...);
            } catch (const std::exception& ex) {
                Debug::LogException(ex);
            } catch (...) {
                Debug::Write(LogType::Exception, "unknown exception in a UI event listener");
            }
        }
        if (--invoking_ == 0) std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
    }

private:
    struct Entry {
        int id;
        Listener f;
        std::any tag;
        bool removed;
    };
    template <class Pred>
    void RemoveWhere(Pred&& pred) {
        if (invoking_ == 0) {
            std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) { return pred(*e); });
            return;
        }
        for (auto& e : entries_)
            if (pred(*e)) e->removed = true;
    }

    mutable std::vector<std::unique_ptr<Entry>> entries_;
    mutable int invoking_ = 0;
    int lastId_ = 0;
};

}  // namespace engine
