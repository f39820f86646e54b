/*
 * Installs hand-written Lua functions into the class tables of the generated "cc" bindings. Each
 * class's functions sit in a constant array of name and function pairs. kPatch pairs each array
 * with the registry name of its class, and patchTable hands that table out.
 * register_all_tessera_manual passes the table to applyPatchTable, which fetches each class table
 * from the registry and raw-sets every function into it, replacing any entry already under that
 * name. It then sets PolygonInfo's variables. Rows are applied in table order and entries within a
 * row in array order, so a later entry with the same name wins.
 */
#include "scripting/bindings/manual/LuaManualPatch.h"

#include <iterator>

#include <lua.hpp>

#include "scripting/bindings/manual/LuaActionManual.h"
#include "scripting/bindings/manual/LuaDrawManual.h"
#include "scripting/bindings/manual/LuaLayerManual.h"
#include "scripting/bindings/manual/LuaListenerManual.h"
#include "scripting/bindings/manual/LuaManualModules.h"
#include "scripting/bindings/manual/LuaMenuManual.h"
#include "scripting/bindings/manual/LuaNodeManual.h"
#include "scripting/bindings/manual/LuaResourceManual.h"
#include "scripting/bindings/manual/LuaSceneManual.h"

namespace tessera {
namespace manual {

namespace {

// Each entry pairs the name that scripts call through the class with the C function that runs. Any
// generated binding already stored under that name is overwritten when the row is applied. The
// arrays and kPatch sit in an anonymous namespace, so code outside this file reaches them only
// through the pointer patchTable returns.
const bind::BoundFunction kNode[] = {
    {"registerScriptHandler", tolua_tessera_Node_registerScriptHandler},
    {"unregisterScriptHandler", tolua_tessera_Node_unregisterScriptHandler},
    {"scheduleUpdateWithPriorityLua", tolua_Tessera_Node_scheduleUpdateWithPriorityLua},
    {"unscheduleUpdate", tolua_tessera_Node_unscheduleUpdate},
    {"getPosition", tolua_tessera_Node_getPosition},
    {"setContentSize", tolua_tessera_Node_setContentSize},
    {"setAnchorPoint", tolua_tessera_Node_setAnchorPoint},
    {"enumerateChildren", lua_tessera_Node_enumerateChildren},
    {"setAdditionalTransform", lua_tessera_Node_setAdditionalTransform},
    {"setRotationQuat", lua_tessera_Node_setRotationQuat},
};

// Seventeen entries, the most of any row, raw-set into the Layer class table one by one in this
// order.
const bind::BoundFunction kLayer[] = {
    {"registerScriptTouchHandler", tolua_tessera_Layer_registerScriptTouchHandler},
    {"unregisterScriptTouchHandler", tolua_tessera_Layer_unregisterScriptTouchHandler},
    {"registerScriptKeypadHandler", tolua_tessera_Layer_registerScriptKeypadHandler},
    {"unregisterScriptKeypadHandler", tolua_tessera_Layer_unregisterScriptKeypadHandler},
    {"registerScriptAccelerateHandler", tolua_tessera_Layer_registerScriptAccelerateHandler},
    {"unregisterScriptAccelerateHandler", tolua_tessera_Layer_unregisterScriptAccelerateHandler},
    {"setTouchEnabled", lua_tessera_Layer_setTouchEnabled},
    {"isTouchEnabled", lua_tessera_Layer_isTouchEnabled},
    {"setTouchMode", lua_tessera_Layer_setTouchMode},
    {"getTouchMode", lua_tessera_Layer_getTouchMode},
    {"setSwallowsTouches", lua_tessera_Layer_setSwallowsTouches},
    {"isSwallowsTouches", lua_tessera_Layer_isSwallowsTouches},
    {"setKeyboardEnabled", lua_tessera_Layer_setKeyboardEnabled},
    {"isKeyboardEnabled", lua_tessera_Layer_isKeyboardEnabled},
    {"setAccelerometerEnabled", lua_tessera_Layer_setAccelerometerEnabled},
    {"isAccelerometerEnabled", lua_tessera_Layer_isAccelerometerEnabled},
    {"setAccelerometerInterval", lua_tessera_Layer_setAccelerometerInterval},
};

const bind::BoundFunction kMenuItem[] = {
    {"registerScriptTapHandler", tolua_tessera_MenuItem_registerScriptTapHandler},
    {"unregisterScriptTapHandler", tolua_tessera_MenuItem_unregisterScriptTapHandler},
};

// A one-entry array still gives its row a count of 1 through std::size, so create is the only
// function patched into that class.
const bind::BoundFunction kMenuItemImage[] = {{"create", tolua_tessera_MenuItemImage_create}};
const bind::BoundFunction kMenuItemLabel[] = {{"create", tolua_tessera_MenuItemLabel_create}};
const bind::BoundFunction kMenuItemFont[] = {{"create", tolua_tessera_MenuItemFont_create}};
const bind::BoundFunction kMenuItemSprite[] = {{"create", tolua_tessera_MenuItemSprite_create}};
const bind::BoundFunction kMenuItemToggle[] = {{"create", tolua_tessera_MenuItemToggle_create}};

const bind::BoundFunction kMenu[] = {
    {"create", tolua_tessera_Menu_create},
    {"alignItemsInRows", tolua_tessera_Menu_alignItemsInRows},
    {"alignItemsInColumns", tolua_tessera_Menu_alignItemsInColumns},
};

const bind::BoundFunction kScheduler[] = {
    {"scheduleScriptFunc", tolua_tessera_Scheduler_scheduleScriptFunc},
    {"unscheduleScriptEntry", tolua_tessera_Scheduler_unscheduleScriptEntry},
};

const bind::BoundFunction kSequence[] = {{"create", tolua_tessera_Sequence_create}};
const bind::BoundFunction kCallFunc[] = {{"create", tolua_tessera_CallFunc_create}};
const bind::BoundFunction kSpawn[] = {{"create", tolua_tessera_Spawn_create}};
const bind::BoundFunction kCardinalSplineBy[] = {{"create", lua_tessera_CardinalSplineBy_create}};
const bind::BoundFunction kCatmullRomBy[] = {{"create", tolua_tessera_CatmullRomBy_create}};
const bind::BoundFunction kCatmullRomTo[] = {{"create", tolua_tessera_CatmullRomTo_create}};
const bind::BoundFunction kBezierBy[] = {{"create", tolua_tessera_BezierBy_create}};
const bind::BoundFunction kBezierTo[] = {{"create", tolua_tessera_BezierTo_create}};

const bind::BoundFunction kLayerMultiplex[] = {{"create", tolua_tessera_LayerMultiplex_create}};

// Each of the four listener classes that registers its own script handler gets create,
// registerScriptHandler and clone. The custom and acceleration listeners below get create alone.
const bind::BoundFunction kListenerKeyboard[] = {
    {"create", tolua_tessera_EventListenerKeyboard_create},
    {"registerScriptHandler", tolua_tessera_EventListenerKeyboard_registerScriptHandler},
    {"clone", tolua_tessera_EventListenerKeyboard_clone},
};
const bind::BoundFunction kListenerTouchOneByOne[] = {
    {"create", tolua_tessera_EventListenerTouchOneByOne_create},
    {"registerScriptHandler", tolua_tessera_EventListenerTouchOneByOne_registerScriptHandler},
    {"clone", tolua_tessera_EventListenerTouchOneByOne_clone},
};
const bind::BoundFunction kListenerTouchAllAtOnce[] = {
    {"create", tolua_tessera_EventListenerTouchAllAtOnce_create},
    {"registerScriptHandler", tolua_tessera_EventListenerTouchAllAtOnce_registerScriptHandler},
    {"clone", tolua_tessera_EventListenerTouchAllAtOnce_clone},
};
const bind::BoundFunction kListenerMouse[] = {
    {"create", tolua_tessera_EventListenerMouse_create},
    {"registerScriptHandler", tolua_tessera_EventListenerMouse_registerScriptHandler},
    {"clone", tolua_tessera_EventListenerMouse_clone},
};
const bind::BoundFunction kListenerCustom[] = {{"create", tolua_tessera_LuaEventListenerCustom_create}};
const bind::BoundFunction kListenerAcceleration[] = {{"create", tolua_tessera_LuaEventListenerAcceleration_create}};

const bind::BoundFunction kDrawNode[] = {
    {"drawPoly", tolua_tessera_DrawNode_drawPoly},
    {"drawPolygon", tolua_tessera_DrawNode_drawPolygon},
    {"drawSolidPoly", tolua_tessera_DrawNode_drawSolidPoly},
    {"drawPoints", tolua_tessera_DrawNode_drawPoints},
    {"drawCardinalSpline", tolua_tessera_DrawNode_drawCardinalSpline},
    {"drawCatmullRom", tolua_tessera_DrawNode_drawCatmullRom},
    {"setBlendFunc", tolua_tessera_DrawNode_setBlendFunc01},
};
// These classes take only setBlendFunc from this table. Each row names its own function, so
// patching one class table leaves the others untouched.
const bind::BoundFunction kLayerColor[] = {{"setBlendFunc", tolua_tessera_LayerColor_setBlendFunc01}};
const bind::BoundFunction kParticleSystem[] = {{"setBlendFunc", tolua_tessera_ParticleSystem_setBlendFunc01}};
const bind::BoundFunction kMotionStreak[] = {{"setBlendFunc", tolua_tessera_MotionStreak_setBlendFunc01}};
const bind::BoundFunction kAtlasNode[] = {{"setBlendFunc", tolua_tessera_AtlasNode_setBlendFunc01}};
const bind::BoundFunction kParticleBatchNode[] = {{"setBlendFunc", tolua_tessera_ParticleBatchNode_setBlendFunc01}};
const bind::BoundFunction kGLProgram[] = {
    {"create", tolua_tessera_GLProgram_create},
    {"getProgram", tolua_tessera_GLProgram_getProgram},
    {"setUniformLocationF32", tolua_tessera_GLProgram_setUniformLocationF32},
    {"getUniform", lua_tessera_GLProgram_getUniform},
    {"getVertexAttrib", lua_tessera_GLProgram_getVertexAttrib},
    {"setUniformLocationWithMatrix2fv", lua_tessera_GLProgram_setUniformLocationWithMatrix2fv},
    {"setUniformLocationWithMatrix3fv", lua_tessera_GLProgram_setUniformLocationWithMatrix3fv},
    {"setUniformLocationWithMatrix4fv", lua_tessera_GLProgram_setUniformLocationWithMatrix4fv},
    {"setUniformLocationWith2iv", lua_tessera_GLProgram_setUniformLocationWith2iv},
    {"setUniformLocationWith3iv", lua_tessera_GLProgram_setUniformLocationWith3iv},
    {"setUniformLocationWith4iv", lua_tessera_GLProgram_setUniformLocationWith4iv},
};
const bind::BoundFunction kGLProgramState[] = {
    {"setVertexAttribPointer", lua_tessera_GLProgramState_setVertexAttribPointer},
};
const bind::BoundFunction kTexture2D[] = {{"setTexParameters", tolua_tessera_Texture2D_setTexParameters}};
const bind::BoundFunction kTextureCache[] = {
    {"addImageAsync", lua_tessera_TextureCache_addImageAsync},
    {"unbindImageAsync", lua_tessera_TextureCache_unbindImageAsync_},
    {"removeLongTimeUnusedTexturesWithCallback", lua_tessera_TextureCache_removeLongTimeUnusedTexturesWithCallback},
};
const bind::BoundFunction kFileUtils[] = {
    {"getStringFromFile", tolua_tessera_FileUtils_getStringFromFile},
    {"getDataFromFile", tolua_tessera_FileUtils_getDataFromFile},
};
const bind::BoundFunction kUserDefault[] = {{"getInstance", tolua_tessera_UserDefault_getInstance}};
const bind::BoundFunction kConsole[] = {
    {"wait", lua_tessera_Console_wait},
    {"send", lua_tessera_Console_send},
    {"addCommand", lua_tessera_Console_addCommand},
};
const bind::BoundFunction kApplication[] = {
    {"isIOS64bit", lua_tessera_Application_isIOS64bit},
    {"is64BitIOSDevice", lua_tessera_Application_is64BitIOSDevice},
};

const bind::BoundFunction kSprite[] = {
    {"create", lua_tessera_Sprite_create},
    {"initWithPolygon", lua_tessera_Sprite_initWithPolygon},
    {"setPolygonInfo", lua_tessera_Sprite_setPolygonInfo},
    {"setBlendFunc", tolua_tessera_Sprite_setBlendFunc01},
};
const bind::BoundFunction kSpriteBatchNode[] = {
    {"getDescendants", tolua_tessera_SpriteBatchNode_getDescendants},
    {"setBlendFunc", tolua_tessera_SpriteBatchNode_setBlendFunc01},
};
// Registered twice under one name: the second (the file form, falling back
// to the configuration form) is the one installed.
const bind::BoundFunction kLabel[] = {
    {"createWithTTF", lua_tessera_Label_createWithTTF00},
    {"createWithTTF", lua_tessera_Label_createWithTTF01},
};
const bind::BoundFunction kTMXTiledMap[] = {{"getPropertiesForGID", lua_tessera_TMXTiledMap_getPropertiesForGID}};
const bind::BoundFunction kTMXLayer[] = {
    {"getTileGIDAt", lua_tessera_TMXLayer_getTileGIDAt},
    {"setTiles", lua_tessera_TMXLayer_setTiles},
};
const bind::BoundFunction kGLView[] = {{"getAllTouches", lua_tessera_GLView_getAllTouches}};
const bind::BoundFunction kCamera[] = {{"unproject", lua_tessera_Camera_unproject}};
const bind::BoundFunction kProperties[] = {{"createNonRefCounted", lua_tessera_Properties_createNonRefCounted}};
const bind::BoundFunction kAutoPolygon[] = {{"generatePolygon", lua_tessera_AutoPolygon_generatePolygon}};

const bind::BoundFunction kActionCamera[] = {{"reverse", tolua_tessera_ActionCamera_reverse}};
const bind::BoundFunction kGridAction[] = {{"reverse", tolua_tessera_GridAction_reverse}};
const bind::BoundFunction kOrbitCamera[] = {{"sphericalRadius", lua_tessera_OrbitCamera_sphericalRadius}};

// ROW takes its count from std::size on the array itself, so adding or removing an entry updates
// the row with no count to edit. functions must be one of the arrays above, because std::size does
// not compile on a plain pointer.
#define ROW(luaType, functions)                                                                                        \
    {                                                                                                                  \
        luaType, functions, std::size(functions)                                                                       \
    }
// A class looked up in its turn that has no functions here yet (or none at all).
#define LOOKUP(luaType)                                                                                                \
    {                                                                                                                  \
        luaType, nullptr, 0                                                                                            \
    }

// Rows that only look their class up have nothing to add yet. The three
// classes not derived from Ref come last (PolygonInfo's variables are set
// after the table).
const PatchRow kPatch[] = {
    ROW("cc.Node", kNode),
    LOOKUP("cc.Scene"),
    ROW("cc.Layer", kLayer),
    ROW("cc.MenuItem", kMenuItem),
    ROW("cc.MenuItemImage", kMenuItemImage),
    ROW("cc.MenuItemLabel", kMenuItemLabel),
    ROW("cc.MenuItemFont", kMenuItemFont),
    ROW("cc.MenuItemSprite", kMenuItemSprite),
    ROW("cc.MenuItemToggle", kMenuItemToggle),
    ROW("cc.Menu", kMenu),
    ROW("cc.Scheduler", kScheduler),
    ROW("cc.Sequence", kSequence),
    ROW("cc.CallFunc", kCallFunc),
    ROW("cc.Spawn", kSpawn),
    ROW("cc.CardinalSplineBy", kCardinalSplineBy),
    ROW("cc.CatmullRomBy", kCatmullRomBy),
    ROW("cc.CatmullRomTo", kCatmullRomTo),
    ROW("cc.BezierBy", kBezierBy),
    ROW("cc.BezierTo", kBezierTo),
    ROW("cc.DrawNode", kDrawNode),
    ROW("cc.Sprite", kSprite),
    ROW("cc.LayerColor", kLayerColor),
    ROW("cc.LayerMultiplex", kLayerMultiplex),
    ROW("cc.ParticleSystem", kParticleSystem),
    ROW("cc.FileUtils", kFileUtils),
    ROW("cc.UserDefault", kUserDefault),
    ROW("cc.GLProgram", kGLProgram),
    ROW("cc.Texture2D", kTexture2D),
    ROW("cc.SpriteBatchNode", kSpriteBatchNode),
    ROW("cc.EventListenerKeyboard", kListenerKeyboard),
    ROW("cc.EventListenerTouchOneByOne", kListenerTouchOneByOne),
    ROW("cc.EventListenerTouchAllAtOnce", kListenerTouchAllAtOnce),
    ROW("cc.EventListenerMouse", kListenerMouse),
    ROW("cc.EventListenerCustom", kListenerCustom),
    ROW("cc.EventListenerAcceleration", kListenerAcceleration),
    ROW("cc.ActionCamera", kActionCamera),
    ROW("cc.GridAction", kGridAction),
    ROW("cc.MotionStreak", kMotionStreak),
    ROW("cc.AtlasNode", kAtlasNode),
    ROW("cc.ParticleBatchNode", kParticleBatchNode),
    ROW("cc.Label", kLabel),
    ROW("cc.TMXTiledMap", kTMXTiledMap),
    ROW("cc.Console", kConsole),
    ROW("cc.GLProgramState", kGLProgramState),
    ROW("cc.OrbitCamera", kOrbitCamera),
    ROW("cc.TMXLayer", kTMXLayer),
    ROW("cc.Application", kApplication),
    ROW("cc.TextureCache", kTextureCache),
    ROW("cc.GLView", kGLView),
    ROW("cc.Camera", kCamera),
    ROW("cc.Properties", kProperties),
    LOOKUP("cc.PolygonInfo"),
    ROW("cc.AutoPolygon", kAutoPolygon),
};

#undef ROW
#undef LOOKUP

} // namespace

// Returns the file-scope table, which lives for the whole program, so callers may keep the
// pointer. count is written without a null check and must point to writable storage.
const PatchRow* patchTable(size_t* count)
{
    *count = std::size(kPatch);
    return kPatch;
}

// Leaves the Lua stack as it found it: each row pushes one value and pops it at the end of its
// turn, whatever that value turned out to be. If a class appeared in two rows, the later row's
// entries would be written over the earlier ones.
void applyPatchTable(lua_State* L, const PatchRow* rows, size_t count)
{
    for (size_t r = 0; r < count; ++r)
    {
        const PatchRow& row = rows[r];
        // Classes are looked up by their registry name, the same key luaL_getmetatable reads. The
        // raw get skips any metamethods set on the registry.
        lua_pushstring(L, row.luaType);
        lua_rawget(L, LUA_REGISTRYINDEX);
        // An unregistered class gets nothing; the others are patched all the same.
        if (lua_istable(L, -1))
        {
            // For LOOKUP rows the count is 0, so the loop body never runs and the null functions
            // pointer is never read.
            for (size_t f = 0; f < row.count; ++f)
            {
                lua_pushstring(L, row.functions[f].name);
                lua_pushcfunction(L, row.functions[f].function);
                // With the key and value pushed, the class table sits at -3. rawset pops both and
                // overwrites any entry under that name without calling __newindex. This is how the
                // second createWithTTF in kLabel replaces the first.
                lua_rawset(L, -3);
            }
        }
        // Pops the class table, or the nil or other value found when the class is not registered,
        // so every row costs one push and one pop.
        lua_pop(L, 1);
    }
}

} // namespace manual

// Always returns 0 and pushes nothing. With a null state it does nothing at all.
int register_all_tessera_manual(lua_State* L)
{
    if (!L)
        return 0;
    // Starts at 0 so it holds a defined value before patchTable writes the real count.
    size_t rows = 0;
    const manual::PatchRow* table = manual::patchTable(&rows);
    manual::applyPatchTable(L, table, rows);
    // Runs only after the table has been applied, as the comment on kPatch requires for
    // PolygonInfo.
    registerPolygonInfoVariables(L);
    return 0;
}

} // namespace tessera
