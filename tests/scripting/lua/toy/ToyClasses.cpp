/*
 * Implements the toy Node and Sprite: each factory hands its new object to the autorelease pool,
 * addChild retains each child and the destructor releases them, and a handler id goes back to the
 * script engine when it is replaced or the node dies.
 */
#include "tests/scripting/lua/toy/ToyClasses.h"

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/script_support/CCScriptSupport.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace kite {
namespace toy {

namespace {

CCScriptEngineProtocol* Engine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }

}  // namespace

Node::Node() = default;

Node::~Node() {
    for (Node* child : m_children) child->release();
    if (m_handler && Engine()) Engine()->removeScriptHandler(m_handler);
}

Node* Node::create() {
    Node* node = new Node();
    node->autorelease();
    return node;
}

Node* Node::createUnknown() {
    Node* node = create();
    node->m_typeName = "CCControlHuePicker";
    return node;
}

void Node::addChild(Node* child) { addChild(child, 0, -1); }
void Node::addChild(Node* child, int z) { addChild(child, z, -1); }

void Node::addChild(Node* child, int z, int tag) {
    if (!child) return;
    child->retain();
    // A tag of -1 keeps the child's own tag, so addChild(c) leaves it and addChild(c, 0, 5) sets
    // 5.
    child->m_tag = tag == -1 ? child->m_tag : tag;
    m_children.push_back(child);
    // Only the last z is kept; children stay in insertion order.
    m_lastZ = z;
}

Node* Node::getChildByTag(int tag) const {
    // The first child added with that tag wins.
    for (Node* child : m_children)
        if (child->m_tag == tag) return child;
    return nullptr;
}

int Node::appendName(std::string& text) const {
    text += m_name;
    return static_cast<int>(text.size());
}

// Adds to what x and y hold, so callers start them at zero: with *x = 0 and m_x = 3 it gives 3.
void Node::getPosition(float* x, float* y) const {
    *x += m_x;
    *y += m_y;
}

void Node::growSize(Size* size) const {
    if (!size) return;
    size->width += 1;
    size->height += 1;
}

int Node::registerHandler(int handler) {
    if (m_handler && Engine()) Engine()->removeScriptHandler(m_handler);
    m_handler = handler;
    return handler;
}

int Node::callHandler(int value) {
    // Handler id 0 means none is registered.
    if (!m_handler) return -1;
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    engine->pushInt(value);
    return engine->executeFunctionByHandler(m_handler, 1);
}

Sprite* Sprite::create() {
    Sprite* sprite = new Sprite();
    sprite->autorelease();
    return sprite;
}

}  // namespace toy
}  // namespace kite
