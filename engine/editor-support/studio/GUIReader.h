#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include <rapidjson/fwd.h>

#include "core/ObjectFactory.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "core/math/Geometry.h"

namespace tessera {
namespace ui {
class Widget;
}
} // namespace tessera

namespace studio {

class CocoLoader;
class CocoWalkLimit;
class WidgetReaderProtocol;
struct stExpCocoNode;

// The callback a custom widget class registers: class name, the widget, its parsed "customProperty".
typedef void (tessera::Ref::*SEL_ParseEvent)(const std::string&, tessera::Ref*, const rapidjson::Value&);
#define parseselector(_SELECTOR) static_cast<studio::SEL_ParseEvent>(&_SELECTOR)

// Loads the older editor's UI files, as JSON or as their compact binary export, into a widget
// tree. Keeps the folder of the file being read, which the widget readers put before image names.
class GUIReader : public tessera::Ref
{
public:
    typedef std::map<std::string, SEL_ParseEvent> ParseCallBackMap;
    typedef std::map<std::string, tessera::Ref*> ParseObjectMap;

    static GUIReader* getInstance();
    // Called while a load runs (from a custom widget's callback, say), it only marks the shared
    // reader: the load still uses it, and it goes when the outermost load returns.
    static void destroyInstance();

    // Held for the length of a load that uses the shared reader. Main thread only.
    class LoadScope
    {
    public:
        LoadScope();
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;
    };

    GUIReader();
    ~GUIReader() override;

    // Null for a file that cannot be read, does not parse, or builds no widget.
    tessera::ui::Widget* widgetFromJsonFile(const char* fileName);
    tessera::ui::Widget* widgetFromBinaryFile(const char* fileName);

    // "a.b.c.d" as a·1000 + b·100 + c·10 + d; 0 for texts shorter than 7 characters. Parts and
    // the result are clamped to the int range.
    int getVersionInteger(const char* str);

    void storeFileDesignSize(const char* fileName, const tessera::Size& size);
    // Zero when the file was never loaded.
    tessera::Size getFileDesignSize(const char* fileName) const;
    const tessera::ValueMap& getFileDesignSizes() const { return _fileDesignSizes; }

    void setFilePath(const std::string& strFilePath) { _filePath = strFilePath; }
    const std::string& getFilePath() const { return _filePath; }

    // A custom widget class: `ins` creates its widgets (the latest registration of a name is the
    // one used), and `callBack` on `object` receives each widget's parsed "customProperty".
    void registerTypeAndCallBack(const std::string& classType, tessera::ObjectFactory::Instance ins,
                                 tessera::Ref* object, SEL_ParseEvent callBack);
    void registerTypeAndCallBack(const std::string& classType, const tessera::ObjectFactory::InstanceFunc& ins,
                                 tessera::Ref* object, SEL_ParseEvent callBack);

    ParseCallBackMap* getCustomCallbackMap() { return &_mapParseSelector; }
    ParseObjectMap* getCustomObjectMap() { return &_mapObject; }

    // Each ".png" name of a JSON text, in file order and as often as it occurs: from the last '"'
    // before the hit (the start of the text when there is none) through "png". Stops at a NUL.
    static void scanImageNames(const char* text, size_t length, const std::function<void(const std::string&)>& found);

private:
    tessera::Ref* createCustomWidget(const std::string& classType);

    std::string _filePath;
    tessera::ValueMap _fileDesignSizes;
    ParseCallBackMap _mapParseSelector;
    ParseObjectMap _mapObject;
    std::map<std::string, tessera::ObjectFactory::InstanceFunc> _customCreators;
};

// Builds the widget tree of one UI file; made per file and deleted after it.
class WidgetPropertiesReader : public tessera::Ref
{
public:
    ~WidgetPropertiesReader() override = default;

    virtual tessera::ui::Widget* createWidget(const rapidjson::Value& dic, const char* fullPath,
                                              const char* fileName) = 0;
    virtual tessera::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& dic) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, tessera::ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, tessera::ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;
    virtual tessera::ui::Widget* createWidgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* pCocoNode,
                                                        const char* fileName) = 0;
    virtual tessera::ui::Widget* widgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* pCocoNode) = 0;
    virtual void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, tessera::ui::Widget* widget,
                                                CocoLoader* cocoLoader, stExpCocoNode* pCocoNode) = 0;

    // Older class names to widget classes ("Panel" gives "Layout"); others unchanged.
    static std::string getGUIClassName(const std::string& name);
    // getGUIClassName followed by "Reader".
    static std::string getWidgetReaderClassName(const std::string& classname);
    // By the widget's most specific class; "WidgetReader" for any other widget, "" for null.
    static std::string getWidgetReaderClassName(tessera::ui::Widget* widget);
    static tessera::ui::Widget* createGUI(const std::string& classname);
    static WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& classname);
    static void setAnchorPointForWidget(tessera::ui::Widget* widget, const rapidjson::Value& options);

protected:
    // The file-level steps of a JSON file: sheets, design size, tree, actions.
    tessera::ui::Widget* createWidgetFromDocument(const rapidjson::Value& dic, const char* fullPath,
                                                  const char* fileName);
    // Stores the design size read (the window size when either side is not positive).
    static void storeDesignSize(const char* fileName, float width, float height);
    // A root layout of zero size takes the size the file gave.
    static void sizeEmptyRoot(tessera::ui::Widget* widget, float width, float height);
    // The folder followed by an image name, or the name alone for a sprite frame.
    std::string imagePath(const char* name, bool spriteFrame) const;

    std::string _filePath;
};

// Files up to version 0.2.4.9: JSON only, with the early class names and keys.
class WidgetPropertiesReader0250 : public WidgetPropertiesReader
{
public:
    tessera::ui::Widget* createWidget(const rapidjson::Value& dic, const char* fullPath, const char* fileName) override;
    tessera::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& dic) override;

    // Not part of this version: they do nothing, or build nothing.
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, tessera::ui::Widget*,
                                                const rapidjson::Value&) override
    {}
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, tessera::ui::Widget*,
                                                      const rapidjson::Value&) override
    {}
    tessera::ui::Widget* createWidgetFromBinary(CocoLoader*, stExpCocoNode*, const char*) override { return nullptr; }
    tessera::ui::Widget* widgetFromBinary(CocoLoader*, stExpCocoNode*) override { return nullptr; }
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol*, tessera::ui::Widget*, CocoLoader*,
                                        stExpCocoNode*) override
    {}

    virtual void setPropsForWidgetFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorPropsForWidgetFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options);
};

// Files from version 0.2.5.0 on, JSON and compact: widgets and readers by class name.
class WidgetPropertiesReader0300 : public WidgetPropertiesReader
{
public:
    tessera::ui::Widget* createWidget(const rapidjson::Value& dic, const char* fullPath, const char* fileName) override;
    tessera::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& dic) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, tessera::ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    // Calls the callback registered with the GUI reader for the class, when there is one.
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, tessera::ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;

    tessera::ui::Widget* createWidgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* pCocoNode,
                                                const char* fileName) override;
    // Child offsets of a compact file may loop: the walk stops at the shared depth cap.
    tessera::ui::Widget* widgetFromBinary(CocoLoader* cocoLoader, stExpCocoNode* pCocoNode) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, tessera::ui::Widget* widget,
                                        CocoLoader* cocoLoader, stExpCocoNode* pCocoNode) override;
    virtual void setPropsForAllCustomWidgetFromBinary(const std::string&, tessera::ui::Widget*, CocoLoader*,
                                                      stExpCocoNode*)
    {}

    // Common properties through the reader of the widget's class, then the custom callback with
    // `customText` parsed (an empty document when it does not parse). False: nothing to apply with.
    // Also the road of custom widgets in the scene loader's JSON node files.
    bool setCustomWidgetProps(const std::string& classname, tessera::ui::Widget* widget,
                              const std::function<void(WidgetReaderProtocol*)>& applyCommon, const char* customText);

private:
    tessera::ui::Widget* widgetFromBinaryNode(CocoLoader* cocoLoader, stExpCocoNode* pCocoNode, CocoWalkLimit& limit,
                                              int depth);
    // A built child into its parent: a page, a list item, or a child placed by the parent's anchor.
    static void attachChild(tessera::ui::Widget* widget, tessera::ui::Widget* child);
};

} // namespace studio
