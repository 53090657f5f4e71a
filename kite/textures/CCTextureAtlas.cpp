#include "kite/textures/CCTextureAtlas.h"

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
    CCTextureBase* texture = CCTextureBase::createFromFile(path.c_str());
    if (!texture) {
        CCLog(kLogError, "CCTextureAtlas: cannot load texture %s", path.c_str());
        return false;
    }
    setTexture(texture);
    m_uCapacity = capacity;
    return true;
}

void CCTextureAtlas::setTexture(CCTextureBase* texture) {
    if (texture) texture->retain();
    if (m_pTexture) m_pTexture->release();
    m_pTexture = texture;
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start) {
    if (!doubles::IsRecording()) return;
    doubles::Note("CCTextureAtlas::drawNumberOfQuads(" + std::to_string(n) + ", " + std::to_string(start) + ")");
}

}  // namespace kite
