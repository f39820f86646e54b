/*
 * Declares the container widget, together with the small interface a layout manager uses to read a
 * layout's size and elements and to run its pass. Layout implements that interface itself and
 * hands out only its plain children, so its protected background renderers are never arranged. Its
 * state splits into background settings, which are kept even while no renderer exists; clipping
 * state, with the commands queued each frame; and flags for lazy layout and focus passing.
 */
#pragma once

#include <functional>
#include <string>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "ui/Widget.h"

namespace tessera {

class DrawNode;
class LayerColor;
class LayerGradient;
class StencilStateManager;

namespace ui {

class LayoutManager;
class Scale9Sprite;

// What a layout manager sees of the layout it arranges.
class LayoutProtocol
{
public:
    virtual ~LayoutProtocol() = default;
    // Called once per pass; the returned manager arranges the elements.
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

// The container widget: an optional background (colour, gradient, image),
// clipping of its children to its rectangle (stencil or scissor), a lazy
// layout pass by its layout type, and the pad-focus rules between children.
class Layout : public Widget, public LayoutProtocol
{
public:
    // ABSOLUTE leaves children where they were placed. The other types each pick a manager and the
    // layout parameter kind every child gets.
    enum class Type
    {
        ABSOLUTE,
        VERTICAL,
        HORIZONTAL,
        RELATIVE
    };
    // STENCIL draws the content rectangle through the layout's full transform. SCISSOR uses a
    // world rectangle built only from the transform's scale terms.
    enum class ClippingType
    {
        STENCIL,
        SCISSOR
    };
    // Chooses which of the two colour layers exists; at most one exists at a time.
    enum class BackGroundColorType
    {
        NONE,
        SOLID,
        GRADIENT
    };

    static Layout* create();
    static Ref* createInstance();

    ~Layout() override;
    std::string getDescription() const override;
    void setGlobalZOrder(float globalZOrder) override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    bool init() override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    virtual void setClippingEnabled(bool enabled);
    bool isClippingEnabled() const override { return _clippingEnabled; }
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    // Lays out now.
    virtual void forceDoLayout();
    // Lays out at the next visit.
    virtual void requestDoLayout();
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return _contentSize; }
    // Only the plain children list is returned, so the background renderers held as protected
    // children are not laid out.
    const Vector<Node*>& getLayoutElements() const override { return _children; }

    // Background image, drawn over the colour and under the children.
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void removeBackGroundImage();
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    ResourceData getRenderFile() const;

    // Background colour: none, one colour, or a gradient along a vector.
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _color; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _startColor; }
    const Color3B& getBackGroundEndColor() const { return _endColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // Clipping. The scissor rectangle is in world points, cut by every
    // enclosing clipping layout's.
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // Not const, because it recomputes and caches the rect when it is dirty.
    const Rect& getClippingRect();

    // Focus among the children.
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }

    // Picks the index of the child that takes the focus when the search enters this layout.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    Layout();

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    void supplyTheLayoutParameterLackToChild(Widget* child);
    void addBackGroundImage();
    void setStencilClippingSize();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void beginStencil(Renderer* renderer);
    void afterDrawStencil(Renderer* renderer);
    void endStencil(Renderer* renderer);

    // Focus search.
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    float calculateNearestDistance(Widget* baseWidget);
    float calculateFarthestDistance(Widget* baseWidget);
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Size getLayoutAccumulatedSize() const;
    int findFirstFocusEnabledWidgetIndex();
    Widget* findFirstNonLayoutWidget();
    Widget* getChildWidgetByIndex(ssize_t index) const;
    bool checkFocusEnabledChild() const;
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    // Hands a child's turn to the child: a layout is entered, a widget focused.
    Widget* takeChild(FocusDirection direction, Widget* current, Widget* child);
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;

    bool _backGroundScale9Enabled = false;
    // Protected child at z -1; null until an image is set or scale9 is toggled.
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    // Natural size of the loaded image; a non-scale9 image is sized to it.
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    // Protected children at z -2; only the one matching _colorType is non-null.
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _color = Color3B::WHITE;
    Color3B _startColor = Color3B::WHITE;
    Color3B _endColor = Color3B::WHITE;
    // Kept even without a gradient layer, and given to each new one.
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    // Shared by the solid and gradient layers.
    uint8_t _cOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    // Exists only while stencil clipping is on; retained by the layout and kept outside the child
    // lists.
    DrawNode* _clippingStencil = nullptr;
    // Saved by the before-scissor callback and restored by the after-scissor callback of the same
    // visit.
    bool _scissorOldState = false;
    Rect _clippingOldRect;
    Rect _clippingRect;
    // The nearest clipping Layout ancestor, looked up again on each recompute.
    Layout* _clippingParent = nullptr;
    // Set by a resize, by entering, and by a dirty parent transform; cleared by getClippingRect.
    bool _clippingRectDirty = true;
    // Owned by the layout; the stencil callbacks hold this pointer.
    StencilStateManager* _stencilStateManager;
    // The renderer receives these commands' addresses, so they live as members for the layout's
    // whole lifetime.
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
    // Starts true so that the first visit lays out.
    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;
};

} // namespace ui
} // namespace tessera
