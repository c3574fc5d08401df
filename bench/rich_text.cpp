// deps: ui
// A 2,000-character mixed paragraph (Latin words in DejaVu Sans Mono, Chinese runs in WenQuanYi
// Micro Hei, bold and underlined links, two-frame inline images and line breaks) in a 600-unit-wide rich
// text on an overlay canvas, every character measured before the first run (warm cache); a
// frame runs between two iterations, untimed:
//   LayoutMixedParagraph         fed and laid out again every iteration (the line space changes
//                                each time): per-character elements, measurement through the
//                                cache, line assignment, runs, line metrics and the reused
//                                child objects;
//   MeasureThroughWarmCache      the same characters measured through the warm cache alone:
//                                the least a layout must do;
//   RerenderIdenticalFeed        the same paragraph fed and rendered again unchanged: the
//                                comparison that spares the layout.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/fonts.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/canvas.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "engine/utf.h"
#include "foundation/singleton.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_rich_text.h"
#include "ui/ui_text_gen.h"

namespace {

using bench_support::LoadFont;

struct Piece {
    enum Kind { Latin, Chinese, Link, Image, Newline } kind;
    std::string txt;
};

// About 2,000 characters: Latin sentences, Chinese runs and links, an image every few pieces
// and a line break every ten.
std::vector<Piece> Paragraph() {
    const std::string latin = "the quick brown fox jumps over the lazy dog, again and again ";
    const std::string chinese = "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c\xe8\xbf\x99\xe6\x98\xaf\xe4\xb8\x80\xe6\xae\xb5\xe6\x96\x87\xe5\xad\x97";
    std::vector<Piece> out;
    std::size_t chars = 0;
    for (int k = 0; chars < 2000; ++k) {
        switch (k % 5) {
            case 0: case 2: out.push_back({Piece::Latin, latin}); chars += latin.size(); break;
            case 1: out.push_back({Piece::Chinese, chinese}); chars += engine::utf::Utf16Length(chinese); break;
            case 3: out.push_back({Piece::Link, "[a link]"}); chars += 8; break;
            case 4: out.push_back({Piece::Image, ""}); break;
        }
        if (k % 10 == 9) out.push_back({Piece::Newline, ""});
    }
    return out;
}

struct Scene {
    engine::Player player{engine::ClockKind::Manual};
    UIRichText* rich = nullptr;
    std::vector<Piece> pieces = Paragraph();
    std::vector<UIRichText::RenderElement> chars;

    Scene() {
        engine::Screen::SetSize(1440, 720);
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        UI::UIResManager* res = UI::UIResManager::Instance();
        res->Init();
        auto mono = LoadFont(bench_support::kMonoFont, "mono");
        for (const char* n : UI::UIResManager::PreloadDynamicFontNames) res->dynamicFontCache[n] = mono;
        res->dynamicFontCache["zh"] = LoadFont("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "zh");
        engine::SceneObject* o = engine::SceneObject::Create("rich", c);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({600, 100});
        rich = o->AddComponent<UIRichText>();
        Feed();
        rich->RendererData();
        // What the layout measured, for the baseline.
        for (const UIRichText::RenderElement& e : rich->_elemRenderArr)
            if (e.type == UIRichText::RichType::Text) chars.push_back(e);
    }
    // Google Benchmark makes the scene once per run: each starts from a fresh process state.
    ~Scene() {
        player.Shutdown();
        UIRichText::defaultFont = nullptr;
        SingletonRegistry::DestroyAll();
    }
    // The frame that follows a render in the client (sprite requests answered, the canvas
    // drawn), outside the measured time.
    void Frame(benchmark::State& state) {
        state.PauseTiming();
        player.Tick(1.0 / 60.0);
        state.ResumeTiming();
    }
    void Feed() {
        const engine::Color white{1, 1, 1, 1}, none{0, 0, 0, 0}, blue{0.2f, 0.4f, 1, 1};
        for (const Piece& p : pieces) {
            switch (p.kind) {
                case Piece::Latin:
                    rich->InsertElementText(white, p.txt, 20, false, false, false, false, false, false, none, 0, none, 0, 0,
                                            none, none, "", {});
                    break;
                case Piece::Chinese:
                    rich->InsertElementText(white, p.txt, 20, false, false, false, true, false, false, none, 1, none, 0, 0,
                                            none, none, "zh", {});
                    break;
                case Piece::Link:
                    rich->InsertElementText(blue, p.txt, 20, true, false, true, false, false, false, none, 0, none, 0, 0,
                                            none, none, "", {});
                    break;
                // Two-frame icons: their sprites are asked for by the animation, not by the
                // layout (a one-sprite image would time the asset service's request here).
                case Piece::Image: rich->InsertElementImage("demo", {"icon_1", "icon_2"}, {}, 24, 24); break;
                case Piece::Newline: rich->InsertElementNewline(); break;
            }
        }
    }
};

void BM_LayoutMixedParagraph(benchmark::State& state) {
    Scene s;
    int space = 2;
    for (auto _ : state) {
        s.Feed();
        s.rich->SetLineSpace(space ^= 1);
        s.rich->RendererData();
        benchmark::DoNotOptimize(s.rich->realRectHeight);
        s.Frame(state);
    }
    state.counters["characters"] = static_cast<double>(s.chars.size());
    state.counters["lines"] = static_cast<double>(s.rich->_cacheLineObj.size());
}

void BM_MeasureThroughWarmCache(benchmark::State& state) {
    Scene s;
    UITextGen* gen = UITextGen::Instance();
    for (auto _ : state) {
        for (UIRichText::RenderElement& e : s.chars) gen->GetPreferredSize(e);
        benchmark::ClobberMemory();
    }
    state.counters["characters"] = static_cast<double>(s.chars.size());
}

void BM_RerenderIdenticalFeed(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        s.Feed();
        s.rich->RendererData();
        benchmark::DoNotOptimize(s.rich->realRectHeight);
        s.Frame(state);
    }
}

// One word without a break, in the same 600-unit box: each line overflows at its end and looks
// for a break within itself.
void LongWord(benchmark::State& state, std::size_t letters) {
    Scene s;
    const std::string word(letters, 'w');
    const engine::Color white{1, 1, 1, 1}, none{0, 0, 0, 0};
    int space = 2;
    for (auto _ : state) {
        // A changed line space keeps the unchanged-feed shortcut out of the figure.
        s.rich->SetLineSpace(space ^= 1);
        s.rich->InsertElementText(white, word, 20, false, false, false, false, false, false, none, 0, none, 0, 0, none,
                                  none, "", {});
        s.rich->RendererData();
        benchmark::DoNotOptimize(s.rich->realRectHeight);
        s.Frame(state);
    }
    state.counters["lines"] = static_cast<double>(s.rich->_cacheLineObj.size());
}
void BM_LongWord200000(benchmark::State& state) { LongWord(state, 200'000); }
void BM_LongWord20000(benchmark::State& state) { LongWord(state, 20'000); }

}  // namespace

BENCHMARK(BM_LongWord200000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongWord20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayoutMixedParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureThroughWarmCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RerenderIdenticalFeed)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
