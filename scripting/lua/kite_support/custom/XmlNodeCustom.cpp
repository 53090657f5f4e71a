// The XML element's rows that answer with Lua tables: its attributes by
// name, the tag names of its child elements, and its child elements of one
// tag. A detached element answers with an empty table.
#include <map>
#include <string>
#include <vector>

#include "lua.hpp"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "scripting/lua/lua_helper/BaseSysUtil.h"
#include "tolua++.h"

namespace kite {

namespace {

// Checks self, the tag where the row takes one, and that nothing follows.
XmlNode* CheckedSelf(lua_State* L, const char* member, bool takesTag) {
    tolua_Error err;
    const int end = takesTag ? 3 : 2;
    if (!tolua_isusertype(L, 1, "XmlNode", 0, &err) ||
        (takesTag && !tolua_isstring(L, 2, 0, &err)) || !tolua_isnoobj(L, end, &err)) {
        luabind::ArgError(L, member, &err);
    }
    auto* self = static_cast<XmlNode*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, member);
    return self;
}

}  // namespace

int LuaXmlNodeGetAllAttribute(lua_State* L) {
    XmlNode* self = CheckedSelf(L, "GetAllAttribute", false);
    std::map<std::string, std::string> attributes;
    luabind::Guarded(L, "GetAllAttribute", [&] { self->GetAllAttribute(attributes); });
    lua_createtable(L, 0, static_cast<int>(attributes.size()));
    for (const auto& entry : attributes) {
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        lua_pushlstring(L, entry.second.data(), entry.second.size());
        lua_rawset(L, -3);
    }
    return 1;
}

int LuaXmlNodeGetChildTagList(lua_State* L) {
    XmlNode* self = CheckedSelf(L, "GetChildTagList", false);
    std::vector<std::string> tags;
    luabind::Guarded(L, "GetChildTagList", [&] { self->GetChildTagList(tags); });
    lua_createtable(L, static_cast<int>(tags.size()), 0);
    for (size_t i = 0; i < tags.size(); ++i) {
        lua_pushlstring(L, tags[i].data(), tags[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int LuaXmlNodeGetNodes(lua_State* L) {
    XmlNode* self = CheckedSelf(L, "GetNodes", true);
    // A nil tag reaches the element as null, which matches no child.
    const char* tag = lua_isnil(L, 2) ? nullptr : lua_tostring(L, 2);
    std::vector<XmlNode*> nodes;
    luabind::Guarded(L, "GetNodes", [&] { self->GetNodes(tag, nodes); });
    lua_createtable(L, static_cast<int>(nodes.size()), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        luabind::PushObject(L, nodes[i], "XmlNode", "XmlNode");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

}  // namespace kite
