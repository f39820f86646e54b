// cc.LabelBMFont and cc.LabelTTF: the older label classes, in the shape of the
// generated bindings but with their own rules: setters return nothing, a
// failed conversion returns nothing, "create" reports a bad argument with its
// count message.

#include <type_traits>

#include "core/FontDefinition.h"
#include "scene/LabelBMFont.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "scripting/bindings/LuaBindingSupport.h"
#include "scripting/bindings/deprecated/LuaDeprecatedSupport.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace tessera {
namespace deprecated {

namespace {

using bind::Format;

constexpr const char* kBMFont = "cc.LabelBMFont";
constexpr const char* kTTF = "cc.LabelTTF";

// A bound function's two names: "cc.LabelTTF:setString" in count messages and
// conversion warnings, "lua_tessera_LabelTTF_setString" in the others.
struct Fn
{
    const char* display;
    const char* native;
};
#define LABEL_FN(Class, name)                                                                                          \
    Fn { "cc." #Class ":" #name, "lua_tessera_" #Class "_" #name }

// The count leaves out stack index 1, which holds the label for member calls and the class table
// for the static create functions; for example, label:setString("a") has a top of 2 and a count of
// 1.
int argcOf(lua_State* L) { return lua_gettop(L) - 1; }

// Member format unless told otherwise: the create functions pass Format::StaticN and
// createWithFontDefinition passes Format::Static1. The result of bind::arityError is returned as
// is, so each bound function hands it straight back to Lua.
int wrongCount(lua_State* L, const Fn& fn, int argc, int expected, Format format = Format::Member)
{
    return bind::arityError(L, format, fn.display, argc, expected);
}

// Only the two label classes have a definition, so any other T would leave this call unresolved
// when the program is linked.
template <class T> T* selfOf(lua_State* L, const Fn& fn);
template <> LabelBMFont* selfOf<LabelBMFont>(lua_State* L, const Fn& fn)
{
    // The self lookup gets the native name and the registered Lua type, not the display name.
    return bind::self<LabelBMFont>(L, kBMFont, fn.native);
}
template <> LabelTTF* selfOf<LabelTTF>(lua_State* L, const Fn& fn) { return bind::self<LabelTTF>(L, kTTF, fn.native); }

// Each reader converts the value at stack index lo and passes the display name for the conversion
// warning. It returns false when the conversion fails, and callers then return without pushing
// anything.
bool readInt(lua_State* L, int lo, int* out, const Fn& fn) { return luaval_to_int32(L, lo, out, fn.display); }
bool readFloat(lua_State* L, int lo, float* out, const Fn& fn)
{
    // The number is read as a double and then narrowed, so *out keeps its old value when the
    // conversion fails.
    double d = 0;
    if (!luaval_to_number(L, lo, &d, fn.display))
        return false;
    *out = static_cast<float>(d);
    return true;
}
bool readBool(lua_State* L, int lo, bool* out, const Fn& fn) { return luaval_to_boolean(L, lo, out, fn.display); }
bool readString(lua_State* L, int lo, std::string* out, const Fn& fn)
{
    return luaval_to_std_string(L, lo, out, fn.display);
}

// Lua values of the types the one-value accessors below take and give.
bool readValue(lua_State* L, int lo, bool* out, const Fn& fn) { return readBool(L, lo, out, fn); }
// setOne picks one of these overloads by its V. Enum setters use V = int, so an alignment is read
// as a whole number.
bool readValue(lua_State* L, int lo, int* out, const Fn& fn) { return readInt(L, lo, out, fn); }
bool readValue(lua_State* L, int lo, float* out, const Fn& fn) { return readFloat(L, lo, out, fn); }
bool readValue(lua_State* L, int lo, std::string* out, const Fn& fn) { return readString(L, lo, out, fn); }
bool readValue(lua_State* L, int lo, Size* out, const Fn& fn) { return luaval_to_size(L, lo, out, fn.display); }
bool readValue(lua_State* L, int lo, FontDefinition* out, const Fn& fn)
{
    return luaval_to_fontdefinition(L, lo, out, fn.display);
}

// getOne picks one of these overloads by the getter's return type. An alignment enum goes to Lua
// as its underlying number, so getHorizontalAlignment and setHorizontalAlignment both use the same
// integers.
void pushValue(lua_State* L, bool value) { lua_pushboolean(L, value); }
void pushValue(lua_State* L, float value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
void pushValue(lua_State* L, TextHAlignment value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
void pushValue(lua_State* L, TextVAlignment value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
// Pushing with the explicit length keeps any zero bytes inside the string.
void pushValue(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
void pushValue(lua_State* L, const Size& value) { size_to_luaval(L, value); }
void pushValue(lua_State* L, const BlendFunc& value) { blendfunc_to_luaval(L, value); }
void pushValue(lua_State* L, const FontDefinition& value) { fontdefinition_to_luaval(L, value); }

// `self:set(value)`, the value read as V (enums as whole numbers); a failed
// conversion sets nothing.
template <typename V, class T, typename Arg> int setOne(lua_State* L, const Fn& fn, void (T::*set)(Arg))
{
    // The count is checked before self is looked up, so a wrong count is reported without the
    // receiver being examined.
    const int argc = argcOf(L);
    if (argc != 1)
        return wrongCount(L, fn, argc, 1);
    T* self = selfOf<T>(L, fn);
    // V is value-initialised so that it starts from a known value.
    V value{};
    if (readValue(L, 2, &value, fn))
        (self->*set)(static_cast<std::decay_t<Arg>>(value));
    // No value is returned, whether the value was set or the conversion failed.
    return 0;
}

// `self:get()`, one value (get is a member function pointer of T).
template <class T, typename Get> int getOne(lua_State* L, const Fn& fn, Get get)
{
    const int argc = argcOf(L);
    if (argc != 0)
        return wrongCount(L, fn, argc, 0);
    // The getter's result is pushed through the pushValue overload for its type. A getter whose
    // return type has no overload there would not compile.
    pushValue(L, (selfOf<T>(L, fn)->*get)());
    return 1;
}

// Pushes a new label made by the constructor alone, autoreleased.
template <class T> int construct(lua_State* L, const Fn& fn, const char* luaType)
{
    const int argc = argcOf(L);
    if (argc != 0)
        return wrongCount(L, fn, argc, 0);
    // The new label's first reference goes to the autorelease pool rather than staying with this
    // function, and then the label is pushed under luaType.
    T* label = new T();
    label->autorelease();
    object_to_luaval(L, luaType, label);
    return 1;
}

// ---- cc.LabelBMFont ----

int bm_constructor(lua_State* L)
{
    // The macro can't build the constructor's names, so they are written out: the display name
    // uses the class name as the method, and the native name ends in "constructor".
    return construct<LabelBMFont>(L, Fn{"cc.LabelBMFont:LabelBMFont", "lua_tessera_LabelBMFont_constructor"}, kBMFont);
}

int bm_setLineBreakWithoutSpace(lua_State* L)
{
    // LABEL_FN(LabelBMFont, setLineBreakWithoutSpace) expands to
    // {"cc.LabelBMFont:setLineBreakWithoutSpace",
    // "lua_tessera_LabelBMFont_setLineBreakWithoutSpace"}.
    return setOne<bool>(L, LABEL_FN(LabelBMFont, setLineBreakWithoutSpace), &LabelBMFont::setLineBreakWithoutSpace);
}

int bm_getBlendFunc(lua_State* L)
{
    return getOne<LabelBMFont>(L, LABEL_FN(LabelBMFont, getBlendFunc), &LabelBMFont::getBlendFunc);
}

int bm_isOpacityModifyRGB(lua_State* L)
{
    return getOne<LabelBMFont>(L, LABEL_FN(LabelBMFont, isOpacityModifyRGB), &LabelBMFont::isOpacityModifyRGB);
}

int bm_getLetter(lua_State* L)
{
    // Built by hand because of the index check below; setOne and getOne only cover one plain
    // value.
    const Fn fn = LABEL_FN(LabelBMFont, getLetter);
    const int argc = argcOf(L);
    if (argc != 1)
        return wrongCount(L, fn, argc, 1);
    auto* self = selfOf<LabelBMFont>(L, fn);
    int index = 0;
    // If the index can't be read as a 32-bit integer, nothing is pushed and the call returns no
    // values.
    if (!readInt(L, 2, &index, fn))
        return 0;
    // No letter before the first.
    object_to_luaval(L, "cc.Sprite", index < 0 ? static_cast<Sprite*>(nullptr) : self->getLetter(index));
    return 1;
}

int bm_getString(lua_State* L)
{
    return getOne<LabelBMFont>(L, LABEL_FN(LabelBMFont, getString), &LabelBMFont::getString);
}

int bm_setBlendFunc(lua_State* L)
{
    // This setter differs from the setOne setters: a blend function that fails to convert is
    // reported through bind::invalidArguments with the native name instead of being silently
    // ignored.
    const Fn fn = LABEL_FN(LabelBMFont, setBlendFunc);
    const int argc = argcOf(L);
    if (argc != 1)
        return wrongCount(L, fn, argc, 1);
    auto* self = selfOf<LabelBMFont>(L, fn);
    BlendFunc blend;
    if (!luaval_to_blendfunc(L, 2, &blend, fn.display))
        return bind::invalidArguments(L, fn.native);
    self->setBlendFunc(blend);
    return 0;
}

int bm_setString(lua_State* L)
{
    return setOne<std::string>(L, LABEL_FN(LabelBMFont, setString), &LabelBMFont::setString);
}

// The arguments of initWithString and create: text, font file, then width,
// alignment and image offset when present.
struct BMFontArguments
{
    // Text and font file are always read. Later fields keep these defaults when the call stops
    // short: width 0, left alignment, zero offset.
    std::string text;
    std::string fntFile;
    float width = 0;
    int alignment = static_cast<int>(TextHAlignment::LEFT);
    Vec2 offset = Vec2::ZERO;
};

bool readBMFontArguments(lua_State* L, int argc, BMFontArguments* a, const Fn& fn)
{
    // The reads stop at the first failure. With argc 2, only text (index 2) and font file (index
    // 3) are read. argc 3 adds the width at index 4, argc 4 adds the alignment at index 5, and
    // argc 5 adds the image offset at index 6.
    return readString(L, 2, &a->text, fn) && readString(L, 3, &a->fntFile, fn) &&
           (argc < 3 || readFloat(L, 4, &a->width, fn)) && (argc < 4 || readInt(L, 5, &a->alignment, fn)) &&
           (argc < 5 || luaval_to_vec2(L, 6, &a->offset, fn.display));
}

int bm_initWithString(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelBMFont, initWithString);
    const int argc = argcOf(L);
    // Between two and five arguments are accepted, and the count message names 2 as the expected
    // count.
    if (argc < 2 || argc > 5)
        return wrongCount(L, fn, argc, 2);
    auto* self = selfOf<LabelBMFont>(L, fn);
    BMFontArguments a;
    if (!readBMFontArguments(L, argc, &a, fn))
        return 0;
    lua_pushboolean(
        L, self->initWithString(a.text, a.fntFile, a.width, static_cast<TextHAlignment>(a.alignment), a.offset));
    return 1;
}

int bm_setOpacityModifyRGB(lua_State* L)
{
    return setOne<bool>(L, LABEL_FN(LabelBMFont, setOpacityModifyRGB), &LabelBMFont::setOpacityModifyRGB);
}

int bm_getFntFile(lua_State* L)
{
    return getOne<LabelBMFont>(L, LABEL_FN(LabelBMFont, getFntFile), &LabelBMFont::getFntFile);
}

int bm_setFntFile(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelBMFont, setFntFile);
    const int argc = argcOf(L);
    // One or two arguments: the file, and optionally the image offset, which is zero otherwise.
    if (argc != 1 && argc != 2)
        return wrongCount(L, fn, argc, 1);
    auto* self = selfOf<LabelBMFont>(L, fn);
    std::string file;
    Vec2 offset = Vec2::ZERO;
    // Either conversion failing leaves the font file unchanged.
    if (!readString(L, 2, &file, fn) || (argc == 2 && !luaval_to_vec2(L, 3, &offset, fn.display)))
        return 0;
    self->setFntFile(file, offset);
    return 0;
}

int bm_setAlignment(lua_State* L)
{
    // V = int, so the alignment arrives as a whole number and setOne casts it to TextHAlignment.
    return setOne<int>(L, LABEL_FN(LabelBMFont, setAlignment), &LabelBMFont::setAlignment);
}

int bm_setWidth(lua_State* L) { return setOne<float>(L, LABEL_FN(LabelBMFont, setWidth), &LabelBMFont::setWidth); }

int bm_create(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelBMFont, create);
    const int argc = argcOf(L);
    // With no arguments, the engine's default create is used.
    if (argc == 0)
    {
        object_to_luaval(L, kBMFont, LabelBMFont::create());
        return 1;
    }
    BMFontArguments a;
    // A count outside 2..5 and a failed conversion both fall through to the count message, so a
    // bad argument is reported as a wrong argument count.
    if (argc >= 2 && argc <= 5 && readBMFontArguments(L, argc, &a, fn))
    {
        object_to_luaval(
            L, kBMFont,
            LabelBMFont::create(a.text, a.fntFile, a.width, static_cast<TextHAlignment>(a.alignment), a.offset));
        return 1;
    }
    // For example, create("only text") has argc 1 and ends here with 2 as the expected count.
    return wrongCount(L, fn, argc, 2, Format::StaticN);
}

// The keys are the names scripts call. "new" maps to the bare constructor; the others match the
// engine method names.
const bind::BoundFunction kBMFontFunctions[] = {
    {"new", bm_constructor},
    {"setLineBreakWithoutSpace", bm_setLineBreakWithoutSpace},
    {"getBlendFunc", bm_getBlendFunc},
    {"isOpacityModifyRGB", bm_isOpacityModifyRGB},
    {"getLetter", bm_getLetter},
    {"getString", bm_getString},
    {"setBlendFunc", bm_setBlendFunc},
    {"setString", bm_setString},
    {"initWithString", bm_initWithString},
    {"setOpacityModifyRGB", bm_setOpacityModifyRGB},
    {"getFntFile", bm_getFntFile},
    {"setFntFile", bm_setFntFile},
    {"setAlignment", bm_setAlignment},
    {"setWidth", bm_setWidth},
    {"create", bm_create},
};

// ---- cc.LabelTTF ----

int ttf_constructor(lua_State* L)
{
    // As for LabelBMFont, the names are written out because the macro can't produce the
    // constructor's native name.
    return construct<LabelTTF>(L, Fn{"cc.LabelTTF:LabelTTF", "lua_tessera_LabelTTF_constructor"}, kTTF);
}

int ttf_enableShadow(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, enableShadow);
    const int argc = argcOf(L);
    // Three or four arguments: offset, opacity, blur and the optional update flag, which defaults
    // to true.
    if (argc != 3 && argc != 4)
        return wrongCount(L, fn, argc, 3);
    auto* self = selfOf<LabelTTF>(L, fn);
    Size offset;
    float opacity = 0;
    float blur = 0;
    bool update = true;
    // The shadow offset is read as a Size, not a point. Any failed conversion leaves the shadow
    // unchanged.
    if (!luaval_to_size(L, 2, &offset, fn.display) || !readFloat(L, 3, &opacity, fn) || !readFloat(L, 4, &blur, fn) ||
        (argc == 4 && !readBool(L, 5, &update, fn)))
        return 0;
    self->enableShadow(offset, opacity, blur, update);
    return 0;
}

int ttf_setDimensions(lua_State* L)
{
    // The dimensions arrive as a Size table and are passed as they are.
    return setOne<Size>(L, LABEL_FN(LabelTTF, setDimensions), &LabelTTF::setDimensions);
}

int ttf_getFontSize(lua_State* L)
{
    return getOne<LabelTTF>(L, LABEL_FN(LabelTTF, getFontSize), &LabelTTF::getFontSize);
}

int ttf_getString(lua_State* L) { return getOne<LabelTTF>(L, LABEL_FN(LabelTTF, getString), &LabelTTF::getString); }

int ttf_setFlippedY(lua_State* L) { return setOne<bool>(L, LABEL_FN(LabelTTF, setFlippedY), &LabelTTF::setFlippedY); }

int ttf_setFlippedX(lua_State* L) { return setOne<bool>(L, LABEL_FN(LabelTTF, setFlippedX), &LabelTTF::setFlippedX); }

int ttf_setTextDefinition(lua_State* L)
{
    return setOne<FontDefinition>(L, LABEL_FN(LabelTTF, setTextDefinition), &LabelTTF::setTextDefinition);
}

int ttf_setFontName(lua_State* L)
{
    return setOne<std::string>(L, LABEL_FN(LabelTTF, setFontName), &LabelTTF::setFontName);
}

int ttf_getHorizontalAlignment(lua_State* L)
{
    return getOne<LabelTTF>(L, LABEL_FN(LabelTTF, getHorizontalAlignment), &LabelTTF::getHorizontalAlignment);
}

int ttf_initWithStringAndTextDefinition(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, initWithStringAndTextDefinition);
    const int argc = argcOf(L);
    if (argc != 2)
        return wrongCount(L, fn, argc, 2);
    auto* self = selfOf<LabelTTF>(L, fn);
    std::string text;
    FontDefinition definition;
    // Both the text and the font definition must convert, otherwise nothing is initialised and no
    // value is returned.
    if (!readString(L, 2, &text, fn) || !luaval_to_fontdefinition(L, 3, &definition, fn.display))
        return 0;
    lua_pushboolean(L, self->initWithStringAndTextDefinition(text, definition));
    return 1;
}

int ttf_setString(lua_State* L) { return setOne<std::string>(L, LABEL_FN(LabelTTF, setString), &LabelTTF::setString); }

// The arguments of initWithString and create: text, font name, size, then
// dimensions and the two alignments when present.
struct TTFArguments
{
    std::string text;
    std::string fontName;
    // Text, font name and size are always read. The remaining fields keep their defaults unless
    // the call supplies them.
    float fontSize = 0;
    Size dimensions = Size::ZERO;
    // This field has no initialiser on purpose, because the two callers disagree: initWithString
    // sets LEFT and create sets CENTER before reading the arguments. readTTFArguments only writes
    // it when argc is at least 5, so a new caller must set it first.
    int hAlignment;
    int vAlignment = static_cast<int>(TextVAlignment::TOP);
};

bool readTTFArguments(lua_State* L, int argc, TTFArguments* a, const Fn& fn)
{
    // With argc 3, the text, font name and size are read from indices 2–4. argc 4 adds the
    // dimensions at 5, argc 5 the horizontal alignment at 6, and argc 6 the vertical alignment at
    // 7. The first failed read stops the chain.
    return readString(L, 2, &a->text, fn) && readString(L, 3, &a->fontName, fn) && readFloat(L, 4, &a->fontSize, fn) &&
           (argc < 4 || luaval_to_size(L, 5, &a->dimensions, fn.display)) &&
           (argc < 5 || readInt(L, 6, &a->hAlignment, fn)) && (argc < 6 || readInt(L, 7, &a->vAlignment, fn));
}

int ttf_initWithString(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, initWithString);
    const int argc = argcOf(L);
    // Three to six arguments; the count message names 3.
    if (argc < 3 || argc > 6)
        return wrongCount(L, fn, argc, 3);
    auto* self = selfOf<LabelTTF>(L, fn);
    TTFArguments a;
    // This has to be set before the arguments are read, since the struct leaves the field unset
    // when fewer than five arguments are passed.
    a.hAlignment = static_cast<int>(TextHAlignment::LEFT);
    if (!readTTFArguments(L, argc, &a, fn))
        return 0;
    lua_pushboolean(L, self->initWithString(a.text, a.fontName, a.fontSize, a.dimensions,
                                            static_cast<TextHAlignment>(a.hAlignment),
                                            static_cast<TextVAlignment>(a.vAlignment)));
    return 1;
}

int ttf_setFontFillColor(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, setFontFillColor);
    const int argc = argcOf(L);
    // One or two arguments: the colour, and optionally the update flag, which defaults to true.
    if (argc != 1 && argc != 2)
        return wrongCount(L, fn, argc, 1);
    auto* self = selfOf<LabelTTF>(L, fn);
    Color3B color;
    bool update = true;
    if (!luaval_to_color3b(L, 2, &color, fn.display) || (argc == 2 && !readBool(L, 3, &update, fn)))
        return 0;
    self->setFontFillColor(color, update);
    return 0;
}

int ttf_getBlendFunc(lua_State* L)
{
    return getOne<LabelTTF>(L, LABEL_FN(LabelTTF, getBlendFunc), &LabelTTF::getBlendFunc);
}

int ttf_enableStroke(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, enableStroke);
    const int argc = argcOf(L);
    // Two or three arguments: colour, stroke size and optionally the update flag, which defaults
    // to true.
    if (argc != 2 && argc != 3)
        return wrongCount(L, fn, argc, 2);
    auto* self = selfOf<LabelTTF>(L, fn);
    Color3B color;
    float size = 0;
    bool update = true;
    if (!luaval_to_color3b(L, 2, &color, fn.display) || !readFloat(L, 3, &size, fn) ||
        (argc == 3 && !readBool(L, 4, &update, fn)))
        return 0;
    self->enableStroke(color, size, update);
    return 0;
}

int ttf_getDimensions(lua_State* L)
{
    return getOne<LabelTTF>(L, LABEL_FN(LabelTTF, getDimensions), &LabelTTF::getDimensions);
}

int ttf_setVerticalAlignment(lua_State* L)
{
    // Read as an int and cast to TextVAlignment by setOne; out-of-range numbers are not rejected
    // here.
    return setOne<int>(L, LABEL_FN(LabelTTF, setVerticalAlignment), &LabelTTF::setVerticalAlignment);
}

int ttf_setFontSize(lua_State* L) { return setOne<float>(L, LABEL_FN(LabelTTF, setFontSize), &LabelTTF::setFontSize); }

int ttf_getVerticalAlignment(lua_State* L)
{
    return getOne<LabelTTF>(L, LABEL_FN(LabelTTF, getVerticalAlignment), &LabelTTF::getVerticalAlignment);
}

int ttf_getTextDefinition(lua_State* L)
{
    return getOne<LabelTTF>(L, LABEL_FN(LabelTTF, getTextDefinition), &LabelTTF::getTextDefinition);
}

int ttf_setBlendFunc(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, setBlendFunc);
    const int argc = argcOf(L);
    if (argc != 1)
        return wrongCount(L, fn, argc, 1);
    auto* self = selfOf<LabelTTF>(L, fn);
    BlendFunc blend;
    // Like the LabelBMFont version, a failed conversion here reports invalid arguments instead of
    // being ignored.
    if (!luaval_to_blendfunc(L, 2, &blend, fn.display))
        return bind::invalidArguments(L, fn.native);
    self->setBlendFunc(blend);
    return 0;
}

int ttf_getFontName(lua_State* L)
{
    return getOne<LabelTTF>(L, LABEL_FN(LabelTTF, getFontName), &LabelTTF::getFontName);
}

int ttf_setHorizontalAlignment(lua_State* L)
{
    return setOne<int>(L, LABEL_FN(LabelTTF, setHorizontalAlignment), &LabelTTF::setHorizontalAlignment);
}

int ttf_disableShadow(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, disableShadow);
    const int argc = argcOf(L);
    // Zero or one argument; the update flag defaults to true when absent.
    if (argc != 0 && argc != 1)
        return wrongCount(L, fn, argc, 0);
    auto* self = selfOf<LabelTTF>(L, fn);
    bool update = true;
    if (argc == 1 && !readBool(L, 2, &update, fn))
        return 0;
    self->disableShadow(update);
    return 0;
}

int ttf_disableStroke(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, disableStroke);
    const int argc = argcOf(L);
    // Same shape as disableShadow: an optional update flag that defaults to true.
    if (argc != 0 && argc != 1)
        return wrongCount(L, fn, argc, 0);
    auto* self = selfOf<LabelTTF>(L, fn);
    bool update = true;
    if (argc == 1 && !readBool(L, 2, &update, fn))
        return 0;
    self->disableStroke(update);
    return 0;
}

int ttf_create(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, create);
    const int argc = argcOf(L);
    if (argc == 0)
    {
        object_to_luaval(L, kTTF, LabelTTF::create());
        return 1;
    }
    TTFArguments a;
    // Unlike initWithString, create centres by default.
    a.hAlignment = static_cast<int>(TextHAlignment::CENTER);
    // Unset fields keep the struct defaults: zero dimensions and top vertical alignment. As with
    // LabelBMFont, a bad count or a failed conversion both end at the count message.
    if (argc >= 3 && argc <= 6 && readTTFArguments(L, argc, &a, fn))
    {
        object_to_luaval(L, kTTF,
                         LabelTTF::create(a.text, a.fontName, a.fontSize, a.dimensions,
                                          static_cast<TextHAlignment>(a.hAlignment),
                                          static_cast<TextVAlignment>(a.vAlignment)));
        return 1;
    }
    // For example, create("a", "Arial") has argc 2 and is reported here with 3 as the expected
    // count.
    return wrongCount(L, fn, argc, 3, Format::StaticN);
}

int ttf_createWithFontDefinition(lua_State* L)
{
    const Fn fn = LABEL_FN(LabelTTF, createWithFontDefinition);
    const int argc = argcOf(L);
    // Exactly two arguments; Format::Static1 differs from the StaticN format that the create
    // functions use.
    if (argc != 2)
        return wrongCount(L, fn, argc, 2, Format::Static1);
    std::string text;
    FontDefinition definition;
    // Text and font definition are read in that order, and the first failure returns no value.
    if (!readString(L, 2, &text, fn) || !luaval_to_fontdefinition(L, 3, &definition, fn.display))
        return 0;
    object_to_luaval(L, kTTF, LabelTTF::createWithFontDefinition(text, definition));
    return 1;
}

const bind::BoundFunction kTTFFunctions[] = {
    {"new", ttf_constructor},
    {"enableShadow", ttf_enableShadow},
    {"setDimensions", ttf_setDimensions},
    {"getFontSize", ttf_getFontSize},
    {"getString", ttf_getString},
    {"setFlippedY", ttf_setFlippedY},
    {"setFlippedX", ttf_setFlippedX},
    {"setTextDefinition", ttf_setTextDefinition},
    {"setFontName", ttf_setFontName},
    {"getHorizontalAlignment", ttf_getHorizontalAlignment},
    {"initWithStringAndTextDefinition", ttf_initWithStringAndTextDefinition},
    {"setString", ttf_setString},
    {"initWithString", ttf_initWithString},
    {"setFontFillColor", ttf_setFontFillColor},
    {"getBlendFunc", ttf_getBlendFunc},
    {"enableStroke", ttf_enableStroke},
    {"getDimensions", ttf_getDimensions},
    {"setVerticalAlignment", ttf_setVerticalAlignment},
    {"setFontSize", ttf_setFontSize},
    {"getVerticalAlignment", ttf_getVerticalAlignment},
    {"getTextDefinition", ttf_getTextDefinition},
    {"setBlendFunc", ttf_setBlendFunc},
    {"getFontName", ttf_getFontName},
    {"setHorizontalAlignment", ttf_setHorizontalAlignment},
    {"disableShadow", ttf_disableShadow},
    {"disableStroke", ttf_disableStroke},
    {"create", ttf_create},
    {"createWithFontDefinition", ttf_createWithFontDefinition},
};

} // namespace

void registerLabelClasses(lua_State* L)
{
    // tolua_module makes sure a "cc" module exists, and tolua_beginmodule makes it the current
    // module, so the classes below land in it. The matching tolua_endmodule must follow, or later
    // registrations would go into "cc" too.
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // Both classes are registered with cc.Node as their base class and with the type name that
    // typeid gives for the native class.
    bind::registerClass(L, {"LabelBMFont", kBMFont, "cc.Node", typeid(LabelBMFont).name(), true}, kBMFontFunctions,
                        sizeof(kBMFontFunctions) / sizeof(kBMFontFunctions[0]));
    bind::registerClass(L, {"LabelTTF", kTTF, "cc.Node", typeid(LabelTTF).name(), true}, kTTFFunctions,
                        sizeof(kTTFFunctions) / sizeof(kTTFFunctions[0]));
    tolua_endmodule(L);
}

} // namespace deprecated
} // namespace tessera
