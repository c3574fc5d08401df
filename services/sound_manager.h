#pragma once
// The Lua game's sound service: background music on one looping source, interface sounds on a
// bank of 32 sources (28 addressed by index, 4 handed out on demand), sounds on the game's own
// objects, looping positional sounds (Audio3D), and a cache of the clips of interface and object
// sounds so that a repeated sound plays at once.
//
// Every sound is the clip of the bundle "sound/" + its name, loaded through a loader batch of its
// own. Each request carries its name, kind, loop flag and target source in its own completion,
// so two requests for one bundle that is still loading each play as asked. (The shared loader's
// parameter list is still filled, as other readers of it expect.)
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/math.h"
#include "engine/object.h"
#include "foundation/singleton.h"
#include "resources/www_loader_batch.h"

class soundManager : public Singleton<soundManager> {
public:
    enum class SoundType { SOUND_DEFAULT = 0, SOUND_BG = 1, SOUND_OBJECT = 2 };

    static constexpr int UISourceNum = 32;
    static constexpr int UISourceNumNormal = 28;
    static constexpr int UISourceNumAny = 4;
    static constexpr int UISourceIdAnyBegin = 28;
    static constexpr int UISourceIdAnyEnd = 32;

    class AudioClipCache {
    public:
        struct AudioClipItem {
            std::shared_ptr<engine::AudioClip> clip;
            float time = 0.0f;  // game time of the last store or successful lookup
        };
        // The entry for the name becomes the clip, now.
        void AddClip(const std::string& name, std::shared_ptr<engine::AudioClip> clip);
        // The live clip of the name, or null; a hit makes the entry young again.
        std::shared_ptr<engine::AudioClip> GetClip(const std::string& name);
        bool HasLiveClip(const std::string& name) const;
        // Destroys, with their data, the live clips not in `playing` whose entries are older than
        // `interval`, and forgets their names.
        void ClearCache(const std::set<const engine::AudioClip*>& playing, float interval);

        std::unordered_map<std::string, AudioClipItem> caches;
    };

    // Makes "Sound" (kept across scene changes, with the listener), "BackGroundMusic" and
    // "UISound" with its 32 sources. Needs a current player.
    soundManager();
    ~soundManager();

    // ---- playing ----

    void PlayUISound(const std::string& audioName, bool isloop, int sourceIndex);
    void PlayBGMusic(const std::string& audioName, bool isloop);
    void PlayObjectSound(engine::SceneObject* obj, const std::string& audioName, bool isloop);
    void Play3DSound(const std::string& clipName, engine::Vector3 pos, float maxDistance, float minDistance);

    // ---- controlling ----

    void SetBGMusicVolume(float value);
    void SetSoundVolume(float value);
    void StopBgSound();
    void StopBGMusic();
    void StopAllSound();
    void PauseAllSound();
    void ResumeAllSound();
    void SwitchSound(bool isActive);
    void SwitchMusic(bool isActive);
    void PauseUISound(int sourceIndex);
    void StopUISound(int sourceIndex);
    void PauseBGMusic();
    void ResumeBGMusic();
    void StopObjectSound(engine::SceneObject* obj);
    void PauseObjectSound(engine::SceneObject* obj);
    void ResumeObjectSound(engine::SceneObject* obj);
    void CleanAll3DSound();
    void ClearSoundCache();

    // With changeScene, the music stops too. Then idle interface sources let go of their clips
    // and the cache drops what has been idle for more than clearCacheInterval.
    void UnLoadSoundCache(bool changeScene);
    // The periodic clearing. Nothing calls it: the cache is cleared at scene changes only.
    void OnUpdate();

    // ---- state ----

    AudioClipCache SoundCacheList;
    std::unordered_map<int, engine::Ref<engine::AudioSource>> UISourceList;
    float BGvolume = 1.0f;
    float BGpitch = 1.0f;
    float volume = 1.0f;
    float pitch = 1.0f;
    float clearCacheInterval = 180.0f;
    float lastClearCacheTime = 0.0f;

    static inline engine::Ref<engine::AudioSource> BackGroundSource;
    static inline WWWLoaderBatchHandle BackGroundBatch;

    engine::AudioSource* UISource(int index) const;

private:
    struct Request {
        std::string name;
        SoundType type = SoundType::SOUND_DEFAULT;
        bool isloop = false;
        engine::Ref<engine::AudioSource> source;
    };

    void GetClip(const std::string& audioName, SoundType type, engine::AudioSource* source, bool isloop);
    void SoundCompleted(const WWWLoaderBatchHandle& batch, const Request& request);
    // Routes a source to a mixer group; a missing group leaves its output as it is.
    static void RouteTo(engine::AudioSource* source, const char* group);
    static void Release(const WWWLoaderBatchHandle& batch);

    engine::Ref<engine::SceneObject> soundObject_;
    // Completions that arrive after the manager is gone find this expired.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// One looping positional sound, made by soundManager::Play3DSound.
class Audio3D : public std::enable_shared_from_this<Audio3D> {
public:
    // The sound sits at (x, -z, z) of `pos`: the height is the negated z, the given y unused.
    Audio3D(std::string clipName, engine::Vector3 pos, float maxDistance, float minDistance);

    // Loads "sound/" + the name (as given) and plays it when it arrives.
    void Load();

    std::string clipName;
    engine::Vector3 position;
    float maxDistance;
    float minDistance;
    engine::Ref<engine::AudioSource> audioSource;

    // "Audio3DRoot", under which every positional sound lives; not kept across scene changes.
    static inline engine::Ref<engine::SceneObject> root;

private:
    void Completed(const WWWLoaderBatchHandle& batch);
    void Play(std::shared_ptr<engine::AudioClip> clip);
};
