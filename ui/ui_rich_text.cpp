/*
 * Lays out a paragraph of text, images and line breaks and builds it from pooled child objects.
 * The Insert methods only collect elements; RendererData starts a layout when the feed differs
 * from the last one. _RendererData turns the feed into measured pieces, one per character, and
 * FormatRenderers breaks them into lines, joins equal neighbours into runs, and places and sizes
 * the children. Children are marked free before a layout, and those not taken again are put away
 * before sizing. Update plays images with several sprites, while ParseRichElemString is a separate
 * helper that splits element strings for a handler.
 */
#include "ui/ui_rich_text.h"

#include <algorithm>
#include <cmath>

#include "core/common_const.h"
#include "engine/lua/stack.h"
#include "engine/lua/state.h"
#include "engine/rect_transform.h"
#include "engine/time.h"
#include "engine/utf.h"
#include "foundation/qlog.h"
#include "ui/graphic_mesh_effects.h"
#include "ui/lua_event_listener.h"
#include "ui/text_mesh_effects.h"
#include "ui/ui_define.h"
#include "ui/ui_image.h"
#include "ui/ui_layout.h"
#include "ui/ui_outline.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_text_gen.h"

namespace {

// Serves twice: as a character at which a line may break, and in ParseRichElemString as the mark
// between an element's name and its attributes.
constexpr char kLineSeparator = '\n';

// Tells after which pieces a word may be moved to the next line. Each piece holds one character,
// so whole strings are compared; an image has no text and does not match.
bool IsBreakText(const std::string& t) { return t == " " || t == "," || (t.size() == 1 && t[0] == kLineSeparator); }
bool IsSeparator(const std::string& t) { return t.size() == 1 && t[0] == kLineSeparator; }

// Adds T when on and missing, destroys it when off and present; the present or new one when on.
template <class T>
T* ToggleEffect(engine::SceneObject* obj, bool on) {
    // Adding and removing go by what the object carries now, since a pooled object may come from a
    // run with other effects.
    T* effect = obj->GetComponent<T>();
    if (!on) {
        if (effect != nullptr) engine::DestroyImmediate(effect);
        return nullptr;
    }
    return effect != nullptr ? effect : obj->AddComponent<T>();
}

// An exact type: the library's outline is also a shadow, and either may sit on an object alone.
template <class T>
T* ExactComponent(engine::SceneObject* obj) {
    // The null test has to come before typeid, which would throw on a null component. The exact
    // match is also what makes the static_cast correct.
    for (int k = 0; k < obj->componentCount(); ++k)
        if (engine::Component* c = obj->GetComponentAt(k); c != nullptr && typeid(*c) == typeid(T)) return static_cast<T*>(c);
    return nullptr;
}

// Works like ToggleEffect but with the exact lookup. With the ordinary one, a run with an outline
// and no shadow would find its new outline when looking for a shadow, and destroy it.
template <class T>
T* ToggleExactEffect(engine::SceneObject* obj, bool on) {
    T* effect = ExactComponent<T>(obj);
    if (!on) {
        if (effect != nullptr) engine::DestroyImmediate(effect);
        return nullptr;
    }
    return effect != nullptr ? effect : obj->AddComponent<T>();
}

// Returns a view into the caller's text, valid as long as that text is. A text of white space
// alone gives an empty view.
std::string_view TrimSpace(std::string_view s) {
    const char* ws = " \t\n\r\f\v";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Puts a taken child at `slot` under its parent for this layout (and counts the slot on). A
// child taken again may already be there: then nothing moves, which keeps the canvas's lookups.
void PlaceAt(engine::SceneObject* obj, engine::SceneObject* parent, int& slot) {
    // The sibling index sets the reading order, because the line's layout group places its
    // children in that order: the first piece of a line gets 0, the next 1.
    obj->SetActive(true);
    if (obj->parent() != parent) obj->SetParent(parent, false);
    obj->SetSiblingIndex(slot++);
}

}  // namespace

// ---- feed ----

void UIRichText::InsertElementText(engine::Color color, std::string txt, int size, bool b, bool i, bool underline,
                                   bool outline, bool shadow, bool gradient, engine::Color oColor, int oWidth,
                                   engine::Color sColor, float sX, float sY, engine::Color gColorTop,
                                   engine::Color gColorBottom, std::string font, engine::lua::LuaFunction click) {
    // The element is only stored; measuring and line breaking wait for RendererData.
    AppendElement(std::make_shared<RichElementText>(color, std::move(txt), size, b, i, underline, outline, shadow, gradient,
                                                    oColor, oWidth, sColor, sX, sY, gColorTop, gColorBottom,
                                                    std::move(font), std::move(click)));
}

// One sprite makes a still image and two or more make an animation. An element without sprites is
// accepted here and skipped with a warning by the layout.
void UIRichText::InsertElementImage(std::string atlas, std::vector<std::string> sprites, engine::lua::LuaFunction click,
                                    int sWidth, int sHeight) {
    AppendElement(std::make_shared<RichElementImage>(std::move(atlas), std::move(sprites), sWidth, sHeight, std::move(click)));
}

void UIRichText::InsertElementNewline() { AppendElement(std::make_shared<RichElementNewline>()); }

// Consumes the feed: the element list is empty afterwards, so the next render needs the whole
// paragraph fed again. If the feed equals the last one, the children stay as they are and
// onRenderEnd is not raised. InitRichText has to come first because it may fill in the width and
// the font the layout uses.
void UIRichText::RendererData() {
    InitRichText();
    if (!renderData.Equals(renderDataLast)) _RendererData();
    // The fed list is handed over and the old one, emptied, takes the next feed: no list is made
    // per render.
    renderDataLast.richElements.clear();
    // Both lists are taken out before the struct is assigned, so that the assignment copies the
    // settings and not the elements.
    ElementList fed = std::move(renderData.richElements);
    ElementList spare = std::move(renderDataLast.richElements);
    renderDataLast = renderData;
    renderDataLast.richElements = std::move(fed);
    renderData.richElements = std::move(spare);
    renderData.richElements.clear();
}

// Realigns the lines that exist, pooled ones included, because a line gets its alignment only when
// it is made. The new value is passed on directly, as the field is written after the loop.
void UIRichText::SetHAlignType(HAlignType a) {
    for (RichCacheElement& line : _cacheLineObj)
        if (engine::SceneObject* o = line.gameObject.Get())
            if (auto* group = o->GetComponent<engine::HorizontalLayoutGroup>())
                group->SetChildAlignment(static_cast<engine::TextAnchor>(GetChildAlignType(a, renderData.vAlignType)));
    renderData.hAlignType = a;
}

// Does the same for the vertical part, combined with the horizontal alignment now in force.
void UIRichText::SetVAlignType(VAlignType a) {
    for (RichCacheElement& line : _cacheLineObj)
        if (engine::SceneObject* o = line.gameObject.Get())
            if (auto* group = o->GetComponent<engine::HorizontalLayoutGroup>())
                group->SetChildAlignment(static_cast<engine::TextAnchor>(GetChildAlignType(renderData.hAlignType, a)));
    renderData.vAlignType = a;
}

// Runs once, from Start or from the first render, whichever comes first, so a paragraph can be
// rendered before its Start.
void UIRichText::InitRichText() {
    if (isInit) return;
    engine::SceneObject* self = sceneObject();
    rectTransform = self->rectTransform();
    if (rectTransform == nullptr) rectTransform = self->AddComponent<engine::RectTransform>();
    // A width of 0 means that none was set, and the object's own width becomes the limit at which
    // lines wrap.
    if (renderData.rectWidth == 0 && rectTransform != nullptr) renderData.rectWidth = rectTransform->sizeDelta().x;
    if (!defaultFont)
        if (UI::UIResManager* res = UI::UIResManager::Instance()) defaultFont = res->GetDynamicsFont("mainfont");
    // This group stacks the lines below each other. One already on the object is kept with its
    // settings.
    if (self->GetComponent<engine::VerticalLayoutGroup>() == nullptr) self->AddComponent<UILib::VerticalLayoutGroup>();
    isInit = true;
}

// Answers clicks for the paragraph as a whole and reports the name of its object; an element with
// a function of its own has a listener on its child object.
void UIRichText::OnPointerClick(engine::PointerEventData&) {
    if (onClick) onClick(sceneObject()->name());
}

void UIRichText::Start() { InitRichText(); }

void UIRichText::OnDestroy() {
    // Only a paragraph that asked for sprites has anything to give back; one that never did must
    // not bring the asset service up while the scene is being torn down.
    if (askedForAssets_)
        if (UI::UIResManager* res = UI::UIResManager::Instance()) res->ReturnAllRequestedAssets(this);
    onClick.Dispose();
    // An empty handle replaces the disposed one, so the test before each call finds no function.
    onClick = {};
    onRenderEnd.Dispose();
    onRenderEnd = {};
}

// Takes over the settings and the frame interval, but not the fed elements. The child pools, the
// click functions and the init state are not copied here either, so a copy has to be fed and
// rendered itself.
void UIRichText::CopyFrom(const engine::Component& original, const engine::CloneMap& map) {
    engine::Component::CopyFrom(original, map);
    const auto& o = static_cast<const UIRichText&>(original);
    RenderData settings = o.renderData;
    settings.richElements.clear();
    renderData = std::move(settings);
    frameInterval = o.frameInterval;
}

void UIRichText::Update() {
    if (_frameAnimationImgList.empty()) return;
    // Real time is used, so animations go on while game time is paused or slowed.
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    // One clock drives all animated images. After a long gap they move on by a single step: with
    // an interval of 0.1 and 0.35 seconds passed, three frames are not made up for.
    if (!(now - lastUpdateTime > frameInterval)) return;
    UI::UIResManager* res = UI::UIResManager::Instance();
    for (const engine::Ref<UILib::Image>& ref : _frameAnimationImgList) {
        UILib::Image* img = ref.Get();
        // The references do not keep an image alive, so one destroyed since the layout is passed
        // over.
        if (img == nullptr) continue;
        if (std::optional<std::string> name = img->GetNextFrameSpriteName(); name && res != nullptr) {
            // Set before the request, since OnDestroy gives assets back only when this flag is
            // set.
            askedForAssets_ = true;
            res->SetSprite(this, img, img->atlas, *name, {});
        }
        // Moves on even when no sprite could be asked for, so that one frame without a name does
        // not stop the animation.
        img->ToNextSpriteIndex();
    }
    lastUpdateTime = now;
}

// ---- layout ----

void UIRichText::_RendererData() {
    // Has to run before anything is taken from the pools; otherwise the children of the last
    // layout would still count as in use and new ones would be made.
    RemoveAllElements();
    // Indexed by alignType: top left, top centre, top right and centre. The pivot is the point
    // that stays put when the size is set at the end, so with {0, 1} the paragraph grows to the
    // right and downwards. Another value leaves the pivot alone.
    static const engine::Vector2 kPivots[] = {{0, 1}, {0.5f, 1}, {1, 1}, {0.5f, 0.5f}};
    const auto align = static_cast<int>(renderData.alignType);
    if (rectTransform != nullptr && align >= 0 && align < 4) rectTransform->SetPivot(kPivots[align]);

    // The elements of the last layout are written over in place: a paragraph laid out again
    // keeps its strings' room and copies its font handle without counting it up and down.
    std::vector<RenderElement>& arr = _elemRenderArr;
    std::size_t used = 0;
    // Hands out the next old element, or a new one when the old ones are used up. The reference
    // holds until the next call, which may move the vector's storage.
    auto next = [&]() -> RenderElement& { return used < arr.size() ? arr[used++] : (++used, arr.emplace_back()); };
    UI::UIResManager* res = UI::UIResManager::Instance();
    UITextGen* gen = UITextGen::Instance();
    // Runs parallel to the element array: for a character the index of the fed element it came
    // from, otherwise -1. Each call of next needs one push here, or the two would no longer match.
    elemSource_.clear();
    int source = -1;
    for (const std::shared_ptr<RichElement>& element : renderData.richElements) {
        ++source;
        switch (element->type) {
            case RichType::Newline: {
                RenderElement& e = next();
                elemSource_.push_back(-1);
                e = RenderElement{};
                e.type = RichType::Newline;
                e.newline = true;
                break;
            }
            case RichType::Image: {
                const auto& img = static_cast<const RichElementImage&>(*element);
                // Tested before next is called, so a skipped image leaves no element behind.
                if (img.spriteList.empty()) {
                    QLog::LogWarning("UIRichText: an image of atlas {0} names no sprite; skipped", img.atlas);
                    break;
                }
                RenderElement& e = next();
                elemSource_.push_back(-1);
                e = RenderElement{};
                e.type = RichType::Image;
                e.atlas = img.atlas;
                e.spriteList = img.spriteList;
                e.width = img.width;
                e.height = img.height;
                e.onClick = img.onClick;
                break;
            }
            case RichType::Text: {
                const auto& t = static_cast<const RichElementText&>(*element);
                // The style is filled in once per fed text and copied to each of its characters.
                RenderElement proto;
                proto.type = RichType::Text;
                proto.color = t.color;
                proto.onClick = t.onClick;
                proto.size = t.size;
                proto.b = t.b;
                proto.i = t.i;
                proto.underline = t.underline;
                proto.outline = t.outline;
                proto.shadow = t.shadow;
                proto.oColor = t.oColor;
                proto.oWidth = t.oWidth;
                proto.sColor = t.sColor;
                proto.sX = t.sX;
                proto.sY = t.sY;
                proto.gradient = t.gradient;
                proto.gColorTop = t.gColorTop;
                proto.gColorBottom = t.gColorBottom;
                // A font still loading is asked for again by the next layout.
                proto.font = t.font.empty() ? defaultFont : (res != nullptr ? res->GetDynamicsFont(t.font) : nullptr);
                // A colour that is not a number matches nothing, itself included.
                const int from = proto.IsSameTextStyle(proto) ? source : -1;
                // One element per code point, not per byte, lets a line break between any two
                // characters and keeps a multi-byte character whole: a text of five letters, one
                // of them two bytes long, gives five elements.
                for (const engine::utf::Utf8Char& c : engine::utf::CodePoints(t.txt)) {
                    RenderElement& e = next();
                    elemSource_.push_back(from);
                    e = proto;
                    e.txt.assign(t.txt, c.offset, c.length);
                    // Measures the single character; line breaking adds up these widths.
                    gen->GetPreferredSize(e);
                }
                break;
            }
        }
    }
    // Drops what a longer earlier layout left at the end. FormatRenderers walks the whole array
    // and would draw it again.
    arr.resize(used);
    FormatRenderers();
}

void UIRichText::FormatRenderers() {
    const RenderData& rd = renderData;
    std::vector<RenderElement>& arr = _elemRenderArr;

    // A: lines.
    int line = 1;
    // The width already used on the current line.
    float x = 0;
    // Opens a new line and moves the elements after breakAt, up to and including i, to its start.
    // With breakAt 2, i 5 and widths of 10, elements 3, 4 and 5 get x 0, 10 and 20, and the next
    // one starts at 30. A breakAt of i - 1 moves element i alone.
    auto moveAfter = [&](int breakAt, int i) {
        ++line;
        float mx = 0;
        for (int k = breakAt + 1; k <= i; ++k) {
            arr[static_cast<std::size_t>(k)].pos = {mx, static_cast<float>(-line)};
            mx += static_cast<float>(arr[static_cast<std::size_t>(k)].width);
        }
        x = mx;
    };
    for (int i = 0; i < static_cast<int>(arr.size()); ++i) {
        RenderElement& e = arr[static_cast<std::size_t>(i)];
        if (e.newline) {
            e.pos = {0, static_cast<float>(-(line + 1))};
            e.width = 10;
            e.height = rd.lineHeight;
            ++line;
            x = 0;
            continue;
        }
        // An exact fit stays on the line: with a width of 100 and 90 used, an element of 10 is
        // placed.
        if (rd.rectWidth >= x + static_cast<float>(e.width)) {
            e.pos = {x, static_cast<float>(-line)};
            x += static_cast<float>(e.width);
            continue;
        }
        // These may start a line by themselves, so no word has to be moved along with them.
        if (e.type == RichType::Image || IsChinese(e.txt) || IsSeparator(e.txt)) {
            moveAfter(i - 1, i);
            continue;
        }
        // The character is part of a word, so the start of the word is looked for to move it
        // whole. Take "ab cdefg" at width 50 with characters of 10: "e" at index 5 does not fit,
        // the space at 2 is found, and "c", "d" and "e" move down while the space stays.
        int found = -1;
        if (i > 0) {
            const float prevLine = arr[static_cast<std::size_t>(i - 1)].pos.y;
            // Looks back over seven elements at most, so for i 20 from 19 to 13. The element
            // before i is on the current line, whose number is compared exactly, as it is a small
            // whole number.
            for (int j = i - 1; j >= 0 && j >= i - 7; --j) {
                const RenderElement& p = arr[static_cast<std::size_t>(j)];
                if (IsBreakText(p.txt) && p.pos.y == prevLine) {
                    found = j;
                    break;
                }
            }
            // An index of 0 counts as no hit. Without a near space or comma, the whole line is
            // searched for a character after which a break is allowed anyway.
            if (found <= 0) {
                found = -1;
                // A line's elements are consecutive: the search ends where the line began, so
                // no element is looked at again by a later line.
                for (int j = i - 1; j >= 0 && arr[static_cast<std::size_t>(j)].pos.y == prevLine; --j) {
                    const RenderElement& p = arr[static_cast<std::size_t>(j)];
                    if (IsChinese(p.txt) || IsSeparator(p.txt)) {
                        found = j;
                        break;
                    }
                }
            }
        }
        // With no place to break, the word is cut right before the element that does not fit.
        moveAfter(found > 0 ? found : i - 1, i);
    }

    // B: the lines in order; positions only ever move to later lines, so a line's elements are
    // consecutive.
    struct Line {
        int number;
        std::vector<RenderElement> entries;
    };
    std::vector<Line> lines;
    // C: runs of one style and one click function, within a line.
    std::string& sb = CommonConst::StringBuffer;
    // Sources are trusted only when they match the array in length; otherwise the styles alone
    // decide.
    const bool sources = elemSource_.size() == arr.size();
    for (std::size_t k = 0; k < arr.size();) {
        // Turns the negated position back into the line number that all elements of this line
        // share.
        const int number = static_cast<int>(-arr[k].pos.y);
        Line current{number, {}};
        sb.clear();
        bool pending = false;
        // The run being collected: its text grows in the shared buffer, its width in the run
        // itself. Nothing called before close may use that buffer.
        RenderElement run;
        const RenderElement* prev = nullptr;
        // Ends the open run, if there is one. Called when the style changes, before an image or a
        // break, and at the end of the line, where the last run would otherwise be lost.
        auto close = [&] {
            if (!pending) return;
            // Copied, not moved, so the shared buffer keeps its room for the next run.
            run.txt = sb;
            current.entries.push_back(std::move(run));
            run = RenderElement{};
            pending = false;
        };
        for (; k < arr.size() && static_cast<int>(-arr[k].pos.y) == number; ++k) {
            const RenderElement& e = arr[k];
            if (e.type == RichType::Text && !e.newline) {
                // The feed makes a new handle per insert: runs are told apart by the function itself.
                if (pending && prev != nullptr && prev->type == RichType::Text && !prev->newline &&
                    ((sources && elemSource_[k] >= 0 && elemSource_[k] == elemSource_[k - 1]) ||
                     (e.IsSameTextStyle(*prev) && e.onClick.HoldsSameValue(prev->onClick)))) {
                    // Two characters of the same fed element share their style, which spares the
                    // comparison; characters of different elements are joined when style and click
                    // function agree. An open run guarantees that the element before is on this
                    // line.
                    sb += e.txt;
                    run.width += e.width;
                } else {
                    close();
                    sb.clear();
                    sb += e.txt;
                    // The copy brings the style, the height and the position of the first
                    // character; its text is replaced when the run is closed.
                    run = e;
                    pending = true;
                }
            } else {
                close();
                current.entries.push_back(e);
            }
            prev = &e;
        }
        close();
        lines.push_back(std::move(current));
    }
    // The buffer is shared, so it is left empty for its next user.
    sb.clear();

    // D: line sizes and the paragraph's height.
    realRectHeight = 0;
    float running = 0;
    for (Line& l : lines) {
        // The set line height is the minimum, and a taller entry raises it. With a height of 20, a
        // space of 4 and an image of 32, the line takes 36.
        int h = rd.lineHeight;
        float w = 0;
        for (const RenderElement& e : l.entries) {
            h = std::max(h, e.height);
            if (!e.newline) w += static_cast<float>(e.width);
        }
        const int total = h + rd.lineSpace;
        realRectHeight += total;
        running += static_cast<float>(total);
        float v = 0;
        // The running sum already includes this line. With a sum of 72 and a line of 36, Top
        // measures from 36, Center from 54 and Bottom from 72.
        switch (rd.vAlignType) {
            case VAlignType::Top: v = static_cast<float>(-total); break;
            case VAlignType::Center: v = -static_cast<float>(total) / 2; break;
            case VAlignType::Bottom: v = 0; break;
        }
        // Shares out the room left on the line: with a width of 300 and entries of 200, Center
        // shifts by 50 and Right by 100.
        float hOff = 0;
        switch (rd.hAlignType) {
            case HAlignType::Left: hOff = 0; break;
            case HAlignType::Center: hOff = (rd.rectWidth - w) / 2; break;
            case HAlignType::Right: hOff = rd.rectWidth - w; break;
        }
        for (RenderElement& e : l.entries) {
            const float y = e.pos.y - (running + v);
            // The height grows if an entry's offset reaches further than the sum of the lines.
            realRectHeight = std::max(realRectHeight, static_cast<int>(std::fabs(y)));
            e.pos = {hOff + e.pos.x, y};
        }
    }

    // E: objects. Everything is placed in the hierarchy first and sized afterwards: a text's
    // preferred width reads its canvas, which is looked up again after every change of the
    // hierarchy, so fitting between two moves would cost a walk of the canvas per run.
    realRectWidth = 0;
    // Gathered while the texts are made and sized at the very end, after their texts have been
    // fitted.
    std::vector<engine::SceneObject*> underLines;
    engine::SceneObject* self = sceneObject();
    // Remembers for each line which part of drawn belongs to it, from first on and count long, so
    // that sizing can follow in a second loop.
    struct Placed {
        engine::SceneObject* line;
        std::size_t first, count;
        int width, height;
    };
    std::vector<Placed> placed;
    std::vector<engine::SceneObject*> drawn;
    placed.reserve(lines.size());
    for (Line& l : lines) {
        engine::SceneObject* lineObj = GetChacheLineObj();
        lineObj->SetActive(true);
        lineObj->SetParent(self, false);
        Placed p{lineObj, drawn.size(), 0, 0, 0};
        int slot = 0;
        for (const RenderElement& e : l.entries) {
            // A break draws nothing, but the object of its line is still made and keeps its place
            // among the lines.
            if (e.newline) continue;
            engine::SceneObject* obj = nullptr;
            if (e.type == RichType::Text) {
                obj = GetCacheText();
                engine::SceneObject* underline = nullptr;
                // May take a second object from the image pool, for the underline, and hang it
                // below this text.
                MakeText(obj, e, underline);
                if (underline != nullptr) underLines.push_back(underline);
            } else {
                obj = GetCacheImage(false);
                MakeImage(obj, e);
            }
            // A new object is made directly below the paragraph and reaches its line here.
            PlaceAt(obj, lineObj, slot);
            drawn.push_back(obj);
            p.width += e.width;
            p.height = std::max({rd.lineHeight, p.height, e.height});
        }
        p.count = drawn.size() - p.first;
        placed.push_back(p);
    }
    // Has to run after the last object is taken and before the sizing: a leftover that is still
    // active below a line would be given room by that line's group.
    ReleaseUntaken();
    for (const Placed& p : placed) {
        // Texts have a fitter and images have none. The widths must be final before the group
        // runs, because it places children by them.
        for (std::size_t k = p.first; k < p.first + p.count; ++k)
            if (auto* fitter = drawn[k]->GetComponent<engine::ContentSizeFitter>()) fitter->SetLayoutHorizontal();
        if (engine::RectTransform* rt = p.line->rectTransform())
            rt->SetSizeDelta({static_cast<float>(p.width), static_cast<float>(p.height)});
        // Run by hand, and after the fitters, so that the children are in place when onRenderEnd
        // is called. The horizontal pass goes before the vertical one.
        if (auto* group = p.line->GetComponent<engine::HorizontalLayoutGroup>()) {
            group->CalculateLayoutInputHorizontal();
            group->SetLayoutHorizontal();
            group->CalculateLayoutInputVertical();
            group->SetLayoutVertical();
        }
        realRectWidth = std::max(realRectWidth, p.width);
    }
    // The width stays the wrapping width, while the widest line is reported separately in
    // realRectWidth.
    if (rectTransform != nullptr) rectTransform->SetSizeDelta({rd.rectWidth, static_cast<float>(realRectHeight)});
    UpdateUnderLineSize(underLines);
    // Comes last, so a handler can already read the final sizes.
    if (onRenderEnd) onRenderEnd();
}

// The children are only marked free here: those the next layout takes again stay active where
// they are (no disable and enable of each of their components per layout), and the rest are put
// away by ReleaseUntaken once the layout has placed what it takes.
void UIRichText::RemoveAllElements() {
    for (RichCacheElement& c : _cacheTextElements) c.isUse = false;
    for (RichCacheElement& c : _cacheImgElements) {
        c.isUse = false;
        c.ResetCacheImage();
    }
    for (RichCacheElement& c : _cacheLineObj) c.isUse = false;
    // MakeImage fills this list again; an image kept from the last layout would go on changing its
    // sprite although it may now be a still one.
    ClearFrameAnimationImageList();
}

// Children the layout did not take: inactive, texts and images back under the paragraph.
void UIRichText::ReleaseUntaken() {
    engine::SceneObject* self = sceneObject();
    for (auto* cache : {&_cacheTextElements, &_cacheImgElements})
        for (RichCacheElement& c : *cache)
            if (engine::SceneObject* o = c.gameObject.Get(); o != nullptr && !c.isUse) {
                // An underline hangs below its text. Bringing it back here keeps a text that is
                // used again without an underline from showing the old one.
                o->SetActive(false);
                o->SetParent(self, false);
            }
    for (RichCacheElement& c : _cacheLineObj)
        if (engine::SceneObject* o = c.gameObject.Get(); o != nullptr && !c.isUse) o->SetActive(false);
}

// Takes the first free child in pool order, so that laying out a similar paragraph again mostly
// meets the same objects in the same places. Entries whose object has been destroyed are passed
// over, and when none is free a new one is made.
engine::SceneObject* UIRichText::TakeCached(std::vector<RichCacheElement>& cache,
                                            engine::SceneObject* (UIRichText::*make)()) {
    for (RichCacheElement& c : cache)
        if (!c.isUse && c.gameObject) {
            c.isUse = true;
            return c.gameObject.Get();
        }
    engine::SceneObject* o = (this->*make)();
    cache.emplace_back(o);
    // Marked at once, or the next call would hand out the same object again.
    cache.back().isUse = true;
    return o;
}

// The pivot is at the left edge, with y 1 for the top and 0 for the bottom. The last return covers
// a value outside the enum and treats it as Top.
engine::Vector2 UIRichText::PivotByVAlign() const {
    switch (renderData.vAlignType) {
        case VAlignType::Top: return {0, 1};
        case VAlignType::Center: return {0, 0.5f};
        case VAlignType::Bottom: return {0, 0};
    }
    return {0, 1};
}

engine::SceneObject* UIRichText::NewTextObject() {
    engine::SceneObject* o = engine::SceneObject::Create("Text", sceneObject());
    o->AddComponent<UILib::Text>();
    auto* fitter = o->AddComponent<UILib::ContentSizeFitter>();
    // The width follows the text as it is really drawn, which may differ from the sum of the
    // widths of its characters. The height is left as MakeText sets it.
    fitter->SetHorizontalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    engine::RectTransform* rt = o->rectTransform();
    rt->SetPivot(PivotByVAlign());
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({0, 1});
    return o;
}

engine::SceneObject* UIRichText::NewImageObject() {
    engine::SceneObject* o = engine::SceneObject::Create("Image", sceneObject());
    o->SetLayer(UI::UIDefine::UILayer());
    o->AddComponent<UILib::Image>();
    // Just a starting value: GetCacheImage sets the flag anew each time the object is taken.
    o->AddComponent<UILib::LayoutElement>()->SetIgnoreLayout(true);
    return o;
}

engine::SceneObject* UIRichText::NewLineObject() {
    engine::SceneObject* o = engine::SceneObject::Create("Line", sceneObject());
    auto* group = o->AddComponent<UILib::HorizontalLayoutGroup>();
    group->SetChildAlignment(static_cast<engine::TextAnchor>(GetChildAlignType(renderData.hAlignType, renderData.vAlignType)));
    // The group is only to place its children side by side. It must neither stretch nor resize
    // them, as their sizes come from MakeText, MakeImage and the fitter.
    group->SetChildForceExpandWidth(false);
    group->SetChildForceExpandHeight(false);
    group->SetChildControlWidth(false);
    group->SetChildControlHeight(false);
    return o;
}

engine::SceneObject* UIRichText::GetCacheText() { return TakeCached(_cacheTextElements, &UIRichText::NewTextObject); }

// The parameter is true for an underline, which must take no room in a layout, and false for an
// image that stands in a line.
engine::SceneObject* UIRichText::GetCacheImage(bool ignoreLayout) {
    engine::SceneObject* o = TakeCached(_cacheImgElements, &UIRichText::NewImageObject);
    if (auto* le = o->GetComponent<engine::LayoutElement>()) le->SetIgnoreLayout(ignoreLayout);
    if (engine::RectTransform* rt = o->rectTransform()) {
        // Set at every take, because an object that served as an underline still has the stretched
        // anchors from UpdateUnderLineSize.
        rt->SetPivot(PivotByVAlign());
        rt->SetAnchorMin({0, 1});
        rt->SetAnchorMax({0, 1});
    }
    return o;
}

engine::SceneObject* UIRichText::GetChacheLineObj() { return TakeCached(_cacheLineObj, &UIRichText::NewLineObject); }

// Bold is not a font style here; MakeText adds an effect for it.
engine::FontStyle UIRichText::GetFontStyle(bool i) { return i ? engine::FontStyle::Italic : engine::FontStyle::Normal; }

// Sets everything a run can differ in, since the object may still show an earlier run. The
// underline, if any, is handed back for sizing once the text has its final width.
void UIRichText::MakeText(engine::SceneObject* obj, const RenderElement& elem, engine::SceneObject*& outUnderLine) {
    outUnderLine = nullptr;
    // A first size from the measured characters; the fitter replaces the width later.
    if (engine::RectTransform* rt = obj->rectTransform())
        rt->SetSizeDelta({static_cast<float>(elem.width), static_cast<float>(elem.height)});
    auto* text = obj->GetComponent<UILib::Text>();
    if (text == nullptr) return;
    text->SetFont(elem.font);
    text->SetText(elem.txt);
    text->SetFontSize(elem.size);
    text->SetFontStyle(GetFontStyle(elem.i));
    // The run already has one style, so marks inside its text are shown as plain characters.
    text->SetSupportRichText(false);
    text->SetColor(elem.color);
    text->SetLineSpacing(0);
    // The lines have been broken already, so a run slightly wider than its rectangle must not be
    // wrapped or cut by the text itself.
    text->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
    text->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    text->SetAlignment(engine::TextAnchor::MiddleCenter);
    SetClick(obj, text, elem.onClick);

    if (elem.underline) {
        engine::SceneObject* line = GetCacheImage(true);
        if (auto* image = line->GetComponent<UILib::Image>()) {
            // A plain white sprite takes on exactly the text's colour.
            image->SetSprite(UILib::Image::DefaultWhiteSprite());
            // Clicks on the underline are left to the text.
            image->raycastTarget = false;
            image->SetColor(elem.color);
        }
        int slot = 0;
        PlaceAt(line, obj, slot);
        line->SetLocalScale({1, 1, 1});
        outUnderLine = line;
    }

    // A reused object may carry the effects of an earlier run: each is made to match this run,
    // its settings included.
    if (auto* g = ToggleEffect<GraphicColorGradientEffect>(obj, elem.gradient)) {
        g->startColor = elem.gColorTop;
        g->endColor = elem.gColorBottom;
    }
    ToggleEffect<TextBoldEffect>(obj, elem.b);
    if (auto* o = ToggleExactEffect<UILib::Outline>(obj, elem.outline)) {
        o->SetEffectColor(elem.oColor);
        o->SetEffectDistance({static_cast<float>(elem.oWidth), static_cast<float>(elem.oWidth)});
    }
    if (auto* s = ToggleExactEffect<UILib::Shadow>(obj, elem.shadow)) {
        s->SetEffectColor(elem.sColor);
        s->SetEffectDistance({elem.sX, elem.sY});
    }
    // Asks for a new mesh even when text and font are the same as before, so that changed effect
    // settings show.
    text->SetVerticesDirty();
}

// The size comes from the fed element and not from the sprite, so the layout does not have to wait
// for the sprite to load.
void UIRichText::MakeImage(engine::SceneObject* obj, const RenderElement& elem) {
    if (engine::RectTransform* rt = obj->rectTransform())
        rt->SetSizeDelta({static_cast<float>(elem.width), static_cast<float>(elem.height)});
    auto* image = obj->GetComponent<UILib::Image>();
    if (image == nullptr) return;
    // No sprite is asked for here when there are several; Update does that when it steps the
    // animation.
    if (elem.spriteList.size() > 1) {
        image->spriteList = elem.spriteList;
        AddFrameAnimationImage(image);
    } else if (elem.spriteList.size() == 1) {
        // Clears the frames that an earlier use may have left on this pooled image.
        image->spriteList.reset();
        if (UI::UIResManager* res = UI::UIResManager::Instance()) {
            askedForAssets_ = true;
            res->SetSprite(this, image, elem.atlas, elem.spriteList[0], {});
        }
    }
    // Update reads the index and the atlas from the image itself, so both are set for each image
    // and the animation starts at the beginning.
    image->curSpriteIndex = 0;
    image->atlas = elem.atlas;
    SetClick(obj, image, elem.onClick);
}

// Anchored to both ends of the text's bottom edge with no width of its own, the line is as wide as
// its text. It is 1 high, and with its centre at 0.5 it covers 0 to 1 above that edge.
void UIRichText::UpdateUnderLineSize(const std::vector<engine::SceneObject*>& underLines) {
    for (engine::SceneObject* o : underLines) {
        engine::RectTransform* rt = o != nullptr ? o->rectTransform() : nullptr;
        if (rt == nullptr) continue;
        rt->SetSizeDelta({0, 1});
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 0});
        rt->SetPivot({0.5f, 0.5f});
        rt->SetAnchoredPosition({0, 0.5f});
    }
}

// An image listed twice would move on by two frames per interval.
void UIRichText::AddFrameAnimationImage(UILib::Image* img) {
    for (const engine::Ref<UILib::Image>& r : _frameAnimationImgList)
        if (r.Get() == img) return;
    _frameAnimationImgList.emplace_back(img);
}

// False for the characters that form words, which are not to be separated: "e" is 101 and "é" is
// 233, both inside the listed ranges. Everything else is true, digits and punctuation included.
bool UIRichText::IsBreakUnicode(char32_t c) {
    if ((c >= 65 && c <= 90) || (c >= 97 && c <= 122)) return false;
    if ((c >= 128 && c <= 591) || (c >= 7680 && c <= 7935) || (c >= 11360 && c <= 11391) || (c >= 42784 && c <= 43007))
        return false;
    return true;
}

// Wider than its name: true as soon as one character is 128 or above and outside the word ranges,
// which includes kana and many symbols. A digit is below 128 and gives false, and so does an empty
// text, hence an image.
bool UIRichText::IsChinese(std::string_view text) {
    for (const engine::utf::Utf8Char& c : engine::utf::CodePoints(text))
        if (c.codePoint >= 128 && IsBreakUnicode(c.codePoint)) return true;
    return false;
}

// ---- element strings ----

std::vector<std::string>& UIRichText::ExecuteParseRichElem(std::vector<std::string>& result, std::string_view content,
                                                           std::size_t startIndex) {
    // Adds to result what stands between each opening mark and the next closing one, and passes
    // over text outside them. With the marks at 1 and 7, the five characters from index 2 are
    // taken (7 - 1 - 1). An element that is not closed ends the search.
    std::size_t from = startIndex;
    while (from < content.size()) {
        const std::size_t open = content.find('<', from);
        if (open == std::string_view::npos) break;
        const std::size_t close = content.find("/>", open);
        if (close == std::string_view::npos) break;
        result.emplace_back(content.substr(open + 1, close - open - 1));
        from = close + 2;
    }
    return result;
}

// Splits at the separator except inside double quotes, and leaves the quotes in the parts. A quote
// after a backslash does not open or close. Two separators in a row give an empty part, but an
// empty part at the end is dropped.
std::vector<std::string> UIRichText::SaftSplite(std::string_view content, char separater) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (std::size_t k = 0; k < content.size(); ++k) {
        const char c = content[k];
        if (c == '"' && (k == 0 || content[k - 1] != '\\')) quoted = !quoted;
        if (c == separater && !quoted) {
            parts.push_back(std::move(current));
            // A moved-from string has no defined content, so it is emptied before the next part.
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// Calls the handler once for each element in content, in order, also for one without attributes.
// The name reaches up to the first line separator, and the rest is a list of key=value pairs with
// spaces between them.
void UIRichText::ParseRichElemString(std::string_view content, const HandleFunc& handleFunc) {
    std::vector<std::string> pieces;
    ExecuteParseRichElem(pieces, content, 0);
    for (const std::string& piece : pieces) {
        Attributes attributes;
        std::string name;
        const std::size_t sep = piece.find(kLineSeparator);
        if (sep == std::string::npos) {
            name = piece;
        } else {
            name = piece.substr(0, sep);
            for (const std::string& part : SaftSplite(std::string_view(piece).substr(sep + 1), ' ')) {
                // Parts after the second are ignored, so a=b=c gives the value b; a value that
                // contains the sign has to be quoted.
                std::vector<std::string> kv = SaftSplite(part, '=');
                if (kv.size() < 2) {
                    QLog::LogWarning("UIRichText: attribute \"{0}\" of element {1} has no \"=\"; skipped", part, name);
                    continue;
                }
                std::string key(TrimSpace(kv[0]));
                std::string_view value = TrimSpace(kv[1]);
                // Takes off all quotes at both ends, doubled ones included. A value made of
                // nothing but quotes becomes empty.
                if (value.size() >= 1 && value.front() == '"' && value.back() == '"') {
                    const std::size_t b = value.find_first_not_of('"');
                    value = b == std::string_view::npos ? std::string_view{} : value.substr(b, value.find_last_not_of('"') - b + 1);
                }
                if (!attributes.emplace(key, std::string(value)).second)
                    QLog::LogWarning("UIRichText: attribute {0} of element {1} is repeated; the first value is kept", key,
                                     name);
            }
        }
        if (handleFunc) handleFunc(name, attributes);
    }
}

// Gives an element its own click function or, without one, lets the paragraph's setting decide
// whether it takes clicks.
void UIRichText::SetClick(engine::SceneObject* obj, engine::Graphic* graphic, const engine::lua::LuaFunction& fn) {
    if (fn) {
        if (auto* listener = UI::ClickLuaListener::Get(obj)) {
            listener->onClick = fn;
            // An earlier element without a function may have switched the listener of this pooled
            // object off.
            listener->SetEnabled(true);
        }
        // An element with a function has to receive clicks even when the paragraph as a whole does
        // not.
        graphic->raycastTarget = true;
        return;
    }
    // A listener left on a reused object by an earlier element would answer this one's clicks with
    // that element's function; switched off, it lets them through to the paragraph.
    if (auto* listener = obj->GetComponent<UI::ClickLuaListener>()) listener->SetEnabled(false);
    graphic->raycastTarget = renderData.globalRaycastTarget;
}
