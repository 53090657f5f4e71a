// CCControlRichLabel: a block of flowing content written in a small
// HTML-like markup (CCMiniHtmlParser): styled text runs, links that call a
// Lua handler, pictures from resource packs and playing csprite animations.
//
// Tags the label gives a meaning to (any other tag is read through):
//   b                                   bold text runs
//   font name= color= size= ftc=        face, colour "#AARRGGBB" or "#RRGGBB"
//                                       (the first character is skipped),
//                                       size, glyph-cache labels
//   stroke color= size=                 outline
//   shadow color= size= opacity=        drop shadow, opacity from 0 to 1
//   a href= bg="package:frame"          a link button; bg a nine-slice
//   img|sprite name= image= width= height=      a picture (self-closing)
//   animation name= anim= width= height=        a playing animation
//   hori_alignment value=left|right|center|centre
//   vert_alignment value=top|bottom|center|centre
//   <br> or <br/>                       line break
// Each segment's style starts from the defaults and applies its tags from
// the outermost in. Line feeds in text runs are dropped (only "<br>" and the
// width break lines); in links they stay.
//
// Layout, lazily: every change sets a dirty flag and the frame's update
// lays out once (clear, parse, fill), from the top-left corner of the
// content area, line by line. A picture's arrival lays out once more; the
// pictures already shown are kept for that layout, so it is the last.
//
//
//   line top ──►┌─────────────────────────── W ──┐
//               │ [piece][piece][pic]            │  ◄ line height = tallest
//               │ [piece……………………][link]         │    piece; others move
//               │                                │    down by alignment
//               └────────────────────────────────┘
//   x starts at the padding; a line ends at "<br>", at a piece that does not
//   fit, and after the last segment; the line's first piece's horizontal
//   alignment shifts the whole line. Breaks fall between any two characters.
//
// Text is measured one character at a time through FontSizeUtil's metric;
// a run whose label comes out wider than measured is shortened by an
// estimate and the rest follows in the next piece. A character wider than
// the label on a fresh line ends the rest of its run (dropped).
//
// The update runs while the label is in a running scene (scheduled on
// enter, unscheduled on exit), so a label that was never shown, or is
// released without cleanup, is not kept alive by the scheduler;
// getRenderSize lays out at once wherever the label is. Clip to bounds
// scissors the label's pieces to its box, inside any enclosing clip.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCClipSupport.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {

class CCNode;

namespace extension {

enum RichTextHoriAligned { RichTextHoriLeft = 0, RichTextHoriRight = 1, RichTextHoriCenter = 2 };
enum RichTextVertAligned { VF_TOP_ALIGNED = 0, VF_BOTTOM_ALIGNED = 1, VF_CENTER_ALIGNED = 2 };
enum RichLabelMode { RLM_ALL = 0, RLM_TEXT = 1 };

class RichPictureCallback;

class CCControlRichLabel : public CCControl {
public:
    static const char* const TypeName;
    KITE_MEM_POOL_DECLARE();

    enum { RT_TEXT = 0, RT_LINK = 1, RT_SPRITE = 2, RT_ANIMSPRITE = 3, RT_SPLIT = 4, RT_SPECIAL = 5 };
    enum { ST_NONE = 0, ST_FLY_BUTTON = 1 };

    // One laid-out piece; owned by the label.
    class SubCtrlInfo {
    public:
        SubCtrlInfo() = default;
        ~SubCtrlInfo();
        SubCtrlInfo(const SubCtrlInfo&) = delete;
        SubCtrlInfo& operator=(const SubCtrlInfo&) = delete;

        // Releases the previous object, retains the new one.
        void setExtraData(CCObject* data);
        CCObject* getExtraData() const { return m_extraData; }

        // The whole text of the run the piece was cut from (empty for a
        // picture). Every piece of a run shares one copy, so a run cut into
        // many pieces costs its text once.
        const std::string& name() const;
        // The run's text, shared with the run's other pieces; null for a
        // picture.
        std::shared_ptr<const std::string> run;
        // The piece's own bytes in the run.
        size_t offset = 0;
        size_t length = 0;

        int type = RT_TEXT;
        CCNode* node = nullptr;  // retained by the piece, released by clear
        bool flag = true;
        RichTextHoriAligned hori = RichTextHoriLeft;
        RichTextVertAligned vert = VF_CENTER_ALIGNED;
        int specialType = ST_NONE;
        CCSize boxSize;  // an animation's markup box

    private:
        CCObject* m_extraData = nullptr;  // retained
    };

    CCControlRichLabel();
    ~CCControlRichLabel() override;

    // Zero size, empty text; autoreleased.
    static CCControlRichLabel* create();
    // Autoreleased; null when init fails.
    static CCControlRichLabel* create(const CCSize& size, const char* text);

    // init(CCSizeZero, ""). The control base's own init is not run: no
    // dispatch table, touch off.
    bool init() override;
    // setContentSize, then setString for a non-empty text. True.
    virtual bool init(const CCSize& size, const char* text);

    // The default font, size and text (with a layout); into `target`, or a
    // new label when null. Spacing, padding, mode, clipping and the handler
    // stay the copy's own.
    CCObject* clone(CCObject* target) override;
    void update(float dt) override;
    void setContentSize(const CCSize& size) override;
    virtual void setContentSize(const CCSize& size, bool unused);
    void onEnter() override;
    void onExit() override;
    // Around the children too when clipping to bounds.
    void visit() override;
    // Sets the dirty flag only.
    void needsLayout() override;
    // A picture's image arrived: lay out again next frame (one that
    // arrives while the layout creates it changes nothing).
    void onUISourceLoaded() override;

    // Lays out a pending change at once, then (widest line end + 4,
    // H - line top + 4).
    virtual CCSize getRenderSize();
    virtual int getLineSpacing() { return m_nLineSpacing; }
    virtual void setLineSpacing(int spacing) { m_nLineSpacing = spacing; }
    virtual int getPadding() { return m_nPadding; }
    virtual void setPadding(int padding) { m_nPadding = padding; }
    virtual std::string getString() { return m_text; }
    // Also puts the cursor at the padding.
    virtual void setString(std::string text);
    virtual std::string getDefaultFontName() { return m_defaultFontName; }
    virtual void setDefaultFontName(std::string name) { setDefaultFontName(name, true); }
    virtual float getDefaultFontSize() { return m_fDefaultFontSize; }
    virtual void setDefaultFontSize(float size) { setDefaultFontSize(size, true); }
    virtual RichLabelMode getShowMode() { return m_eShowMode; }
    virtual void setShowMode(RichLabelMode mode) { m_eShowMode = mode; }

    // Nothing when equal; else stored, and laid out when `relayout`.
    void setDefaultFontName(std::string name, bool relayout);
    void setDefaultFontSize(float size, bool relayout);
    void setIsClipToBound(bool clip) { m_bClipToBounds = clip; }
    bool getIsClipToBound() const { return m_bClipToBounds; }

    // Pieces in layout order, all kinds together; null out of range.
    CCNode* getSubControlByIndex(unsigned int index);
    // The first piece whose segment text is `name`; null for null.
    CCNode* getSubControlByName(const char* name);
    const char* getTextByIndex(unsigned int index);
    unsigned int getSubControlCount() const { return static_cast<unsigned int>(m_pieces.size()); }
    const SubCtrlInfo* getSubCtrlInfo(unsigned int index) const {
        return index < m_pieces.size() ? m_pieces[index] : nullptr;
    }
    const std::vector<std::string>& getLinkTargets() const { return m_linkTargets; }
    // Layouts run so far (for tests and the benchmark).
    unsigned int getLayoutCount() const { return m_nLayoutCount; }

    // The script function links call with their target ("s"); the previous
    // one is given back to the script engine.
    void addLinkTouchEventHandler(int handler);
    void removeTouchLinkEventHandler();
    // Target of every link button's touch up inside.
    void linkTouched(CCObject* sender, unsigned int event);

    // When dirty: clear, parse and lay out.
    void refreshRichlabel();
    // Every piece removed and released; the link targets emptied.
    void clear();

    // The layout operations (public for the bindings).
    void appendText(const std::string& text, const std::string& colour, bool bold, const std::string& fontName,
                    float fontSize, RichTextHoriAligned hori, RichTextVertAligned vert, bool stroke,
                    float strokeSize, const std::string& strokeColour, bool shadow, float shadowSize,
                    const std::string& shadowColour, float shadowOpacity, bool glyphCache);
    void appendLink(const std::string& text, const std::string& target, const std::string& colour,
                    const std::string& fontName, float fontSize, RichTextHoriAligned hori,
                    RichTextVertAligned vert, bool stroke, float strokeSize, const std::string& strokeColour,
                    bool shadow, float shadowSize, const std::string& shadowColour, float shadowOpacity,
                    const std::string& background);
    void appendSprite(const std::string& package, const std::string& frame, RichTextHoriAligned hori,
                      RichTextVertAligned vert, float width, float height);
    void appendAnimSprite(const std::string& package, const std::string& animation, float width, float height,
                          RichTextHoriAligned hori, RichTextVertAligned vert);
    void appendLineBreak() { nextLine(); }
    void nextLine();

private:
    friend class RichPictureCallback;

    void doParseAndLayout(const char* text);
    // Adds the piece's node as a child and to the piece list.
    void AddPiece(SubCtrlInfo* piece);
    // Detaches the waiting picture callbacks so none reaches a dead label.
    void DetachCallbacks();
    // A leaving link button's background whose image has not arrived goes.
    static void DropWaitingBackground(CCNode* node);
    // An arrived picture of the last layout showing that frame, with the
    // list's hold, or null.
    CCNode* TakeShownPicture(const std::string& package, const std::string& frame);
    void ReleaseShownPictures();

    int m_nLineSpacing = 3;
    int m_nPadding = 0;
    bool m_bLayoutDirty = false;
    std::string m_text;
    std::string m_defaultFontName = "Helvetica";
    float m_fDefaultFontSize = 12.0f;
    RichLabelMode m_eShowMode = RLM_ALL;
    int m_nLineHeight = 0;
    int m_nWidestLineEnd = 0;
    int m_nCursorX = 0;
    int m_nLineTop = 0;
    bool m_bClipToBounds = false;
    std::vector<SubCtrlInfo*> m_pieces;
    unsigned int m_nLineStart = 0;
    std::vector<std::string> m_linkTargets;
    int m_nLinkHandler = 0;
    ScissorNest m_scissor;

    // Set while a layout creates the pieces.
    bool m_bInLayout = false;
    unsigned int m_nLayoutCount = 0;
    // The pictures' callbacks still waiting; they do not hold the label.
    std::vector<RichPictureCallback*> m_callbacks;
    // Pictures whose images had arrived, kept from the last layout for the
    // next (retained): a new picture's image arrives a frame later and
    // would make every layout ask for another.
    std::vector<CCNode*> m_shownPictures;
};

}  // namespace extension
}  // namespace kite
