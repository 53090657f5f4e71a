// CCScale9SpriteUI: a nine-slice sprite bound to a piece of a csprite package.
//
// For now a recording stand-in: it keeps the package and piece names it was
// made with (noted as "CCScale9SpriteUI(<package>,<piece>)") and loads and
// draws nothing. Tests may make creation fail to see callers cope. The
// interface-controls issue replaces it in place.
#pragma once

#include <string>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"

namespace kite {
namespace extension {

// mempool-roster: stand-in
class CCScale9SpriteUI : public CCScale9Sprite {
public:
    static CCScale9SpriteUI* create();
    // Null when creation is made to fail.
    static CCScale9SpriteUI* createWithResCSpriteLoader(const char* package, const char* piece);

    const std::string& packageName() const { return m_package; }
    const std::string& pieceName() const { return m_piece; }

    // Test hook: while set, every create returns null.
    static void SetFailCreation(bool fail);

private:
    std::string m_package;
    std::string m_piece;
};

}  // namespace extension
}  // namespace kite
