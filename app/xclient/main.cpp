// xclient: the headless player. It lays out the application's storage roots, makes the first
// scene (the main camera with the client's entry component) and runs frames until the client
// quits or the frame budget is spent.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "client/client_install.h"
#include "client/windows_shell.h"
#include "core/main_start.h"
#include "core/xclient_proxy.h"
#include "engine/application.h"
#include "engine/audio/microphone.h"
#include "engine/audio/wav_codec.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/input_script.h"
#include "engine/layer_mask.h"
#include "engine/object.h"
#include "engine/player.h"
#include "engine/safe_path.h"
#include "engine/time.h"
#include "engine/ui_snapshot.h"
#include "engine/web/web_settings.h"
#include "foundation/qlog.h"
#include "foundation/sha256.h"
#include "update/ui_load_panel.h"

namespace {

// Reads the command line, checks it and the files it names, and only then makes the data and cache
// folders and configures the engine and the client. Any refusal up to that point goes through Fail
// and exits with the usage code. During the run, failures arrive from outside the main flow: the
// log's error sink (PrintError) and the game-start callback both go to EndRun, which stores the
// first exit code in EarlyExit and asks the engine to quit. The two loading components only watch
// the panel and print it. After the run, main settles the UI pictures and the exit code before it
// shuts the player down.
const char kUsage[] =
    "usage: xclient --package DIR --data DIR [options]\n"
    "  --package DIR  the read-only application package (its streaming assets)\n"
    "  --data DIR     the writable data folder (made when missing)\n"
    "  --cache DIR    the temporary cache folder (default: DATA/../cache)\n"
    "  --id ID        the application id the package was packed under (xpack package --id;\n"
    "                 default com.xc.demo, the demo's)\n"
    "  --ca-file PEM  trust the CAs of this file for https (default: the system's)\n"
    "  --frames N     stop after N frames (default: run until the client quits)\n"
    "  --fps N        target frame rate (default 60)\n"
    "  --input FILE   scripted input, one event a line (FRAME counts from 1 at the game's Lua start;\n"
    "                 # starts a comment):\n"
    "                   FRAME down|move|up X Y [FINGER]   a finger (default 0) at screen pixel X, Y\n"
    "                   FRAME resize W H                  the screen becomes W x H pixels\n"
    "                   FRAME text STRING                 STRING (the rest of the line) is typed into the\n"
    "                                                     selected input field\n"
    "  --input-from-start  FRAME of --input counts from 1 at the first frame of the run instead, so\n"
    "                 the script can answer the loading panel's questions during the update\n"
    "  --microphone FILE.wav  what the microphone hears (mixed to mono); without it there is none\n"
    "  --snapshot-ui FILE[@N] write the picture of the UI as a PNG file when the run ends, or at\n"
    "                 the end of frame N (counted from 1); given twice, one of each\n"
    "  --preview-ui BUNDLE:ASSET  after start-up, show the template ASSET of the package's bundle\n"
    "                 BUNDLE (a resource name such as ui/probe) under UI layer 2\n"
    "  --debug        run as a debug build\n"
    "  --quiet        on stderr only the error lines (engine, client and Lua)\n"
    "  --exit-on-lua-error  end the run at the first Lua error (exit code 6)\n"
    "  --show-loading-panel  print the loading panel's tip line and bar whenever the tip changes\n"
    "  --progress     the loading panel's percentage and tip on stderr: one line kept up to date\n"
    "                 on a terminal, a whole line whenever either changes otherwise\n"
    "  --windows-shell          run as the Windows build: its platform shell fetches the platform\n"
    "                           script and reports the game window to Lua\n"
    "  --platform-lua NAME      the platform script the shell asks for (default platform.lua)\n"
    "  --platform-sha256 HEX    SHA-256 a fetched platform script must have (none: never accepted)\n"
    "  --help         this text\n"
    "The client's log is DATA/client.log (the previous run's: DATA/last_client.log); every error\n"
    "line of it and every Lua error is also printed on stderr.\n"
    "Exit codes:\n"
    "  0  the client quit or the frame budget was spent\n"
    "  1  a UI picture (--snapshot-ui) could not be written\n"
    "  2  a usage error\n"
    "  3  main.lua cannot be loaded: it is missing, does not compile or fails while it runs\n"
    "  4  the game cannot start: main.lua defines no function \"start\", or it fails\n"
    "  6  a Lua error with --exit-on-lua-error\n";

// What ends a run early, as its exit code.
enum ExitCode : int {
    // The numbers are those the usage text lists, so the two must change together. None may be 0,
    // because EarlyExit reads 0 as "nothing ended the run".
    kExitPicture = 1,
    kExitUsage = 2,
    kExitMainLua = 3,
    kExitStart = 4,
    kExitLuaError = 6,
};

// The first cause that ended the run (0: none). Set from any thread that logs.
std::atomic<int>& EarlyExit() {
    static std::atomic<int> code{0};
    return code;
}

// The exchange succeeds only while the stored code is still 0, so of several failures, even on
// different threads, the first decides the exit code and the later ones neither overwrite it nor
// ask to quit again.
void EndRun(int code) {
    int none = 0;
    if (EarlyExit().compare_exchange_strong(none, code)) engine::Application::Quit();
}

std::atomic<bool>& ExitOnLuaError() {
    // Off until --exit-on-lua-error sets it. It is atomic because PrintError reads it on whichever
    // thread logs.
    static std::atomic<bool> on{false};
    return on;
}

// A line of the log as the terminal shows it: its own line breaks kept, no other control
// character reaching the terminal.
void PrintError(int level, bool lua, const std::string& text) {
    // The lua flag matters only at level 1; a text of any other level gets the bare "xclient: "
    // prefix.
    std::string out = level != 1 ? "xclient: " : lua ? "xclient: Lua error: " : "xclient: error: ";
    std::size_t start = 0;
    // The test is <= so that an empty text still makes one pass and prints its prefix. For "a\nb"
    // (size 3) the first pass takes "a" and moves start to 2, the second finds no break, takes "b"
    // up to 3 and moves start to 4, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // Continuation lines are indented by two spaces, which tells them apart from the start of
        // a new message.
        if (start > 0) out += "\n  ";
        out += QLog::EscapeControls(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    out += "\n";
    // The whole message goes out in one call, so messages logged by several threads at once do not
    // mix within a line.
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
    // Checked after the write and flush, so the error that ends the run is on the terminal before
    // the quit is requested.
    if (level == 1 && lua && ExitOnLuaError().load()) EndRun(kExitLuaError);
}

// Leaves out untouched on failure, so the caller's default survives.
bool ParsePositive(std::string_view text, int& out) {
    int v = 0;
    // from_chars takes no leading blank and no plus sign, and reports a number too large for int
    // as an error. It stops at the first character that is not a digit, so "12x" parses as 12 but
    // fails the test that the end was reached; "0" and "-3" fail the last test.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return false;
    out = v;
    return true;
}

// Returns the usage code so that main can write "return Fail(...)" in one step.
int Fail(const std::string& message) {
    std::fprintf(stderr, "xclient: %s\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// The stand-in microphone hears the file, its channels mixed to one.
bool UseMicrophoneFile(const std::string& file, std::string& error) {
    std::optional<engine::wav::Sound> sound = engine::wav::ReadFile(file, &error);
    if (!sound) return false;
    const auto channels = static_cast<std::size_t>(sound->channels);
    // The samples are interleaved, one per channel in turn. The division drops an incomplete last
    // group: 7 samples of 2 channels give 3 mono samples.
    std::vector<float> mono(sound->samples.size() / channels);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        // For stereo and i = 2 this adds samples 4 and 5.
        for (std::size_t c = 0; c < channels; ++c) sum += sound->samples[i * channels + c];
        // The mean, not the sum, keeps the result within the range of the input: 0.5 and -0.1
        // become 0.2.
        mono[i] = sum / static_cast<float>(channels);
    }
    engine::Microphone::SetInput(std::move(mono), sound->frequency);
    return true;
}

// There is no screen: prints what the loading panel shows, once per new tip.
class LoadingPanelPrinter : public engine::Component {
protected:
    void LateUpdate() override {
        const UILoadPanel* panel = UILoadPanel::Existing();
        // No panel means nothing to show. The remembered texts stay, so a panel that appears later
        // with the same tip is not printed again.
        if (panel == nullptr) return;
        // The percentage line, once the update shows its own text there (size and speed).
        if (!panel->jinduTxtStr && panel->ProgressText() != line_) {
            line_ = panel->ProgressText();
            // An empty line is remembered but not printed, so the same text is printed again if it
            // comes back after a blank.
            if (!line_.empty()) std::printf("xclient: loading panel line: %s\n", line_.c_str());
        }
        // Only a new tip prints; a bar that moves under the same tip stays silent. The bar value
        // is a fraction, so 0.426 is shown as 43%.
        if (panel->TipText() != shown_) {
            shown_ = panel->TipText();
            std::printf("xclient: loading panel: bar %3ld%%  %s\n", std::lround(panel->BarValue() * 100.0f), shown_.c_str());
        }
        // Whoever reads a pipe or a file sees each line as it is shown.
        std::fflush(stdout);
    }

private:
    std::string shown_;
    std::string line_;
};

// The scripted input is the player's: it starts with the game, once the Lua "start" has run,
// however long the start-up update took.
std::optional<engine::InputScript>& PendingInput() {
    // Holds the script between main, which fills it, and the step after the Lua start, which plays
    // and empties it.
    static std::optional<engine::InputScript> script;
    return script;
}

// The panel's percentage and tip as the user would read them: on a terminal one line rewritten in
// place, elsewhere (a log file, a pipe) a line per change, so nothing is lost to carriage returns.
class LoadingProgressLine : public engine::Component {
public:
    static std::string Line(const UILoadPanel& panel) {
        // A hidden percentage counts as empty, so the two-space gap appears only between two texts
        // that are both there: "40%" and "Loading" give "40%  Loading", a hidden percentage gives
        // "Loading".
        std::string line = panel.IsProgressTextVisible() ? panel.ProgressText() : std::string();
        if (!line.empty() && !panel.TipText().empty()) line += "  ";
        return line + panel.TipText();
    }

protected:
    void LateUpdate() override {
        const UILoadPanel* panel = UILoadPanel::Existing();
        if (panel == nullptr) {
            // Once the panel is gone the rewritten line is closed, so that whatever is printed
            // next starts on a line of its own.
            Finish();
            return;
        }
        const std::string line = Line(*panel);
        // LateUpdate runs every frame; without this test a pipe or log file would get the same
        // line again and again.
        if (line == shown_) return;
        shown_ = line;
        if (terminal_) {
            // The carriage return goes back to the start of the line and the escape sequence
            // clears it to the end, so a shorter text leaves no tail of a longer one. No line
            // break is written, which is what open_ records.
            std::fprintf(stderr, "\r\033[Kxclient: loading %s", line.c_str());
            open_ = true;
        } else {
            std::fprintf(stderr, "xclient: loading %s\n", line.c_str());
        }
        std::fflush(stderr);
    }
    // Covers a run that ends while the panel is still up. If Finish has already run, open_ is
    // false and nothing more is printed.
    void OnDestroy() override { Finish(); }

private:
    void Finish() {
        if (open_) std::fputc('\n', stderr);
        open_ = false;
    }
    std::string shown_;
    // Asked once, when the component is made, and of stderr because that is the stream it writes
    // to.
    bool terminal_ = isatty(fileno(stderr)) != 0;
    bool open_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // Stays negative unless --frames is given, and a negative count stands for no frame budget.
    int frames = -1;
    int fps = 60;
    bool debug = false;
    bool quiet = false;
    bool windowsShell = false;
    bool showPanel = false;
    bool progress = false;
    bool inputFromStart = false;
    std::vector<std::string> snapshots;
    client::WindowsShellSettings shell;
    std::string package, data, cache, appId, caFile, input, microphone, platformLua, platformSha256, snapshot, preview;
    // The options that take a text value, each with where it goes.
    const std::pair<std::string_view, std::string*> texts[] = {
        {"--package", &package},   {"--data", &data},   {"--cache", &cache}, {"--id", &appId},
        {"--ca-file", &caFile},    {"--input", &input}, {"--microphone", &microphone},
        {"--platform-lua", &platformLua},               {"--platform-sha256", &platformSha256},
        {"--snapshot-ui", &snapshot},                    {"--preview-ui", &preview},
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--debug") {
            debug = true;
            continue;
        }
        if (arg == "--quiet") {
            quiet = true;
            continue;
        }
        if (arg == "--exit-on-lua-error") {
            ExitOnLuaError() = true;
            continue;
        }
        if (arg == "--show-loading-panel") {
            showPanel = true;
            continue;
        }
        if (arg == "--progress") {
            progress = true;
            continue;
        }
        if (arg == "--input-from-start") {
            inputFromStart = true;
            continue;
        }
        if (arg == "--windows-shell") {
            windowsShell = true;
            continue;
        }
        // Stays null for --frames and --fps, the two options whose value is a number; the branches
        // below rely on that.
        std::string* text = nullptr;
        for (const auto& [name, target] : texts)
            if (arg == name) text = target;
        if (text == nullptr && arg != "--frames" && arg != "--fps")
            return Fail("unknown option '" + std::string(arg) + "'");
        if (i + 1 >= argc) return Fail(std::string(arg) + " needs a value");
        // The next argument is taken as the value whatever it looks like: "--data --quiet" names a
        // folder "--quiet" and does not switch quiet on.
        std::string_view value = argv[++i];
        // Collected in a list, since this option may come twice; for the other text options the
        // last value wins. The string snapshot itself stays empty here and is filled below, once
        // the @N forms are sorted out.
        if (text == &snapshot) {
            snapshots.emplace_back(value);
        } else if (text != nullptr) {
            *text = std::string(value);
        } else if (!ParsePositive(value, arg == "--frames" ? frames : fps)) {
            return Fail(std::string(arg) + " needs a positive whole number");
        }
    }
    if (package.empty() || data.empty()) return Fail("--package and --data are required");
    // The id is used as a file name inside the package folder, so it must not carry a path.
    if (!appId.empty() && !engine::SafePath::IsPlainFileName(appId))
        return Fail("--id '" + appId + "' is not a plain file name");
    if (inputFromStart && input.empty()) return Fail("--input-from-start needs --input");
    if (!platformSha256.empty() && !Sha256::IsDigest(platformSha256))
        return Fail("--platform-sha256 needs 64 hexadecimal digits");
    if ((!platformLua.empty() || !platformSha256.empty()) && !windowsShell)
        return Fail("--platform-lua and --platform-sha256 need --windows-shell");
    if (!platformLua.empty()) shell.platformLuaName = platformLua;
    shell.platformSha256 = platformSha256;
    // FILE@N: the picture of frame N; a FILE that holds "@" itself keeps it unless a number ends it.
    int snapshotFrame = 0;
    std::string frameSnapshot;
    if (snapshots.size() > 2) return Fail("--snapshot-ui is given at most twice");
    for (std::string& shot : snapshots) {
        int frame = 0;
        // "ui.png@120" splits at the last "@" into "ui.png" and frame 120. An "@" that is the very
        // last character stays part of the name; any other text after the last "@" has to be a
        // positive whole number or the run is refused.
        if (const std::size_t at = shot.rfind('@'); at != std::string::npos && at + 1 < shot.size()) {
            if (!ParsePositive(std::string_view(shot).substr(at + 1), frame))
                return Fail("--snapshot-ui needs FILE or FILE@N with N a positive whole number");
            shot.resize(at);
        }
        // At most one picture of each kind: the list may hold two entries, but two with a frame or
        // two without one are refused.
        if (frame > 0) {
            if (snapshotFrame > 0) return Fail("--snapshot-ui FILE@N is given once");
            snapshotFrame = frame;
            frameSnapshot = shot;
        } else {
            if (!snapshot.empty()) return Fail("--snapshot-ui FILE (at the end of the run) is given once");
            snapshot = shot;
        }
    }
    std::string previewBundle, previewAsset;
    if (!preview.empty()) {
        // Splits at the first colon, so "ui/probe:Panel" gives the bundle "ui/probe" and the asset
        // "Panel", and any later colon belongs to the asset. Both parts must be non-empty.
        const std::size_t colon = preview.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == preview.size())
            return Fail("--preview-ui needs BUNDLE:ASSET");
        previewBundle = preview.substr(0, colon);
        previewAsset = preview.substr(colon + 1);
    }
    std::optional<engine::InputScript> script;
    if (!input.empty()) {
        // Read and parsed before any folder is made, so a mistake in the script ends the run with
        // nothing created on disk.
        std::ifstream in(input, std::ios::binary);
        if (!in) return Fail("cannot read the input file '" + input + "'");
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        script = engine::InputScript::Parse(text.str(), error);
        if (!script) return Fail("input file '" + input + "' " + error);
    }

    // With an error code the filesystem calls below report failure through their result instead of
    // throwing.
    std::error_code ec;
    if (!fs::is_directory(package, ec)) return Fail("package folder '" + package + "' does not exist");
    if (!caFile.empty() && !fs::is_regular_file(caFile, ec)) return Fail("CA file '" + caFile + "' does not exist");
    // The cache lies beside the data folder: "run/data" gives "run/cache".
    if (cache.empty()) cache = (fs::path(data).parent_path() / "cache").string();
    if (std::string why; !microphone.empty() && !UseMicrophoneFile(microphone, why))
        return Fail("--microphone " + microphone + ": " + why);
    for (const std::string& dir : {data, cache}) {
        fs::create_directories(dir, ec);
        // The result is judged by whether the folder is there, so one that already existed passes
        // just as a new one does.
        if (!fs::is_directory(dir, ec)) return Fail("cannot create folder '" + dir + "'");
    }
    auto absolute = [](const std::string& p) {
        std::error_code e;
        // Normalising works on the text alone: "." and ".." are folded without looking at the
        // disk, so symbolic links are not resolved.
        return fs::absolute(p, e).lexically_normal().string();
    };
    // Roots carry no trailing separator.
    auto root = [&](const std::string& p) {
        // "/srv/data/" becomes "/srv/data", while "/" alone is kept because the loop stops at one
        // character.
        std::string s = absolute(p);
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };

    // Has to come before the map file check below, which asks the application for its identifier.
    if (!appId.empty()) engine::Application::SetIdentifier(appId);
    // xpack always writes the map under the id: without it the package was packed for another id,
    // and every mapped asset would be missing without a word.
    if (!fs::exists(fs::path(root(package)) / engine::Application::identifier(), ec))
        std::fprintf(stderr, "xclient: the package has no map file '%s': was it packed with another --id?\n",
                     engine::Application::identifier().c_str());
    // The package serves as both the data path and the streaming assets path; what the client
    // writes goes to the two roots set after them.
    engine::Application::SetDataPath(root(package));
    engine::Application::SetStreamingAssetsPath(root(package));
    engine::Application::SetPersistentDataPath(root(data));
    engine::Application::SetTemporaryCachePath(root(cache));
    engine::Application::SetDebugBuild(debug);
    engine::Application::SetTargetFrameRate(fps);
    engine::Debug::SetConsoleOutput(!quiet);
    // Set whether or not --quiet is given, which is how error lines still reach stderr when the
    // engine's console output is off.
    QLog::SetConsoleErrorSink(&PrintError);
    std::fprintf(stderr, "xclient: the client log is %s\n", (fs::path(root(data)) / "client.log").c_str());
    // Certificates are always verified; this only chooses whom to trust.
    if (!caFile.empty()) engine::web::Settings::SetCaFile(absolute(caFile));
    client::ApplyProjectLayers();
    client::Install();
    if (windowsShell) client::InstallWindowsShell(shell);
    if (!preview.empty()) client::PreviewUIAfterStartUp(previewBundle, previewAsset);
    if (snapshotFrame > 0) engine::UISnapshot::WriteAtFrame(absolute(frameSnapshot), snapshotFrame);

    xClientProxy::Steps().gameStartFailed = [](GameStartFailure cause, const std::string& why) {
        std::fprintf(stderr, "xclient: the game cannot start: %s\n", why.c_str());
        // EndRun keeps the first code, so with --exit-on-lua-error a Lua error already printed
        // leaves 6 in place even though the start failed too.
        EndRun(cause == GameStartFailure::MainLua ? kExitMainLua : kExitStart);
    };
    if (script && !inputFromStart) {
        PendingInput() = std::move(script);
        xClientProxy::Steps().afterLuaStart.push_back({"InputScript", [] {
                                                           if (PendingInput()) engine::InputScript::Play(std::move(*PendingInput()), /*fromNow=*/true);
                                                           // Moving the script out leaves the optional filled
                                                           // with an emptied object; the reset is what keeps a
                                                           // second call of this step from playing it again.
                                                           PendingInput().reset();
                                                       }});
    }
    engine::Player player(engine::ClockKind::Real);
    // Frames of the run: the script can tap the loading panel's questions during the update.
    if (script && inputFromStart) engine::InputScript::Play(std::move(*script));
    engine::SceneObject* camera = engine::SceneObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    engine::SceneObject* entry = engine::SceneObject::Create("Main");
    entry->AddComponent<MainStart>();
    if (showPanel) {
        engine::SceneObject* printer = engine::SceneObject::Create("LoadingPanelPrinter");
        // Keeps the printer alive when the client loads another scene; otherwise its output would
        // stop there.
        engine::DontDestroyOnLoad(printer);
        printer->AddComponent<LoadingPanelPrinter>();
    }

    if (progress) {
        engine::SceneObject* line = engine::SceneObject::Create("LoadingProgressLine");
        engine::DontDestroyOnLoad(line);
        line->AddComponent<LoadingProgressLine>();
    }

    const int stepped = player.Run(frames);
    int status = 0;
    // The picture of the last frame, before the scene is torn down.
    if (!snapshot.empty()) {
        if (engine::UISnapshot::Write(absolute(snapshot)))
            std::printf("xclient: the UI picture is in %s\n", snapshot.c_str());
        else
            status = kExitPicture;
    }
    // The frame was never reached, so its picture was never taken: with FILE@500 and a run of 100
    // frames the exit code is 1.
    if (snapshotFrame > 0 && engine::Time::frameCount() < snapshotFrame) {
        std::fprintf(stderr, "xclient: --snapshot-ui: the run ended before frame %d\n", snapshotFrame);
        status = kExitPicture;
    }
    // Both values are read before the shutdown, so nothing that happens during the teardown can
    // change how the run is reported.
    const int early = EarlyExit().load();
    const bool quitRequested = engine::Application::isQuitRequested();
    // What the teardown logs is still printed, but no longer decides the exit code.
    ExitOnLuaError() = false;
    player.Shutdown();
    // The error is tested first because EndRun also requests a quit, so after an error both
    // conditions hold.
    std::printf("xclient: %d frames, %s\n", stepped,
                early != 0 ? "ended by an error" : quitRequested ? "quit by the client" : "frame budget spent");
    // An early end outranks a missing picture: a run stopped by a Lua error returns 6 even if the
    // snapshot failed as well.
    return early != 0 ? early : status;
}
