// deps: engine
// Measuring 10,000 distinct short strings (Latin words and numbers, as labels and list items are)
// in DejaVu Sans Mono at size 20:
//   MeasurerPreferredWidth  the engine's text measurer, preferred width of each string (its glyph
//                           metrics cached after the first pass, as in a running client);
//   FreeTypeAdvancesDirect  the advances of the same strings summed straight from FreeType, each
//                           character's glyph loaded (hinted, as the measurer does on a miss);
//   CachedAdvanceTable      the same sums from a table of advances filled beforehand, a byte
//                           to a character: the least any measurer could do.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/text_generator.h"
#include "engine/utf.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

const std::vector<std::string>& Strings() {
    static const std::vector<std::string> strings = [] {
        const char* words[] = {"sword", "shield", "potion", "quest", "guild", "level", "gold", "rank", "bag", "mail"};
        std::vector<std::string> out;
        out.reserve(10000);
        for (int i = 0; i < 10000; ++i)
            out.push_back(std::string(words[i % 10]) + " " + std::to_string(i) + " " + words[(i / 10) % 10] + "!");
        return out;
    }();
    return strings;
}

engine::Bytes FontBytes() {
    std::ifstream in(kFont, std::ios::binary);
    return engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_MeasurerPreferredWidth(benchmark::State& state) {
    auto font = std::make_shared<engine::Font>("mono", nullptr, FontBytes());
    engine::TextGenerationSettings s;
    s.font = font;
    s.fontSize = 20;
    s.lineSpacing = 1;
    s.scaleFactor = 1;
    s.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    s.verticalOverflow = engine::VerticalWrapMode::Overflow;
    engine::TextGenerator gen;
    for (const std::string& t : Strings()) gen.GetPreferredWidth(t, s);  // warm
    for (auto _ : state) {
        float sum = 0;
        for (const std::string& t : Strings()) sum += gen.GetPreferredWidth(t, s);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Strings().size()));
}

struct Face {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    engine::Bytes bytes = FontBytes();
    Face() {
        FT_Init_FreeType(&lib);
        FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
        FT_Set_Pixel_Sizes(face, 0, 20);
    }
    ~Face() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    float Advance(char32_t cp) const {
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return 0;
        return std::round(static_cast<float>(face->glyph->advance.x) / 64.0f);
    }
};

void BM_FreeTypeAdvancesDirect(benchmark::State& state) {
    Face f;
    for (auto _ : state) {
        float sum = 0;
        for (const std::string& t : Strings())
            for (engine::utf::Utf8Char c : engine::utf::CodePoints(t)) sum += f.Advance(c.codePoint);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Strings().size()));
}

void BM_CachedAdvanceTable(benchmark::State& state) {
    Face f;
    std::array<float, 128> table{};
    for (char32_t cp = 0; cp < 128; ++cp) table[cp] = cp >= 0x20 ? f.Advance(cp) : 0;
    for (auto _ : state) {
        float sum = 0;
        // The strings are ASCII: each byte is a character.
        for (const std::string& t : Strings())
            for (const char ch : t) {
                const auto b = static_cast<unsigned char>(ch);
                sum += b < 128 ? table[b] : 0;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Strings().size()));
}

BENCHMARK(BM_MeasurerPreferredWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeAdvancesDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedAdvanceTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
