#pragma once

#include <string>

#include "ui/Widget.h"

namespace tessera {

class Label;

namespace ui {

// Text drawn from a character-map image of equal cells, fitted to the
// widget's size as Text fits its label.
class TextAtlas : public Widget
{
public:
    static TextAtlas* create();
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    static Ref* createInstance();

    ~TextAtlas() override;
    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    // The first byte of startCharMap is the character of the image's first
    // cell (code 0 when it is empty).
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& value);
    // The label's string.
    const std::string& getString() const;
    int getStringLength() const;
    ResourceData getRenderFile() const;
    // Refits the renderer now when its size is out of date (scripts may ask).
    void adaptRenderers() override;

    TextAtlas();

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelAtlasScaleChangedWithSize();

    Label* _labelAtlasRenderer = nullptr;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

} // namespace ui
} // namespace tessera
