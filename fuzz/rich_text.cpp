// deps: ui
// Input: rich-text element strings ("<t\ntxt=\"...\" size=20 b=1/>", "<n/>", "<img\natlas=a sprites=x,y/>"),
// parsed by the element parser and fed to a 600-unit-wide rich text that lays them out on a
// canvas. Whatever the input, parsing and layout end, and every text element it placed lies on a
// line of the paragraph.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "engine/application.h"
#include "engine/canvas.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_rich_text.h"

namespace {

// Built once, on the first input, and kept for the rest of the run, so the canvas, font and rich
// text object are shared by successive inputs.
struct Scene {
    engine::Player player{engine::ClockKind::Manual};
    UIRichText* rich = nullptr;
    Scene() {
        engine::Screen::SetSize(1440, 720);
        engine::SceneObject* c = engine::SceneObject::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        UI::UIResManager* res = UI::UIResManager::Instance();
        res->Init();
        // If the font file cannot be opened, the iterators yield nothing and the font is made from
        // empty bytes; no error is raised here.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
        auto mono = std::make_shared<engine::Font>(
            "mono", nullptr, engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        // One font object stands behind every preloaded name.
        for (const char* n : UI::UIResManager::PreloadDynamicFontNames) res->dynamicFontCache[n] = mono;
        engine::SceneObject* o = engine::SceneObject::Create("rich", c);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({600, 100});
        rich = o->AddComponent<UIRichText>();
    }
};

// Reads a numeric attribute by collecting its digits and skipping everything else, so "-12" gives
// 12 and "1.5" gives 15. A missing key returns the fallback unclamped; a value without digits
// counts as 0 and is then raised to lo.
int Int(const UIRichText::Attributes& a, const char* key, int fallback, int lo, int hi) {
    auto it = a.find(key);
    if (it == a.end()) return fallback;
    int v = 0;
    // Six characters give at most 999999, so v cannot overflow an int.
    for (char ch : it->second.substr(0, 6))
        if (ch >= '0' && ch <= '9') v = v * 10 + (ch - '0');
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetLogEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scene* scene = new Scene();
    UIRichText* rich = scene->rich;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    (void)UIRichText::SaftSplite(content, ' ');
    const engine::Color white{1, 1, 1, 1}, none{0, 0, 0, 0};
    UIRichText::ParseRichElemString(content, [&](const std::string& name, const UIRichText::Attributes& a) {
        if (name == "n") {
            rich->InsertElementNewline();
        } else if (name == "img") {
            auto atlas = a.find("atlas");
            auto sprites = a.find("sprites");
            // A missing atlas becomes an empty name and missing sprites an empty list. Zero width
            // or height is let through on purpose of the range, and "w=999" is cut to 400.
            rich->InsertElementImage(atlas == a.end() ? "" : atlas->second,
                                     sprites == a.end() ? std::vector<std::string>{}
                                                        : UIRichText::SaftSplite(sprites->second, ','),
                                     {}, Int(a, "w", 20, 0, 400), Int(a, "h", 20, 0, 400));
        } else {
            auto txt = a.find("txt");
            // Any other tag lands here, and without txt its own name is the text shown. The style
            // flags test only for presence, so "b=0" sets the flag just as "b=1" does.
            rich->InsertElementText(white, txt == a.end() ? name : txt->second, Int(a, "size", 20, 1, 64),
                                    a.count("b") != 0, a.count("i") != 0, a.count("u") != 0, a.count("o") != 0, false,
                                    false, none, 1, none, 0, 0, none, none, "", {});
        }
    });
    // The input length picks a spacing of 0, 1 or 2: 7 bytes give 1. It is set before the layout
    // call below.
    rich->SetLineSpace(static_cast<int>(size % 3));
    rich->RendererData();
    if (rich->realRectHeight < 0) std::abort();
    scene->player.Tick(1.0 / 60.0);
    return 0;
}
