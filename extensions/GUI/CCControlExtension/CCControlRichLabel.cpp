/*
 * Turns a markup string into child nodes laid out in wrapped lines: text runs become labels, links
 * become buttons, and pictures and animations become sprites. Layout is deferred: setters only
 * mark it dirty, and the per-frame update (scheduled while the label is on stage) or getRenderSize
 * clears every piece and rebuilds the pieces from the parsed segments. Lines fill left to right
 * from the top of the content size downward. Each append places a piece at the cursor, and
 * nextLine then aligns the finished line and moves the top down. Pictures whose images have
 * arrived survive a rebuild in a side list so the next layout can reuse them, and link buttons
 * report their target to a script handler through their tag.
 */
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/CharComposition/FontSizeUtil.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/cocoa/CCString.h"
#include "kite/label_nodes/CCLabelFTC.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFontUtil.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "kite/support/CCMiniHtmlParser.h"
#include "kite/support/StrConv.h"
#include "kite/support/StrUtil.h"
#include "kite/support/ccUTF8.h"

namespace kite {
namespace extension {

// Waits for one picture's image and lays its label out again. Unlike the
// controls' CCControlResCallback it does not hold the label: the label holds
// the picture, whose resource user holds this, and a picture whose package
// never arrives would otherwise keep its label alive for good. The label
// detaches its callbacks when it clears its pieces or dies.
class RichPictureCallback final : public UIResLoadCallback {
public:
    // Holds the label without retaining it. Only Detach clears the pointer, which is why the label
    // detaches its callbacks in clear and in its destructor.
    explicit RichPictureCallback(CCControlRichLabel* label) : m_pLabel(label) {}
    // After Detach, a late load reaches nobody.
    void onSourceLoaded() override {
        if (m_pLabel) m_pLabel->onUISourceLoaded();
    }
    // Leaves the label's list before deleting itself, so a later DetachCallbacks never reaches
    // freed memory.
    void Free() override {
        if (m_pLabel) {
            std::vector<RichPictureCallback*>& list = m_pLabel->m_callbacks;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        delete this;
    }
    void Detach() { m_pLabel = nullptr; }

private:
    // Private, so only Free ends a callback.
    ~RichPictureCallback() = default;
    CCControlRichLabel* m_pLabel;
};

namespace {

// Points as the layout counts them: truncated to whole numbers, with NaN as
// 0 and far values held where sums of a few cannot overflow.
int Whole(float value) {
    // Truncates toward zero: 3.9 gives 3, -2.7 gives -2, and 1e30 is held at 268435456 (2 to the
    // 28th).
    if (std::isnan(value)) return 0;
    constexpr float kFar = 1 << 28;
    return static_cast<int>(std::max(-kFar, std::min(kFar, value)));
}

// The text renderer draws nothing at a size of 65536 or more, and the font
// engine cannot be set to such sizes: a larger size (from the markup, the
// default or a script) counts as 0, as one that is no number does.
constexpr float kLargestFontSize = 65535;
// NaN, infinities and 70000 all give 0; finite sizes of 65535 or less pass unchanged.
float DrawableSize(float size) { return std::isfinite(size) && size <= kLargestFontSize ? size : 0; }

// Room a link leaves for its button's margins.
constexpr int kLinkMargins = 8;
// The line advance adds the spacing beyond this many points.
constexpr int kSpacingSlack = 5;

TextMetric* Metric() { return FontSizeUtil::metric(); }

// The first attribute with that name wins. The return tells whether one was there, and out always
// gets a value, which is the fallback when none was found.
bool GetAtomListValue(const std::vector<CCMiniHtmlParser::Attr>& attrs, const char* name, std::string* out,
                      const std::string& fallback) {
    for (const CCMiniHtmlParser::Attr& attr : attrs) {
        if (attr.name == name) {
            *out = attr.value;
            return true;
        }
    }
    *out = fallback;
    return false;
}

// A number attribute: "%f"-like, 0 when it does not read; an empty value,
// NaN and infinities do not read.
float ReadNumber(const std::string& value) {
    // parseReal's own fallback of 0 covers text that does not read, so "abc" gives 0.
    if (value.empty()) return 0;
    const float number = StrConv::parseReal(value, 0);
    return std::isfinite(number) ? number : 0;
}

// A colour attribute, as the text the labels read: the first character
// (the "#") is skipped; an empty value reads as nothing, which is black.
std::string ReadColour(const std::string& value) { return value.empty() ? std::string() : value.substr(1); }

// A new style is built for every segment, so a style set in one segment never carries into the
// next; doParseAndLayout seeds its font name and size from the label's defaults.
struct SegmentStyle {
    bool bold = false;
    std::string href;
    std::string bg;
    // Colours are hex text as CCColor3BFromString reads it, with the leading character already
    // dropped by ReadColour.
    std::string colour = "FFFFFFFF";
    std::string fontName;
    float fontSize = 0;
    bool glyphCache = false;
    RichTextHoriAligned hori = RichTextHoriLeft;
    RichTextVertAligned vert = VF_CENTER_ALIGNED;
    bool stroke = false;
    std::string strokeColour = "FF000000";
    float strokeSize = 1.0f;
    bool shadow = false;
    std::string shadowColour = "FF000000";
    float shadowSize = 1.0f;
    float shadowOpacity = 1.0f;
};

template <class T>
void ScriptCall(int handler, const char* name, const char* format, T arg) {
    // With no script engine the call is dropped without a word.
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (!engine) return;
    // The stack top is saved before the call and restored after it, so the engine's stack is left
    // as it was found.
    engine->SaveStackTop();
    engine->pushFunction(handler);
    engine->CallFunctionInStackTop(name, format, arg);
    engine->RestoreStackTop();
}

}  // namespace

const char* const CCControlRichLabel::TypeName = "CCControlRichLabel";

// Drops the hold taken on the extra data.
CCControlRichLabel::SubCtrlInfo::~SubCtrlInfo() { setExtraData(nullptr); }

// Text and link pieces share the run they were cut from, so both pieces of "hello world" wrapped
// over two lines answer "hello world". Pictures have no run and answer the empty string.
const std::string& CCControlRichLabel::SubCtrlInfo::name() const {
    static const std::string none;
    return run ? *run : none;
}

void CCControlRichLabel::SubCtrlInfo::setExtraData(CCObject* data) {
    // Retaining the new value before releasing the old one keeps the object alive when the same
    // object is set again.
    if (data) data->retain();
    if (m_extraData) m_extraData->release();
    m_extraData = data;
}

CCControlRichLabel::CCControlRichLabel() { m_pszTypeName = TypeName; }

CCControlRichLabel::~CCControlRichLabel() {
    // clear moves loaded pictures into the kept list, so that list is released afterwards; then
    // nothing left over may call back into the label.
    clear();
    ReleaseShownPictures();
    DetachCallbacks();
    removeTouchLinkEventHandler();
    unscheduleUpdate();
}

CCControlRichLabel* CCControlRichLabel::create() { return create(CCSizeZero, ""); }

CCControlRichLabel* CCControlRichLabel::create(const CCSize& size, const char* text) {
    CCControlRichLabel* label = new CCControlRichLabel();
    if (!label->init(size, text)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool CCControlRichLabel::init() { return init(CCSizeZero, ""); }

bool CCControlRichLabel::init(const CCSize& size, const char* text) {
    setContentSize(size);
    // Null or empty text leaves the string as it was and marks no layout.
    if (text && *text) setString(text);
    return true;
}

CCObject* CCControlRichLabel::clone(CCObject* target) {
    // A target that is not a rich label gives null and an error log, not a partial copy.
    CCControlRichLabel* copy = target ? dynamic_cast<CCControlRichLabel*>(target) : CCControlRichLabel::create();
    if (!copy) {
        CCLog(kLogError, "CCControlRichLabel::clone: %s",
              target ? "the copy is no rich label" : "cannot make a rich label");
        return nullptr;
    }
    CCControl::clone(copy);
    // Only the defaults and the string are copied; the copy builds its own pieces at its next
    // layout.
    copy->setDefaultFontName(m_defaultFontName);
    copy->setDefaultFontSize(m_fDefaultFontSize, true);
    copy->setString(m_text);
    return copy;
}

// Runs each frame while the label is on stage; a clean label costs only one flag test.
void CCControlRichLabel::update(float) { refreshRichlabel(); }

void CCControlRichLabel::setContentSize(const CCSize& size) {
    // Wrapping reads the width and the first line top reads the height, so any size change needs a
    // new layout.
    CCControl::setContentSize(size);
    needsLayout();
}

void CCControlRichLabel::setContentSize(const CCSize& size, bool) { setContentSize(size); }

void CCControlRichLabel::onEnter() {
    CCControl::onEnter();
    // The update that performs deferred layouts runs only while the label is entered; off stage,
    // only getRenderSize lays it out.
    scheduleUpdate();
}

void CCControlRichLabel::onExit() {
    unscheduleUpdate();
    CCControl::onExit();
}

void CCControlRichLabel::visit() {
    if (!m_bClipToBounds) {
        CCControl::visit();
        return;
    }
    // When clipping, the children are drawn inside a scissor on the content rectangle. The scissor
    // is entered after the clipped visit begins and left before it ends.
    if (!BeginClippedVisit(this)) return;
    m_scissor.Enter(ScissorFrame(this, getContentSize()));
    VisitChildrenAroundDraw(this);
    m_scissor.Leave();
    EndClippedVisit(this);
}

void CCControlRichLabel::needsLayout() { m_bLayoutDirty = true; }

void CCControlRichLabel::onUISourceLoaded() {
    // A picture whose image is already there calls back from inside the layout that adds it. That
    // layout already shows the image, so no second layout is marked.
    if (m_bInLayout) return;
    needsLayout();
}

CCSize CCControlRichLabel::getRenderSize() {
    // Forces any pending layout so that the numbers below are current.
    refreshRichlabel();
    const float height = getContentSize().height;
    return CCSize(static_cast<float>(m_nWidestLineEnd) + 4, height - static_cast<float>(m_nLineTop) + 4);
}

void CCControlRichLabel::setString(std::string text) {
    m_nCursorX = m_nPadding;
    m_text = std::move(text);
    needsLayout();
}

void CCControlRichLabel::setDefaultFontName(std::string name, bool relayout) {
    // An equal value changes nothing. A caller passing relayout false must mark the layout itself
    // before the change shows.
    if (name == m_defaultFontName) return;
    m_defaultFontName = std::move(name);
    if (relayout) needsLayout();
}

void CCControlRichLabel::setDefaultFontSize(float size, bool relayout) {
    if (size == m_fDefaultFontSize) return;
    m_fDefaultFontSize = size;
    if (relayout) needsLayout();
}

CCNode* CCControlRichLabel::getSubControlByIndex(unsigned int index) {
    // Pieces are indexed in layout order, pictures and animations included, so a text run cut in
    // two takes two indices.
    return index < m_pieces.size() ? m_pieces[index]->node : nullptr;
}

CCNode* CCControlRichLabel::getSubControlByName(const char* name) {
    if (!name) return nullptr;
    // Returns the first piece whose run equals the name; for a wrapped run that is its first
    // piece.
    for (SubCtrlInfo* piece : m_pieces)
        if (piece->name() == name) return piece->node;
    return nullptr;
}

const char* CCControlRichLabel::getTextByIndex(unsigned int index) {
    // The pointer lives in the piece's run and may be freed when the next rebuild deletes the
    // pieces.
    return index < m_pieces.size() ? m_pieces[index]->name().c_str() : nullptr;
}

void CCControlRichLabel::addLinkTouchEventHandler(int handler) {
    // Replacing a handler unregisters the old one from the engine first.
    removeTouchLinkEventHandler();
    m_nLinkHandler = handler;
}

void CCControlRichLabel::removeTouchLinkEventHandler() {
    if (!m_nLinkHandler) return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(m_nLinkHandler);
    m_nLinkHandler = 0;
}

void CCControlRichLabel::linkTouched(CCObject* sender, unsigned int) {
    if (!m_nLinkHandler) return;
    CCNode* button = dynamic_cast<CCNode*>(sender);
    if (!button) return;
    // The tag is the index that appendLink gave into m_linkTargets; a tag out of range is ignored.
    const int index = button->getTag();
    if (index < 0 || static_cast<size_t>(index) >= m_linkTargets.size()) return;
    // The handler may change the text or let the label go; the target is
    // copied and the label held for the call.
    const std::string target = m_linkTargets[static_cast<size_t>(index)];
    retain();
    ScriptCall(m_nLinkHandler, "CCControlRichLabel::linkTouched", "s", target.c_str());
    release();
}

void CCControlRichLabel::refreshRichlabel() {
    if (!m_bLayoutDirty) return;
    // The flag is cleared before the layout, so only marks made after this point (a setter, or a
    // picture load outside a layout) schedule another layout.
    m_bLayoutDirty = false;
    clear();
    // The text is copied: a picture's arrival cannot change it, but a
    // layout must never read a string it may replace.
    const std::string text = m_text;
    doParseAndLayout(text.c_str());
    // Kept pictures that the new text did not take again are released now.
    ReleaseShownPictures();
}

void CCControlRichLabel::clear() {
    DetachCallbacks();
    ReleaseShownPictures();
    // The pieces are all the children there are, as a rule: they leave in
    // one pass, where one removal each would walk the children each time.
    bool onlyPieces = getChildrenCount() == m_pieces.size();
    for (size_t i = 0; onlyPieces && i < m_pieces.size(); ++i)
        onlyPieces = m_pieces[i]->node && m_pieces[i]->node->getParent() == this;
    // Removing all the children at once still leaves the holds taken in AddPiece, so the loop
    // below still releases or hands over each node.
    if (onlyPieces) removeAllChildrenWithCleanup(true);
    for (SubCtrlInfo* piece : m_pieces) {
        if (piece->type == RT_LINK) DropWaitingBackground(piece->node);
        if (piece->node) {
            if (!onlyPieces) removeChild(piece->node, true);
            CCSpriteUI* picture = piece->type == RT_SPRITE ? dynamic_cast<CCSpriteUI*>(piece->node) : nullptr;
            // Only a picture whose image has arrived is kept. A picture still waiting is released
            // with its piece; its callback was already detached above.
            if (picture && picture->IsResOk())
                m_shownPictures.push_back(picture);  // the piece's hold passes on
            else
                piece->node->release();
            piece->node = nullptr;
        }
        delete piece;
    }
    m_pieces.clear();
    m_linkTargets.clear();
    // The next layout starts its first line at the first piece.
    m_nLineStart = 0;
}

// A link button waits for its background's image, and the wait holds the
// button: a package that never arrives would keep it for good. The button
// leaves the label here, so the background still waiting goes, and with it
// the wait (and its load).
void CCControlRichLabel::DropWaitingBackground(CCNode* node) {
    // Pieces that are not buttons are ignored.
    CCControlButton* button = dynamic_cast<CCControlButton*>(node);
    if (!button) return;
    CCScale9SpriteUI* background =
        dynamic_cast<CCScale9SpriteUI*>(button->getBackgroundSpriteForState(CCControlStateNormal));
    // Only a background that is still waiting is removed; a loaded background stays with the
    // button.
    if (background && !background->IsResOk()) button->setBackgroundSpriteForState(nullptr, CCControlStateNormal);
}

CCNode* CCControlRichLabel::TakeShownPicture(const std::string& package, const std::string& frame) {
    // Matches on both package and frame names and takes the first match, so two equal pictures
    // kept from the last layout serve two equal tags.
    for (auto it = m_shownPictures.begin(); it != m_shownPictures.end(); ++it) {
        CCSpriteUI* picture = static_cast<CCSpriteUI*>(*it);
        if (picture->getResName() == package && picture->getImageName() == frame) {
            // The list's hold passes to the caller together with the node.
            m_shownPictures.erase(it);
            return picture;
        }
    }
    return nullptr;
}

void CCControlRichLabel::ReleaseShownPictures() {
    std::vector<CCNode*> pictures;
    // The list is already empty before any release runs, so whatever a release sets off never sees
    // entries that are being released.
    pictures.swap(m_shownPictures);
    for (CCNode* picture : pictures) picture->release();
}

void CCControlRichLabel::DetachCallbacks() {
    // The callbacks stay with their pictures; they only stop reaching the label.
    for (RichPictureCallback* callback : m_callbacks) callback->Detach();
    m_callbacks.clear();
}

void CCControlRichLabel::AddPiece(SubCtrlInfo* piece) {
    // This is the piece's own hold, later matched by the release or the hand-over in clear.
    piece->node->retain();
    // The label's own z order is used as each child's local order, so every piece shares it.
    addChild(piece->node, getZOrder());
    m_pieces.push_back(piece);
}

void CCControlRichLabel::doParseAndLayout(const char* text) {
    m_bInLayout = true;
    ++m_nLayoutCount;
    const float height = getContentSize().height;
    m_nLineStart = 0;
    m_nWidestLineEnd = m_nPadding;
    m_nCursorX = m_nPadding;
    m_nLineHeight = 0;
    // Node y grows upward, so the first line top sits the padding below the top edge and lines go
    // down from there; for example, height 100 and padding 5 give 95.
    m_nLineTop = Whole(height - static_cast<float>(m_nPadding));

    CCMiniHtmlParser parser;
    // The segments belong to the parser, which lives until this function returns.
    const std::vector<CCMiniHtmlParser::Data>& segments = parser.Parse(text ? text : "");
    std::string value;
    for (const CCMiniHtmlParser::Data& segment : segments) {
        if (segment.isBr) {
            // A break segment only ends the line and is not styled.
            appendLineBreak();
            continue;
        }
        SegmentStyle style;
        style.fontName = m_defaultFontName;
        style.fontSize = m_fDefaultFontSize;
        // The segment's atoms are applied in order, so a later atom overrides an earlier one for
        // the same field.
        for (const CCMiniHtmlParser::Atom& atom : segment.atoms.ToVector()) {
            const std::vector<CCMiniHtmlParser::Attr>& attrs = atom.attrs;
            const std::string& tag = atom.name;
            if (tag == "b") {
                style.bold = true;
            } else if (tag == "font") {
                // A font tag without a non-empty name goes back to the default font, even after an
                // earlier tag named one.
                if (GetAtomListValue(attrs, "name", &value, "") && !value.empty())
                    style.fontName = value;
                else
                    style.fontName = m_defaultFontName;
                // Each attribute that is present replaces its field; an absent one keeps what was
                // there.
                if (GetAtomListValue(attrs, "color", &value, "")) style.colour = ReadColour(value);
                if (GetAtomListValue(attrs, "size", &value, "")) style.fontSize = ReadNumber(value);
                // ftc picks the glyph-cached label class over the TrueType one in appendText.
                if (GetAtomListValue(attrs, "ftc", &value, "")) style.glyphCache = StrConv::parseBool(value);
            } else if (tag == "shadow") {
                style.shadow = true;
                if (GetAtomListValue(attrs, "color", &value, "")) style.shadowColour = ReadColour(value);
                if (GetAtomListValue(attrs, "size", &value, "")) style.shadowSize = ReadNumber(value);
                if (GetAtomListValue(attrs, "opacity", &value, "")) style.shadowOpacity = ReadNumber(value);
            } else if (tag == "stroke") {
                style.stroke = true;
                if (GetAtomListValue(attrs, "color", &value, "")) style.strokeColour = ReadColour(value);
                if (GetAtomListValue(attrs, "size", &value, "")) style.strokeSize = ReadNumber(value);
            } else if (tag == "a") {
                // An empty or missing href leaves the text a plain run.
                GetAtomListValue(attrs, "href", &style.href, "");
                GetAtomListValue(attrs, "bg", &style.bg, "");
            } else if (tag == "img" || tag == "sprite" || tag == "animation") {
                // Pictures are added as soon as their atom is read, before the segment's text,
                // using the alignment reached so far.
                std::string package, frame, w, h;
                GetAtomListValue(attrs, "name", &package, "");
                // Animations name their frames in anim and pictures in image; a missing width or
                // height reads as 0.
                GetAtomListValue(attrs, tag == "animation" ? "anim" : "image", &frame, "");
                GetAtomListValue(attrs, "width", &w, "");
                GetAtomListValue(attrs, "height", &h, "");
                if (tag == "animation")
                    appendAnimSprite(package, frame, ReadNumber(w), ReadNumber(h), style.hori, style.vert);
                else
                    appendSprite(package, frame, style.hori, style.vert, ReadNumber(w), ReadNumber(h));
            } else if (tag == "vert_alignment") {
                GetAtomListValue(attrs, "value", &value, "");
                // Any other value leaves the alignment unchanged.
                if (value == "top") style.vert = VF_TOP_ALIGNED;
                else if (value == "bottom") style.vert = VF_BOTTOM_ALIGNED;
                else if (value == "center" || value == "centre") style.vert = VF_CENTER_ALIGNED;
            } else if (tag == "hori_alignment") {
                GetAtomListValue(attrs, "value", &value, "");
                if (value == "left") style.hori = RichTextHoriLeft;
                else if (value == "right") style.hori = RichTextHoriRight;
                else if (value == "center" || value == "centre") style.hori = RichTextHoriCenter;
            }
        }
        // A segment made only of tags adds no text.
        if (segment.text.empty()) continue;
        if (!style.href.empty()) {
            appendLink(segment.text, style.href, style.colour, style.fontName, style.fontSize, style.hori,
                       style.vert, style.stroke, style.strokeSize, style.strokeColour, style.shadow,
                       style.shadowSize, style.shadowColour, style.shadowOpacity, style.bg);
        } else {
            std::string run = segment.text;
            // Newlines in plain text are dropped, so only break segments end a line; link text
            // keeps its newlines.
            run.erase(std::remove(run.begin(), run.end(), '\n'), run.end());
            appendText(run, style.colour, style.bold, style.fontName, style.fontSize, style.hori, style.vert,
                       style.stroke, style.strokeSize, style.strokeColour, style.shadow, style.shadowSize,
                       style.shadowColour, style.shadowOpacity, style.glyphCache);
        }
    }
    // Aligns the last line and records its end, like any other line.
    nextLine();
    m_bInLayout = false;
}

void CCControlRichLabel::appendText(const std::string& text, const std::string& colour, bool bold,
                                    const std::string& fontName, float fontSize, RichTextHoriAligned hori,
                                    RichTextVertAligned vert, bool stroke, float strokeSize,
                                    const std::string& strokeColour, bool shadow, float shadowSize,
                                    const std::string& shadowColour, float shadowOpacity, bool glyphCache) {
    if (text.empty()) return;
    // A size of NaN, infinity or above 65535 is laid out as 0.
    fontSize = DrawableSize(fontSize);
    const float width = getContentSize().width;
    // The available width is whole points from the cursor to the right edge.
    int available = Whole(width - static_cast<float>(m_nCursorX));
    // Kept once for all the pieces the run is cut into.
    const std::shared_ptr<const std::string> run = std::make_shared<const std::string>(text);
    size_t offset = 0;
    bool justBroke = false;
    while (offset < text.size()) {
        const char* rest = text.c_str() + offset;
        const int restLen = static_cast<int>(text.size() - offset);
        // Measured in the regular style whatever weight is drawn; the trimming below catches a
        // label that comes out wider than measured.
        int n = FontSizeUtil::stringLenInWidthWithFontAndSize(available, rest, restLen, fontName.c_str(),
                                                              Whole(fontSize), CCFontUtil::kFontStyleRegular);
        // Nothing fits, so the line ends and the next try measures a full line.
        if (n == 0) {
            nextLine();
            // Not even a fresh line holds the next character: the rest of
            // the run would never fit.
            if (justBroke) return;
            justBroke = true;
            available = Whole(width - static_cast<float>(m_nCursorX));
            continue;
        }
        justBroke = false;
        // Bold text draws with the bold style's weight; 0 is passed otherwise.
        const int weight = bold ? CCFontUtil::fontWeightOfStyle(CCFontUtil::kFontStyleBold) : 0;
        std::string piece(rest, static_cast<size_t>(n));
        auto make = [&](const std::string& bytes) -> CCNode* {
            if (glyphCache) return CCLabelFTC::create(bytes.c_str(), fontName.c_str(), fontSize, weight);
            return CCLabelTTF::create(bytes.c_str(), fontName.c_str(), fontSize, weight);
        };
        CCNode* label = make(piece);
        if (!label) {
            CCLog(kLogError, "CCControlRichLabel: cannot make a label of %d bytes in '%s'", n, fontName.c_str());
            return;
        }
        // The label may come out wider than its characters measured one by
        // one (kerning, stroke): cut the estimated overflow off the end; the
        // cut characters start the next piece.
        const float w = Metric()->NodeSize(label).width;
        // For example, a label 110 wide where 100 was available, holding 11 characters, averages
        // 10 per character. k is then 1, and the piece is remade with 10 characters. An overflow
        // under one character's width leaves the label as it is.
        if (w > static_cast<float>(available)) {
            int characters = 0;
            for (int i = 0; i < n;) {
                const int step = FontSizeUtil::utf8CharLen(piece[static_cast<size_t>(i)]);
                // A bad lead byte, or a sequence cut off by the piece's end, counts as one byte
                // and no character.
                if (step < 0 || step > n - i) {
                    ++i;
                    continue;
                }
                ++characters;
                i += step;
            }
            // Bytes that are no characters have no width to estimate from.
            if (characters > 0) {
                const long c = cc_utf8_strlen(piece.c_str(), n);
                const float k = (w - static_cast<float>(available)) / (w / static_cast<float>(c));
                // A k as large as the character count would leave nothing, so in that case the
                // piece stays whole.
                if (c > 0 && k >= 1 && k < static_cast<float>(c)) {
                    std::string shorter = get_sub_utf_str(piece.c_str(), n, static_cast<int>(c - static_cast<long>(k)));
                    if (!shorter.empty() && shorter.size() < piece.size()) {
                        // If the shorter label cannot be made, the wider one is kept.
                        if (CCNode* again = make(shorter)) {
                            label = again;
                            piece = std::move(shorter);
                            n = static_cast<int>(piece.size());
                        }
                    }
                }
            }
        }
        const ccColor3B colour3 = CCColor3BFromString(colour.c_str());
        const ccColor3B strokeColour3 = CCColor3BFromString(strokeColour.c_str());
        const ccColor3B shadowColour3 = CCColor3BFromString(shadowColour.c_str());
        // The glyph-cached label is also set fully opaque; the TrueType branch leaves the opacity
        // as the label was created.
        if (CCLabelFTC* ftc = dynamic_cast<CCLabelFTC*>(label)) {
            ftc->setColor(colour3);
            ftc->setOpacity(255);
            if (stroke) ftc->enableStroke(strokeColour3, strokeSize, true);
            else ftc->disableStroke(true);
            if (shadow) ftc->enableShadow(shadowColour3, shadowSize, shadowOpacity, true);
            else ftc->disableShadow(true);
        } else if (CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(label)) {
            ttf->setColor(colour3);
            if (stroke) ttf->enableStroke(strokeColour3, strokeSize, true);
            else ttf->disableStroke(true);
            if (shadow) ttf->enableShadow(shadowColour3, shadowSize, shadowOpacity, true);
            else ttf->disableShadow(true);
        }
        const CCSize size = Metric()->NodeSize(label);
        SubCtrlInfo* info = new SubCtrlInfo();
        info->type = RT_TEXT;
        info->run = run;
        info->offset = offset;
        info->length = static_cast<size_t>(n);
        info->node = label;
        info->hori = hori;
        info->vert = vert;
        // The position then names the bottom-left corner; y is the line top minus the height, so
        // the piece hangs from the top until nextLine aligns it.
        label->ignoreAnchorPointForPosition(true);
        AddPiece(info);
        label->setPosition(CCPoint(static_cast<float>(m_nCursorX), static_cast<float>(m_nLineTop) - size.height));
        // The line height is the tallest piece so far.
        m_nLineHeight = Whole(std::max(static_cast<float>(m_nLineHeight), size.height));
        m_nCursorX = Whole(static_cast<float>(m_nCursorX) + size.width);
        available = Whole(width - static_cast<float>(m_nCursorX));
        // offset and length locate each piece's bytes within the shared run.
        offset += static_cast<size_t>(n);
    }
}

void CCControlRichLabel::appendLink(const std::string& text, const std::string& target, const std::string& colour,
                                    const std::string& fontName, float fontSize, RichTextHoriAligned hori,
                                    RichTextVertAligned vert, bool stroke, float strokeSize,
                                    const std::string& strokeColour, bool shadow, float shadowSize,
                                    const std::string& shadowColour, float shadowOpacity,
                                    const std::string& background) {
    if (text.empty()) return;
    fontSize = DrawableSize(fontSize);
    const float width = getContentSize().width;
    // The room is eight points less than text would get, leaving space for the button's margins.
    auto room = [&] { return Whole(width - static_cast<float>(m_nCursorX)) - kLinkMargins; };
    int available = room();
    // The background is "package:frame", and only exactly two parts give one: "ui:bg" gives a
    // background, while "ui" or "a:b:c" give none.
    const StrUtil::StringVector parts = StrUtil::split(background, ":");
    const std::shared_ptr<const std::string> run = std::make_shared<const std::string>(text);
    size_t offset = 0;
    bool justBroke = false;
    while (offset < text.size()) {
        const char* rest = text.c_str() + offset;
        const int restLen = static_cast<int>(text.size() - offset);
        // Measured against the narrower room, and unlike appendText nothing is trimmed afterwards.
        const int n = FontSizeUtil::stringLenInWidthWithFontAndSize(available, rest, restLen, fontName.c_str(),
                                                                    Whole(fontSize), CCFontUtil::kFontStyleRegular);
        if (n == 0) {
            nextLine();
            if (justBroke) return;
            justBroke = true;
            available = room();
            continue;
        }
        justBroke = false;
        const std::string piece(rest, static_cast<size_t>(n));
        CCControlButton* button = CCControlButton::create(piece, fontName.c_str(), fontSize);
        if (!button) {
            CCLog(kLogError, "CCControlRichLabel: cannot make the link button of '%s'", target.c_str());
            return;
        }
        button->setTitleColorForState(CCColor3BFromString(colour.c_str()), CCControlStateNormal);
        button->setZoomOnTouchDown(false);
        button->setMargins(4, 2);
        // Each piece of a wrapped link gets its own index and its own copy of the target, so every
        // piece reports the same target.
        button->setTag(static_cast<int>(m_linkTargets.size()));
        m_linkTargets.push_back(target);
        // Only a touch that ends inside the button calls linkTouched.
        button->addTargetWithActionForControlEvents(this, static_cast<SEL_CCControlHandler>(&CCControlRichLabel::linkTouched),
                                                    CCControlEventTouchUpInside);
        if (parts.size() == 2) {
            // Zoom on touch is turned on only with a background; plain links keep the earlier
            // false.
            button->setZoomOnTouchDown(true);
            // If the sprite cannot be made, the button has no background but still zooms.
            if (CCScale9SpriteUI* sprite = CCScale9SpriteUI::createWithResCSpriteLoader(parts[0].c_str(),
                                                                                      parts[1].c_str()))
                button->setBackgroundSpriteForState(sprite, CCControlStateNormal);
        }
        if (stroke) {
            button->setIsTitleStroke(true);
            button->setTitleStrokeColor(CCColor3BFromString(strokeColour.c_str()));
            // The stroke size, like the shadow size below, is truncated to whole points for the
            // button.
            button->setTitleStrokeSize(Whole(strokeSize));
        } else {
            button->setIsTitleStroke(false);
        }
        if (shadow) {
            button->setIsTitleShadow(true);
            button->setTitleShadowColor(CCColor3BFromString(shadowColour.c_str()));
            button->setTitleShadoweSize(Whole(shadowSize));
            button->setTitleShadowOpacity(shadowOpacity);
        } else {
            button->setIsTitleShadow(false);
        }
        const CCSize size = Metric()->NodeSize(button);
        SubCtrlInfo* info = new SubCtrlInfo();
        info->type = RT_LINK;
        info->run = run;
        info->offset = offset;
        info->length = static_cast<size_t>(n);
        info->node = button;
        info->hori = hori;
        info->vert = vert;
        // The target is also kept on the piece, retained, until the piece is deleted.
        info->setExtraData(CCString::create(target));
        button->ignoreAnchorPointForPosition(true);
        AddPiece(info);
        button->setPosition(CCPoint(static_cast<float>(m_nCursorX), static_cast<float>(m_nLineTop) - size.height));
        m_nLineHeight = Whole(std::max(static_cast<float>(m_nLineHeight), size.height));
        m_nCursorX = Whole(static_cast<float>(m_nCursorX) + size.width);
        available = room();
        offset += static_cast<size_t>(n);
    }
}

void CCControlRichLabel::appendSprite(const std::string& package, const std::string& frame,
                                      RichTextHoriAligned hori, RichTextVertAligned vert, float width,
                                      float height) {
    // A kept picture comes with the hold the list had; the piece takes its own.
    CCSpriteUI* sprite = static_cast<CCSpriteUI*>(TakeShownPicture(package, frame));
    const bool kept = sprite != nullptr;
    // A new picture gets a callback, so the arrival of its image marks the label for a new layout.
    if (!sprite) {
        sprite = CCSpriteUI::createWithResCSpriteLoader(package.c_str(), frame.c_str());
        if (!sprite) {
            CCLog(kLogError, "CCControlRichLabel: cannot make the picture '%s' of '%s'", frame.c_str(),
                  package.c_str());
            return;
        }
        RichPictureCallback* callback = new RichPictureCallback(this);
        m_callbacks.push_back(callback);
        // Called at once when the image is already there; the picture then
        // shows it in this very layout.
        sprite->registerUserCallback(callback);
    }
    // A picture wraps when the rest of the line is narrower than its given width. For example, at
    // width 200 and cursor 150, a picture 60 wide goes to the next line; a picture wider than a
    // whole line is still placed on the fresh line.
    if (getContentSize().width - static_cast<float>(m_nCursorX) < width) nextLine();
    SubCtrlInfo* info = new SubCtrlInfo();
    info->type = RT_SPRITE;
    info->node = sprite;
    info->hori = hori;
    info->vert = vert;
    sprite->ignoreAnchorPointForPosition(true);
    AddPiece(info);
    // Drops the list's hold, leaving the piece's hold as the only one the label has.
    if (kept) sprite->release();
    // Placement uses the given width and height, not the sprite's drawn size. A missing attribute
    // reads as 0, so such a picture takes no room in the line.
    sprite->setPosition(CCPoint(static_cast<float>(m_nCursorX), static_cast<float>(m_nLineTop) - height));
    m_nLineHeight = Whole(std::max(static_cast<float>(m_nLineHeight), height));
    m_nCursorX = Whole(static_cast<float>(m_nCursorX) + width);
}

void CCControlRichLabel::appendAnimSprite(const std::string& package, const std::string& animation, float width,
                                          float height, RichTextHoriAligned hori, RichTextVertAligned vert) {
    // The animation is sized by the given box; if the animate cannot be made, the empty sprite
    // still takes its place.
    CCSprite* sprite = CCSprite::create();
    if (!sprite) {
        CCLog(kLogError, "CCControlRichLabel: cannot make the animation '%s' of '%s'", animation.c_str(),
              package.c_str());
        return;
    }
    if (CCResSpriteAnimate* action = CCResSpriteAnimate::create(package.c_str(), animation.c_str(), false))
        sprite->runAction(action);
    // The anchor is set at the corner rather than ignored, so the position still names the
    // bottom-left corner, as it does for the other pieces.
    sprite->setAnchorPoint(CCPoint(0, 0));
    sprite->setContentSize(CCSize(width, height));
    if (getContentSize().width - static_cast<float>(m_nCursorX) < width) nextLine();
    SubCtrlInfo* info = new SubCtrlInfo();
    info->type = RT_ANIMSPRITE;
    info->node = sprite;
    info->hori = hori;
    info->vert = vert;
    // The box size is recorded on the piece.
    info->boxSize = CCSize(width, height);
    AddPiece(info);
    sprite->setPosition(CCPoint(static_cast<float>(m_nCursorX), static_cast<float>(m_nLineTop) - height));
    m_nLineHeight = Whole(std::max(static_cast<float>(m_nLineHeight), height));
    m_nCursorX = Whole(static_cast<float>(m_nCursorX) + width);
}

void CCControlRichLabel::nextLine() {
    const float width = getContentSize().width;
    float total = 0;
    // Total drawn width of the pieces added since the line began.
    for (size_t i = m_nLineStart; i < m_pieces.size(); ++i) total += Metric()->NodeSize(m_pieces[i]->node).width;
    if (m_nLineStart < m_pieces.size()) {
        // The free room inside both paddings. For example, width 300, pieces 200 wide and padding
        // 10 leave 80, so a centred line moves 40 to the right and a right-aligned one moves 80.
        const float room = width - total - 2.0f * static_cast<float>(m_nPadding);
        float offset = 0;
        // The line's first piece decides the alignment of the whole line.
        switch (m_pieces[m_nLineStart]->hori) {
            case RichTextHoriCenter: offset = room / 2; break;
            case RichTextHoriRight: offset = room; break;
            default: break;
        }
        for (size_t i = m_nLineStart; i < m_pieces.size(); ++i) {
            SubCtrlInfo* piece = m_pieces[i];
            CCPoint position = piece->node->getPosition();
            // A negative room, from a line wider than its box, leaves the pieces where they are.
            if (offset > 0) position.x += offset;
            const float h = Metric()->NodeSize(piece->node).height;
            const float drop = static_cast<float>(m_nLineHeight) - h;
            if (piece->vert == VF_BOTTOM_ALIGNED) position.y -= drop;
            else if (piece->vert == VF_CENTER_ALIGNED) position.y -= drop * 0.5f;
            piece->node->setPosition(position);
        }
    }
    // Recorded before the cursor is reset; getRenderSize reads it.
    m_nWidestLineEnd = std::max(m_nWidestLineEnd, m_nCursorX);
    m_nCursorX = m_nPadding;
    // Counted wide: a script may set any spacing. The top stays where sums
    // of it cannot overflow however many lines follow.
    const long long spacing = m_nLineSpacing;
    const long long extra = spacing >= kSpacingSlack + 1 ? spacing - kSpacingSlack : 0;
    long long top = static_cast<long long>(m_nLineTop) - m_nLineHeight - extra;
    // An empty line advances by the whole spacing plus the extra, so spacing 8 moves the top 11
    // down.
    if (m_nLineHeight < 1) top -= spacing;
    m_nLineTop = static_cast<int>(std::max(-(1LL << 29), std::min(1LL << 29, top)));
    m_nLineHeight = 0;
    // The next line's pieces start after this line's pieces.
    m_nLineStart = static_cast<unsigned int>(m_pieces.size());
}

}  // namespace extension
}  // namespace kite
