#pragma once

#include <string>

#include "ui/Widget.h"

namespace tessera {

class Label;

namespace ui {

// Text drawn from a bitmap-font description file (".fnt"), fitted to the
// widget's size as Text fits its label.
class TextBMFont : public Widget
{
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& filename);
    static Ref* createInstance();

    ~TextBMFont() override;
    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    // An empty name changes nothing.
    void setFntFile(const std::string& fileName);
    void setString(const std::string& value);
    // The text last set, also after resetRender.
    const std::string& getString() const { return _stringValue; }
    int getStringLength() const;
    ResourceData getRenderFile() const;
    // A fresh empty label; the stored names are not applied to it.
    void resetRender();

    TextBMFont();

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelBMFontScaleChangedWithSize();

    Label* _labelBMFontRenderer = nullptr;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

} // namespace ui
} // namespace tessera
