#pragma once
// Screen orientation adaptation. The client runs in landscape: on creation (the last step of
// start-up) the manager locks automatic rotation to the two landscape orientations and from then
// on polls, once a frame on the main-loop component, whether the display is taller than wide.
// Each change of that portrait state is raised on OnPortraitChangedEvent, whose first subscriber
// is the manager itself telling its watchers. Watchers are told from a copy of the list, so one
// may register or unregister (itself or another) while being told. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/task.h"
#include "foundation/singleton.h"

class IOrientationWatchable {
public:
    virtual ~IOrientationWatchable() = default;
    virtual void OnOrientationChanged(bool isPortrait) = 0;
};

class OrientationManager : public Singleton<OrientationManager> {
public:
    using Handler = std::function<void(bool isPortrait)>;

    OrientationManager();
    ~OrientationManager();
    OrientationManager(const OrientationManager&) = delete;
    OrientationManager& operator=(const OrientationManager&) = delete;

    // A watcher already registered is ignored entirely; otherwise it is appended and, with
    // invokeCallbackOnAdded, told the current state at once.
    void AddWatcher(IOrientationWatchable* watcher, bool invokeCallbackOnAdded);
    void RemoveWatcher(IOrientationWatchable* watcher);

    bool EnablePortraitChangeCheck() const { return enablePortraitChangeCheck; }
    // A new value starts (true) or stops (false) the poll.
    void SetEnablePortraitChangeCheck(bool enable);

    // OnPortraitChangedEvent: subscribe answers an id for unsubscribing.
    int SubscribePortraitChanged(Handler handler);
    void UnsubscribePortraitChanged(int id);

    // Reads the portrait state and raises the event when it changed (or on the first read).
    void Check();
    // Width smaller than height of the display's current resolution; a square is landscape.
    static bool ReadIsPortrait();

    bool isInit = false;
    bool isPortrait = false;
    bool enablePortraitChangeCheck = true;
    engine::TaskHandle portraitCheckCoroutine;
    std::vector<IOrientationWatchable*> watchers;

private:
    void InitOrientation();
    void StartPoll();
    void TellWatchers(bool portrait);

    struct Subscriber {
        int id;
        Handler handler;
    };
    std::vector<Subscriber> subscribers_;
    int nextSubscriberId_ = 1;
    // Read by the poll task, which may outlive the manager on the main-loop component.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
