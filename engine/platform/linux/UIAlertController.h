#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/UIView.h"

namespace tessera {

class UIAlertController;

// One button of an alert.
class UIAlertAction
{
public:
    enum class Style
    {
        Default,
        Cancel,
        Destructive,
    };
    static UIAlertAction actionWithTitle(const std::string& title, Style style, std::function<void()> handler)
    {
        return UIAlertAction(title, style, std::move(handler));
    }
    const std::string& title() const { return _title; }
    Style style() const { return _style; }

private:
    friend class UIAlertController;
    UIAlertAction(std::string title, Style style, std::function<void()> handler)
        : _title(std::move(title)), _style(style), _handler(std::move(handler))
    {}
    std::string _title;
    Style _style;
    std::function<void()> _handler;
};

// Stand-in for the system alert: a panel with the title, the message and one
// row of buttons, centred on the GL view above every other native view while
// presented. A tap on a button dismisses the alert, then runs the button's handler.
class UIAlertController
{
public:
    enum class Style
    {
        ActionSheet,
        Alert,
    };
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(const std::string& title,
                                                                       const std::string& message, Style style);
    ~UIAlertController();

    void addAction(UIAlertAction action);
    const std::string& title() const { return _title; }
    const std::string& message() const { return _message; }
    Style preferredStyle() const { return _style; }
    const std::vector<UIAlertAction>& actions() const { return _actions; }
    bool isPresented() const;
    // The panel on the GL view (null while not presented).
    UIView* view() const;

    // Runs the button's handler as a tap would.
    void pressActionAtIndex(size_t index);
    void dismissViewControllerAnimated(bool animated);

private:
    friend class UIViewController;
    class PanelView;
    UIAlertController() = default;
    void show();

    std::string _title;
    std::string _message;
    Style _style = Style::Alert;
    std::vector<UIAlertAction> _actions;
    std::unique_ptr<PanelView> _panel;
};

// Stand-in for the key window's root view controller: presents alerts.
class UIViewController
{
public:
    static UIViewController* rootViewController();
    void presentViewController(const std::shared_ptr<UIAlertController>& alert, bool animated);
    // The topmost presented alert, or null.
    UIAlertController* presentedViewController() const;

private:
    friend class UIAlertController;
    void dismiss(UIAlertController* alert);
    std::vector<std::shared_ptr<UIAlertController>> _presented;
};

} // namespace tessera
