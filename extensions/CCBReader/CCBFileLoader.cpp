/*
 * Makes CCBFile placeholder nodes and hands each one the embedded root that its "ccbFile" property
 * yields. Sub-file properties with any other name go to the base CCNodeLoader step.
 */
#include "extensions/CCBReader/CCBFileLoader.h"

#include <cstring>

#include "extensions/CCBReader/CCBReader.h"

namespace kite {
namespace extension {

CCBFileLoader* CCBFileLoader::loader() {
    auto* l = new CCBFileLoader();
    l->autorelease();
    return l;
}

CCNode* CCBFileLoader::createCCNode(CCNode*, CCBReader*) { return CCBFile::create(); }

void CCBFileLoader::onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* propertyName,
                                            CCNode* fileNode, CCBReader* reader) {
    if (std::strcmp(propertyName, "ccbFile") == 0) {
        // A "ccbFile" property on a node that is not a CCBFile is dropped here, not passed on to
        // the base step.
        if (auto* file = dynamic_cast<CCBFile*>(node)) file->setCCBFileNode(fileNode);
        return;
    }
    CCNodeLoader::onHandlePropTypeCCBFile(node, parent, propertyName, fileNode, reader);
}

}  // namespace extension
}  // namespace kite
