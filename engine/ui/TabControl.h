#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Color.h"
#include "ui/AbstractCheckButton.h"

namespace tessera {

class Label;

namespace ui {

class Layout;
class TabControl;

// A tab's header: a two-state button with a centred title. A tap selects it;
// tapping the selected header keeps it selected.
class TabHeader : public AbstractCheckButton
{
public:
    enum class EventType
    {
        SELECTED,
        UNSELECTED
    };
    typedef std::function<void(int tabIndex, EventType)> ccTabHeaderCallback;

    static TabHeader* create();
    // Null when the init fails.
    static TabHeader* create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType = TextureResType::LOCAL);
    static TabHeader* create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType = TextureResType::LOCAL);

    ~TabHeader() override;
    std::string getDescription() const override;

    Label* getTitleRenderer() const { return _tabLabelRender; }
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color4B& color);
    const Color4B& getTitleColor() const;
    // Only stored for a bitmap font.
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return _tabLabelFontSize; }
    // A ".fnt" file, a TTF file, or else a system font name.
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    // -1 outside a control.
    int getIndexInTabControl() const;

    TabHeader();

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void releaseUpEvent() override;
    void copySpecialProperties(Widget* model) override;
    void dispatchSelectChangedEvent(bool selected) override;
    Widget* createCloneInstance() override;

    enum class FontType
    {
        SYSTEM,
        TTF,
        BMFONT
    };

    Label* _tabLabelRender = nullptr;
    float _tabLabelFontSize = 12.0f;
    // Not retained: the control clears it when the header leaves it or the control goes.
    TabControl* _tabView = nullptr;
    ccTabHeaderCallback _tabSelectedEvent;
    FontType _fontType = FontType::SYSTEM;

private:
    friend class TabControl;
    void placeTitle();
};

// Headers along one side and, filling the rest, one container per tab; only
// the selected tab's container is shown, its header enlarged above the others.
class TabControl : public Widget
{
public:
    enum class Dock
    {
        TOP,
        LEFT,
        BOTTOM,
        RIGHT
    };
    enum class EventType
    {
        SELECT_CHANGED
    };
    typedef std::function<void(int tabIndex, EventType)> ccTabControlCallback;

    static TabControl* create();

    ~TabControl() override;
    std::string getDescription() const override;

    // Appends at index == count; a bad index or a missing or adopted node is refused with a log line.
    void insertTab(int index, TabHeader* header, Layout* container);
    void removeTab(int index);
    size_t getTabCount() const { return _tabItems.size(); }
    // Null for an index outside the tabs.
    TabHeader* getTabHeader(int index) const;
    Layout* getTabContainer(int index) const;

    // Calls back after every selection, also one that changes nothing.
    void setSelectTab(int index);
    void setSelectTab(TabHeader* tabHeader);
    int getSelectedTabIndex() const;
    int indexOfTabHeader(const TabHeader* tabCell) const;
    void setTabChangedEventListener(const ccTabControlCallback& callback) { _tabChangedCallback = callback; }

    // Truncated to whole points; the headers keep their own sizes.
    void setHeaderWidth(float headerWidth);
    float getHeaderWidth() const { return static_cast<float>(_headerWidth); }
    void setHeaderHeight(float headerHeight);
    int getHeaderHeight() const { return _headerHeight; }
    void setHeaderDockPlace(Dock dockPlace);
    Dock getHeaderDockPlace() const { return _headerDockPlace; }
    // The selected header is scaled by 1 + zoom.
    void setHeaderSelectedZoom(float zoom);
    float getHeaderSelectedZoom() const { return _currentHeaderZoom; }
    // True: every header takes the fixed header size instead of its image's.
    void ignoreHeadersTextureSize(bool ignore);
    bool isIgnoreHeadersTextureSize() const { return _ignoreHeaderTextureSize; }

    TabControl();

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    struct CellContainer
    {
        TabHeader* header = nullptr;
        Layout* container = nullptr;
    };

    void initAfterInsert(int index);
    void initTabHeadersPos(int startIndex);
    void initContainers();
    void dispatchSelectedTabChanged(int tabIndex, TabHeader::EventType eventType);
    void activeTabItem(CellContainer* item);
    void deactiveTabItem(CellContainer* item);
    Vec2 getHeaderAnchorWithDock() const;
    void fitHeaderToSize(TabHeader* header);

    ccTabControlCallback _tabChangedCallback;
    CellContainer* _selectedItem = nullptr;
    int _headerHeight = 20;
    int _headerWidth = 50;
    Dock _headerDockPlace = Dock::TOP;
    Vec2 _containerPosition;
    Size _containerSize;
    float _currentHeaderZoom = 0.1f;
    bool _ignoreHeaderTextureSize = true;
    std::vector<std::unique_ptr<CellContainer>> _tabItems;
};

} // namespace ui
} // namespace tessera
