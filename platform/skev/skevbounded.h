#pragma once
// The functions of the scripts' string and table libraries that loop in C, where the
// interpreter's instruction hook never fires, made to end.
//   - find, match, gmatch and gsub are written again over Lua's pattern language with a step
//     count: every checkInterval steps the matcher calls the interpreter's stop check, so that
//     a backtracking pattern stops at an interrupt like a loop of the script;
//   - rep of empty texts answers at once rather than copying nothing n times;
//   - insert, remove, move, sort and concat of the table library take only tables without a
//     metatable (whose length is what they hold, bounded by the scripts' memory), and move
//     at most maxMoved elements.

extern "C" {
#include <lua.h>
}

namespace kavoro::skevbounded {

// Called every checkInterval steps of a match; it raises a Lua error to stop the match (it
// must not leave by a C++ exception).
using StopCheck = void (*)(lua_State* L);
constexpr unsigned long checkInterval = 10000;
constexpr lua_Integer maxMoved = lua_Integer(1) << 24;

// The function of upvalue 1 called with the arguments on the stack, answering its results: the
// body of a function that wraps another after checking its arguments.
int callOriginal(lua_State* L);

// Replaces those functions of the string table and of the table table at the given indices.
void install(lua_State* L, int stringTable, int tableTable, StopCheck check);

} // namespace kavoro::skevbounded
