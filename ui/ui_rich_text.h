#pragma once
// A paragraph that Lua assembles from styled text, inline images (one sprite, or several shown
// in turn as a frame animation) and line breaks, wrapped at rectWidth.
//
// Lua feeds the elements with the three Insert calls and then asks RendererData. The paragraph
// is laid out again only when the feed or a setting differs from what is shown (click functions
// do not count); either way the feed is consumed, so Lua feeds the whole paragraph before every
// render and a render of an empty feed empties the paragraph.
//
// A layout cuts every text into one element per character (a character outside the Basic
// Multilingual Plane stays one element: half of it could be neither measured nor drawn),
// measures each through the shared cache, assigns them to lines (a Latin word that overflows
// moves to the next line whole when a space or comma within the 7 characters before it offers
// a break, else at the last Chinese-like character on the line, else the overflowing character
// moves alone; a Chinese-like character or an image that overflows moves alone), merges runs of
// one style and one click function back into one text object each, and places the runs and
// images on one line object per line. Child objects are kept in three caches and handed out
// again by the next layout; nothing is destroyed by a relayout but the effects a run no longer
// asks for. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/event_system.h"
#include "engine/lua/reference.h"
#include "engine/object.h"
#include "engine/text_generator.h"
#include "resources/ui_resource_user.h"
#include "ui/ui_rich_text_types.h"

namespace engine {
class Font;
class Graphic;
class RectTransform;
}  // namespace engine
namespace UILib {
class Image;
}

class UIRichText : public engine::Component,
                   public engine::IPointerClickHandler,
                   public UI::IUIResourceUser,
                   public UIRichTextTypes {
public:
    using Attributes = std::unordered_map<std::string, std::string>;
    using HandleFunc = std::function<void(const std::string& name, const Attributes& attributes)>;

    RenderData renderData;
    RenderData renderDataLast;
    // Called with the paragraph's object name when a part without a click function of its own
    // is clicked; called after every layout.
    engine::lua::LuaFunction onClick;
    engine::lua::LuaFunction onRenderEnd;
    bool isInit = false;
    // Every paragraph's font for texts that name none: the dynamic font "mainfont", asked for
    // again by the next initialisation while it is not loaded.
    static inline std::shared_ptr<engine::Font> defaultFont;
    engine::RectTransform* rectTransform = nullptr;

    std::vector<engine::Ref<UILib::Image>> _frameAnimationImgList;
    std::vector<RenderElement> _elemRenderArr;
    std::vector<RichCacheElement> _cacheTextElements;
    std::vector<RichCacheElement> _cacheImgElements;
    std::vector<RichCacheElement> _cacheLineObj;
    // The size of the last layout.
    int realRectWidth = 0;
    int realRectHeight = 0;
    // Real time of the last frame change, and the time between two.
    float lastUpdateTime = 0;
    float frameInterval = 0.3333f;

    // ---- feed ----
    void InsertElementText(engine::Color color, std::string txt, int size, bool b, bool i, bool underline, bool outline,
                           bool shadow, bool gradient, engine::Color oColor, int oWidth, engine::Color sColor, float sX,
                           float sY, engine::Color gColorTop, engine::Color gColorBottom, std::string font,
                           engine::lua::LuaFunction onClick);
    void InsertElementImage(std::string atlas, std::vector<std::string> sprites, engine::lua::LuaFunction onClick,
                            int sWidth, int sHeight);
    void InsertElementNewline();
    // Lays the feed out when it differs from what is shown, then empties it.
    void RendererData();

    // ---- settings (kept in renderData) ----
    AlignType alignType() const { return renderData.alignType; }
    void SetAlignType(AlignType a) { renderData.alignType = a; }
    // The line objects take the new child alignment at once.
    HAlignType hAlignType() const { return renderData.hAlignType; }
    void SetHAlignType(HAlignType a);
    VAlignType vAlignType() const { return renderData.vAlignType; }
    void SetVAlignType(VAlignType a);
    float rectWidth() const { return renderData.rectWidth; }
    void SetRectWidth(float w) { renderData.rectWidth = w; }
    int lineHeight() const { return renderData.lineHeight; }
    void SetLineHeight(int h) { renderData.lineHeight = h; }
    int lineSpace() const { return renderData.lineSpace; }
    void SetLineSpace(int s) { renderData.lineSpace = s; }
    bool globalRaycastTarget() const { return renderData.globalRaycastTarget; }
    void SetGlobalRaycastTarget(bool on) { renderData.globalRaycastTarget = on; }

    // The anchor code of a line's children: hAlign + 3 x vAlign.
    static int GetChildAlignType(HAlignType hAlign, VAlignType vAlign) {
        return static_cast<int>(hAlign) + 3 * static_cast<int>(vAlign);
    }
    // Once: the rectangle, rectWidth from its width when 0, the default font, the line stack.
    void InitRichText();

    void OnPointerClick(engine::PointerEventData& data) override;
    std::string ResourceUserIdentifier() const override { return "UIRichText"; }

    // ---- layout ----
    void _RendererData();
    void FormatRenderers();
    void RemoveAllElements();
    void ReleaseUntaken();
    engine::SceneObject* GetCacheText();
    engine::SceneObject* GetCacheImage(bool ignoreLayout);
    engine::SceneObject* GetChacheLineObj();
    // Draws one run on a text object; its underline object, if it has one, comes back in
    // outUnderLine.
    void MakeText(engine::SceneObject* obj, const RenderElement& elem, engine::SceneObject*& outUnderLine);
    void MakeImage(engine::SceneObject* obj, const RenderElement& elem);
    // Each underline becomes a bar one unit high along the bottom of its text, as wide as it.
    static void UpdateUnderLineSize(const std::vector<engine::SceneObject*>& underLines);
    static engine::FontStyle GetFontStyle(bool i);

    // Not empty, and a character of 128 or more that is no Latin letter.
    static bool IsChinese(std::string_view text);
    // False for Latin letters (ASCII and the Latin blocks), true for everything else.
    static bool IsBreakUnicode(char32_t c);
    void AddFrameAnimationImage(UILib::Image* img);
    void ClearFrameAnimationImageList() { _frameAnimationImgList.clear(); }

    // ---- element strings: "<" name "\n" key=value key="quoted value" ... "/>" ----
    // The text strictly inside every "<" ... "/>" pair from startIndex on, appended to result.
    static std::vector<std::string>& ExecuteParseRichElem(std::vector<std::string>& result, std::string_view content,
                                                          std::size_t startIndex);
    // handleFunc(name, attributes) for every element string in content. An attribute without
    // "=" and a repeated key are skipped with a warning (the first value of a key is kept).
    static void ParseRichElemString(std::string_view content, const HandleFunc& handleFunc);
    // Split at separater outside double quotes (a quote after a backslash does not count); empty
    // parts are kept except a last one.
    static std::vector<std::string> SaftSplite(std::string_view content, char separater);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void CopyFrom(const engine::Component& original, const engine::CloneMap& map) override;
    bool RequiresRectTransform() const override { return true; }

private:
    // The first cached object not in use, else a new one made by make and cached.
    engine::SceneObject* TakeCached(std::vector<RichCacheElement>& cache, engine::SceneObject* (UIRichText::*make)());
    engine::SceneObject* NewTextObject();
    engine::SceneObject* NewImageObject();
    engine::SceneObject* NewLineObject();
    // The click function of an element on its object, or the paragraph's raycast setting.
    void SetClick(engine::SceneObject* obj, engine::Graphic* graphic, const engine::lua::LuaFunction& fn);
    engine::Vector2 PivotByVAlign() const;
    void AppendElement(std::shared_ptr<RichElement> element) { renderData.richElements.push_back(std::move(element)); }

    bool askedForAssets_ = false;
    // Per element of _elemRenderArr: the fed text it was cut from, -1 for none; two elements of
    // one text share its style and click function.
    std::vector<int> elemSource_;
};
