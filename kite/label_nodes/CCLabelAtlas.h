// CCLabelAtlas: one line of text from a character map, an image cut into
// equal cells numbered left to right, then top to bottom, cell k showing the
// character first + k. Every byte of the text is one quad of the atlas node,
// side by side at the cell width:
//
//   byte b  ->  cell k = (b - first) & 0xFF (bytes below the first wrap)
//               column k % per row, row k / per row
//   quad i  ->  x from i * w to (i + 1) * w, y from 0 to h (points)
//
// A character of several UTF-8 bytes takes several cells. The map is given
// directly or by a property list ("version" 1, "textureFilename" next to the
// list, "itemWidth" and "itemHeight" in pixels, "firstChar"); another
// version is reported and used. A map whose cells do not fit its image, a
// null text and a list that cannot be read or names an image outside its
// folder fail the label (logged).
//
// Limits: at most CCTextureAtlas::kMaxCapacity bytes are shown (logged); the
// atlas grows to the longest text shown and never shrinks.
//
// Main thread only; needs the director (content scale factor).
#pragma once

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/base_nodes/CCAtlasNode.h"
#include "kite/base_nodes/CCProtocols.h"

namespace kite {

class CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol {
public:
    KITE_MEM_POOL_DECLARE();

    static const char* const TypeName;

    CCLabelAtlas();
    ~CCLabelAtlas() override;

    // Autoreleased, or null when the label cannot be made.
    static CCLabelAtlas* create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                unsigned int itemHeight, unsigned int startCharMap);
    static CCLabelAtlas* labelWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                                         unsigned int itemHeight, unsigned int startCharMap) {
        return create(string, charMapFile, itemWidth, itemHeight, startCharMap);
    }
    static CCLabelAtlas* create(const char* string, const char* fntFile);
    static CCLabelAtlas* labelWithString(const char* string, const char* fntFile) { return create(string, fntFile); }

    // Item size in points.
    bool initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                        unsigned int itemHeight, unsigned int startCharMap);
    // From a property-list configuration.
    bool initWithString(const char* string, const char* fntFile);

    void updateAtlasValues() override;
    // A null text counts as "".
    void setString(const char* label) override;
    const char* getString() override { return m_sString.c_str(); }

    unsigned int getMapStartChar() const { return m_uMapStartChar; }

protected:
    std::string m_sString;
    unsigned int m_uMapStartChar;
};

}  // namespace kite
