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
        (invoking_ > 0 ? pending_ : entries_).push_back(Entry{id, std::move(f), std::move(tag)});
        return id;
    }
    void RemoveListener(int id) {
        RemoveListenersWhere([id](const Entry& e) { return e.id == id; });
    }
    // Removes every listener whose tag answers true.
    template <class Pred>
    void RemoveListenersIf(Pred&& pred) {
        RemoveListenersWhere([&](const Entry& e) { return pred(e.tag); });
    }
    // Every run-time listener goes.
    void RemoveAllListeners() {
        RemoveListenersWhere([](const Entry&) { return true; });
    }
    int GetListenerCount() const {
        int n = static_cast<int>(pending_.size());
        for (const Entry& e : entries_) n += !e.removed;
        return n;
    }

    // Runs without copying the listeners (an event may fire for every view every frame): while
    // a call is under way, added listeners wait beside the list and removed ones are only
    // marked, so the list never moves under a running listener.
    void Invoke(A... args) const {
        if (entries_.empty()) return;
        ++invoking_;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Entry& e = entries_[i];
            if (e.removed || !e.f) continue;
            try {
                e.f(args...);
            } catch (const std::exception& ex) {
                Debug::LogException(ex);
            } catch (...) {
                Debug::Write(LogType::Exception, "unknown exception in a UI event listener");
            }
        }
        if (--invoking_ == 0) Settle();
    }

private:
    struct Entry {
        int id;
        Listener f;
        std::any tag;
        bool removed = false;
    };
    template <class Pred>
    void RemoveListenersWhere(Pred&& pred) {
        std::erase_if(pending_, pred);
        if (invoking_ == 0) {
            std::erase_if(entries_, pred);
            return;
        }
        for (Entry& e : entries_)
            if (!e.removed && pred(e)) {
                e.removed = true;
                dirty_ = true;
            }
    }
    void Settle() const {
        if (dirty_) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
        dirty_ = false;
        for (Entry& e : pending_) entries_.push_back(std::move(e));
        pending_.clear();
    }

    mutable std::vector<Entry> entries_;
    mutable std::vector<Entry> pending_;  // added while a call was under way
    mutable int invoking_ = 0;
    mutable bool dirty_ = false;  // entries_ holds removed ones
    int lastId_ = 0;
};

}  // namespace engine
