#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tessera {

class Mat4;
class Quaternion;
class Vec2;
class Vec3;
class Vec4;

// One namespace of a properties file: a type name, an optional id and parent id,
// ordered name/value pairs, child namespaces and '${name}' variables. Material
// files are written in this format. Not reference counted: the caller of
// createNonRefCounted owns the result and deletes it with its subtree.
class Properties
{
public:
    enum ValueKind
    {
        KIND_NONE = 0,
        KIND_STRING = 1,
        KIND_NUMBER = 2,
        KIND_VECTOR2 = 3,
        KIND_VECTOR3 = 4,
        KIND_VECTOR4 = 5,
        KIND_MATRIX = 6,
    };

    struct Property
    {
        std::string name;
        std::string value;
        Property() = default;
        Property(const std::string& aname, const std::string& avalue) : name(aname), value(avalue) {}
    };

    // "path/to/file" or "path/to/file#id/childId/...". nullptr when the URL is
    // empty or names a namespace that does not exist.
    static Properties* createNonRefCounted(const std::string& url);

    Properties();
    // Copies everything but the variables; copied children belong to the copy.
    Properties(const Properties& copy);
    Properties& operator=(const Properties&) = delete;
    ~Properties();

    // Iterators rest before the first element; past the last they return nullptr
    // and rest again.
    const char* getNextProperty();
    Properties* getNextNamespace();
    void rewind();

    // First match in depth-first pre-order, by id or (searchNames) by type name.
    Properties* getNamespace(const char* id, bool searchNames = false, bool recurse = true) const;
    // The type name (technique, pass ...); empty for the root.
    const char* getNamespace() const { return _namespace.c_str(); }
    const char* getId() const { return _id.c_str(); }
    const char* getParentId() const { return _parentID.c_str(); }

    bool exists(const char* name) const;
    ValueKind getType(const char* name = nullptr) const;

    // A null name reads the property at the iterator. A value that is exactly
    // '${var}' reads the variable; a name '${var}' reads the variable itself.
    const char* getString(const char* name = nullptr, const char* defaultValue = nullptr) const;
    bool setString(const char* name, const char* value);

    bool getBool(const char* name = nullptr, bool defaultValue = false) const;
    int getInt(const char* name = nullptr) const;
    float getFloat(const char* name = nullptr) const;
    long getLong(const char* name = nullptr) const;
    // Sixteen comma-separated floats in storage (column-major) order.
    bool getMat4(const char* name, Mat4* out) const;
    bool getVec2(const char* name, Vec2* out) const;
    bool getVec3(const char* name, Vec3* out) const;
    bool getVec4(const char* name, Vec4* out) const;
    // "x,y,z,degrees".
    bool getQuaternionFromAxisAngle(const char* name, Quaternion* out) const;
    bool getColor(const char* name, Vec3* out) const;
    bool getColor(const char* name, Vec4* out) const;

    const char* getVariable(const char* name, const char* defaultValue = nullptr) const;
    void setVariable(const char* name, const char* value);

    static bool parseVec2(const char* str, Vec2* out);
    static bool parseVec3(const char* str, Vec3* out);
    static bool parseVec4(const char* str, Vec4* out);
    static bool parseAxisAngle(const char* str, Quaternion* out);
    // "#RRGGBB" and "#RRGGBBAA".
    static bool parseColor(const char* str, Vec3* out);
    static bool parseColor(const char* str, Vec4* out);

private:
    struct Cursor;

    Properties(Cursor& cursor, const std::string& type, const std::string& id, const std::string& parentId,
               Properties* parent, int depth);

    // Each nesting level is a stack frame of the reader (and of copies and deletion); a hostile
    // file must not be able to exhaust the stack. Inheritance keeps to the same limit.
    static constexpr int kMaxNesting = 128;

    // Inheritance of a loaded tree (PropertiesInheritance.cpp).
    struct Resolver;
    static void resolveInheritance(Properties* root);

    void readProperties(Cursor& cursor, int depth);
    Properties* clone() const;
    void setDirectoryPath(const std::string& path);
    Properties* findVariableOwner(const std::string& name);
    const Property* currentProperty() const;
    const char* displayName(const char* name) const;

    std::string _namespace;
    std::string _id;
    std::string _parentID;
    std::vector<Property> _properties;
    size_t _propertiesItr;
    std::vector<Properties*> _namespaces;
    size_t _namespacesItr;
    std::unique_ptr<std::vector<Property>> _variables;
    std::unique_ptr<std::string> _dirPath;
    Properties* _parent = nullptr;
};

} // namespace tessera
