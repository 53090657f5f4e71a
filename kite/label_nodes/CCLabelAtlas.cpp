/*
 * Builds a one-line label from a character-map image, where each byte of the text picks a cell of
 * the map and becomes one quad of the atlas node. The property-list init reads the cell size,
 * first character and image name, joins the image to the list's folder, and hands off to the
 * direct init. The direct init loads the tile file through the atlas node, refuses a map with no
 * whole cell per row or column, stores the first character, then calls setString. setString clamps
 * the length to the atlas capacity and calls updateAtlasValues, which writes each quad's texture
 * corners, position and colour; the content size and the drawn count follow the clamped length.
 */
#include "kite/label_nodes/CCLabelAtlas.h"

#include <algorithm>
#include <cstring>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCString.h"
#include "kite/label_nodes/LabelFileName.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

namespace {

// A cell size from the list, in pixels, as whole points; 0 (refused by the
// atlas node) for what cannot be a cell.
unsigned int CellPoints(const CCString* pixels, float scale) {
    // The list gives pixels and the atlas node takes points, so 32 pixels at scale 2 give 16
    // points.
    const float points = static_cast<float>(pixels->intValue()) / scale;
    // Values at or below 0, or at or above 2^20 points, give 0, which keeps the cast to unsigned
    // in range; 31 pixels at scale 2 give 15.5, truncated to 15.
    return points > 0 && points < 1048576.0f ? static_cast<unsigned int>(points) : 0;
}

}  // namespace

const char* const CCLabelAtlas::TypeName = "CCLabelAtlas";

CCLabelAtlas::CCLabelAtlas() : m_uMapStartChar(0) { m_pszTypeName = TypeName; }

CCLabelAtlas::~CCLabelAtlas() {}

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                   unsigned int itemHeight, unsigned int startCharMap) {
    CCLabelAtlas* label = new CCLabelAtlas();
    // On success the caller gets an autoreleased label; on failure release drops the only
    // reference and null comes back.
    if (label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    label->release();
    return nullptr;
}

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* fntFile) {
    CCLabelAtlas* label = new CCLabelAtlas();
    if (label->initWithString(string, fntFile)) {
        label->autorelease();
        return label;
    }
    label->release();
    return nullptr;
}

bool CCLabelAtlas::initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap) {
    if (!string) {
        CCLog(kLogError, "assertion failed:(%s) %s", "string != NULL", "");
        return false;
    }
    // The first capacity is the text length, clamped so the atlas is never asked for more quads
    // than it can hold.
    const size_t capacity = std::min<size_t>(std::strlen(string), CCTextureAtlas::kMaxCapacity);
    if (!initWithTileFile(charMapFile, itemWidth, itemHeight, static_cast<unsigned int>(capacity))) return false;
    // Cells are found by dividing by the cells per row.
    if (m_uItemsPerRow == 0 || m_uItemsPerColumn == 0) {
        // The texture's size only feeds the log message.
        const CCSize size = getTexture()->getContentSize();
        CCLog(kLogError, "CCLabelAtlas: cells of %u x %u do not fit the %g x %g map %s", itemWidth, itemHeight,
              size.width, size.height, charMapFile);
        return false;
    }
    // This is set before setString because updateAtlasValues subtracts it from every byte.
    m_uMapStartChar = startCharMap;
    setString(string);
    return true;
}

bool CCLabelAtlas::initWithString(const char* string, const char* fntFile) {
    if (!fntFile) {
        CCLog(kLogError, "CCLabelAtlas: no character map configuration named");
        return false;
    }
    // The folder keeps its trailing slash, so "fonts/digits.plist" gives "fonts/"; a path with no
    // slash gives an empty folder, and the image name is used as given.
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(fntFile);
    const size_t slash = fullPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);

    CCDictionary* dict = CCDictionary::createWithContentsOfFile(fullPath.c_str());
    // An empty dictionary counts as a list that could not be read.
    if (dict->count() == 0) {
        CCLog(kLogError, "CCLabelAtlas: the character map configuration %s cannot be read", fullPath.c_str());
        return false;
    }
    // A version other than 1 is only logged, and loading goes on.
    if (dict->valueForKey("version")->intValue() != 1)
        CCLog(kLogError, "assertion failed:(%s) %s", "((CCString*)dic->objectForKey(\"version\"))->intValue() == 1",
              "Unsupported version. Upgrade kite version");

    const std::string image = dict->valueForKey("textureFilename")->getCString();
    // The image name must pass IsNameInsideFolder before it is joined to the list's folder at the
    // end.
    if (!IsNameInsideFolder(image)) {
        CCLog(kLogError, "CCLabelAtlas: %s: the map image \"%s\" is not inside its folder", fullPath.c_str(),
              image.c_str());
        return false;
    }
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const unsigned int width = CellPoints(dict->valueForKey("itemWidth"), scale);
    const unsigned int height = CellPoints(dict->valueForKey("itemHeight"), scale);
    const unsigned int first = static_cast<unsigned int>(dict->valueForKey("firstChar")->intValue());
    // The direct init applies its own checks to the joined path and the computed sizes.
    return initWithString(string, (folder + image).c_str(), width, height, first);
}

void CCLabelAtlas::setString(const char* label) {
    if (!label) {
        CCLog(kLogWarning, "CCLabelAtlas::setString: no text; the label shows none");
        label = "";
    }
    size_t n = std::strlen(label);
    if (!m_pTextureAtlas) {
        // Not initialised: nothing to draw the text with yet.
        m_sString = label;
        return;
    }
    // The log fires only when the text differs from the stored one, so setting the same over-long
    // text again stays quiet.
    if (n > CCTextureAtlas::kMaxCapacity) {
        if (m_sString != label)
            CCLog(kLogError, "CCLabelAtlas: a text of %zu bytes shows its first %u", n, CCTextureAtlas::kMaxCapacity);
        n = CCTextureAtlas::kMaxCapacity;
    }
    // If the atlas cannot grow, only as many bytes as it holds are drawn, but the whole text is
    // still stored.
    if (n > m_pTextureAtlas->getCapacity() && !m_pTextureAtlas->resizeCapacity(static_cast<unsigned int>(n)))
        n = m_pTextureAtlas->getCapacity();
    m_sString = label;
    updateAtlasValues();
    // For example, 5 bytes in 12-point cells give a width of 60 and the item height.
    setContentSize(CCSize(static_cast<float>(m_uItemWidth * n), static_cast<float>(m_uItemHeight)));
    // This limits drawing to n quads even when an earlier, longer text left the atlas with more.
    m_uQuadsToDraw = static_cast<unsigned int>(n);
}

void CCLabelAtlas::updateAtlasValues() {
    CCTextureAtlas* atlas = m_pTextureAtlas;
    // Without an atlas there is nothing to write, and a zero per-row count would divide by zero
    // below.
    if (!atlas || m_uItemsPerRow == 0) return;
    CCTextureBase* texture = atlas->getTexture();
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const float pixelsWide = static_cast<float>(texture->getPixelsWide());
    const float pixelsHigh = static_cast<float>(texture->getPixelsHigh());
    // The item size goes back to pixels because texture coordinates are fractions of the page's
    // pixel size.
    const float itemWidthInPixels = static_cast<float>(m_uItemWidth) * scale;
    const float itemHeightInPixels = static_cast<float>(m_uItemHeight) * scale;
    const ccColor4B colour = {m_tColor.r, m_tColor.g, m_tColor.b, m_cOpacity};

    const unsigned int n = std::min<unsigned int>(static_cast<unsigned int>(m_sString.size()), atlas->getCapacity());
    const unsigned char* text = reinterpret_cast<const unsigned char*>(m_sString.data());
    for (unsigned int i = 0; i < n; ++i) {
        // The subtraction is unsigned and masked to a byte: with first 48 ('0'), byte '3' gives
        // cell 3, and '/' (47) wraps to 255; with 10 cells per row, cell 3 is row 0, column 3.
        const unsigned int cell = (text[i] - m_uMapStartChar) & 0xFFu;
        const unsigned int row = cell / m_uItemsPerRow;
        const unsigned int column = cell % m_uItemsPerRow;

        // For example, 16-pixel cells on a 160-pixel-wide page put column 3 at u 0.3 to 0.4.
        const float left = static_cast<float>(column) * itemWidthInPixels / pixelsWide;
        const float right = left + itemWidthInPixels / pixelsWide;
        const float top = static_cast<float>(row) * itemHeightInPixels / pixelsHigh;
        const float bottom = top + itemHeightInPixels / pixelsHigh;

        ccV3F_C4B_T2F_Quad quad;
        // The top texture edge goes to the upper vertices (y1), so the cell's top row is drawn at
        // the top of the quad.
        quad.tl.texCoords = {left, top};
        quad.tr.texCoords = {right, top};
        quad.bl.texCoords = {left, bottom};
        quad.br.texCoords = {right, bottom};
        const float x0 = static_cast<float>(i * m_uItemWidth);
        const float x1 = static_cast<float>((i + 1) * m_uItemWidth);
        const float y1 = static_cast<float>(m_uItemHeight);
        quad.bl.vertices = {x0, 0, 0};
        quad.br.vertices = {x1, 0, 0};
        quad.tl.vertices = {x0, y1, 0};
        quad.tr.vertices = {x1, y1, 0};
        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = colour;
        // Quad slot i matches byte i, so the drawn count alone decides how much shows.
        atlas->updateQuad(&quad, i);
    }
}

}  // namespace kite
