#pragma once

// Stand-ins for the bindings of later subsystems: a few engine classes and the
// Lua classes they are registered as, enough to push, read and detach objects
// and to receive them in script events.

#include <string>

#include "core/Ref.h"
#include "scene/Node.h"
#include "ui/Widget.h"

struct lua_State;

namespace luahost_test {

// A plain node made with new (Node's own constructor is protected).
class FakeNode : public tessera::Node
{};
class FakeSprite : public tessera::Node
{};
class FakeMenuItem : public tessera::Node
{};
class FakeTableView : public tessera::Node
{};
class FakeTableViewCell : public tessera::Node
{};
class FakeArmature : public tessera::Node
{};
class FakeBone : public tessera::Node
{};
// An engine class whose dynamic type has no Lua type.
class FakeUnregistered : public tessera::Node
{};
// A widget whose dynamic type has no Lua type (a list's item no script class takes).
class FakeWidget : public tessera::ui::Widget
{};

// Registers "cc.Ref"; "cc.Node" (base "cc.Ref"); "cc.Sprite", "cc.MenuItem",
// "cc.TableView", "cc.TableViewCell", "ccs.Armature", "ccs.Bone" (base
// "cc.Node"); "cc.Touch", "cc.Event" and "cc.Component" (base "cc.Ref");
// "cc.EventCustom" (base "cc.Event"); "cc.ComponentLua" (base "cc.Component"),
// leaving those the generated bindings register to them; and their g_luaType /
// g_typeCast entries (FakeNode as "cc.Node"). "cc.Ref" gets getReferenceCount, which raises "invalid 'cobj' in function
// 'lua_tessera_Ref_getReferenceCount'" for a detached object.
void registerFakeClasses(lua_State* L);

// The Lua type name of the value at index as tolua++ sees it.
std::string luaTypeAt(lua_State* L, int index);

} // namespace luahost_test
