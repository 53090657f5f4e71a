// CCScale9SpriteUI: a nine-slice sprite bound to a piece of a csprite package.
//
// For now a least stand-in: it keeps the package and piece names it was
// made with (noted as "CCScale9SpriteUI(<package>,<piece>)"), loads the
// piece through an interface sprite (the csprite manager) and draws it
// stretched as CCScale9Sprite does, once it has arrived; a package or piece
// that is missing leaves it empty. Tests may make creation fail to see
// callers cope. The interface-controls issue replaces it in place.
#pragma once

#include <memory>
#include <string>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"

namespace kite {

class CCSpriteUI;

namespace extension {

// mempool-roster: stand-in
class CCScale9SpriteUI : public CCScale9Sprite {
public:
    ~CCScale9SpriteUI() override;
    static CCScale9SpriteUI* create();
    // Null when creation is made to fail.
    static CCScale9SpriteUI* createWithResCSpriteLoader(const char* package, const char* piece);

    const std::string& packageName() const { return m_package; }
    const std::string& pieceName() const { return m_piece; }
    // Whether the piece has arrived and is drawn.
    bool isPieceLoaded() const { return m_loaded; }
    // The piece has arrived (called by the interface sprite's waiter).
    void OnPieceLoaded();

    // Test hook: while set, every create returns null.
    static void SetFailCreation(bool fail);

private:
    std::string m_package;
    std::string m_piece;
    bool m_loaded = false;
    CCSpriteUI* m_pending = nullptr;  // retained until the piece is in
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace extension
}  // namespace kite
