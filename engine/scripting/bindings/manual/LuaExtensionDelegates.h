#pragma once

#include <sys/types.h>

#include <functional>

#include "core/Ref.h"
#include "extension/ScrollView.h"
#include "extension/TableView.h"
#include "scripting/lua/ScriptHandlerMgr.h"

struct lua_State;

namespace tessera {

// The scroll view's script delegate: each call looks its handler up on the
// view it is given (kinds 21 and 22) and calls it with "". Held by the view's
// user object.
class LuaScrollViewDelegate : public Ref, public extension::ScrollViewDelegate
{
public:
    void scrollViewDidScroll(extension::ScrollView* view) override;
    void scrollViewDidZoom(extension::ScrollView* view) override;

private:
    void notify(extension::ScrollView* view, ScriptHandlerMgr::HandlerType kind);
};

// The table view's script delegate (kinds 21 to 26): the view, and the cell
// for the cell events. Held by the view's user object.
class LUA_TableViewDelegate : public Ref, public extension::TableViewDelegate
{
public:
    void scrollViewDidScroll(extension::ScrollView* view) override;
    void scrollViewDidZoom(extension::ScrollView* view) override;
    void tableCellTouched(extension::TableView* table, extension::TableViewCell* cell) override;
    void tableCellHighlight(extension::TableView* table, extension::TableViewCell* cell) override;
    void tableCellUnhighlight(extension::TableView* table, extension::TableViewCell* cell) override;
    void tableCellWillRecycle(extension::TableView* table, extension::TableViewCell* cell) override;

private:
    void notify(extension::ScrollView* view, extension::TableViewCell* cell, ScriptHandlerMgr::HandlerType kind);
};

// The table view's script data source (kinds 27 to 29). Without a handler, or
// when the function fails, the answers are a zero size, no cell and 0 cells.
class LUA_TableViewDataSource : public Ref, public extension::TableViewDataSource
{
public:
    Size tableCellSizeForIndex(extension::TableView* table, ssize_t idx) override;
    extension::TableViewCell* tableCellAtIndex(extension::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(extension::TableView* table) override;

private:
    void ask(extension::TableView* table, ssize_t idx, ScriptHandlerMgr::HandlerType kind, int results,
             const std::function<void(lua_State*, int)>& read);
};

} // namespace tessera
