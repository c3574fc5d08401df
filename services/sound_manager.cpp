/*
 * Plays interface sounds, background music, sounds on scene objects and positional sounds, with
 * clips loaded from bundles through BatchManager. Interface and object sounds try the clip cache
 * first; on a miss GetClip starts a batch and SoundCompleted plays the clip once it has arrived. A
 * finished batch is released at once for these, but is held for music until that music is replaced
 * or stopped. OnUpdate sweeps out cached clips that have gone unused for clearCacheInterval.
 * Positional sounds take their own path through Audio3D and bypass the cache.
 */
#include "services/sound_manager.h"

#include <algorithm>
#include <any>
#include <cctype>

#include "core/util.h"
#include "engine/debug.h"
#include "engine/time.h"
#include "foundation/format.h"
#include "foundation/qlog.h"
#include "resources/batch_manager.h"
#include "services/audio_mixer_manager.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::SceneObject;

std::string Lower(std::string s) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The asset inside a sound's bundle: the last part of its name.
std::string AssetName(const std::string& name) {
    // "ui/click" gives "click", and a name without a slash is returned whole.
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

float GameTime() { return static_cast<float>(engine::Time::time()); }

std::shared_ptr<AudioClip> LoadClip(const WWWLoaderBatchHandle& batch, const std::string& name) {
    const auto& entries = batch.dependentLoaderQueue();
    // Only the first entry is looked at, as the batches made here get a single sound each. Callers
    // must expect null when there is no entry, no main loader or no such asset.
    if (entries.empty()) return nullptr;
    WWWLoader* loader = entries.front()->GetMainAssetLoader();
    if (loader == nullptr) return nullptr;
    // The cast does not check the type; it relies on Load having been asked for AudioClip::kType.
    return std::static_pointer_cast<AudioClip>(loader->Load(AssetName(name), AudioClip::kType));
}

AudioSource* SourceOf(SceneObject* obj) { return obj ? obj->GetComponent<AudioSource>() : nullptr; }

}  // namespace

// ---- the clip cache ----

void soundManager::AudioClipCache::AddClip(const std::string& name, std::shared_ptr<AudioClip> clip) {
    // Replaces an entry of the same name, so a dead clip is overwritten and its age starts again.
    caches[name] = AudioClipItem{std::move(clip), GameTime()};
}

std::shared_ptr<AudioClip> soundManager::AudioClipCache::GetClip(const std::string& name) {
    auto it = caches.find(name);
    // The engine may have destroyed the clip while its entry remains; that counts as a miss, so
    // the caller loads it again.
    if (it == caches.end() || !engine::IsAlive(it->second.clip)) return nullptr;
    // Each hit renews the time, so the interval in ClearCache runs from the last use and not from
    // the load.
    it->second.time = GameTime();
    return it->second.clip;
}

// The same test as GetClip but without renewing the time, so asking does not prolong a clip's
// life.
bool soundManager::AudioClipCache::HasLiveClip(const std::string& name) const {
    auto it = caches.find(name);
    return it != caches.end() && engine::IsAlive(it->second.clip);
}

void soundManager::AudioClipCache::ClearCache(const std::set<const AudioClip*>& playing, float interval) {
    const float now = GameTime();
    // Names are gathered first and erased afterwards, because erasing an entry inside the range
    // loop would invalidate the iterator it stands on.
    std::vector<std::string> gone;
    for (auto& [name, item] : caches) {
        // A clip goes only when it is older than the interval: with an interval of 30, one last
        // used at 100 stays at 130 and goes at 131, unless it is in the playing set.
        if (!engine::IsAlive(item.clip) || playing.count(item.clip.get()) || now - item.time <= interval) continue;
        engine::DestroyAsset(item.clip.get());
        gone.push_back(name);
    }
    for (const std::string& name : gone) caches.erase(name);
}

// ---- construction ----

soundManager::soundManager() {
    SceneObject* sound = SceneObject::Create("Sound");
    // The object outlives scene changes, and with it the music and interface sources created below
    // it.
    engine::DontDestroyOnLoad(sound);
    sound->AddComponent<engine::AudioListener>();
    soundObject_ = sound;

    SceneObject* music = SceneObject::Create("BackGroundMusic", sound);
    AudioSource* bg = music->AddComponent<AudioSource>();
    bg->SetVolume(BGvolume);
    bg->SetPitch(BGpitch);
    bg->SetLoop(true);
    BackGroundSource = bg;
    BackGroundBatch = nullptr;

    SceneObject* ui = SceneObject::Create("UISound", sound);
    for (int i = 0; i < UISourceNum; ++i) {
        AudioSource* s = ui->AddComponent<AudioSource>();
        s->SetVolume(volume);
        s->SetPitch(pitch);
        s->SetLoop(false);
        UISourceList[i] = s;
    }
    lastClearCacheTime = GameTime();
}

soundManager::~soundManager() {
    // A manager made again must not find a second "Sound" beside the first.
    engine::Destroy(soundObject_);
    BackGroundSource = nullptr;
    BackGroundBatch = nullptr;
}

AudioSource* soundManager::UISource(int index) const {
    auto it = UISourceList.find(index);
    return it == UISourceList.end() ? nullptr : it->second.Get();
}

void soundManager::RouteTo(AudioSource* source, const char* group) {
    std::shared_ptr<engine::AudioMixerGroup> g = AudioMixerManager::GetInstance()->GetAudioMixerGroup(group);
    if (g)
        source->SetOutputAudioMixerGroup(std::move(g));
    else
        engine::Debug::LogWarning(std::string("soundManager: no mixer group ") + group +
                                  "; the sound plays on the source's current output");
}

// Gives back one reference. Each valid batch needs this once: straight after its clip starts or
// fails, or later for the music batch kept in BackGroundBatch.
void soundManager::Release(const WWWLoaderBatchHandle& batch) { batch.SetBatchRefCount(batch.BatchRefCount() - 1); }

// ---- playing ----

void soundManager::PlayUISound(const std::string& audioName, bool isloop, int sourceIndex) {
    if (audioName.empty()) return;
    AudioSource* source = nullptr;
    // An index in this range takes that source even if it is playing, cutting off its sound. Any
    // other value, such as -1, searches the separate "any" range for an enabled source that is
    // idle.
    if (sourceIndex >= 0 && sourceIndex < UISourceNumNormal) {
        source = UISource(sourceIndex);
    } else {
        for (int i = UISourceIdAnyBegin; i < UISourceIdAnyEnd && source == nullptr; ++i) {
            AudioSource* s = UISource(i);
            if (s && s->isActiveAndEnabled() && !s->isPlaying()) source = s;
        }
    }
    // With no idle source the sound is dropped, not queued.
    if (source == nullptr) return;
    RouteTo(source, "SFX");
    const std::string name = Lower(audioName);
    // A hit plays at once. No volume is set here, since the interface sources already carry it
    // from the constructor or SetSoundVolume.
    if (std::shared_ptr<AudioClip> clip = SoundCacheList.GetClip(name)) {
        source->SetClip(std::move(clip));
        source->SetLoop(isloop);
        source->Play();
        return;
    }
    GetClip(name, SoundType::SOUND_DEFAULT, source, isloop);
}

void soundManager::PlayBGMusic(const std::string& audioName, bool isloop) {
    AudioSource* bg = BackGroundSource.Get();
    if (bg == nullptr) return;
    RouteTo(bg, "BGM");
    // Music goes to the loader without asking the cache. The current music plays on until the new
    // clip is ready, and an empty name leaves it untouched.
    GetClip(audioName, SoundType::SOUND_BG, bg, isloop);
}

void soundManager::PlayObjectSound(SceneObject* obj, const std::string& audioName, bool isloop) {
    if (obj == nullptr || audioName.empty()) return;
    AudioSource* source = SourceOf(obj);
    // The source is added with the object's first sound and found again for later ones.
    if (source == nullptr) source = obj->AddComponent<AudioSource>();
    if (source == nullptr) return;
    const std::string name = Lower(audioName);
    if (std::shared_ptr<AudioClip> clip = SoundCacheList.GetClip(name)) {
        source->SetClip(std::move(clip));
        source->SetLoop(isloop);
        // Set at each start because the manager keeps no list of object sources; SetSoundVolume
        // does not reach them.
        source->SetVolume(volume);
        source->Play();
        return;
    }
    GetClip(name, SoundType::SOUND_OBJECT, source, isloop);
}

void soundManager::Play3DSound(const std::string& clipName, engine::Vector3 pos, float maxDistance, float minDistance) {
    // Nothing here keeps the sound; the completion callback made in Load holds it until the clip
    // has arrived.
    std::make_shared<Audio3D>(clipName, pos, maxDistance, minDistance)->Load();
}

void soundManager::GetClip(const std::string& audioName, SoundType type, AudioSource* source, bool isloop) {
    if (audioName.empty()) return;
    // PlayBGMusic passes its name as given, so it is lowered here; doing it again to a lowered
    // name changes nothing. The request is copied into the callback, which runs after this call's
    // arguments may be gone.
    Request request{Lower(audioName), type, isloop, source};
    const std::string path = Util::GetAssetPath(Format("sound/{0}", request.name));
    BatchManager* manager = BatchManager::Instance();
    // Expires together with the manager, which lets the callback find out whether "this" still
    // exists before using it.
    std::weak_ptr<int> life = life_;
    WWWLoaderBatchHandle batch = manager->CreateBatchLoader(
        path, nullptr,
        [this, life, request](WWWLoaderBatchHandle b) {
            // The manager is gone: nothing can be played, but a valid batch must still give back
            // its reference.
            if (life.expired()) {
                if (WWWLoaderBatch::CheckBatchValid(b)) Release(b);
                return;
            }
            SoundCompleted(b, request);
        },
        nullptr, false);
    batch.SetBatchName(path);
    std::shared_ptr<DependentWWWAssetLoader> entry =
        manager->AddDependentLoaderToBatch(batch, path, nullptr, nullptr, AssetPRI::DownloadPRI_Superlative, false);
    if (entry) {
        if (WWWLoader* loader = entry->GetMainAssetLoader()) {
            // SoundCompleted works from the captured request and does not read these values.
            std::vector<std::any>& params = loader->assetParams();
            params.clear();
            params.emplace_back(request.name);
            params.emplace_back(request.type);
            params.emplace_back(request.isloop);
            params.emplace_back(request.source);
        }
    }
    // Comes last, after the batch has been named and its entry added.
    batch.CmpInsertElementToBatch();
}

void soundManager::SoundCompleted(const WWWLoaderBatchHandle& batch, const Request& request) {
    // An invalid batch has no reference to give back, so this is the one exit without Release or a
    // handover to BackGroundBatch.
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    std::shared_ptr<AudioClip> clip = LoadClip(batch, request.name);
    AudioSource* source = request.source.Get();
    // The source's object may have been destroyed while the clip was loading.
    if (source == nullptr) {
        QLog::LogWarning("Audio Source param is null");
        Release(batch);
        return;
    }
    if (!clip) {
        Release(batch);
        return;
    }
    switch (request.type) {
        case SoundType::SOUND_OBJECT:
            // Looping object sounds are never cached.
            if (!request.isloop && !SoundCacheList.HasLiveClip(request.name)) SoundCacheList.AddClip(request.name, clip);
            source->SetClip(clip);
            source->SetLoop(request.isloop);
            source->SetVolume(volume);
            source->Play();
            Release(batch);
            break;
        case SoundType::SOUND_BG:
            source->SetClip(clip);
            source->SetLoop(request.isloop);
            source->Play();
            // The bundle stays referenced while its music lasts.
            if (!BackGroundBatch.IsNull() && !(BackGroundBatch == batch)) Release(BackGroundBatch);
            // The new batch takes over without a Release, so its reference now belongs to
            // BackGroundBatch. The comparison above keeps a batch already held there from being
            // released while it is still needed.
            BackGroundBatch = batch;
            break;
        case SoundType::SOUND_DEFAULT:
            // Two requests for one sound can overlap when both miss the cache; the later one then
            // leaves the live entry in place.
            if (!SoundCacheList.HasLiveClip(request.name)) SoundCacheList.AddClip(request.name, clip);
            source->SetClip(clip);
            source->SetLoop(request.isloop);
            source->Play();
            Release(batch);
            break;
    }
}

// ---- controlling ----

void soundManager::SetBGMusicVolume(float value) {
    BGvolume = value;
    if (AudioSource* bg = BackGroundSource.Get()) bg->SetVolume(value);
}

void soundManager::SetSoundVolume(float value) {
    // Kept as well as applied, since object sounds read it when they start. One already playing
    // keeps its old volume.
    volume = value;
    for (int i = 0; i < UISourceNum; ++i)
        if (AudioSource* s = UISource(i)) s->SetVolume(value);
}

// Keeps the clip and the bundle, so ResumeBGMusic can start the music again; after StopBGMusic it
// has to be loaded anew.
void soundManager::StopBgSound() {
    if (AudioSource* bg = BackGroundSource.Get()) bg->Stop();
}

void soundManager::StopBGMusic() {
    if (AudioSource* bg = BackGroundSource.Get()) {
        bg->Stop();
        bg->SetClip(nullptr);
    }
    // The clip is taken off the source before the bundle's reference is given back. The handle is
    // then emptied, so a second call releases nothing.
    if (!BackGroundBatch.IsNull()) Release(BackGroundBatch);
    BackGroundBatch = nullptr;
}

void soundManager::StopAllSound() {
    for (int i = 0; i < UISourceNum; ++i) {
        if (AudioSource* s = UISource(i)) {
            s->Stop();
            // Without a clip the source is passed over by ResumeAllSound, so stopped sounds do not
            // come back.
            s->SetClip(nullptr);
        }
    }
    StopBGMusic();
}

void soundManager::PauseAllSound() {
    for (int i = 0; i < UISourceNum; ++i)
        if (AudioSource* s = UISource(i); s && s->isPlaying()) s->Pause();
    if (AudioSource* bg = BackGroundSource.Get()) bg->Pause();
}

void soundManager::ResumeAllSound() {
    for (int i = 0; i < UISourceNum; ++i)
        if (AudioSource* s = UISource(i); s && s->clip()) s->Play();
    if (AudioSource* bg = BackGroundSource.Get(); bg && bg->clip()) bg->Play();
}

void soundManager::SwitchSound(bool isActive) {
    for (int i = 0; i < UISourceNum; ++i) {
        if (AudioSource* s = UISource(i)) {
            s->SetEnabled(isActive);
            // Clips are dropped on switching either way, so an earlier sound does not return when
            // sources are enabled again. SwitchMusic, by contrast, leaves the music's clip in
            // place.
            s->SetClip(nullptr);
        }
    }
}

void soundManager::SwitchMusic(bool isActive) {
    if (AudioSource* bg = BackGroundSource.Get()) bg->SetEnabled(isActive);
}

void soundManager::PauseUISound(int sourceIndex) {
    // Covers every interface source, including the "any" range that PlayUISound picks from by
    // itself.
    if (sourceIndex < 0 || sourceIndex >= UISourceNum) return;
    if (AudioSource* s = UISource(sourceIndex); s && s->isPlaying()) s->Pause();
}

void soundManager::StopUISound(int sourceIndex) {
    if (sourceIndex < 0 || sourceIndex >= UISourceNum) return;
    if (AudioSource* s = UISource(sourceIndex); s && s->isPlaying()) {
        s->Stop();
        s->SetClip(nullptr);
    }
}

void soundManager::PauseBGMusic() {
    if (AudioSource* bg = BackGroundSource.Get(); bg && bg->isPlaying()) bg->Pause();
}

void soundManager::ResumeBGMusic() {
    if (AudioSource* bg = BackGroundSource.Get(); bg && bg->clip()) bg->Play();
}

void soundManager::StopObjectSound(SceneObject* obj) {
    // SourceOf gives null for a null object or one without a source, so both are ignored here and
    // in the pause and resume calls below.
    if (AudioSource* s = SourceOf(obj); s && s->isPlaying()) {
        s->Stop();
        s->SetClip(nullptr);
    }
}

void soundManager::PauseObjectSound(SceneObject* obj) {
    if (AudioSource* s = SourceOf(obj); s && s->isPlaying()) s->Pause();
}

void soundManager::ResumeObjectSound(SceneObject* obj) {
    if (AudioSource* s = SourceOf(obj); s && s->clip()) s->Play();
}

void soundManager::CleanAll3DSound() {
    // Positional sounds are children of this root and go with it. With the pointer cleared, the
    // next one creates a new root.
    engine::Destroy(Audio3D::root);
    Audio3D::root = nullptr;
}

void soundManager::ClearSoundCache() {
    QLog::Log("[key-path] SoundManager to ClearSoundCache");
    UnLoadSoundCache(true);
}

// ClearSoundCache passes true, which also ends the music; the timed sweep from OnUpdate passes
// false and leaves it playing.
void soundManager::UnLoadSoundCache(bool changeScene) {
    AudioSource* bg = BackGroundSource.Get();
    if (changeScene && bg && bg->clip()) {
        // The music's bundle stays held until the next music or StopBGMusic.
        bg->Stop();
        bg->SetClip(nullptr);
    }
    std::set<const AudioClip*> playing;
    for (int i = 0; i < UISourceNum; ++i) {
        AudioSource* s = UISource(i);
        if (s == nullptr) continue;
        // Idle sources let go of their clips before the cache is cleared, so none is left pointing
        // at a clip that ClearCache destroys. Clips still playing are collected and spared.
        if (!s->clip() || !s->isPlaying()) {
            s->Stop();
            s->SetClip(nullptr);
        } else {
            playing.insert(s->clip().get());
        }
    }
    SoundCacheList.ClearCache(playing, clearCacheInterval);
}

void soundManager::OnUpdate() {
    const float now = GameTime();
    // With an interval of 30 and a last sweep at 100, the next runs at 130. A clip last used at
    // 101 is then 29 old and stays until the sweep at 160.
    if (now < lastClearCacheTime + clearCacheInterval) return;
    lastClearCacheTime = now;
    UnLoadSoundCache(false);
}

// ---- positional sounds ----

Audio3D::Audio3D(std::string name, engine::Vector3 pos, float maxDist, float minDist)
    : clipName(std::move(name)), position{pos.x, -pos.z, pos.z}, maxDistance(maxDist), minDistance(minDist) {}

void Audio3D::Load() {
    if (clipName.empty()) return;
    const std::string path = Util::GetAssetPath("sound/" + clipName);
    BatchManager* manager = BatchManager::Instance();
    // The callback holds this shared pointer, so the object lives until the load completes. Load
    // must therefore be called on an object owned by a shared_ptr, as Play3DSound does.
    std::shared_ptr<Audio3D> self = shared_from_this();
    WWWLoaderBatchHandle batch =
        manager->CreateBatchLoader([self](WWWLoaderBatchHandle b) { self->Completed(b); }, nullptr, false);
    batch.SetBatchName(path);
    manager->AddDependentLoaderToBatch(batch, path, nullptr, nullptr, AssetPRI::DownloadPRI_Common, false);
    // No entry was added, so there is nothing to wait for and the batch is cleared instead of
    // being started.
    if (batch.totalDependentAssetNumInQueue() == 0) {
        WWWLoaderBatch::ClearBatch(batch);
        return;
    }
    batch.CmpInsertElementToBatch();
}

void Audio3D::Completed(const WWWLoaderBatchHandle& batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    std::shared_ptr<AudioClip> clip = LoadClip(batch, clipName);
    if (clip) {
        // A clip can arrive without its sample data; loading is requested before the source gets
        // it.
        if (clip->loadState() == engine::AudioDataLoadState::Unloaded) clip->LoadAudioData();
        Play(std::move(clip));
    }
    // Given back whether or not a clip was found.
    batch.SetBatchRefCount(batch.BatchRefCount() - 1);
}

void Audio3D::Play(std::shared_ptr<AudioClip> clip) {
    // The shared root is made with the first positional sound, or the first after CleanAll3DSound.
    if (!root) root = SceneObject::Create("Audio3DRoot");
    SceneObject* o = SceneObject::Create(clipName, root.Get());
    o->SetPosition(position);
    AudioSource* s = o->AddComponent<AudioSource>();
    s->SetClip(std::move(clip));
    s->SetMaxDistance(maxDistance);
    s->SetMinDistance(minDistance);
    // The sound repeats until its object is destroyed, which CleanAll3DSound does for all of them
    // together.
    s->SetLoop(true);
    s->SetDopplerLevel(0.0f);
    s->SetRolloffMode(engine::AudioRolloffMode::Linear);
    s->Play();
    audioSource = s;
}
