#pragma once
// Voice messages: records the microphone into "record/local/temp_record.wav" of the writable
// folder, reports the input level to Lua while recording, and plays voice files back through the
// mixer group "Voice" with music and effects ducked meanwhile. Its messages go to the engine's
// log.
//
// Every path Lua names (play, move, remove) is relative to the writable folder and must stay
// inside it: "..", ".", empty segments, absolute paths, backslashes and drive letters are refused
// with a log line. Voice files are read through the WAV codec, which checks every size they
// state; a file that does not hold together is refused, not played.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "engine/task.h"
#include "foundation/singleton.h"

class SoundRecorder : public Singleton<SoundRecorder> {
public:
    static constexpr const char* kRecordFolder = "/record/local";
    static constexpr const char* kPlaybackObject = "SoundRecorderAudioSource";

    SoundRecorder() = default;

    // Stores both handlers (also when the start fails) and starts a capture; false when there is
    // no microphone or the capture cannot start.
    bool StartRecord(engine::lua::LuaFunction finishHandler, engine::lua::LuaFunction volumeHandler);
    // Ends the capture and saves it; false when nothing was recording or nothing was captured.
    bool StopRecord();
    // Plays a WAV file named relative to the writable folder.
    void PlayRecord(std::string_view file_name);
    // Stops a playing voice and ends the ducking.
    void EndRecord();
    void RemoveRecord(std::string_view path);
    // Copies over the destination, then deletes the source. A missing source throws (a Lua
    // error for the caller).
    void MoveRecord(std::string_view sourcePath, std::string_view destinationPath);
    void SetPlaybackVolume(float volume);
    void SetSignalAmplification(float amplification);
    static engine::lua::LuaFunction GetRecordFinishHandler() { return m_record_finish_handler; }
    static engine::lua::LuaFunction GetVolumeChangeHandler() { return m_volume_change_handler; }

    // What the host's old recorder still sends; answered with a log line only.
    void nativeOnRecordFinish(std::string_view text);
    void nativeOnVolumeChanged(std::string_view text);

    // The input level of 1024 values: 100 × the sum of their magnitudes, rounded half to even,
    // clamped to 0..100.
    static int LevelOf(std::span<const float> values);

    // ---- state ----

    static inline engine::lua::LuaFunction m_record_finish_handler;
    static inline engine::lua::LuaFunction m_volume_change_handler;
    engine::Ref<engine::SceneObject> m_audioSourceObj;
    engine::Ref<engine::AudioSource> m_audioSource;
    std::shared_ptr<engine::AudioClip> m_recordedClip;
    std::string m_currentRecordPath;
    bool m_isRecording = false;
    int m_lastVolume = 0;
    int m_recordFrequency = 16000;
    int m_recordLength = 60;
    std::string m_temp_file = "temp_record.wav";
    float m_playbackVolume = 3.0f;
    float m_signalAmplification = 2.5f;

private:
    void EnsurePlaybackSource();
    // The full path of a name relative to the writable folder, or nullopt (logged) when the name
    // could leave it.
    static std::optional<std::string> WritablePath(std::string_view name, const char* operation);
    void CallFinish(bool success, const std::string& text, std::int64_t size);
    void StopTask(engine::TaskHandle& handle);

    engine::Task MonitorLevel(std::weak_ptr<int> life);
    engine::Task SaveRecording(int samples);
    engine::Task LoadAndPlay(std::weak_ptr<int> life, std::string path);
    engine::Task MonitorPlayback(std::weak_ptr<int> life);

    engine::TaskHandle levelTask_;
    engine::TaskHandle monitorTask_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
