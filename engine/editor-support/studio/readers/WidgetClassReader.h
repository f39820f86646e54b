#pragma once

#include <new>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/WidgetReader.h"

namespace studio {

// What the reader of each widget class has alike: its one instance (made on first use, never
// destroyed), the widget it makes from a table, and the check of its table type. `Reader` derives
// from this, names itself in its own TInfo and applies its `Options` to a `WidgetType`.
template <typename Reader, typename WidgetType, typename Options> class WidgetClassReader : public WidgetReader
{
public:
    static Reader* getInstance()
    {
        static Reader* instance = nullptr;
        if (!instance)
            instance = new (std::nothrow) Reader();
        return instance;
    }
    static tessera::Ref* createInstance() { return getInstance(); }

    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override
    {
        WidgetType* widget = WidgetType::create();
        if (widget)
            setPropsWithFlatBuffers(widget, options);
        return widget;
    }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override
    {
        return !options || optionsOf(options)->Verify(verifier);
    }

protected:
    static const Options* optionsOf(const flatbuffers::Table* table) { return reinterpret_cast<const Options*>(table); }
};

} // namespace studio
