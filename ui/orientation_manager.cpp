/*
 * Tracks whether the display is taller than wide and tells interested parties when that changes. A
 * coroutine calls Check each frame; Check compares the resolution with the stored state and raises
 * the event to its subscribers, one of which forwards it to the watcher list. Watchers are held as
 * plain pointers that the manager doesn't own, so each must be removed before it is destroyed.
 */
#include "ui/orientation_manager.h"

#include <algorithm>

#include "core/util.h"
#include "engine/application.h"
#include "engine/input.h"
#include "foundation/qlog.h"

namespace {

constexpr const char* kClassName = "OrientationManager";

// The flag is passed by value, so the coroutine holds its own share and can still read it after
// the manager is destroyed.
engine::Task Poll(OrientationManager* manager, std::shared_ptr<bool> alive) {
    // The flag is tested after every resume, before the manager pointer is used again.
    while (*alive) {
        manager->Check();
        co_await engine::NextFrame{};
    }
}

// These two texts serve the log lines only; the portrait state is decided from the resolution.
const char* DeviceOrientationText() { return engine::DeviceOrientationName(engine::Input::deviceOrientation()); }
const char* ScreenOrientationText() { return engine::ScreenOrientationName(engine::Screen::orientation()); }

}  // namespace

OrientationManager::OrientationManager() {
    enablePortraitChangeCheck = true;
    InitOrientation();
    // Subscribing comes before the first Check, which would otherwise find no subscribers and
    // return without raising or logging anything.
    SubscribePortraitChanged([this](bool portrait) { TellWatchers(portrait); });
    Check();
    // Called directly because SetEnablePortraitChangeCheck(true) would return at once, the flag
    // being true already.
    StartPoll();
}

OrientationManager::~OrientationManager() {
    *alive_ = false;
    // The flag is cleared before this, so a poll that still got to resume would leave its loop
    // without touching the manager.
    if (portraitCheckCoroutine) Util::StopCoroutine(portraitCheckCoroutine);
}

void OrientationManager::InitOrientation() {
    engine::Screen::SetOrientation(engine::ScreenOrientation::AutoRotation);
    engine::Screen::SetAutorotateToLandscapeLeft(true);
    engine::Screen::SetAutorotateToLandscapeRight(true);
    engine::Screen::SetAutorotateToPortrait(false);
    engine::Screen::SetAutorotateToPortraitUpsideDown(false);
    // Check hasn't run yet at this point, so the logged isPortrait is still its initial false.
    QLog::Log("{0} InitOrientation deviceOrientation: {1}, screenOrientation: {2}, isPortrait: {3}", kClassName,
              DeviceOrientationText(), ScreenOrientationText(), isPortrait);
}

bool OrientationManager::ReadIsPortrait() {
    const engine::Resolution r = engine::Screen::currentResolution();
    // 1080 by 1920 gives true, 1920 by 1080 gives false.
    return r.width < r.height;
}

void OrientationManager::Check() {
    const bool portrait = ReadIsPortrait();
    // Without isInit, a first read of landscape would equal the initial false and raise nothing.
    if (isInit && portrait == isPortrait) return;
    isInit = true;
    // Stored before the handlers run, so a watcher added by one of them is told the new state, and
    // a nested Check with the same reading returns early.
    isPortrait = portrait;
    if (subscribers_.empty()) return;
    // Handlers may subscribe or unsubscribe while the event is raised.
    const std::vector<Subscriber> raised = subscribers_;
    // Since this walks the copy, a handler unsubscribed during the raise is still called this
    // time, and one subscribed during it waits for the next change.
    for (const Subscriber& s : raised) s.handler(portrait);
    QLog::Log("{0} portrait changed deviceOrientation: {1}, screenOrientation: {2}, isPortrait: {3}", kClassName,
              DeviceOrientationText(), ScreenOrientationText(), portrait);
}

void OrientationManager::TellWatchers(bool portrait) {
    // A watcher added during the loop isn't in this copy; it learns the state through AddWatcher
    // if it asked to.
    const std::vector<IOrientationWatchable*> told = watchers;
    for (IOrientationWatchable* w : told) {
        // A watcher that an earlier one removed is no longer told.
        if (std::find(watchers.begin(), watchers.end(), w) != watchers.end()) w->OnOrientationChanged(portrait);
    }
}

void OrientationManager::AddWatcher(IOrientationWatchable* watcher, bool invokeCallbackOnAdded) {
    if (watcher == nullptr || std::find(watchers.begin(), watchers.end(), watcher) != watchers.end()) return;
    watchers.push_back(watcher);
    // The watcher is already in the list here, so it may remove itself from within the callback.
    // It gets the last stored state, not a fresh reading.
    if (invokeCallbackOnAdded) watcher->OnOrientationChanged(isPortrait);
}

void OrientationManager::RemoveWatcher(IOrientationWatchable* watcher) { std::erase(watchers, watcher); }

void OrientationManager::SetEnablePortraitChangeCheck(bool enable) {
    // Returning on an unchanged value keeps a second poll from starting beside the first.
    if (enable == enablePortraitChangeCheck) return;
    enablePortraitChangeCheck = enable;
    if (enable) {
        StartPoll();
        return;
    }
    if (!portraitCheckCoroutine) return;
    Util::StopCoroutine(portraitCheckCoroutine);
    // Emptying the handle keeps the destructor from stopping the same coroutine again.
    portraitCheckCoroutine = {};
    QLog::Log("{0} EnablePortraitChangeCheck StopCoroutine", kClassName);
}

void OrientationManager::StartPoll() {
    portraitCheckCoroutine = Util::StartCoroutine(Poll(this, alive_));
    QLog::Log("{0} EnablePortraitChangeCheck StartCoroutine", kClassName);
}

int OrientationManager::SubscribePortraitChanged(Handler handler) {
    // Ids start at 1 and count up without reuse, so an old id can't remove a later subscriber.
    const int id = nextSubscriberId_++;
    subscribers_.push_back({id, std::move(handler)});
    return id;
}

// An unknown id matches nothing and has no effect.
void OrientationManager::UnsubscribePortraitChanged(int id) {
    std::erase_if(subscribers_, [id](const Subscriber& s) { return s.id == id; });
}
