// CCNodePropertySet: the twelve properties every interface element has
// because it is a scene-graph node (z-order, scale, position, skew, anchor
// point, content size, visibility, rotation), and the base of every other
// property set. No control type maps to it alone: the other sets run its
// Init before adding their own properties.
//
// Each property calls the node's own virtual accessor, so a node class that
// overrides one (a scale-9 sprite's content size, say) is read and written
// its own way.
#pragma once

#include "extensions/GUI/GUIProperty/PropertyForms.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"

namespace kite {
namespace extension {

// CCNode overloads getPosition and setPosition: these are the point forms.
using NodePositionForm = PointForm<CCNode, GetterOf(&CCNode::getPosition), SetterOf(&CCNode::setPosition)>;

// clang-format off
class ZorderProperty : public IntForm<CCNode, &CCNode::getZOrder, &CCNode::setZOrder> { public: ZorderProperty(); KITE_MEM_POOL_DECLARE(); };
class ScaleXProperty : public FloatForm<CCNode, &CCNode::getScaleX, &CCNode::setScaleX> { public: ScaleXProperty(); KITE_MEM_POOL_DECLARE(); };
class ScaleYProperty : public FloatForm<CCNode, &CCNode::getScaleY, &CCNode::setScaleY> { public: ScaleYProperty(); KITE_MEM_POOL_DECLARE(); };
class PositionProperty : public NodePositionForm { public: PositionProperty(); KITE_MEM_POOL_DECLARE(); };
class SkewXProperty : public FloatForm<CCNode, &CCNode::getSkewX, &CCNode::setSkewX> { public: SkewXProperty(); KITE_MEM_POOL_DECLARE(); };
class SkewYProperty : public FloatForm<CCNode, &CCNode::getSkewY, &CCNode::setSkewY> { public: SkewYProperty(); KITE_MEM_POOL_DECLARE(); };
class IgnoreAnchorPointProperty : public BoolForm<CCNode, &CCNode::isIgnoreAnchorPointForPosition, &CCNode::ignoreAnchorPointForPosition> { public: IgnoreAnchorPointProperty(); KITE_MEM_POOL_DECLARE(); };
class AnchorPointProperty : public PointForm<CCNode, &CCNode::getAnchorPoint, &CCNode::setAnchorPoint> { public: AnchorPointProperty(); KITE_MEM_POOL_DECLARE(); };
class ContentSizeProperty : public SizeForm<CCNode, &CCNode::getContentSize, &CCNode::setContentSize> { public: ContentSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class VisibleProperty : public BoolForm<CCNode, &CCNode::isVisible, &CCNode::setVisible> { public: VisibleProperty(); KITE_MEM_POOL_DECLARE(); };
class RotationXProperty : public FloatForm<CCNode, &CCNode::getRotationX, &CCNode::setRotationX> { public: RotationXProperty(); KITE_MEM_POOL_DECLARE(); };
class RotationYProperty : public FloatForm<CCNode, &CCNode::getRotationY, &CCNode::setRotationY> { public: RotationYProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCNodePropertySet : public PropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCNodePropertySet();
    // Adds the twelve node properties.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
