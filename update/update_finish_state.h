#pragma once
// The end of an update that went through: the versions now on disk are committed, a downloaded
// logic file is staged for the next start when the server allows it (then the user is asked to
// restart and Lua does not start), and otherwise the main loop's reload task takes over (script
// packs, UI preload, manifests, then the Lua start).
//
// The staged file "misc/android/vyr.bytes" is moved to its ".new" name only when its MD5 equals
// its entry in the remote list: a file the list does not vouch for is logged and left where it
// is, and the game starts as usual. The marker "dll_status.txt" goes through the atomic write, so
// the next start reads the old marker or the new one, never a torn one.
#include <string>

#include "update/update_state.h"

class UpdateFinishState : public UpdateState {
public:
    UpdateFinishState() : UpdateState("UpdateFinish") {}

    // Commits, stages or hands over.
    void Reload();
    // Writes the marker file; false (logged) when it cannot be written.
    static bool SetDllStatus(bool replace, bool update);

    // The writable-folder keys of the staged logic file and of its staged name.
    static std::string StagedLogicFile();
    static std::string StagedLogicFileNew();

protected:
    void Enter() override;
    void Tick(float elapseTime) override;

private:
    // "misc/android/vyr.bytes" moved to ".new", when the remote list vouches for its bytes.
    bool StageLogicFile();
    // Steps 6 to 8 of the hand-over: the reload task, the download threads at level 9999, the
    // flags. False (logged once per entry) while there is no main loop to run the task on; the
    // next update tries again.
    bool StartHandOver();

    // The restart question of a staged logic file; its answer restarts the application.
    void AskRestart();

    bool mHandingOver = false;
    bool mStarted = false;
    bool mFailureLogged = false;
    bool mHasUpdate = false;
};
