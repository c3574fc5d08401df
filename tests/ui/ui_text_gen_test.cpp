// The shared text measurement cache over a real font: what reaches the font, which settings make
// an entry of their own, and the sweep on game time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/player.h"
#include "engine/time.h"
#include "foundation/singleton.h"
#include "ui/ui_text_gen.h"

namespace {

// Measures characters in real fonts through UITextGen and checks when a stored size is reused,
// when a new one is made and when it is dropped. CountingMeasurer stands in for the cache's
// measurer and counts requests, so a count that does not move proves a hit. Game time comes from a
// player with a manual clock, which lets the tests cross sweep intervals of half an hour in one
// tick. The singletons are destroyed after each test, so the next one starts with an empty cache.
std::shared_ptr<engine::Font> LoadFont(const char* path, const char* name) {
    std::ifstream in(path, std::ios::binary);
    // The iterators run to the end of the stream, so the font gets the whole file; if the file
    // cannot be opened, it gets no bytes.
    return std::make_shared<engine::Font>(
        name, nullptr, engine::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The engine's measurer, with a count of the texts it was asked to measure.
class CountingMeasurer : public UITextGen::EngineMeasurer {
public:
    explicit CountingMeasurer(int* count) : count_(count) {}
    // Only width requests are counted. A new entry asks for its width once, so the count equals
    // the number of entries measured.
    float GetPreferredWidth(std::string_view text, const engine::TextGenerationSettings& s) override {
        ++*count_;
        return EngineMeasurer::GetPreferredWidth(text, s);
    }

private:
    // Points at the fixture's counter, which must outlive the measurer; TearDown destroys the
    // singletons, and the measurer with them, before the members go.
    int* count_;
};

class TextGenCache : public ::testing::Test {
protected:
    void SetUp() override {
        gen = UITextGen::Instance();
        gen->SetMeasurer(std::make_unique<CountingMeasurer>(&measured));
        // A tick's time step is capped, and a jump such as 1799.5 s would be cut short. This cap
        // lets such jumps through whole.
        engine::Time::SetMaximumDeltaTime(10000);
    }
    void TearDown() override {
        player.Shutdown();
        SingletonRegistry::DestroyAll();
    }
    // Without a font the element takes the mono one, so a call names just what it varies.
    UITextGen::RenderElement Char(const std::string& c, int size = 20, bool italic = false, bool bold = false,
                                  std::shared_ptr<engine::Font> f = nullptr) {
        UITextGen::RenderElement e;
        e.txt = c;
        e.size = size;
        e.i = italic;
        e.b = bold;
        e.font = f ? f : mono;
        return e;
    }
    // Moves game time to t (seconds, exact in a float).
    void At(double t) { player.Tick(t - engine::Time::time()); }

    engine::Player player{engine::ClockKind::Manual};
    std::shared_ptr<engine::Font> mono = LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "mono");
    std::shared_ptr<engine::Font> sans = LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "sans");
    int measured = 0;
    UITextGen* gen = nullptr;
};

TEST_F(TextGenCache, ACharacterReachesTheFontOnceAndOnlyItsMeasuringSettingsMakeNewEntries) {
    UITextGen::RenderElement a = Char("a");
    gen->GetPreferredSize(a);
    EXPECT_EQ(a.width, 12);  // 0.6 em of the mono font at 20, truncated
    EXPECT_GT(a.height, 20);
    UITextGen::RenderElement again = Char("a");
    gen->GetPreferredSize(again);
    // Bold is not part of the key, so this request finds the entry of the plain "a" and takes its
    // size: three requests, one measurement.
    UITextGen::RenderElement bold = Char("a", 20, false, true);
    gen->GetPreferredSize(bold);
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(gen->cacheMap.size(), 1u);
    EXPECT_EQ(bold.width, a.width);
    EXPECT_EQ(bold.height, a.height);

    // Each of these differs from the first "a" in one thing that counts: size, italic, font or
    // text. That makes four new entries beside the first, five in all.
    UITextGen::RenderElement others[] = {Char("a", 40), Char("a", 20, true), Char("a", 20, false, false, sans), Char("b")};
    for (UITextGen::RenderElement& e : others) gen->GetPreferredSize(e);
    EXPECT_EQ(measured, 5);
    EXPECT_EQ(gen->cacheMap.size(), 5u);
    EXPECT_EQ(others[0].width, 24);
    EXPECT_GT(others[0].height, a.height);
}

TEST_F(TextGenCache, TheKeyHoldsTheFontSizeAndItalicFlagAndOverflowsBothWays) {
    UITextGen::CacheKey k = UITextGen::GetCacheKey(Char("x", 18, true, true));
    EXPECT_EQ(k.text, "x");
    EXPECT_EQ(k.setting.font, mono);
    EXPECT_EQ(k.setting.fontSize, 18);
    // The element is bold and italic, yet the key's style is Italic alone; with bold alone, as at
    // the end of this test, it is Normal.
    EXPECT_EQ(k.setting.fontStyle, engine::FontStyle::Italic);
    EXPECT_EQ(k.setting.lineSpacing, 0);
    EXPECT_EQ(k.setting.scaleFactor, 1);
    EXPECT_FALSE(k.setting.richText);
    EXPECT_EQ(k.setting.horizontalOverflow, engine::HorizontalWrapMode::Overflow);
    EXPECT_EQ(k.setting.verticalOverflow, engine::VerticalWrapMode::Overflow);
    EXPECT_EQ(UITextGen::GetCacheKey(Char("x", 18, false, true)).setting.fontStyle, engine::FontStyle::Normal);
}

TEST_F(TextGenCache, ASweepKeepsEntriesUsedWithinTheIntervalAndDropsOlderOnes) {
    At(99.5);
    UITextGen::RenderElement early = Char("e");
    gen->GetPreferredSize(early);
    At(100);
    UITextGen::RenderElement exact = Char("x");
    gen->GetPreferredSize(exact);
    UITextGen::RenderElement reused = Char("r");
    gen->GetPreferredSize(reused);
    At(1000);
    gen->GetPreferredSize(reused);  // a use refreshes the entry
    At(1900);
    // The sweep goes by the time since the last use, with an interval of 1800 s. At 1900, "e" is
    // 1800.5 s old and goes, "x" is exactly 1800 s old and stays, and "r", used again at 1000, is
    // only 900 s old.
    gen->ClearCache();
    EXPECT_EQ(gen->cacheMap.count(UITextGen::GetCacheKey(early)), 0u);
    EXPECT_EQ(gen->cacheMap.count(UITextGen::GetCacheKey(exact)), 1u);
    EXPECT_EQ(gen->cacheMap.count(UITextGen::GetCacheKey(reused)), 1u);
    // No key is left over in the list for a later sweep.
    EXPECT_TRUE(gen->cacheDeleteList.empty());
    // A dropped character is measured again.
    const int before = measured;
    gen->GetPreferredSize(early);
    EXPECT_EQ(measured, before + 1);
}

TEST_F(TextGenCache, TheTickSweepsOncePerIntervalAndNotAtAllWithoutOne) {
    UITextGen::RenderElement a = Char("a");
    gen->GetPreferredSize(a);  // used at 0
    // 1799.5 s after the starting time of 0 is just short of the interval, so this update must
    // leave the recorded sweep time alone.
    At(1799.5);
    gen->OnUpdate();
    EXPECT_EQ(gen->lastClearCacheTime, 0);
    At(1800.5);
    gen->OnUpdate();  // the first sweep: "a" was used 1800.5 s ago
    // The sweep records its own time and the next is counted from there: at 3600 only 1799.5 s
    // have passed, at 3601.5 it is 1801 s and a sweep is due.
    EXPECT_EQ(gen->lastClearCacheTime, 1800.5f);
    EXPECT_TRUE(gen->cacheMap.empty());

    gen->GetPreferredSize(a);  // used at 1800.5
    At(3600);
    gen->OnUpdate();  // within the interval of the last sweep: none
    EXPECT_EQ(gen->cacheMap.size(), 1u);
    At(3601.5);
    gen->OnUpdate();
    EXPECT_TRUE(gen->cacheMap.empty());

    // An interval of zero or below switches the sweep off.
    for (float off : {0.0f, -1.0f}) {
        gen->clearCacheInterval = off;
        // The first pass measures "a" anew, as the last sweep took it; the second finds that entry
        // still there, so the size is 1 both times.
        gen->GetPreferredSize(a);
        // Even when cut to the cap of 10000 s, this jump is far longer than the 1800 s after which
        // the entry was dropped before.
        At(engine::Time::time() + 100000);
        gen->OnUpdate();
        EXPECT_EQ(gen->cacheMap.size(), 1u) << off;
    }
}

}  // namespace
