/*
 * Tests the hierarchy draw manager, which regroups the draws of list items so that the same child
 * part of every item is issued together: all backgrounds, then all icons, then all labels. A pass
 * is requested with runHierarchyWith for a root and its item nodes. It runs during the root's next
 * visit and is active from the request until that visit ends. It then reports through its OnEnd
 * callback whether the items were drawn as they stand (true) or regrouped (false). JournalNode
 * names record draw order. makeLists and regroup feed hand-built callback lists straight to
 * drawHierarchyOfSibling to test the regrouping step alone, including sync steps that receive a
 * position and a count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "SceneTestSupport.h"
#include "core/Director.h"
#include "scene/ProtectedNode.h"
#include "scene/QWHierarchyDraw.h"

using namespace tessera;
using namespace scene_test;

namespace {

Renderer* renderer() { return Director::getInstance()->getRenderer(); }

// Visits from the identity transform with no flags, as a scene root would.
void visitRoot(Node* root) { root->visit(renderer(), Mat4::IDENTITY, 0); }

// An item node whose children are named draws.
Node* item(const std::string& prefix, const std::vector<std::string>& parts, std::vector<std::string>* journal)
{
    Node* node = Node::create();
    for (const std::string& part : parts)
        node->addChild(JournalNode::create(prefix + part, journal));
    return node;
}

// The outcome of one list pass.
struct Pass
{
    std::vector<std::string> journal;
    std::vector<bool> ends;
    HierarchyDrawManager::OnEnd onEnd()
    {
        // Each end call appends its raw flag, so a pass that ran leaves exactly one entry.
        return [this](bool raw) { ends.push_back(raw); };
    }
};

// Starts a pass for `root` (with `items`) in its own visit, as a list view does.
class ListStarter : public Node
{
public:
    static ListStarter* create(ProtectedNode* root, int hint, Pass* pass)
    {
        auto* node = new ListStarter();
        node->_root = root;
        node->_hint = hint;
        node->_pass = pass;
        node->autorelease();
        // The starter takes root as its child, so visiting the starter requests the pass and then
        // draws the list.
        node->addChild(root);
        return node;
    }
    void visit(Renderer* r, const Mat4& transform, uint32_t flags) override
    {
        // Items are copied from the root's children at visit time, so the pass sees the children
        // as they are then.
        std::vector<Node*> items(_root->getChildren().begin(), _root->getChildren().end());
        // Requested from inside an outer pass's visit, which is how nested lists reach the
        // manager.
        HierarchyDrawManager::getInstance()->runHierarchyWith(r, _hint, _root, items, _pass->onEnd());
        Node::visit(r, transform, flags);
    }

private:
    ProtectedNode* _root = nullptr;
    int _hint = 0;
    Pass* _pass = nullptr;
};

// Lists of recorded items for the regrouping step alone: "name" is a plain
// draw noted as name, "name:type" a sync step noted as name(a,b).
std::vector<std::vector<HierarchyDrawItem*>> makeLists(const std::vector<std::vector<std::string>>& specs,
                                                       std::vector<std::string>* journal)
{
    std::vector<std::vector<HierarchyDrawItem*>> lists;
    for (const auto& spec : specs)
    {
        lists.emplace_back();
        for (const std::string& entry : spec)
        {
            // A spec without ':' gives npos, and substr(0, npos) keeps the whole string as the
            // name.
            const size_t colon = entry.find(':');
            const std::string name = entry.substr(0, colon);
            if (colon == std::string::npos)
            {
                lists.back().push_back(
                    HierarchyDrawItem::createCallback([=](int, int) { journal->push_back(name); }, SYNC_DRAW_PLAIN));
            }
            else
            {
                // The number after ':' is the sync type given to the item, and the journal shows
                // the two arguments it is called with.
                const int type = std::stoi(entry.substr(colon + 1));
                lists.back().push_back(HierarchyDrawItem::createCallback(
                    [=](int a, int b) {
                        journal->push_back(name + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
                    },
                    type));
            }
        }
    }
    return lists;
}

std::vector<std::string> regroup(const std::vector<std::vector<std::string>>& specs)
{
    std::vector<std::string> journal;
    auto lists = makeLists(specs, &journal);
    // drawHierarchyOfSibling takes one list pointer per sibling item.
    std::vector<std::vector<HierarchyDrawItem*>*> pointers;
    for (auto& list : lists)
        pointers.push_back(&list);
    HierarchyDrawManager::drawHierarchyOfSibling(renderer(), pointers);
    return journal;
}

} // namespace

TEST(HierarchyDraw, ItemsAreIssuedPartByPart)
{
    Pass pass;
    std::vector<std::string>& journal = pass.journal;
    ProtectedNode* root = ProtectedNode::create();
    // Z order -1 puts before ahead of the items, and after is added last, so both stay outside the
    // regrouped run.
    root->addChild(JournalNode::create("before", &journal), -1);
    std::vector<Node*> items;
    for (const char* name : {"1", "2", "3"})
    {
        items.push_back(item(name, {"bg", "icon", "label"}, &journal));
        root->addChild(items.back());
    }
    root->addChild(JournalNode::create("after", &journal));
    // Hint 1 regroups the three items by part.
    HierarchyDrawManager::getInstance()->runHierarchyWith(renderer(), 1, root, items, pass.onEnd());
    EXPECT_TRUE(HierarchyDrawManager::isActive());
    visitRoot(root);
    EXPECT_FALSE(HierarchyDrawManager::isActive());
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "1bg", "2bg", "3bg", "1icon", "2icon", "3icon", "1label",
                                                 "2label", "3label", "after"}));
    // false means the items were regrouped rather than drawn raw.
    EXPECT_EQ(pass.ends, std::vector<bool>{false});
    drainPool();
}

TEST(HierarchyDraw, FewItemsOrFewDrawsGoOutRaw)
{
    struct Case
    {
        const char* label;
        std::vector<std::vector<std::string>> items;
        std::vector<std::string> expected;
    };
    // Both cases leave fewer than two items that draw, so the manager draws them as is and reports
    // true.
    const Case cases[] = {
        {"one item", {{"a", "b"}}, {"1a", "1b"}},
        {"only one item draws", {{"a", "b"}, {}, {}}, {"1a", "1b"}},
    };
    for (const Case& test : cases)
    {
        Pass pass;
        ProtectedNode* root = ProtectedNode::create();
        std::vector<Node*> items;
        int index = 1;
        for (const auto& parts : test.items)
        {
            // Items with no parts are hidden so they draw nothing, which leaves one drawing item.
            Node* node = parts.empty() ? Node::create() : item(std::to_string(index), parts, &pass.journal);
            if (parts.empty())
                node->setVisible(false); // draws nothing at all
            items.push_back(node);
            root->addChild(node);
            ++index;
        }
        HierarchyDrawManager::getInstance()->runHierarchyWith(renderer(), 1, root, items, pass.onEnd());
        visitRoot(root);
        EXPECT_EQ(pass.journal, test.expected) << test.label;
        EXPECT_EQ(pass.ends, std::vector<bool>{true}) << test.label << ": told it was drawn as is";
    }
    drainPool();
}

TEST(HierarchyDraw, RegroupingAlignsSections)
{
    struct Case
    {
        const char* label;
        std::vector<std::vector<std::string>> lists;
        std::vector<std::string> expected;
    };
    // Sections open at B and close at E. Matching sections of all lists are issued together, each
    // step getting its list's position and the number of lists, e.g. B(0,2) then B(1,2). When only
    // one list has a section the count is 1, and a list with no section follows after the section
    // closes.
    const Case cases[] = {
        {"different lengths", {{"a1", "a2", "a3"}, {"b1"}}, {"a1", "b1", "a2", "a3"}},
        {"clipped sections stay aligned",
         {{"a1", "B:128", "a2", "E:32", "a3"}, {"b1", "B:128", "b2", "E:32", "b3"}},
         {"a1", "b1", "B(0,2)", "B(1,2)", "a2", "b2", "E(0,2)", "E(1,2)", "a3", "b3"}},
        {"a list waits for an open section",
         {{"x1", "x2"}, {"B:128", "b1", "E:32"}},
         {"B(0,1)", "b1", "E(0,1)", "x1", "x2"}},
        {"middle steps",
         {{"B:129", "M:65", "E:33"}, {"B:129", "M:65", "E:33"}},
         {"B(0,2)", "B(1,2)", "M(0,2)", "M(1,2)", "E(0,2)", "E(1,2)"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(regroup(test.lists), test.expected) << test.label;
}

TEST(HierarchyDraw, StepsNoGroupCanReachAreStillDrawnOnce)
{
    // A nested list inside the section of one item only, and a section left open.
    const std::vector<std::vector<std::vector<std::string>>> inputs = {
        {{"B:128", "N:1", "M:64", "E:32"}, {"B:128", "M:64", "E:32"}},
        {{"B:128", "a1"}, {"b1", "b2"}},
        {{"M:64", "a1"}, {"E:34"}},
    };
    for (const auto& lists : inputs)
    {
        // Irregular inputs: an N step in one list only, a section never closed, and a middle step
        // without its begin.
        const std::vector<std::string> journal = regroup(lists);
        size_t total = 0;
        for (const auto& list : lists)
            total += list.size();
        EXPECT_EQ(journal.size(), total) << "every item exactly once";
        // Each list keeps its own order.
        for (const auto& list : lists)
        {
            size_t at = 0;
            for (const std::string& entry : journal)
                if (at < list.size() && entry.rfind(list[at].substr(0, list[at].find(':')), 0) == 0)
                    ++at;
            EXPECT_EQ(at, list.size());
        }
    }
    const std::vector<std::string> first = regroup(inputs[0]);
    // The N step in the first list must not break the alignment of the first B sections.
    EXPECT_EQ(first.front(), "B(0,2)");
    EXPECT_EQ(first[1], "B(1,2)") << "the other sections stay aligned";
}

TEST(HierarchyDraw, NestedListsMergeOrDrawWhole)
{
    // Each outer item holds a head node and a nested list of two items with parts x and y.
    for (int outerHint : {2, 3})
    {
        Pass outer;
        std::vector<Pass> inner(2);
        ProtectedNode* root = ProtectedNode::create();
        std::vector<Node*> outerItems;
        for (int o = 0; o < 2; ++o)
        {
            ProtectedNode* list = ProtectedNode::create();
            for (int i = 0; i < 2; ++i)
                list->addChild(item(std::to_string(o) + std::to_string(i), {"x", "y"}, &outer.journal));
            Node* outerItem = Node::create();
            outerItem->addChild(JournalNode::create(std::to_string(o) + "head", &outer.journal));
            // The nested list asks for its own hint-1 pass while the outer pass visits it.
            outerItem->addChild(ListStarter::create(list, 1, &inner[static_cast<size_t>(o)]));
            root->addChild(outerItem);
            outerItems.push_back(outerItem);
        }
        HierarchyDrawManager::getInstance()->runHierarchyWith(renderer(), outerHint, root, outerItems, outer.onEnd());
        visitRoot(root);
        std::vector<std::string> expected;
        if (outerHint == 2)
            // Hint 1 inside hint 2: the nested lists of all outer items are regrouped together.
            expected = {"0head", "1head", "00x", "01x", "10x", "11x", "00y", "01y", "10y", "11y"};
        else
            // Otherwise each nested list is drawn whole where it stands.
            expected = {"0head", "1head", "00x", "01x", "00y", "01y", "10x", "11x", "10y", "11y"};
        EXPECT_EQ(outer.journal, expected) << "outer hint " << outerHint;
        // The outer pass and both inner passes all report that they regrouped.
        EXPECT_EQ(outer.ends, std::vector<bool>{false});
        EXPECT_EQ(inner[0].ends, std::vector<bool>{false});
        EXPECT_EQ(inner[1].ends, std::vector<bool>{false});
        EXPECT_FALSE(HierarchyDrawManager::isActive());
    }
    drainPool();
}

TEST(HierarchyDraw, PendingRequestsAreKeptOnceAndCancelledWithTheirRoot)
{
    Pass first;
    Pass second;
    HierarchyDrawManager* manager = HierarchyDrawManager::getInstance();
    Node* root = Node::create();
    root->retain();
    // Two requests for the same root come before its visit. Only the first is kept, the second is
    // logged, and the second never calls back.
    const std::string out = captureLog([&] {
        manager->runHierarchyWith(renderer(), 1, root, {}, first.onEnd());
        manager->runHierarchyWith(renderer(), 1, root, {}, second.onEnd());
    });
    EXPECT_EQ(out, "hierarchy not begin\n");
    visitRoot(root);
    // The items list is empty, so the pass draws as is and reports true.
    EXPECT_EQ(first.ends, std::vector<bool>{true}) << "the first request ran";
    EXPECT_TRUE(second.ends.empty());

    // A root destroyed before its visit drops the request; nothing calls back.
    manager->runHierarchyWith(renderer(), 1, root, {}, second.onEnd());
    root->release();
    drainPool();
    EXPECT_FALSE(HierarchyDrawManager::isActive());
    EXPECT_TRUE(second.ends.empty());
    Pass third;
    // No log for a null root shows that the manager holds no request left from the destroyed root.
    const std::string later = captureLog([&] { manager->runHierarchyWith(renderer(), 1, nullptr, {}, third.onEnd()); });
    EXPECT_EQ(later, "") << "no request is left pending";
    // Passing null to onNodeDestroyed must leave the manager inactive.
    manager->onNodeDestroyed(nullptr);
    EXPECT_FALSE(HierarchyDrawManager::isActive());
}
