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
        entries_.push_back(Entry{id, std::move(f), std::move(tag)});
        return id;
    }
    void RemoveListener(int id) { std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }); }
    // Removes every listener whose tag answers true.
    template <class Pred>
    void RemoveListenersIf(Pred&& pred) {
        std::erase_if(entries_, [&](const Entry& e) { return pred(e.tag); });
    }
    // Every run-time listener goes.
    void RemoveAllListeners() { entries_.clear(); }
    int GetListenerCount() const { return static_cast<int>(entries_.size()); }

    void Invoke(A... args) const {
        if (entries_.empty()) return;
        const std::vector<Entry> now = entries_;
        for (const Entry& e : now) {
            if (!Contains(e.id) || !e.f) continue;
            try {
                e.f(args...);
            } catch (const std::exception& ex) {
                Debug::LogException(ex);
            } catch (...) {
                Debug::Write(LogType::Exception, "unknown exception in a UI event listener");
            }
        }
    }

private:
    struct Entry {
        int id;
        Listener f;
        std::any tag;
    };
    bool Contains(int id) const {
        for (const Entry& e : entries_)
            if (e.id == id) return true;
        return false;
    }

    std::vector<Entry> entries_;
    int lastId_ = 0;
};

}  // namespace engine
