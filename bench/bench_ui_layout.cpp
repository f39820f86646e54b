// The layout pass: doLayout of a VBox of 1,000 widgets, and of a RelativeBox
// of 1,000 widgets each aligned below the previous one, against a bare loop
// setting the same 1,000 positions on widgets of its own. Each pass moves
// every widget (the top margin of the widget the others hang from alternates
// between two values, and the bare loop alternates between the two resulting
// position sets). Also the reverse
// chain (each widget below the next one in list order), which needs one pass
// per widget. Prints microseconds per pass and the ratios (targets: VBox
// <= 2x, RelativeBox <= 3x); exits 1 when a pass places a widget elsewhere
// than the bare loop does. `bench_ui_layout N [vbox|relative|reverse]`
// repeats only that pass N times (for a profiler).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "ui/Boxes.h"

using namespace tessera;
using namespace tessera::ui;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidgets = 1000;
constexpr int kPasses = 200;
constexpr int kRounds = 7;
constexpr float kHeight = 20000.0f;
constexpr float kTopMargins[2] = {0.0f, 100.0f};

bool s_failed = false;

Widget* makeWidget()
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(100.0f, 20.0f));
    return widget;
}

enum class Chain
{
    FORWARD,
    REVERSE
};

Layout* makeVBox()
{
    VBox* box = VBox::create(Size(400, kHeight));
    box->retain();
    for (int i = 0; i < kWidgets; ++i)
        box->addChild(makeWidget());
    return box;
}

Layout* makeRelativeBox(Chain chain)
{
    RelativeBox* box = RelativeBox::create(Size(400, kHeight));
    box->retain();
    for (int i = 0; i < kWidgets; ++i)
    {
        Widget* widget = makeWidget();
        box->addChild(widget);
        auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
        parameter->setRelativeName("w" + std::to_string(i));
        const int reference = chain == Chain::FORWARD ? i - 1 : i + 1;
        if (reference < 0 || reference >= kWidgets)
        {
            parameter->setAlign(RelativeLayoutParameter::RelativeAlign::PARENT_TOP_LEFT);
            continue;
        }
        parameter->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_LEFTALIGN);
        parameter->setRelativeToWidgetName("w" + std::to_string(reference));
    }
    return box;
}

// The widget the others hang from: the first, or the last of the reverse chain.
Widget* topOf(Layout* box, Chain chain = Chain::FORWARD)
{
    const Vector<Node*>& children = box->getChildren();
    return static_cast<Widget*>(chain == Chain::FORWARD ? children.front() : children.back());
}

void setTopMargin(Widget* top, int p) { top->getLayoutParameter()->setMargin(Margin(0, kTopMargins[p % 2], 0, 0)); }

// The positions a layout gives its children at each of the two margins.
std::vector<std::vector<Vec2>> positionsOf(Layout* box, Widget* top)
{
    std::vector<std::vector<Vec2>> sets(2);
    for (int h = 0; h < 2; ++h)
    {
        setTopMargin(top, h);
        box->forceDoLayout();
        for (Node* child : box->getChildren())
            sets[h].push_back(child->getPosition());
    }
    return sets;
}

void checkSame(const char* name, Layout* box, const std::vector<std::vector<Vec2>>& expected, int h)
{
    size_t i = 0;
    for (Node* child : box->getChildren())
    {
        if (!(child->getPosition() == expected[h][i]))
        {
            std::printf("bench_ui_layout: %s placed widget %zu at (%g, %g), expected (%g, %g)\n", name, i,
                        child->getPosition().x, child->getPosition().y, expected[h][i].x, expected[h][i].y);
            s_failed = true;
            return;
        }
        ++i;
    }
}

// Best microseconds per pass over the rounds.
template <typename Pass> double microsecondsPerPass(Pass&& pass)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round)
    {
        const auto start = Clock::now();
        for (int p = 0; p < kPasses; ++p)
            pass(p);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kPasses;
        best = us < best ? us : best;
    }
    return best;
}

double layoutPass(Layout* box, Widget* top)
{
    return microsecondsPerPass([box, top](int p) {
        setTopMargin(top, p);
        box->forceDoLayout();
        PoolManager::getInstance()->getCurrentPool()->clear();
    });
}

// The baseline: widgets of its own, set to the same positions.
double barePass(const std::vector<std::vector<Vec2>>& positions)
{
    std::vector<Widget*> widgets;
    for (int i = 0; i < kWidgets; ++i)
    {
        Widget* widget = makeWidget();
        widget->retain();
        widgets.push_back(widget);
    }
    const double us = microsecondsPerPass([&](int p) {
        const std::vector<Vec2>& set = positions[p % 2];
        for (int i = 0; i < kWidgets; ++i)
            widgets[i]->setPosition(set[i]);
    });
    for (Widget* widget : widgets)
        widget->release();
    return us;
}

} // namespace

int main(int argc, char** argv)
{
    Director::getInstance();
    if (argc > 1)
    {
        const std::string kind = argc > 2 ? argv[2] : "vbox";
        const Chain chain = kind == "reverse" ? Chain::REVERSE : Chain::FORWARD;
        Layout* box = kind == "vbox" ? makeVBox() : makeRelativeBox(chain);
        Widget* top = topOf(box, chain);
        const int passes = std::atoi(argv[1]);
        for (int p = 0; p < passes; ++p)
        {
            setTopMargin(top, p);
            box->forceDoLayout();
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        box->release();
        return 0;
    }

    Layout* vbox = makeVBox();
    Layout* forward = makeRelativeBox(Chain::FORWARD);
    Layout* reverse = makeRelativeBox(Chain::REVERSE);
    PoolManager::getInstance()->getCurrentPool()->clear();

    Widget* vboxTop = topOf(vbox);
    Widget* forwardTop = topOf(forward);
    Widget* reverseTop = topOf(reverse, Chain::REVERSE);
    const auto vboxPositions = positionsOf(vbox, vboxTop);
    const auto forwardPositions = positionsOf(forward, forwardTop);
    const auto reversePositions = positionsOf(reverse, reverseTop);
    // The reverse chain ends where the forward one does, read bottom up.
    for (int i = 0; i < kWidgets && !s_failed; ++i)
    {
        if (!(reversePositions[0][i] == forwardPositions[0][kWidgets - 1 - i]))
        {
            std::printf("bench_ui_layout: the reverse chain placed widget %d elsewhere\n", i);
            s_failed = true;
        }
    }

    std::printf("bench_ui_layout: %d widgets, %d passes per round, best of %d rounds\n", kWidgets, kPasses, kRounds);
    const double bareVBox = barePass(vboxPositions);
    const double vboxUs = layoutPass(vbox, vboxTop);
    checkSame("VBox", vbox, vboxPositions, (kPasses - 1) % 2);
    const double bareRelative = barePass(forwardPositions);
    const double forwardUs = layoutPass(forward, forwardTop);
    checkSame("RelativeBox", forward, forwardPositions, (kPasses - 1) % 2);
    const double reverseUs = layoutPass(reverse, reverseTop);
    checkSame("RelativeBox reverse chain", reverse, reversePositions, (kPasses - 1) % 2);

    std::printf("  bare loop (VBox positions):     %9.2f us per pass\n", bareVBox);
    std::printf("  VBox doLayout:                  %9.2f us per pass  ratio %.2f (target <= 2)\n", vboxUs,
                vboxUs / bareVBox);
    std::printf("  bare loop (relative positions): %9.2f us per pass\n", bareRelative);
    std::printf("  RelativeBox doLayout:           %9.2f us per pass  ratio %.2f (target <= 3)\n", forwardUs,
                forwardUs / bareRelative);
    std::printf("  RelativeBox, reverse chain:     %9.2f us per pass  ratio %.2f (one pass per widget)\n", reverseUs,
                reverseUs / bareRelative);

    vbox->release();
    forward->release();
    reverse->release();
    return s_failed ? 1 : 0;
}
