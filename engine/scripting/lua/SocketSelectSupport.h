#pragma once

#include <sys/select.h>

struct lua_State;

// LuaSocket's timeout record and descriptor wait, exported by its core archive
// (lua-socket-dev installs no header for them).
extern "C" {
typedef struct t_timeout_
{
    double block; // seconds one wait may take; negative: no limit
    double total; // seconds the whole operation may take; negative: no limit
    double start; // when the operation started
} t_timeout;
typedef t_timeout* p_timeout;

void timeout_init(p_timeout tm, double block, double total);
p_timeout timeout_markstart(p_timeout tm);
// select(2) over the sets up to n with the record's time left, retried when
// interrupted: the ready count, 0 on timeout, negative on failure.
int socket_select(int n, fd_set* rfds, fd_set* wfds, fd_set* efds, p_timeout tm);
}

namespace tessera {

// The descriptor-set work LuaSocket's own select does on socket lists, for
// waits that run elsewhere. A socket list is an array of objects with a
// method getfd (and optionally dirty), read from 1 to the first nil.
namespace socketset {

// Adds the descriptor of every socket of the list at listIndex (nil: none) to
// the set, raises *highest, and records index[descriptor] = socket in the
// table at indexTable. Raises the argument error "descriptor too large for set
// size" for a descriptor of FD_SETSIZE or more, and Lua's type error for a list
// that is neither nil nor a table.
void collectDescriptors(lua_State* L, int listIndex, int indexTable, fd_set* set, int* highest);

// Appends (from 1) to the table at resultTable every socket of the list that
// already holds buffered data (its dirty method says so), taking its
// descriptor out of the set; returns how many.
int takeBufferedSockets(lua_State* L, int listIndex, int resultTable, fd_set* set);

// Appends to the table at resultTable, after its first `start` entries, the
// socket recorded in the index table for every descriptor below limit that is
// still in the set, in increasing descriptor order.
void appendReadySockets(lua_State* L, int resultTable, int start, int indexTable, const fd_set* set, int limit);

// Pushes a new table holding [i] = v and [v] = i for every entry of the array
// at arrayIndex, 1 to the first nil.
void pushAssociative(lua_State* L, int arrayIndex);

} // namespace socketset

} // namespace tessera
