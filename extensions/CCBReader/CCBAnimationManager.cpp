#include "extensions/CCBReader/CCBAnimationManager.h"

#include <cstring>

#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"

namespace kite {
namespace extension {

CCBAnimationManager::CCBAnimationManager() { init(); }

CCBAnimationManager::~CCBAnimationManager() {
    for (NodeEntry& e : m_nodeSequences) {
        Drop(e.ref);
        e.dict->release();
    }
    for (NodeEntry& e : m_baseValues) {
        Drop(e.ref);
        e.dict->release();
    }
    for (NodeRef& r : m_documentOutletNodes) Drop(r);
    for (NodeRef& r : m_documentCallbackNodes) Drop(r);
    if (m_pSequences) m_pSequences->release();
    if (m_pDocumentOutletNames) m_pDocumentOutletNames->release();
    if (m_pDocumentCallbackNames) m_pDocumentCallbackNames->release();
    if (CCObject* d = dynamic_cast<CCObject*>(m_pDelegate)) d->release();
    if (m_pCompletionTarget) m_pCompletionTarget->release();
}

bool CCBAnimationManager::init() {
    if (!m_pSequences) m_pSequences = new CCArray();
    if (!m_pDocumentOutletNames) m_pDocumentOutletNames = new CCArray();
    if (!m_pDocumentCallbackNames) m_pDocumentCallbackNames = new CCArray();
    m_completionCallback = nullptr;
    return true;
}

void CCBAnimationManager::setSequences(CCArray* sequences) {
    // Held, unlike a plain store: the caller keeps its own reference and the
    // old array is not leaked.
    if (sequences) sequences->retain();
    if (m_pSequences) m_pSequences->release();
    m_pSequences = sequences;
}

CCBAnimationManager::NodeRef CCBAnimationManager::Name(CCNode* node) const {
    const bool held = node != m_pRootNode;
    if (held) node->retain();
    return NodeRef{node, held};
}

void CCBAnimationManager::Drop(NodeRef& ref) {
    if (ref.held && ref.node) ref.node->release();
    ref.node = nullptr;
    ref.held = false;
}

CCArray* CCBAnimationManager::ArrayOf(const std::vector<NodeRef>& refs) {
    CCArray* array = CCArray::createWithCapacity(static_cast<unsigned int>(refs.size()));
    for (const NodeRef& r : refs) array->addObject(r.node);
    return array;
}

CCBAnimationManager::NodeEntry* CCBAnimationManager::Find(std::vector<NodeEntry>& entries, CCNode* node) {
    for (NodeEntry& e : entries)
        if (e.ref.node == node) return &e;
    return nullptr;
}

const CCBAnimationManager::NodeEntry* CCBAnimationManager::Find(const std::vector<NodeEntry>& entries,
                                                               CCNode* node) {
    for (const NodeEntry& e : entries)
        if (e.ref.node == node) return &e;
    return nullptr;
}

void CCBAnimationManager::Rehold(CCNode* oldRoot, CCNode* newRoot) {
    auto fix = [&](NodeRef& r) {
        if (r.node == newRoot && r.held) {
            r.held = false;
            r.node->release();
        } else if (r.node == oldRoot && oldRoot && !r.held) {
            r.held = true;
            r.node->retain();
        }
    };
    for (NodeEntry& e : m_nodeSequences) fix(e.ref);
    for (NodeEntry& e : m_baseValues) fix(e.ref);
    for (NodeRef& r : m_documentOutletNodes) fix(r);
    for (NodeRef& r : m_documentCallbackNodes) fix(r);
}

void CCBAnimationManager::setRootNode(CCNode* node) {
    if (node == m_pRootNode) return;
    CCNode* old = m_pRootNode;
    m_pRootNode = node;
    Rehold(old, node);
}

CCSize CCBAnimationManager::getContainerSize(CCNode* node) const {
    return node ? node->getContentSize() : m_rootContainerSize;
}

void CCBAnimationManager::setDelegate(CCBAnimationManagerDelegate* delegate) {
    if (CCObject* d = dynamic_cast<CCObject*>(delegate)) d->retain();
    if (CCObject* d = dynamic_cast<CCObject*>(m_pDelegate)) d->release();
    m_pDelegate = delegate;
}

void CCBAnimationManager::addDocumentOutletName(const std::string& name) {
    m_pDocumentOutletNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentOutletNode(CCNode* node) {
    if (node) m_documentOutletNodes.push_back(Name(node));
}

void CCBAnimationManager::addDocumentCallbackName(const std::string& name) {
    m_pDocumentCallbackNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentCallbackNode(CCNode* node) {
    if (node) m_documentCallbackNodes.push_back(Name(node));
}

const char* CCBAnimationManager::getRunningSequenceName() const {
    return m_pRunningSequence ? m_pRunningSequence->getName() : nullptr;
}

void CCBAnimationManager::addNode(CCNode* node, CCDictionary* sequences) {
    if (!node || !sequences) return;
    sequences->retain();
    if (NodeEntry* e = Find(m_nodeSequences, node)) {
        e->dict->release();
        e->dict = sequences;
        return;
    }
    m_nodeSequences.push_back(NodeEntry{Name(node), sequences});
}

CCDictionary* CCBAnimationManager::getNodeSequences(CCNode* node) const {
    const NodeEntry* e = Find(m_nodeSequences, node);
    return e ? e->dict : nullptr;
}

void CCBAnimationManager::setBaseValue(CCObject* value, CCNode* node, const char* propertyName) {
    if (!node || !propertyName || !*propertyName) return;
    NodeEntry* e = Find(m_baseValues, node);
    if (!e) {
        m_baseValues.push_back(NodeEntry{Name(node), new CCDictionary()});
        e = &m_baseValues.back();
    }
    // A frame that was not found is recorded as none: nothing to store.
    if (value) e->dict->setObject(value, std::string(propertyName));
    else e->dict->removeObjectForKey(std::string(propertyName));
}

CCObject* CCBAnimationManager::getBaseValue(CCNode* node, const char* propertyName) const {
    const NodeEntry* e = Find(m_baseValues, node);
    if (!e || !propertyName) return nullptr;
    return e->dict->objectForKey(std::string(propertyName));
}

int CCBAnimationManager::getSequenceId(const char* name) const {
    if (!name) return -1;
    for (CCObject* o : *m_pSequences) {
        auto* seq = static_cast<CCBSequence*>(o);
        if (std::strcmp(seq->getName(), name) == 0) return seq->getSequenceId();
    }
    return -1;
}

CCBSequence* CCBAnimationManager::getSequence(int id) const {
    for (CCObject* o : *m_pSequences) {
        auto* seq = static_cast<CCBSequence*>(o);
        if (seq->getSequenceId() == id) return seq;
    }
    return nullptr;
}

void CCBAnimationManager::moveAnimationsFromNode(CCNode* fromNode, CCNode* toNode) {
    if (!fromNode || !toNode || fromNode == toNode) return;
    for (std::vector<NodeEntry>* store : {&m_baseValues, &m_nodeSequences}) {
        NodeEntry* from = Find(*store, fromNode);
        if (!from) continue;
        CCDictionary* dict = from->dict;
        Drop(from->ref);
        store->erase(store->begin() + (from - store->data()));
        if (NodeEntry* to = Find(*store, toNode)) {
            to->dict->release();
            to->dict = dict;
        } else {
            store->push_back(NodeEntry{Name(toNode), dict});
        }
    }
}

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int id, float tween) {
    (void)tween;
    if (id == -1) CCLog(kLogError, "assertion failed:(%s) %s", "nSeqId != -1", "Sequence id couldn't be found");
    m_pRunningSequence = getSequence(id);
}

void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tween) {
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tween);
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0);
}

void CCBAnimationManager::setAnimationCompletedCallback(CCObject* target, SEL_CCBCompletion callback) {
    if (target) target->retain();
    if (m_pCompletionTarget) m_pCompletionTarget->release();
    m_pCompletionTarget = target;
    m_completionCallback = callback;
}

}  // namespace extension
}  // namespace kite
