#pragma once

#include <rapidjson/fwd.h>

namespace tessera {
namespace ui {
class Widget;
}
} // namespace tessera

namespace studio {

class CocoLoader;
struct stExpCocoNode;

// A reader of a widget's properties in the older JSON and compact binary exports.
class WidgetReaderProtocol
{
public:
    virtual ~WidgetReaderProtocol() = default;

    virtual void setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(tessera::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) = 0;
};

} // namespace studio
