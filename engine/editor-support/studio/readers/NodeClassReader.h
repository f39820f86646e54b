#pragma once

#include <new>

#include "core/Ref.h"
#include "editor-support/studio/readers/NodeReaderProtocol.h"

namespace studio {

// The one instance of a reader class, made on first use and never destroyed; it is also what the
// object factory makes by the reader's name.
template <typename Reader> struct ReaderInstance
{
    static Reader* getInstance()
    {
        static Reader* instance = nullptr;
        if (!instance)
            instance = new (std::nothrow) Reader();
        return instance;
    }
    static tessera::Ref* createInstance() { return getInstance(); }
};

// What the reader of each node class has alike. `Reader` derives from this and names itself in its
// own TInfo.
template <typename Reader>
class NodeClassReader : public tessera::Ref, public NodeReaderProtocol, public ReaderInstance<Reader>
{};

} // namespace studio
