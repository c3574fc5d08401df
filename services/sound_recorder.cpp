/*
 * Captures a voice message, amplifies it and writes it as a WAV file, and plays such files back.
 * StartRecord opens the microphone and starts a task that reports level changes; StopRecord ends
 * both and hands the captured length to SaveRecording, which tells Lua the outcome. PlayRecord
 * loads a file, starts the ducking and leaves a second task to end it once the source falls
 * silent. Tasks that loop hold a weak pointer to life_ and test it before touching members,
 * because they can outlive the recorder.
 */
#include "services/sound_recorder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/util.h"
#include "core/xclient_proxy.h"
#include "engine/atomic_file.h"
#include "engine/audio/microphone.h"
#include "engine/audio/wav_codec.h"
#include "engine/debug.h"
#include "engine/lua/lua.h"
#include "engine/safe_path.h"
#include "foundation/guard.h"
#include "foundation/path_roots.h"
#include "services/audio_mixer_manager.h"

namespace {

namespace fs = std::filesystem;
using engine::Debug;

// LevelOf sums magnitudes and does not average them, so this size sets the scale of the level:
// twice the window gives about twice the level for the same sound.
constexpr std::size_t kLevelWindow = 1024;
constexpr double kMonitorInterval = 0.1;
constexpr float kSampleLimit = 0.99f;

// Lua handlers are called from tasks and from Lua calls alike: nothing they throw may end the
// caller.
template <class... A>
void CallLua(const engine::lua::LuaFunction& handler, const char* which, const A&... args) {
    // A missing or dead handler is simply skipped, so recording works without one.
    if (!handler.IsAlive()) return;
    const engine::lua::LuaFunction keep = handler;  // the handler may replace itself
    GuardCall([&] { keep(args...); }, "SoundRecorder {0} handler failed: {1}", which);
}

// With gain 2.5, a sample of -0.2 becomes -0.5, while 0.5 would become 1.25 and is held at 0.99.
// NaN needs its own test because std::clamp would hand it back unchanged.
float Amplified(float v, float gain) {
    const float a = v * gain;
    return std::isnan(a) ? 0.0f : std::clamp(a, -kSampleLimit, kSampleLimit);
}

}  // namespace

// ---- paths and the playback source ----

std::optional<std::string> SoundRecorder::WritablePath(std::string_view name, const char* operation) {
    const char* why = nullptr;
    if (!name.empty() && name.front() == '/')
        why = "absolute path";
    else if (engine::SafePath::Problem p = engine::SafePath::Check(name); p != engine::SafePath::Problem::None)
        why = engine::SafePath::Describe(p);
    if (why != nullptr) {
        Debug::LogError(std::string(operation) + ": refused \"" + std::string(name) + "\" (" + why +
                        "): voice files stay inside the writable folder");
        return std::nullopt;
    }
    return engine::SafePath::Join(PathRoots::m_persistent_data_path, name);
}

// Can be called repeatedly: it reuses what is alive and rebuilds whichever of the object and its
// source is gone. If no source can be added, m_audioSource keeps its old value, so callers still
// test it for null.
void SoundRecorder::EnsurePlaybackSource() {
    engine::SceneObject* obj = m_audioSourceObj.Get();
    if (obj == nullptr) {
        obj = engine::SceneObject::Create(kPlaybackObject);
        engine::DontDestroyOnLoad(obj);
        m_audioSourceObj = obj;
    }
    engine::AudioSource* source = obj->GetComponent<engine::AudioSource>();
    if (source == nullptr) source = obj->AddComponent<engine::AudioSource>();
    if (source == nullptr) return;
    source->SetVolume(m_playbackVolume);
    m_audioSource = source;
}

void SoundRecorder::CallFinish(bool success, const std::string& text, std::int64_t size) {
    CallLua(m_record_finish_handler, "finish", success, text, size);
}

// The handle is emptied afterwards, so a second call does nothing.
void SoundRecorder::StopTask(engine::TaskHandle& handle) {
    if (handle) xClientProxy::StopCoroutineFunc(handle);
    handle = {};
}

// The values 0.1, -0.2 and 0.05 sum to 0.35 in magnitude and give 35. The level reaches 100 once
// the sum reaches 1, which over 1024 values is a mean magnitude of only about 0.001.
int SoundRecorder::LevelOf(std::span<const float> values) {
    double sum = 0.0;
    for (float v : values) sum += std::fabs(static_cast<double>(v));
    // The default rounding mode rounds halves to even.
    const double level = std::nearbyint(100.0 * sum);
    return static_cast<int>(std::clamp(level, 0.0, 100.0));
}

// ---- recording ----

bool SoundRecorder::StartRecord(engine::lua::LuaFunction finishHandler, engine::lua::LuaFunction volumeHandler) {
    m_record_finish_handler = std::move(finishHandler);
    m_volume_change_handler = std::move(volumeHandler);
    EnsurePlaybackSource();
    if (engine::Microphone::devices().empty()) {
        Debug::LogError("没有可用的麦克风设备");
        return false;
    }
    const std::string folder = Util::GetWritablePath(kRecordFolder);
    std::error_code ec;
    // An existing folder is not an error here; ec is set only when the folder cannot be made.
    fs::create_directories(folder, ec);
    if (ec) {
        Debug::LogError("开始录音失败: cannot make " + folder + ": " + ec.message());
        return false;
    }
    m_recordedClip = engine::Microphone::Start("", false, m_recordLength, m_recordFrequency);
    if (!m_recordedClip) {
        Debug::LogError("开始录音失败: the microphone did not start");
        return false;
    }
    // Must be set before the level task starts, since MonitorLevel ends as soon as it sees the
    // flag false.
    m_isRecording = true;
    // The file name is the same each time, so a new recording replaces the last one.
    m_currentRecordPath = folder + "/" + m_temp_file;
    // A second StartRecord without a StopRecord would otherwise leave two loops reporting levels.
    StopTask(levelTask_);
    levelTask_ = xClientProxy::StartCoroutineFunc(MonitorLevel(life_));
    return true;
}

engine::Task SoundRecorder::MonitorLevel(std::weak_ptr<int> life) {
    std::array<float, kLevelWindow> window{};
    for (;;) {
        // The life test comes first because m_isRecording may be read only while the recorder
        // exists.
        if (life.expired() || !m_isRecording) co_return;
        const int position = engine::Microphone::GetPosition("");
        if (position > 0 && m_recordedClip) {
            // The window covers the newest samples: position 5000 starts at 3976, while position
            // 300 starts at 0. The buffer is reused between rounds, hence the zero fill before
            // each read.
            const int start = position > static_cast<int>(kLevelWindow) ? position - static_cast<int>(kLevelWindow) : 0;
            window.fill(0.0f);
            m_recordedClip->GetData(window, start);
            const int level = LevelOf(window);
            // m_lastVolume moves only when a level is reported, so slow drift adds up. From 20, a
            // level of 25 stays silent, but 26 is reported and becomes the new reference.
            if (std::abs(level - m_lastVolume) > 5) {
                m_lastVolume = level;
                CallLua(m_volume_change_handler, "level", level);
            }
        }
        co_await engine::WaitForSecondsRealtime{kMonitorInterval};
    }
}

// True means that saving was started, not that it succeeded; the finish handler carries the
// result. When nothing was recording, the handler is not called at all.
bool SoundRecorder::StopRecord() {
    if (!m_isRecording) return false;
    // Read before the capture ends: this is the number of samples SaveRecording will keep of the
    // full-length clip.
    const int position = engine::Microphone::GetPosition("");
    engine::Microphone::End("");
    // Cleared before a finish handler can run, so a handler that calls StartRecord does not have
    // its new state overwritten here.
    m_isRecording = false;
    StopTask(levelTask_);
    if (position <= 0) {
        Debug::LogWarning("录音长度为0，无法保存录音");
        CallFinish(false, "录音长度为0", 0);
        return false;
    }
    // The saving runs on the main-loop component; without one the capture cannot be kept.
    if (!xClientProxy::instance) {
        Debug::LogError("停止录音失败: no main-loop component to save the recording on");
        CallFinish(false, "error", 0);
        return false;
    }
    xClientProxy::StartCoroutineFunc(SaveRecording(position));
    return true;
}

// Its work is done in its first step, inside StopRecord.
engine::Task SoundRecorder::SaveRecording(int samples) {
    const int channels = m_recordedClip ? m_recordedClip->channels() : 1;
    std::shared_ptr<engine::AudioClip> clip =
        engine::AudioClip::Create("Recorded", samples, channels, m_recordFrequency, false);
    // Channels are interleaved, so 16000 samples in 2 channels need 32000 values.
    std::vector<float> data(static_cast<std::size_t>(samples) * static_cast<std::size_t>(channels), 0.0f);
    if (m_recordedClip) m_recordedClip->GetData(data, 0);
    for (float& v : data) v = Amplified(v, m_signalAmplification);
    std::string error;
    std::optional<std::uintmax_t> size;
    if (clip && clip->SetData(data, 0))
        // The recording is replaced by the next one anyway: it need not wait for the disk, which
        // would hold the frame up.
        size = engine::wav::WriteFile(m_currentRecordPath, clip->data(), clip->channels(), clip->frequency(),
                                      engine::Durability::kRename, &error);
    else
        error = "no clip for the recording";
    if (size) {
        // Lua gets the bare file name without its folder, whereas PlayRecord takes a path relative
        // to the writable folder.
        CallFinish(true, m_temp_file, static_cast<std::int64_t>(*size));
    } else {
        Debug::LogError("SoundRecorder: the recording cannot be saved to " + m_currentRecordPath + ": " + error);
        CallFinish(false, "error", 0);
    }
    // The body's only await, which makes it a coroutine; the handler has already been called by
    // now.
    co_await engine::NextFrame{};
}

// ---- playback ----

void SoundRecorder::PlayRecord(std::string_view file_name) {
    EnsurePlaybackSource();
    // Without the mixer group playback still goes ahead, on whatever output the source has.
    if (std::shared_ptr<engine::AudioMixerGroup> voice = AudioMixerManager::GetInstance()->GetAudioMixerGroup("Voice")) {
        if (engine::AudioSource* source = m_audioSource.Get()) source->SetOutputAudioMixerGroup(std::move(voice));
    } else {
        Debug::LogWarning("找不到Voice音频混合组，请确保AudioMixer资源配置正确");
    }
    std::optional<std::string> path = WritablePath(file_name, "PlayRecord");
    if (!path) return;
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) {
        Debug::LogError("录音文件不存在: " + *path);
        return;
    }
    if (!xClientProxy::instance) {
        Debug::LogError("播放录音失败: no main-loop component to play on");
        return;
    }
    // The path is passed as an owned string, since the caller's view need not outlive the task.
    xClientProxy::StartCoroutineFunc(LoadAndPlay(life_, *path));
}

// The file is read straight through the WAV codec: the web layer does not fetch local files.
engine::Task SoundRecorder::LoadAndPlay(std::weak_ptr<int> life, std::string path) {
    std::string error;
    std::optional<engine::wav::Sound> sound = engine::wav::ReadFile(path, &error);
    // An empty sound is turned into a failure so that one branch below logs both cases.
    if (sound && sound->samples.empty()) {
        sound.reset();
        error = "the file holds no samples";
    }
    if (!sound) {
        Debug::LogError("加载音频文件失败: " + error);
        co_return;
    }
    // The gain goes on again here, so one of the recorder's own files plays with it twice.
    for (float& v : sound->samples) v = Amplified(v, m_signalAmplification);
    // Samples are counted over all channels: 32000 values in 2 channels make 16000 frames.
    const int frames = static_cast<int>(sound->samples.size() / static_cast<std::size_t>(sound->channels));
    std::shared_ptr<engine::AudioClip> clip =
        engine::AudioClip::Create(fs::path(path).filename().string(), frames, sound->channels, sound->frequency);
    engine::AudioSource* source = m_audioSource.Get();
    // Leaving here comes before the ducking starts, so nothing has to be undone.
    if (!clip || source == nullptr) co_return;
    clip->SetData(sound->samples, 0);
    source->SetClip(std::move(clip));
    source->SetVolume(m_playbackVolume);
    AudioMixerManager::GetInstance()->OnVoicePlaybackStarted();
    source->Play();
    // The monitor starts only after Play, because its first check would take a silent source for a
    // finished one and end the ducking. Stopping the old monitor leaves one watcher when a voice
    // replaces another.
    StopTask(monitorTask_);
    monitorTask_ = xClientProxy::StartCoroutineFunc(MonitorPlayback(life));
}

engine::Task SoundRecorder::MonitorPlayback(std::weak_ptr<int> life) {
    for (;;) {
        if (life.expired()) co_return;
        engine::AudioSource* source = m_audioSource.Get();
        // A destroyed source counts as finished, so the ducking ends in that case too.
        if (source == nullptr || !source->isPlaying()) {
            AudioMixerManager::GetInstance()->OnVoicePlaybackStopped();
            co_return;
        }
        co_await engine::WaitForSecondsRealtime{kMonitorInterval};
    }
}

// Acts on playback, not on a running capture. The monitor is stopped before the ducking is ended
// here, so it does not report the same stop again.
void SoundRecorder::EndRecord() {
    if (engine::AudioSource* source = m_audioSource.Get(); source && source->isPlaying()) source->Stop();
    StopTask(monitorTask_);
    AudioMixerManager::GetInstance()->OnVoicePlaybackStopped();
}

// ---- files ----

void SoundRecorder::RemoveRecord(std::string_view path) {
    std::optional<std::string> full = WritablePath(path, "RemoveRecord");
    if (!full) return;
    std::error_code ec;
    if (!fs::is_regular_file(*full, ec)) return;
    // remove returns false with no error when the file has vanished since the check, and that is
    // not logged.
    if (!fs::remove(*full, ec) && ec) Debug::LogError("RemoveRecord: cannot delete " + *full + ": " + ec.message());
}

void SoundRecorder::MoveRecord(std::string_view sourcePath, std::string_view destinationPath) {
    // Both names are checked before either result is tested, so two bad names give two log lines.
    std::optional<std::string> from = WritablePath(sourcePath, "MoveRecord");
    std::optional<std::string> to = WritablePath(destinationPath, "MoveRecord");
    if (!from || !to) return;
    std::error_code ec;
    if (!fs::is_regular_file(*from, ec)) throw std::runtime_error("MoveRecord: the file '" + *from + "' does not exist");
    // Copying a file onto itself and then deleting the source would lose it.
    if (*from == *to) return;
    // The destination is replaced whole or not at all.
    const engine::AtomicWriteResult copied = engine::CopyFileAtomic(*from, *to);
    if (!copied) {
        Debug::LogError("MoveRecord: cannot copy " + *from + " to " + *to + ": " + copied.Describe());
        // The source is deleted only after a successful copy. If that deletion fails, both files
        // remain.
        return;
    }
    if (!fs::remove(*from, ec) && ec) Debug::LogError("MoveRecord: cannot delete " + *from + ": " + ec.message());
}

// The value is kept for sources made later as well as applied to the current one. NaN is ignored
// because clamp would let it through.
void SoundRecorder::SetPlaybackVolume(float volume) {
    if (std::isnan(volume)) return;
    m_playbackVolume = std::clamp(volume, 0.0f, 3.0f);
    if (engine::AudioSource* source = m_audioSource.Get()) source->SetVolume(m_playbackVolume);
}

// Takes effect at the next save or load; a clip already loaded keeps its gain. The lower bound of
// 1 means a recording is never made quieter by the gain, and a request for 8 is stored as 5.
void SoundRecorder::SetSignalAmplification(float amplification) {
    if (std::isnan(amplification)) return;
    m_signalAmplification = std::clamp(amplification, 1.0f, 5.0f);
}

void SoundRecorder::nativeOnRecordFinish(std::string_view /*text*/) {
    Debug::Log("nativeOnRecordFinish 方法已被弃用，使用新的 Orvel 原生录音实现");
}

void SoundRecorder::nativeOnVolumeChanged(std::string_view /*text*/) {
    Debug::Log("nativeOnVolumeChanged 方法已被弃用，使用新的 Orvel 原生录音实现");
}
