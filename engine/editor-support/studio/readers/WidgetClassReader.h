#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "editor-support/studio/CSParseBinary_generated.h"
#include "editor-support/studio/readers/NodeClassReader.h"
#include "editor-support/studio/readers/WidgetReader.h"

namespace studio {

// What the reader of each widget class has alike: its one instance (made on first use, never
// destroyed), the widget it makes from a table, and the check of its table type. `Reader` derives
// from this, names itself in its own TInfo and applies its `Options` to a `WidgetType`.
template <typename Reader, typename WidgetType, typename Options>
class WidgetClassReader : public WidgetReader, public ReaderInstance<Reader>
{
public:
    // Its own instance, not the common widget reader's.
    using ReaderInstance<Reader>::getInstance;
    using ReaderInstance<Reader>::createInstance;

    // One image of the class: its JSON and compact key, its XML element and the widget's call that
    // loads it.
    struct Image
    {
        const char* key;
        const char* element;
        void (WidgetType::*load)(const std::string&, tessera::ui::Widget::TextureResType);
    };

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
    // Loads into `widget` through the image's call.
    static ImageLoad loading(WidgetType* widget, const Image& image)
    {
        return [widget, &image](const std::string& path, tessera::ui::Widget::TextureResType type) {
            (widget->*image.load)(path, type);
        };
    }
    // The XML elements of the images, read as resources and written in the order of `images`.
    template <size_t N>
    std::vector<flatbuffers::Offset<flatbuffers::ResourceData>> writeXmlImages(const tinyxml2::XMLElement* objectData,
                                                                               const Image (&images)[N],
                                                                               flatbuffers::FlatBufferBuilder* builder)
    {
        std::vector<const char*> elements;
        for (const Image& image : images)
            elements.push_back(image.element);
        return writeXmlResources(
            objectData, elements,
            [this](std::string key) { return static_cast<Reader*>(this)->getResourceType(std::move(key)); }, builder);
    }

    // The size of a nine-slice widget from its table: while on, the widget's own sizing off, the
    // cap insets and the nine-slice size; else the size of the common options.
    static void applyScale9Table(WidgetType* widget, const Options* options,
                                 const flatbuffers::WidgetOptions* nodeOptions)
    {
        if (options->scale9Enabled())
        {
            widget->setUnifySizeEnabled(false);
            widget->ignoreContentAdaptWithSize(false);
            if (auto insets = options->capInsets())
                widget->setCapInsets(tessera::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
            auto size = options->scale9Size();
            widget->setContentSize(size ? tessera::Size(size->width(), size->height()) : tessera::Size::ZERO);
        }
        else if (nodeOptions && nodeOptions->size())
            widget->setContentSize(tessera::Size(nodeOptions->size()->width(), nodeOptions->size()->height()));
    }

    static const Options* optionsOf(const flatbuffers::Table* table) { return reinterpret_cast<const Options*>(table); }
};

} // namespace studio
