/*
 * Reads a brace-structured text format into a tree of Properties nodes and answers typed queries
 * on it. createNonRefCounted loads the file, builds an unnamed root through the private
 * constructor, resolves inheritance over the whole tree, then walks an optional '#id/childId' path
 * and hands back that subtree. Each node's constructor calls readProperties, which pulls lines
 * from a Cursor shared with its parent: a child consumes text up to its own closing '}' line and
 * the parent goes on from there. Every typed getter goes through getString, which follows
 * '${name}' references up the chain of _parent pointers.
 */
#include "core/Properties.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Data.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "platform/FileUtils.h"

namespace tessera {

namespace {

// Iterator value meaning "before the first element"; getNextProperty and getNextNamespace turn it
// into index 0 on their next call.
constexpr size_t kRest = static_cast<size_t>(-1);
// Variable names longer than this are cut to this many characters by variableReference,
// getVariable and setVariable alike.
constexpr size_t kMaxVariableName = 255;

// The six C whitespace characters, tested directly rather than through the locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Strips blanks at both ends: "  a b \r" gives "a b"; an all-blank text gives an empty string.
std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool startsWith(const std::string& text, const char* prefix)
{
    // std::string::compare clamps the count to the text's length, so a text shorter than the
    // prefix compares unequal and gives false.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// '${name}': the inner name, cut to the longest variable name kept.
bool variableReference(const char* text, std::string* inner)
{
    // At least four characters, so "${}" is rejected; "${ab}" has length 5 and yields the inner
    // name "ab" (5 - 3 = 2 characters).
    const size_t len = std::strlen(text);
    if (len < 4 || text[0] != '$' || text[1] != '{' || text[len - 1] != '}')
        return false;
    inner->assign(text + 2, std::min(len - 3, kMaxVariableName));
    return true;
}

// First match in list order; a null list, as for a namespace that has defined no variables, finds
// nothing.
const Properties::Property* findProperty(const std::vector<Properties::Property>* list, const std::string& name)
{
    if (!list)
        return nullptr;
    for (const auto& property : *list)
    {
        if (property.name == name)
            return &property;
    }
    return nullptr;
}

// Optional '-', a digit, then only digits with at most one '.'.
bool isNumber(const char* text)
{
    // "-3.5" and "3." pass; ".5", "-", "1e5" and the empty string fail.
    const char* p = text;
    if (*p == '-')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    bool dot = false;
    for (++p; *p; ++p)
    {
        if (*p == '.')
        {
            if (dot)
                return false;
            dot = true;
        }
        else if (*p < '0' || *p > '9')
        {
            return false;
        }
    }
    return true;
}

void warn(const char* function, const std::string& message) { log("%s : %s", function, message.c_str()); }

using StringUtils::format;

// A namespace header: "word", "word id", "word id : parentId", each maybe with '{'.
// The id skips leading ':' and '{' and ends at the next of them; the parent id
// follows only when the id ended at ':'.
struct Header
{
    std::string word;
    std::string id;
    std::string parentId;
};

// Trace of "material m : base {": the word ends at the blank, so word is "material" and rest is "m
// : base {"; the id runs from 'm' to ':' and trims to "m"; because it ended at ':', the parent
// runs from there to '{' and trims to "base".
Header parseHeader(const std::string& line)
{
    Header header;
    const size_t wordEnd = line.find_first_of(" \t{");
    header.word = line.substr(0, wordEnd);
    // A line with no blank or '{', such as "}", is all word with no id.
    if (wordEnd == std::string::npos)
        return header;
    const std::string rest = line.substr(wordEnd + 1);
    const size_t idBegin = rest.find_first_not_of(":{");
    if (idBegin == std::string::npos)
        return header;
    const size_t idEnd = rest.find_first_of(":{", idBegin);
    header.id = trim(rest.substr(idBegin, idEnd == std::string::npos ? std::string::npos : idEnd - idBegin));
    // "pass p {" stops here with an empty parent id, since its id ended at '{' rather than ':'.
    if (idEnd == std::string::npos || rest[idEnd] != ':')
        return header;
    const size_t parentBegin = rest.find_first_not_of('{', idEnd + 1);
    if (parentBegin == std::string::npos)
        return header;
    const size_t parentEnd = rest.find('{', parentBegin);
    header.parentId =
        trim(rest.substr(parentBegin, parentEnd == std::string::npos ? std::string::npos : parentEnd - parentBegin));
    return header;
}

// A namespace opened and closed on one line: a '{' that no '=' precedes, and a
// '}' as the last non-blank character. Gives the header and the text between.
bool splitOneLineNamespace(const std::string& line, std::string* header, std::string* body)
{
    // "pass p { a = 1 }" gives header "pass p " and body " a = 1 "; "a = { b }" is rejected
    // because '=' comes first, so it stays an assignment.
    const size_t open = line.find('{');
    if (open == std::string::npos)
        return false;
    const size_t equals = line.find('=');
    if (equals != std::string::npos && equals < open)
        return false;
    // Trailing blanks are ignored when finding the closing '}', which must come after the '{'.
    const size_t last = line.find_last_not_of(" \t\n\r\v\f");
    if (last == std::string::npos || last <= open || line[last] != '}')
        return false;
    *header = line.substr(0, open);
    *body = line.substr(open + 1, last - open - 1);
    return true;
}

} // namespace

// One pass over the text: a child namespace reads on from where its parent's
// header ended.
struct Properties::Cursor
{
    // Not owned; for a one-line namespace this points into a local string of the parent's reader.
    const char* data;
    size_t size;
    // Offset of the next unread byte; shared progress between a parent reader and the child
    // readers it starts.
    size_t pos;

    bool eof() const { return pos >= size; }

    void skipBlanks()
    {
        while (pos < size && isBlank(data[pos]))
            ++pos;
    }

    // Up to the next '\n' (consumed, not returned), however long; a '\r' before
    // it belongs to the line end.
    std::string readLine(bool* endedAtNewline)
    {
        const char* begin = data + pos;
        const void* nl = std::memchr(begin, '\n', size - pos);
        size_t len = nl ? static_cast<size_t>(static_cast<const char*>(nl) - begin) : size - pos;
        // Moves past the newline too, so the next read starts on the following line.
        pos += len + (nl ? 1 : 0);
        *endedAtNewline = nl != nullptr;
        // Drops the '\r' of a CRLF ending so values do not carry it.
        if (len > 0 && begin[len - 1] == '\r')
            --len;
        return std::string(begin, len);
    }
};

// An empty root with both iterators at rest.
Properties::Properties() : _propertiesItr(kRest), _namespacesItr(kRest) { _properties.reserve(32); }

Properties::Properties(Cursor& cursor, const std::string& type, const std::string& id, const std::string& parentId,
                       Properties* parent, int depth)
    : _namespace(type), _id(id), _parentID(parentId), _propertiesItr(kRest), _namespacesItr(kRest), _parent(parent)
{
    // Reads until a line whose header begins with '}' or until the cursor's end; the shared cursor
    // then stands just after this namespace.
    readProperties(cursor, depth);
    rewind();
}

// _variables is left null, so variables defined in the source are not part of the copy.
Properties::Properties(const Properties& copy)
    : _namespace(copy._namespace), _id(copy._id), _parentID(copy._parentID), _properties(copy._properties),
      _propertiesItr(kRest), _namespacesItr(kRest), _parent(copy._parent)
{
    // Deep copy so each tree owns its own directory string.
    if (copy._dirPath)
        _dirPath.reset(new std::string(*copy._dirPath));
    _namespaces.reserve(copy._namespaces.size());
    for (const Properties* child : copy._namespaces)
    {
        Properties* c = new Properties(*child);
        // The copy's subtree must not point back into the tree it came from,
        // which inheritance may rebuild and free.
        c->_parent = this;
        _namespaces.push_back(c);
    }
}

// Children are owned; deleting a node deletes its whole subtree, one stack frame per nesting
// level.
Properties::~Properties()
{
    for (Properties* child : _namespaces)
        delete child;
}

Properties* Properties::createNonRefCounted(const std::string& url)
{
    TS_RETURN_IF(url.empty(), nullptr, "Attempting to create a Properties object from an empty URL!");

    std::string path = url;
    std::vector<std::string> ids;
    // The last '#' splits file from namespace path: "res/a.material#m/t" gives path
    // "res/a.material" and ids "m" then "t".
    const size_t hash = url.rfind('#');
    if (hash != std::string::npos)
    {
        path = url.substr(0, hash);
        const std::string nsPath = url.substr(hash + 1);
        size_t begin = 0;
        while (true)
        {
            const size_t slash = nsPath.find('/', begin);
            // Empty segments are kept: "file#a//b" gives ids "a", "" and "b", and "" matches a
            // child whose id is empty.
            ids.push_back(nsPath.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin));
            if (slash == std::string::npos)
                break;
            begin = slash + 1;
        }
    }

    Data data = FileUtils::getInstance()->getDataFromFile(path);
    const char* bytes = reinterpret_cast<const char*>(data.getBytes());
    // Text stops at the first NUL or at the data's size, whichever comes first; with no bytes the
    // cursor reads an empty string and the root comes out empty.
    const size_t size = bytes ? strnlen(bytes, static_cast<size_t>(data.getSize())) : 0;
    Cursor cursor{bytes ? bytes : "", size, 0};
    Properties* root = new Properties(cursor, std::string(), std::string(), std::string(), nullptr, 0);
    // Inheritance runs on the whole tree before a namespace is picked, so the picked subtree
    // already holds what it inherits.
    resolveInheritance(root);

    Properties* selected = root;
    // Each id is matched only among the direct children of the previous match, taking the first
    // child with that id.
    for (const std::string& id : ids)
    {
        Properties* next = nullptr;
        for (Properties* child : selected->_namespaces)
        {
            if (child->_id == id)
            {
                next = child;
                break;
            }
        }
        if (!next)
        {
            warn("getPropertiesFromNamespacePath", "Failed to load properties object from url.");
            warn("createNonRefCounted", format("Failed to load properties from url '%s'.", url.c_str()));
            delete root;
            return nullptr;
        }
        selected = next;
    }

    if (selected != root)
    {
        // The chosen subtree is cloned so it outlives the root deleted next; the clone has no
        // parent.
        selected = selected->clone();
        delete root;
    }
    // The result always carries a directory path, empty here.
    selected->setDirectoryPath(std::string());
    return selected;
}

// Each line is tried in turn as a comment, a one-line namespace, an assignment, and finally a
// header or a bare word/value pair.
void Properties::readProperties(Cursor& cursor, int depth)
{
    while (true)
    {
        // Leading blanks and empty lines are skipped, so the prefix tests below see the first
        // non-blank character.
        cursor.skipBlanks();
        if (cursor.eof())
            return;
        bool endedAtNewline = false;
        const std::string line = cursor.readLine(&endedAtNewline);

        // Only whole-line comments are dropped; "//" after a value stays part of that value.
        if (startsWith(line, "//"))
            continue;
        if (startsWith(line, "/*"))
        {
            while (true)
            {
                cursor.skipBlanks();
                // Text ending inside a block comment ends this namespace.
                if (cursor.eof())
                    return;
                const std::string comment = cursor.readLine(&endedAtNewline);
                if (startsWith(comment, "*/") || endsWith(trim(comment), "*/"))
                    break;
            }
            continue;
        }

        std::string headerText;
        std::string body;
        // Tried before the '=' test, because the body of a one-line namespace may itself contain
        // '='.
        if (splitOneLineNamespace(line, &headerText, &body))
        {
            const Header header = parseHeader(headerText);
            TS_RETURN_VOID_IF(header.word.empty(),
                              "Error parsing properties file: failed to determine a valid token for line '%s'.",
                              line.c_str());
            if (header.word[0] == '}')
                return;
            TS_RETURN_VOID_IF(depth + 1 > kMaxNesting,
                              "tessera: Properties: namespaces nested deeper than %d levels are not read.",
                              kMaxNesting);
            // The child reads the body to its end, since the body has no closing '}' line; its
            // constructor finishes before body goes out of scope.
            Cursor inner{body.data(), body.size(), 0};
            _namespaces.push_back(new Properties(inner, header.word, header.id, header.parentId, this, depth + 1));
            // Without a newline after it, the one-line namespace was the last text, and reading
            // stops with a message.
            TS_RETURN_VOID_IF(!endedAtNewline,
                              "Failed to seek to immediately after a '}' character in properties file.");
            continue;
        }

        const size_t equals = line.find('=');
        if (equals != std::string::npos)
        {
            // The name runs from the first non-'=' character to the next '='; the value is
            // everything after that '=', so "a = b=c" gives name "a" and value "b=c".
            const size_t nameBegin = line.find_first_not_of('=');
            const size_t nameEnd = nameBegin == std::string::npos ? std::string::npos : line.find('=', nameBegin);
            const std::string name =
                nameBegin == std::string::npos
                    ? std::string()
                    : trim(line.substr(nameBegin,
                                       nameEnd == std::string::npos ? std::string::npos : nameEnd - nameBegin));
            TS_RETURN_VOID_IF(name.empty(), "Error parsing properties file: attribute without name.");
            // A line ending right at '=' ends this namespace; "a = " with a trailing blank instead
            // stores an empty value.
            if (nameEnd == std::string::npos || nameEnd + 1 >= line.size())
            {
                log("Error parsing properties file: attribute with name ('%s') but no value.", name.c_str());
                return;
            }
            const std::string value = trim(line.substr(nameEnd + 1));
            std::string variable;
            // "${v} = 3" defines variable v here, or updates it in the ancestor found by
            // findVariableOwner.
            if (variableReference(name.c_str(), &variable))
                setVariable(variable.c_str(), value.c_str());
            else
                _properties.emplace_back(name, value);
            continue;
        }

        const Header header = parseHeader(line);
        TS_RETURN_VOID_IF(header.word.empty(),
                          "Error parsing properties file: failed to determine a valid token for line '%s'.",
                          line.c_str());
        if (header.word[0] == '}')
            return;

        // The '{' may be on the header line or be the next non-blank character, even on a later
        // line; only that one character is consumed.
        bool opens = line.find('{') != std::string::npos;
        if (!opens)
        {
            cursor.skipBlanks();
            if (!cursor.eof() && cursor.data[cursor.pos] == '{')
            {
                ++cursor.pos;
                opens = true;
            }
        }
        if (!opens)
        {
            // A line without '=' or '{', such as "texture foo", is stored as name "texture" with
            // value "foo".
            _properties.emplace_back(header.word, header.id);
            continue;
        }
        TS_RETURN_VOID_IF(depth + 1 > kMaxNesting,
                          "tessera: Properties: namespaces nested deeper than %d levels are not read.", kMaxNesting);
        // The child shares this cursor and reads up to its '}' line; this loop then continues
        // right after it.
        _namespaces.push_back(new Properties(cursor, header.word, header.id, header.parentId, this, depth + 1));
    }
}

// The copy already re-parents its subtree; a clone is that copy without a parent.
Properties* Properties::clone() const
{
    Properties* p = new Properties(*this);
    p->_parent = nullptr;
    return p;
}

void Properties::setDirectoryPath(const std::string& path) { _dirPath.reset(new std::string(path)); }

const char* Properties::getNextProperty()
{
    // On an empty list the first call already finds index 0 out of range and returns nullptr.
    _propertiesItr = _propertiesItr == kRest ? 0 : _propertiesItr + 1;
    if (_propertiesItr >= _properties.size())
    {
        _propertiesItr = kRest;
        return nullptr;
    }
    // The pointer stays valid only until _properties changes; setString appending may reallocate
    // it.
    return _properties[_propertiesItr].name.c_str();
}

Properties* Properties::getNextNamespace()
{
    _namespacesItr = _namespacesItr == kRest ? 0 : _namespacesItr + 1;
    if (_namespacesItr >= _namespaces.size())
    {
        _namespacesItr = kRest;
        return nullptr;
    }
    return _namespaces[_namespacesItr];
}

void Properties::rewind()
{
    _propertiesItr = kRest;
    _namespacesItr = kRest;
}

// A null id finds nothing; recursing into a child before its next sibling gives the depth-first
// pre-order of the header.
Properties* Properties::getNamespace(const char* id, bool searchNames, bool recurse) const
{
    if (!id)
        return nullptr;
    for (Properties* child : _namespaces)
    {
        if ((searchNames ? child->_namespace : child->_id) == id)
            return child;
        if (recurse)
        {
            if (Properties* found = child->getNamespace(id, searchNames, true))
                return found;
        }
    }
    return nullptr;
}

const Properties::Property* Properties::currentProperty() const
{
    // Null both while the iterator rests and when it is out of range.
    if (_propertiesItr == kRest || _propertiesItr >= _properties.size())
        return nullptr;
    return &_properties[_propertiesItr];
}

// Name used in parse messages: the given name, else the iterator's property name, else "".
const char* Properties::displayName(const char* name) const
{
    if (name)
        return name;
    const Property* current = currentProperty();
    return current ? current->name.c_str() : "";
}

// Looks only at this namespace's own properties, not variables or ancestors; a null name gives
// false.
bool Properties::exists(const char* name) const { return name && findProperty(&_properties, name) != nullptr; }

// Kind comes from counting commas in the resolved value: "1,2" is a 2-vector, "-2.5" a number,
// "abc" a string, sixteen values (15 commas) a matrix, and five commas a string again.
Properties::ValueKind Properties::getType(const char* name) const
{
    const char* value = getString(name);
    if (!value)
        return KIND_NONE;
    const auto commas = std::count(value, value + std::strlen(value), ',');
    switch (commas)
    {
    case 0:
        return isNumber(value) ? KIND_NUMBER : KIND_STRING;
    case 1:
        return KIND_VECTOR2;
    case 2:
        return KIND_VECTOR3;
    case 3:
        return KIND_VECTOR4;
    case 15:
        return KIND_MATRIX;
    default:
        return KIND_STRING;
    }
}

const char* Properties::getString(const char* name, const char* defaultValue) const
{
    std::string variable;
    const Property* property = nullptr;
    if (name)
    {
        // A name written as "${v}" reads variable v directly, skipping the properties.
        if (variableReference(name, &variable))
            return getVariable(variable.c_str(), defaultValue);
        property = findProperty(&_properties, name);
    }
    else
    {
        property = currentProperty();
    }
    if (!property)
        return defaultValue;
    // Only a value that is wholly one reference is resolved; "${v}" anywhere else in the text
    // stays literal. An undefined variable gives defaultValue.
    if (variableReference(property->value.c_str(), &variable))
        return getVariable(variable.c_str(), defaultValue);
    return property->value.c_str();
}

// Updates the first property of that name or appends a new one; a null value stores "". A name
// like "${v}" is stored as an ordinary property, not a variable.
bool Properties::setString(const char* name, const char* value)
{
    const char* text = value ? value : "";
    if (name)
    {
        for (Property& property : _properties)
        {
            if (property.name == name)
            {
                property.value = text;
                return true;
            }
        }
        _properties.emplace_back(name, text);
        return true;
    }
    // With a null name, the property at the iterator is set; false when the iterator rests.
    if (_propertiesItr == kRest || _propertiesItr >= _properties.size())
        return false;
    _properties[_propertiesItr].value = text;
    return true;
}

bool Properties::getBool(const char* name, bool defaultValue) const
{
    const char* value = getString(name);
    if (!value)
        return defaultValue;
    // Only the exact text "true" is true; "TRUE" or "1" give false, and only a missing value gives
    // defaultValue.
    return std::strcmp(value, "true") == 0;
}

int Properties::getInt(const char* name) const
{
    const char* value = getString(name);
    if (!value)
        return 0;
    int result = 0;
    // sscanf reads a leading number, so "12abc" gives 12; "abc" gives 0 with a message, and a
    // missing property gives 0 silently.
    TS_RETURN_IF(std::sscanf(value, "%d", &result) != 1, 0, "Error attempting to parse property '%s' as an integer.",
                 displayName(name));
    return result;
}

float Properties::getFloat(const char* name) const
{
    const char* value = getString(name);
    if (!value)
        return 0.0f;
    float result = 0.0f;
    TS_RETURN_IF(std::sscanf(value, "%f", &result) != 1, 0.0f, "Error attempting to parse property '%s' as a float.",
                 displayName(name));
    return result;
}

long Properties::getLong(const char* name) const
{
    const char* value = getString(name);
    if (!value)
        return 0;
    long result = 0;
    TS_RETURN_IF(std::sscanf(value, "%ld", &result) != 1, 0,
                 "Error attempting to parse property '%s' as a long integer.", displayName(name));
    return result;
}

bool Properties::getMat4(const char* name, Mat4* out) const
{
    const char* value = getString(name);
    if (value)
    {
        float m[16];
        const int scanned =
            std::sscanf(value, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2], &m[3], &m[4],
                        &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14], &m[15]);
        // All sixteen must scan; on failure out is set to a default-constructed Mat4.
        if (scanned == 16)
        {
            if (out)
                *out = Mat4(m);
            return true;
        }
        log("Error attempting to parse property '%s' as a matrix.", displayName(name));
    }
    if (out)
        *out = Mat4();
    return false;
}

bool Properties::getVec2(const char* name, Vec2* out) const { return parseVec2(getString(name), out); }

bool Properties::getVec3(const char* name, Vec3* out) const { return parseVec3(getString(name), out); }

bool Properties::getVec4(const char* name, Vec4* out) const { return parseVec4(getString(name), out); }

bool Properties::getQuaternionFromAxisAngle(const char* name, Quaternion* out) const
{
    return parseAxisAngle(getString(name), out);
}

bool Properties::getColor(const char* name, Vec3* out) const { return parseColor(getString(name), out); }

bool Properties::getColor(const char* name, Vec4* out) const { return parseColor(getString(name), out); }

Properties* Properties::findVariableOwner(const std::string& name)
{
    // Walks every ancestor without stopping, so the last match is kept: the farthest ancestor that
    // holds the name.
    Properties* owner = nullptr;
    for (Properties* p = this; p; p = p->_parent)
    {
        if (findProperty(p->_variables.get(), name))
            owner = p;
    }
    return owner;
}

const char* Properties::getVariable(const char* name, const char* defaultValue) const
{
    if (!name)
        return defaultValue;
    const std::string key(name, strnlen(name, kMaxVariableName));
    // Searches this node first, then each parent in turn, so the nearest definition wins.
    for (const Properties* p = this; p; p = p->_parent)
    {
        if (const Property* variable = findProperty(p->_variables.get(), key))
            return variable->value.c_str();
    }
    return defaultValue;
}

void Properties::setVariable(const char* name, const char* value)
{
    if (!name)
        return;
    const std::string key(name, strnlen(name, kMaxVariableName));
    const char* text = value ? value : "";
    Properties* owner = findVariableOwner(key);
    if (owner)
    {
        for (Property& variable : *owner->_variables)
        {
            if (variable.name == key)
            {
                variable.value = text;
                return;
            }
        }
    }
    // When no ancestor holds the name, the variable is created in this namespace.
    if (!_variables)
        _variables.reset(new std::vector<Property>());
    _variables->emplace_back(key, text);
}

bool Properties::parseVec2(const char* str, Vec2* out)
{
    if (str)
    {
        float x = 0.0f;
        float y = 0.0f;
        // %f skips blanks before each number, so "1, 2" parses but "1 ,2" does not; a null string
        // gives zeros and false with no message.
        if (std::sscanf(str, "%f,%f", &x, &y) == 2)
        {
            if (out)
                out->set(x, y);
            return true;
        }
        warn("parseVec2", format("Error attempting to parse property as a two-dimensional vector: %s", str));
    }
    if (out)
        out->set(0.0f, 0.0f);
    return false;
}

bool Properties::parseVec3(const char* str, Vec3* out)
{
    if (str)
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        if (std::sscanf(str, "%f,%f,%f", &x, &y, &z) == 3)
        {
            if (out)
                out->set(x, y, z);
            return true;
        }
        warn("parseVec3", format("Error attempting to parse property as a three-dimensional vector: %s", str));
    }
    if (out)
        out->set(0.0f, 0.0f, 0.0f);
    return false;
}

bool Properties::parseVec4(const char* str, Vec4* out)
{
    if (str)
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float w = 0.0f;
        if (std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &w) == 4)
        {
            if (out)
                out->set(x, y, z, w);
            return true;
        }
        warn("parseVec4", format("Error attempting to parse property as a four-dimensional vector: %s", str));
    }
    if (out)
        out->set(0.0f, 0.0f, 0.0f, 0.0f);
    return false;
}

bool Properties::parseAxisAngle(const char* str, Quaternion* out)
{
    if (str)
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float theta = 0.0f;
        if (std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &theta) == 4)
        {
            if (out)
                out->set(Vec3(x, y, z), theta * 0.0174532925f);
            return true;
        }
        warn("parseAxisAngle", format("Error attempting to parse property as an axis-angle rotation: %s", str));
    }
    if (out)
        out->set(0.0f, 0.0f, 0.0f, 1.0f);
    return false;
}

bool Properties::parseColor(const char* str, Vec3* out)
{
    if (str)
    {
        // Exactly seven characters; %x stops at the first non-hex character, so "#12G456" still
        // succeeds, with the value 0x12.
        if (std::strlen(str) == 7 && str[0] == '#')
        {
            unsigned int color = 0;
            if (std::sscanf(str + 1, "%x", &color) == 1)
            {
                if (out)
                    *out = Vec3::fromColor(color);
                return true;
            }
            warn("parseColor", format("Error attempting to parse property as an RGB color: %s", str));
        }
        else
        {
            warn("parseColor",
                 format("Error attempting to parse property as an RGB color (not specified as a color string): %s",
                        str));
        }
    }
    if (out)
        out->set(0.0f, 0.0f, 0.0f);
    return false;
}

bool Properties::parseColor(const char* str, Vec4* out)
{
    if (str)
    {
        // "#RRGGBBAA" needs exactly nine characters, eight hex digits after the '#'.
        if (std::strlen(str) == 9 && str[0] == '#')
        {
            unsigned int color = 0;
            if (std::sscanf(str + 1, "%x", &color) == 1)
            {
                if (out)
                    *out = Vec4::fromColor(color);
                return true;
            }
            warn("parseColor", format("Error attempting to parse property as an RGBA color: %s", str));
        }
        else
        {
            warn("parseColor",
                 format("Error attempting to parse property as an RGBA color (not specified as a color string): %s",
                        str));
        }
    }
    if (out)
        out->set(0.0f, 0.0f, 0.0f, 0.0f);
    return false;
}

} // namespace tessera
