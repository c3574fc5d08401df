#pragma once
// The video player. There is no decoder here: a player plays synthetic sources whose URL names
// what the video is, and everything it does follows the player's clock (real time), so tests
// drive it exactly.
//
//   "test:<width>x<height>[?key=value&...]"  keys: frames (30), fps (30), prepare (seconds to
//   prepare, 0.1), error (seconds into playback at which the video fails; none by default),
//   audio (1: one audio track, 0: none). The error time counts every second played since Play,
//   loops included.
//
// Any other source fails: Prepare (or Play) raises errorReceived at the next step. Frame k of a
// playing video is ready (k + 1) / fps seconds into playback; the clip ends at frames / fps,
// raising loopPointReached, and starts again when looping. Each frame ready is drawn over the
// whole target render texture in FrameColor(k) and raises frameReady when sendFrameReadyEvents is
// on. With audio output to an audio source, track 0 plays through the source set for it: the
// source plays, pauses and stops with the video.
//
// Events are raised in the engine's video step at the end of the frame, never inside a call.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/object.h"
#include "engine/render_texture.h"

namespace engine {

enum class VideoSource { VideoClip = 0, Url = 1 };
enum class VideoRenderMode { CameraFarPlane = 0, CameraNearPlane = 1, RenderTexture = 2, MaterialOverride = 3, APIOnly = 4 };
enum class VideoAudioOutputMode { None = 0, AudioSource = 1, Direct = 2, APIOnly = 3 };

// What a "test:" URL describes.
struct TestVideo {
    int width = 0;
    int height = 0;
    std::int64_t frames = 30;
    double fps = 30.0;
    double prepareSeconds = 0.1;
    double errorAt = -1.0;  // below 0: never
    bool audio = true;

    // Nullopt for a URL that is no well-formed "test:" source.
    static std::optional<TestVideo> Parse(const std::string& url);
};

class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    VideoSource source() const { return source_; }
    void SetSource(VideoSource s) { source_ = s; }
    const std::string& url() const { return url_; }
    // A new URL stops the player and drops what was prepared.
    void SetUrl(std::string url);

    // Plays when enabled with a URL set (on by default).
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool on) { playOnAwake_ = on; }
    bool isLooping() const { return looping_; }
    void SetLooping(bool on) { looping_ = on; }
    VideoRenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(VideoRenderMode mode) { renderMode_ = mode; }
    const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> texture) { target_ = std::move(texture); }

    VideoAudioOutputMode audioOutputMode() const { return audioMode_; }
    void SetAudioOutputMode(VideoAudioOutputMode mode) { audioMode_ = mode; }
    int controlledAudioTrackCount() const { return controlledTracks_; }
    void SetControlledAudioTrackCount(int count) { controlledTracks_ = count < 0 ? 0 : count; }
    void EnableAudioTrack(int track, bool on);
    bool IsAudioTrackEnabled(int track) const { return track == 0 && track0Enabled_; }
    // Only track 0 exists; other tracks are ignored.
    void SetTargetAudioSource(int track, AudioSource* source);
    AudioSource* GetTargetAudioSource(int track) const;
    // Audio tracks of the prepared video.
    int audioTrackCount() const { return prepared_ && video_.audio ? 1 : 0; }

    bool sendFrameReadyEvents() const { return sendFrameReady_; }
    void SetSendFrameReadyEvents(bool on) { sendFrameReady_ = on; }

    void Prepare();
    bool isPrepared() const { return prepared_; }
    // Prepares first when needed, then plays; resumes a paused player.
    void Play();
    void Pause();
    // Ends playback and drops what was prepared.
    void Stop();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }

    // The last frame ready, -1 before the first.
    std::int64_t frame() const { return frame_; }
    // Seconds into playback.
    double time() const { return playTime_; }
    // The prepared video's facts; 0 before it is prepared.
    int width() const { return prepared_ ? video_.width : 0; }
    int height() const { return prepared_ ? video_.height : 0; }
    std::uint64_t frameCount() const { return prepared_ ? static_cast<std::uint64_t>(video_.frames) : 0; }
    float frameRate() const { return prepared_ ? static_cast<float>(video_.fps) : 0.0f; }
    double length() const { return prepared_ ? static_cast<double>(video_.frames) / video_.fps : 0.0; }

    std::function<void(VideoPlayer&, const std::string&)> errorReceived;
    std::function<void(VideoPlayer&)> prepareCompleted;
    std::function<void(VideoPlayer&)> loopPointReached;
    std::function<void(VideoPlayer&, std::int64_t)> frameReady;

    // The colour frame k of a test video is drawn in.
    static Color32 FrameColor(std::int64_t frame);

    // The engine's video step: moves the player on to the clock's reading `now`.
    void Advance(double now);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void StartPlayback(double now);
    void ShowFrame(std::int64_t frame);
    void Fail(const std::string& message);
    AudioSource* AudioTarget() const;
    void AudioPlay();
    void AudioPause();
    void AudioResume();
    void AudioStop();

    VideoSource source_ = VideoSource::Url;
    std::string url_;
    bool playOnAwake_ = true;
    bool looping_ = false;
    VideoRenderMode renderMode_ = VideoRenderMode::APIOnly;
    std::shared_ptr<RenderTexture> target_;
    VideoAudioOutputMode audioMode_ = VideoAudioOutputMode::Direct;
    int controlledTracks_ = 1;
    bool track0Enabled_ = true;
    Ref<AudioSource> audioTarget_;
    std::shared_ptr<AudioClip> audioClip_;
    bool sendFrameReady_ = false;

    TestVideo video_;
    bool preparing_ = false;
    bool prepared_ = false;
    bool playRequested_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool failPending_ = false;
    std::string failMessage_;
    double prepareStart_ = 0;
    double playTime_ = 0;
    double playClock_ = 0;
    double playedFor_ = 0;  // seconds played since Play, loops included
    std::int64_t frame_ = -1;
};

}  // namespace engine
