// Small engine-like classes that the toy binding package binds, so that the
// wrapper convention is tested through generated code without waiting for
// the engine's own rows. They keep what a call did where a script can read
// it back, and report through the engine's own object and handler services.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "kite/cocoa/CCObject.h"

namespace kite {
namespace toy {

class Size : public CCObject {
public:
    Size() = default;
    Size(float w, float h) : width(w), height(h) {}
    float width = 0;
    float height = 0;
};

class Node : public CCObject {
public:
    Node();
    ~Node() override;
    // A new node with one reference, handed to the autorelease pool.
    static Node* create();
    // Null, as an engine factory gives when it cannot make its object.
    static Node* createNothing() { return nullptr; }
    // A node whose recorded type name no package declares.
    static Node* createUnknown();

    const char* getTypeName() const { return m_typeName; }

    void addChild(Node* child);
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    Node* getChildByTag(int tag) const;
    int getChildrenCount() const { return static_cast<int>(m_children.size()); }
    int getLastZ() const { return m_lastZ; }

    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    unsigned int getCount() const { return m_count; }
    void setCount(unsigned int count) { m_count = count; }
    unsigned char getOpacity() const { return m_opacity; }
    void setOpacity(unsigned char opacity) { m_opacity = opacity; }
    unsigned short getMask() const { return m_mask; }
    void setMask(unsigned short mask) { m_mask = mask; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    float getScale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }

    // nullptr is kept apart from "" so a script can tell them apart.
    void setLabel(const char* text) { m_label = text ? text : "(null)"; }
    const char* getLabel() const { return m_label.c_str(); }
    void setName(const std::string& name) { m_name = name; }
    std::string getName() const { return m_name; }
    // Appends its own name to the text and answers the new length.
    int appendName(std::string& text) const;

    void getPosition(float* x, float* y) const;
    void setPosition(float x, float y) { m_x = x; m_y = y; }
    const Size& getContentSize() const { return m_size; }
    void setContentSize(const Size& size) { m_size = size; }
    Size getSizeCopy() const { return m_size; }
    // Takes a size it may change: a const box is no such size.
    void growSize(Size* size) const;

    // The engine owns the id from here on and releases the one it replaces.
    int registerHandler(int handler);
    int getHandler() const { return m_handler; }
    // Calls the handler with `value` and answers what it returned.
    int callHandler(int value);

    void fail() { throw std::runtime_error("the toy node refuses"); }
    // Stands for a member whose engine name is a Lua keyword.
    void finish() { m_finished = true; }
    bool isFinished() const { return m_finished; }

private:
    std::vector<Node*> m_children;
    const char* m_typeName = "CCNode";
    std::string m_label;
    std::string m_name;
    Size m_size;
    float m_x = 0, m_y = 0, m_scale = 1;
    int m_tag = 0, m_lastZ = 0, m_handler = 0;
    unsigned int m_count = 0;
    unsigned char m_opacity = 255;
    unsigned short m_mask = 0;
    bool m_visible = true;
    bool m_finished = false;

    friend class Sprite;
};

class Sprite : public Node {
public:
    Sprite() { m_typeName = "CCSprite"; }
    static Sprite* create();
};

}  // namespace toy
}  // namespace kite
