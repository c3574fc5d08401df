/*
 * Plays synthetic videos by measuring elapsed real time and working out which frame is due. Each
 * player enters a shared list when constructed, and one end-of-frame step advances every listed
 * player with the same clock reading. Play and Prepare only record a request or a pending failure
 * while nothing is prepared; Advance later completes the preparation, starts playback, shows
 * frames and handles the clip's end, loops and errors. Handlers run in the middle of Advance and
 * may call back into the player, so state is set before an event is raised and checked again after
 * it.
 */
#include "engine/video/video_player.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/debug.h"
#include "engine/player.h"
#include "engine/time.h"

namespace engine {

namespace {

struct VideoState {
    std::vector<VideoPlayer*> players;
};

// Declared ahead because State registers it, while its body in turn uses State.
void Step();

VideoState& State() {
    static VideoState s = [] {
        // Registered with the state itself, so video is stepped from its first use on.
        detail::RegisterSystemStep(FramePhase::EndOfFrame, system_order::kVideo, &Step);
        return VideoState{};
    }();
    return s;
}

void Step() {
    const double now = Time::realtimeSinceStartup();
    // An event handler may add or remove players: walk a copy, stepping only those still there.
    const std::vector<VideoPlayer*> walk = State().players;
    // The copied pointer is only compared until it is found in the live list, since a handler may
    // have destroyed that player earlier in this walk. Players added during the walk wait for the
    // next step.
    for (VideoPlayer* p : walk) {
        const auto& live = State().players;
        if (std::find(live.begin(), live.end(), p) != live.end()) p->Advance(now);
    }
}

bool ReadDouble(std::string_view text, double& out) {
    if (text.empty()) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed, so "30x" fails. from_chars also accepts "inf" and "nan",
    // which isfinite rejects.
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}

bool ReadInt(std::string_view text, std::int64_t& out) {
    if (text.empty()) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Silent audio for a video's sound track: the rate only has to carry the length.
constexpr int kTrackFrequency = 8000;

}  // namespace

// Reads the size, then the key=value items in turn; one unknown key or bad value rejects the whole
// URL. "test:640x360?fps=25&frames=50" gives a 640 by 360 video of 2 seconds. A repeated key keeps
// its last value.
std::optional<TestVideo> TestVideo::Parse(const std::string& url) {
    constexpr std::string_view kScheme = "test:";
    std::string_view rest(url);
    if (rest.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    rest.remove_prefix(kScheme.size());
    const std::size_t q = rest.find('?');
    // Without a '?' q is npos, and substr then takes all the rest as the size.
    const std::string_view size = rest.substr(0, q);
    const std::size_t x = size.find('x');
    std::int64_t w = 0, h = 0;
    if (x == std::string_view::npos || !ReadInt(size.substr(0, x), w) || !ReadInt(size.substr(x + 1), h)) return std::nullopt;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return std::nullopt;
    TestVideo v;
    v.width = static_cast<int>(w);
    v.height = static_cast<int>(h);
    std::string_view query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
        std::int64_t n = 0;
        double d = 0;
        if (key == "frames" && ReadInt(value, n) && n > 0) v.frames = n;
        else if (key == "fps" && ReadDouble(value, d) && d > 0) v.fps = d;
        else if (key == "prepare" && ReadDouble(value, d) && d >= 0) v.prepareSeconds = d;
        else if (key == "error" && ReadDouble(value, d) && d >= 0) v.errorAt = d;
        else if (key == "audio" && ReadInt(value, n) && (n == 0 || n == 1)) v.audio = n == 1;
        else return std::nullopt;
    }
    return v;
}

VideoPlayer::VideoPlayer() { State().players.push_back(this); }

VideoPlayer::~VideoPlayer() {
    // Leaving the list is what makes a running Step pass over this player.
    std::erase(State().players, this);
    if (playing_) AudioStop();
}

void VideoPlayer::SetUrl(std::string url) {
    if (url == url_) return;
    Stop();
    url_ = std::move(url);
}

void VideoPlayer::EnableAudioTrack(int track, bool on) {
    if (track == 0) track0Enabled_ = on;
}

void VideoPlayer::SetTargetAudioSource(int track, AudioSource* source) {
    if (track == 0) audioTarget_ = Ref<AudioSource>(source);
}

AudioSource* VideoPlayer::GetTargetAudioSource(int track) const { return track == 0 ? audioTarget_.Get() : nullptr; }

void VideoPlayer::Prepare() {
    // A failure still waiting to be reported also counts as under way, so repeated calls before
    // the next step report it once.
    if (prepared_ || preparing_ || failPending_) return;
    std::optional<TestVideo> v = TestVideo::Parse(url_);
    if (!v) {
        failPending_ = true;
        failMessage_ = url_.empty() ? "VideoPlayer has no URL to play" : "VideoPlayer cannot open " + url_;
        return;
    }
    video_ = *v;
    preparing_ = true;
    prepareStart_ = Time::realtimeSinceStartup();
}

void VideoPlayer::Play() {
    if (!prepared_) {
        // Remembered so that Advance starts playback once preparation is done; Pause, Stop and a
        // failure clear it.
        playRequested_ = true;
        Prepare();
        return;
    }
    if (playing_ && paused_) {
        paused_ = false;
        // Restarts the measuring point so the pause is not counted: paused at 10 s and resumed at
        // 15 s, a step at 15.1 s adds 0.1 s, not 5.1 s.
        playClock_ = Time::realtimeSinceStartup();
        AudioResume();
        return;
    }
    if (!playing_) StartPlayback(Time::realtimeSinceStartup());
}

void VideoPlayer::Pause() {
    // Also cancels a Play that is still waiting for preparation; the preparation itself goes on.
    playRequested_ = false;
    if (!playing_ || paused_) return;
    // The position moves on to now before it holds.
    Advance(Time::realtimeSinceStartup());
    // Moving on may have reached the clip's end or the error time, which leaves nothing to hold.
    if (!playing_) return;
    paused_ = true;
    AudioPause();
}

// video_ keeps its old values, but with prepared_ false the accessors report 0 and the next Play
// has to prepare again.
void VideoPlayer::Stop() {
    if (playing_) AudioStop();
    playing_ = paused_ = false;
    preparing_ = prepared_ = playRequested_ = false;
    failPending_ = false;
    playTime_ = 0;
    frame_ = -1;
}

void VideoPlayer::StartPlayback(double now) {
    playing_ = true;
    paused_ = false;
    playRequested_ = false;
    // Two counters start here: playTime_ wraps at each loop, while playedFor_ keeps growing and is
    // what the error time is compared with.
    playTime_ = 0;
    playedFor_ = 0;
    playClock_ = now;
    frame_ = -1;
    AudioPlay();
}

void VideoPlayer::ShowFrame(std::int64_t frame) {
    // Steps can come more often than video frames, so a frame already shown is neither drawn nor
    // reported again.
    if (frame == frame_) return;
    frame_ = frame;
    if (renderMode_ == VideoRenderMode::RenderTexture && IsAlive(target_)) {
        target_->pixels().Clear(FrameColor(frame));
        target_->MarkChanged();
    }
    if (sendFrameReady_ && frameReady) frameReady(*this, frame);
}

// prepared_ is left alone: after a failure during playback, Play starts from the beginning without
// preparing again.
void VideoPlayer::Fail(const std::string& message) {
    if (playing_) AudioStop();
    playing_ = paused_ = false;
    preparing_ = playRequested_ = false;
    if (errorReceived) errorReceived(*this, message);
}

void VideoPlayer::Advance(double now) {
    if (failPending_) {
        // Cleared before the handler runs, so a Prepare or Play called from it can queue a new
        // failure.
        failPending_ = false;
        Fail(failMessage_);
        return;
    }
    if (preparing_ && now - prepareStart_ >= video_.prepareSeconds) {
        preparing_ = false;
        prepared_ = true;
        if (prepareCompleted) prepareCompleted(*this);
        // The handler may have called Stop, or Play, which starts at once now that prepared_ is
        // set; both are ruled out here.
        if (playRequested_ && prepared_ && !playing_) StartPlayback(now);
    }
    if (!playing_ || paused_) return;
    // A playClock_ later than now counts as no time passed, so the position cannot move backwards.
    const double step = std::max(0.0, now - playClock_);
    playTime_ += step;
    playedFor_ += step;
    playClock_ = now;
    // With a 1 s looping clip and error=2.5, playback fails during the third pass.
    if (video_.errorAt >= 0 && playedFor_ >= video_.errorAt) {
        Fail("Video decoding failed at " + std::to_string(video_.errorAt) + " s of " + url_);
        return;
    }
    const double len = static_cast<double>(video_.frames) / video_.fps;
    if (playTime_ >= len) {
        if (!looping_) {
            ShowFrame(video_.frames - 1);
            playTime_ = len;
            playing_ = false;
            AudioStop();
            // Raised last, with the player already stopped, so a handler can call Play to start
            // over.
            if (loopPointReached) loopPointReached(*this);
            return;
        }
        // A long step may cover several passes: 2.3 s into a 1 s clip continues at 0.3 s and
        // raises a single loop event.
        playTime_ = std::fmod(playTime_, len);
        // The last frame is ready at the clip's end.
        ShowFrame(video_.frames - 1);
        // Restarted so the sound begins again together with the picture.
        AudioStop();
        AudioPlay();
        if (loopPointReached) loopPointReached(*this);
        if (!playing_ || paused_) return;
    }
    // Frame k is due at (k + 1) / fps, hence the - 1: at 30 fps, 0.1 s gives frame 2, and before
    // 1/30 s k is -1 and nothing is shown. The 1e-9 keeps a product that rounds to just under a
    // whole number from showing its frame late. A long step shows only the latest frame due.
    const auto k = static_cast<std::int64_t>(std::floor(playTime_ * video_.fps + 1e-9)) - 1;
    if (k >= 0) ShowFrame(std::min(k, video_.frames - 1));
}

// Depends on the frame number alone, so an expected colour can be computed without playing: frame
// 0 is (40, 200, 60) and frame 1 is (77, 147, 151). The remainders keep every channel within a
// byte.
Color32 VideoPlayer::FrameColor(std::int64_t frame) {
    const auto f = static_cast<std::uint64_t>(frame < 0 ? 0 : frame);
    return {static_cast<std::uint8_t>(40 + (f * 37) % 200), static_cast<std::uint8_t>(200 - (f * 53) % 160),
            static_cast<std::uint8_t>(60 + (f * 91) % 180), 255};
}

// Null when the video's sound does not go to an audio source, which turns the audio methods below
// into no-ops.
AudioSource* VideoPlayer::AudioTarget() const {
    if (audioMode_ != VideoAudioOutputMode::AudioSource || controlledTracks_ < 1 || !track0Enabled_ || !video_.audio)
        return nullptr;
    return audioTarget_.Get();
}

void VideoPlayer::AudioPlay() {
    AudioSource* s = AudioTarget();
    if (!s) return;
    const double len = static_cast<double>(video_.frames) / video_.fps;
    // Rounded up, and at least one sample: 30 frames at 30 fps make 8000 samples.
    const int samples = std::max(1, static_cast<int>(std::ceil(len * kTrackFrequency)));
    // Kept while the length stays the same, so looping does not create a clip on every pass.
    if (!audioClip_ || audioClip_->samples() != samples)
        audioClip_ = AudioClip::Create(url_ + " (audio)", samples, 1, kTrackFrequency);
    if (s->clip() != audioClip_) s->SetClip(audioClip_);
    if (s->isActiveAndEnabled()) s->Play();
}

void VideoPlayer::AudioPause() {
    if (AudioSource* s = AudioTarget()) s->Pause();
}

void VideoPlayer::AudioResume() {
    if (AudioSource* s = AudioTarget()) s->UnPause();
}

void VideoPlayer::AudioStop() {
    // A source that has since been given another clip is left playing.
    if (AudioSource* s = AudioTarget(); s && s->clip() == audioClip_) s->Stop();
}

void VideoPlayer::OnEnable() {
    if (playOnAwake_ && !url_.empty()) Play();
}

// Preparation is dropped too, so enabling the player again begins with preparing, and only if
// playOnAwake_ is set.
void VideoPlayer::OnDisable() { Stop(); }

}  // namespace engine
