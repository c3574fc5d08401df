// xclient: the headless player. For now it runs a minimal scene for a number of frames.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/application.h"
#include "engine/object.h"
#include "engine/player.h"

namespace {

const char kUsage[] =
    "usage: xclient [--frames N] [--fps N] [--help]\n"
    "  --frames N  frames to run (default 300)\n"
    "  --fps N     target frame rate (default 60)\n";

class FrameCounter : public engine::Component {
public:
    int frames = 0;

protected:
    void Update() override { ++frames; }
};

bool ParsePositive(std::string_view text, int& out) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    int fps = 60;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        int* target = arg == "--frames" ? &frames : arg == "--fps" ? &fps : nullptr;
        if (!target) {
            std::fprintf(stderr, "xclient: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
        if (i + 1 >= argc || !ParsePositive(argv[i + 1], *target)) {
            std::fprintf(stderr, "xclient: %s needs a positive whole number\n%s", argv[i], kUsage);
            return 2;
        }
        ++i;
    }

    engine::Application::SetTargetFrameRate(fps);
    engine::Player player(engine::ClockKind::Real);

    engine::SceneObject* camera = engine::SceneObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    engine::Ref<FrameCounter> counter = camera->AddComponent<FrameCounter>();

    const auto begin = std::chrono::steady_clock::now();
    const int stepped = player.Run(frames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const int counted = counter ? counter->frames : -1;
    player.Shutdown();

    std::printf("xclient: %d frames in %.2f s (%.1f fps, target %d), camera counted %d\n", stepped, seconds,
                seconds > 0 ? stepped / seconds : 0.0, fps, counted);
    return counted == stepped ? 0 : 1;
}
