/*
 * A require searcher that turns a module name into a file path, tries it against each entry of
 * package.path in order, and reads the first existing file through FileUtils. While it probes,
 * QuietFileUtils turns off FileUtils' popup notice and restores it when the search scope ends. The
 * file found is compiled by LuaStack::loadBuffer into the single value returned to require.
 */
#include "scripting/lua/LuaLoader.h"

#include <climits>
#include <string>

#include <lua.hpp>

#include "core/ByteBuffer.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

namespace tessera {

namespace {

bool endsWith(const std::string& s, const std::string& tail)
{
    // Returns false when tail is longer than s, so the compare never starts before the beginning
    // of the string.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Uses raw reads and returns an empty string when package is not a table or package.path is not a
// string. It pops exactly what it pushed.
std::string packagePath(lua_State* L)
{
    std::string path;
    lua_pushstring(L, "package");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, "path");
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TSTRING)
        {
            size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            path.assign(s, len);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return path;
}

// Restores the missing-file notice however the search ends.
class QuietFileUtils
{
public:
    // Saves the current notice flag before turning it off, so misses during the search raise no
    // popup. The destructor puts back that saved value, even when the scope is left by an
    // exception.
    explicit QuietFileUtils(FileUtils* fu) : _fu(fu), _notify(fu->isPopupNotify()) { _fu->setPopupNotify(false); }
    ~QuietFileUtils() { _fu->setPopupNotify(_notify); }
    QuietFileUtils(const QuietFileUtils&) = delete;
    QuietFileUtils& operator=(const QuietFileUtils&) = delete;

private:
    FileUtils* _fu;
    bool _notify;
};

} // namespace

int tessera_lua_loader(lua_State* L)
{
    static const std::string luaExt = NOT_BYTECODE_FILE_EXT;

    size_t nameLength = 0;
    const char* arg = luaL_checklstring(L, 1, &nameLength);
    std::string filename(arg, nameLength);

    // In non-flat mode, "ui.main" becomes "ui/main", with a trailing script extension removed
    // first. In flat mode, only a leading "framework." prefix (10 characters) is dropped and any
    // other dots are kept.
    if (!LuaEngine::isFlatPath)
    {
        if (endsWith(filename, luaExt))
            filename.resize(filename.size() - luaExt.size());
        for (char& c : filename)
            if (c == '.')
                c = '/';
    }
    else if (filename.compare(0, 10, "framework.") == 0)
        filename.erase(0, 10);

    FileUtils* fu = FileUtils::getInstance();
    const std::string searchPath = packagePath(L);
    std::string chunkName;
    allocator::ByteBuffer chunk;
    {
        // The scope closes before compiling and logging, so the notice is already restored by
        // then.
        QuietFileUtils quiet(fu);
        size_t begin = 0;
        for (;;)
        {
            const size_t end = searchPath.find(';', begin);
            std::string entry = searchPath.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            if (entry.compare(0, 2, "./") == 0)
                entry.erase(0, 2);
            // "scripts/?.lua" becomes the prefix "scripts/". An entry without the template is used
            // whole as the prefix.
            const size_t mark = entry.find("?.lua");
            if (mark != std::string::npos)
                entry.resize(mark);
            // For example, with entry "./src/?.lua" and name "ui.main", the candidate is
            // "src/ui/main" plus the extension.
            chunkName = entry + filename;
            if (!LuaEngine::isFlatPath)
                chunkName += luaExt;

            // A name with a zero byte would name another file once cut at it.
            if (chunkName.find('\0') == std::string::npos && fu->isFileExist(chunkName))
            {
                chunk = fu->getBufferFromFile(chunkName);
                break;
            }
            if (end == std::string::npos)
                break;
            begin = end + 1;
            // An empty package.path still makes one attempt with the bare filename, because find
            // returns npos on the first entry.
            if (begin >= searchPath.size())
                break; // text after a final ';' forms no entry
        }
    }

    // An empty file, or one too long for loadBuffer's int length, is treated the same as not
    // found.
    if (!chunk.empty() && chunk.size() <= static_cast<size_t>(INT_MAX))
    {
        LuaStack::loadBuffer(L, reinterpret_cast<const char*>(chunk.data()), static_cast<int>(chunk.size()),
                             chunkName.c_str());
        return 1;
    }
    // chunkName here is the last candidate tried. Returning no value lets require move on to its
    // next searcher.
    log("can not get file data of %s", chunkName.c_str());
    return 0;
}

} // namespace tessera
