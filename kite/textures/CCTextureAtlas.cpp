#include "kite/textures/CCTextureAtlas.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/support/StandInRecord.h"

namespace kite {

CCTextureAtlas::CCTextureAtlas() : m_pTexture(nullptr), m_uCapacity(0) {}

CCTextureAtlas::~CCTextureAtlas() {
    if (m_pTexture) m_pTexture->release();
}

bool CCTextureAtlas::initWithFile(const char* file, unsigned int capacity) {
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(file ? file : "");
    // A PNG's width and height are the big-endian words at bytes 16 and 20.
    unsigned char header[24] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    const size_t got = f ? std::fread(header, 1, sizeof(header), f) : 0;
    if (f) std::fclose(f);
    if (got != sizeof(header) || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') {
        CCLog(kLogError, "CCTextureAtlas: cannot load texture %s", path.c_str());
        return false;
    }
    auto word = [&header](int at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | header[at + i];
        return static_cast<float>(v);
    };
    setTexture(CCTexture2D::createDouble(CCSize(word(16), word(20)), true));
    m_uCapacity = capacity;
    return true;
}

void CCTextureAtlas::setTexture(CCTexture2D* texture) {
    if (texture) texture->retain();
    if (m_pTexture) m_pTexture->release();
    m_pTexture = texture;
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start) {
    if (!doubles::IsRecording()) return;
    doubles::Note("CCTextureAtlas::drawNumberOfQuads(" + std::to_string(n) + ", " + std::to_string(start) + ")");
}

}  // namespace kite
