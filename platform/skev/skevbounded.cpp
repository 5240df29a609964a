// The bounded library functions of the scripts: Lua's pattern language matched with a step
// count, and the table functions that loop over a table's length.
//
// The functions here are called by Lua and raise their errors with luaL_error, which unwinds
// by longjmp: no frame of this file holds an object with a destructor.

#include "skevbounded.h"

extern "C" {
#include <lauxlib.h>
}

#include <cctype>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace kavoro::skevbounded {
namespace {

// A single pointer for the whole process, set by install and read by step: a later install with
// another check changes it for Lua states set up earlier too. While it is null, matches run
// without a check.
StopCheck stopCheck = nullptr;

constexpr int maxCaptures = 32;
// Both marks stand in a capture's len in place of a length; being negative, they cannot be
// mistaken for one.
constexpr int capUnfinished = -1;
constexpr int capPosition = -2;
// Deepest recursion of the matcher (each item of a pattern may take one level).
constexpr int maxMatchDepth = 200;
constexpr char escape = '%';
// find takes the plain search when its pattern holds none of these. ')' is not among them, so
// find('a)b', 'a)') looks for the text 'a)', while match raises for the same pattern.
constexpr const char* specials = "^$*+?.([%-";

// The state of one library call. Its pointers go into Lua strings, which have to stay on the stack
// or in an upvalue while the match runs. Lua puts a zero after each string, so *srcEnd and *patEnd
// can be read; patEnd, not a zero, tells where the pattern ends.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    const char* patEnd;
    lua_State* L;
    int depth;
    unsigned long steps;
    int level;
    struct {
        const char* init;
        std::ptrdiff_t len;
    } capture[maxCaptures];
};

// One unit of work; every checkInterval of them the stop check runs.
void step(MatchState* ms, unsigned long n = 1) {
    // An n above 1 pays for a memcmp over a long text. The count goes back to 0 rather than down
    // by checkInterval, so a large n runs the check once.
    ms->steps += n;
    if (ms->steps >= checkInterval) {
        ms->steps = 0;
        if (stopCheck) stopCheck(ms->L);
    }
}

// l comes in as the digit's character: '1' becomes 0, while '0' becomes -1 and is refused. A
// capture still open, as in '(a%1)', is refused too; a position capture passes.
int checkCapture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == capUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

// Searches from the newest capture, so a ')' closes the innermost open one: in '(a(b))' the first
// ')' finds capture 1, and the second skips it and finds capture 0.
int captureToClose(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == capUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

const char* classEnd(MatchState* ms, const char* p) {
    switch (*p++) {
    case escape:
        if (p == ms->patEnd) luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^') p++;
        // Takes one character before it looks for ']', so a ']' in first place belongs to the set:
        // '[]]' is complete, while '[]' runs on to the pattern's end and raises.
        do {
            if (p == ms->patEnd) luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == escape && p < ms->patEnd) p++;
        } while (*p != ']');
        return p + 1;
    default: return p;
    }
}

bool matchClass(int c, int cl) {
    bool res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    // Returns past the negation below: '%.' is the character '.', and a capital that names no
    // class, as in '%Z', matches itself.
    default: return cl == c;
    }
    return std::isupper(cl) ? !res : res;
}

// c against the set [...] from p (on '[') to ec (on ']').
bool matchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == escape) {
            p++;
            if (matchClass(c, static_cast<unsigned char>(*p))) return sig;
        } else if (*(p + 1) == '-' && (p + 2 < ec)) {
            // A range: p moves to its last character, and p - 2 is its first. The range has to end
            // before ec, so the '-' of '[b-]' is an ordinary member.
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p)) return sig;
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool singleMatch(MatchState* ms, const char* s, const char* p, const char* ep) {
    if (s >= ms->srcEnd) return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case escape: return matchClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return matchBracketClass(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

// Declared ahead because the helpers below call back into match for the rest of the pattern. A
// null answer means that this way failed, and the caller may try another.
const char* match(MatchState* ms, const char* s, const char* p);

const char* matchBalance(MatchState* ms, const char* s, const char* p) {
    if (p >= ms->patEnd - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (*s != *p) return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    int cont = 1;
    while (++s < ms->srcEnd) {
        step(ms);
        // The closing character is tested first, so '%b||' closes at the second '|'. For '%b()' on
        // '(a(b)c)d' cont goes 1, 2, 1, 0 and the answer points at 'd'.
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

const char* maxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    // Signed, so that the second loop can end at -1, after zero repetitions were tried. For 'a*ab'
    // on 'aaab' i reaches 3, where 'ab' fails against 'b', and then succeeds at 2.
    std::ptrdiff_t i = 0;
    while (singleMatch(ms, s + i, p, ep)) {
        i++;
        step(ms);
    }
    // Tries the longest repetition first, then one fewer each time.
    while (i >= 0) {
        step(ms);
        const char* res = match(ms, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return nullptr;
}

const char* minExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        step(ms);
        const char* res = match(ms, s, ep + 1);
        if (res) return res;
        if (singleMatch(ms, s, p, ep))
            s++;
        else
            return nullptr;
    }
}

// The rest of the pattern is matched inside this call, so that a failure takes the capture back
// before the caller tries another way.
const char* startCapture(MatchState* ms, const char* s, const char* p, int what) {
    if (ms->level >= maxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[ms->level].init = s;
    ms->capture[ms->level].len = what;
    ms->level++;
    const char* res = match(ms, s, p);
    if (!res) ms->level--;
    return res;
}

const char* endCapture(MatchState* ms, const char* s, const char* p) {
    const int l = captureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = match(ms, s, p);
    // Open again for the next try: with '(a-)b' on 'aab' the capture closes with lengths 0, 1 and
    // 2 in turn. Left closed, the second ')' would find no open capture and raise.
    if (!res) ms->capture[l].len = capUnfinished;
    return res;
}

const char* matchCapture(MatchState* ms, const char* s, int l) {
    l = checkCapture(ms, l);
    // A position capture's -2 turns into a huge size here, longer than what is left of the
    // subject, so a reference to it fails before memcmp runs.
    const std::size_t len = std::size_t(ms->capture[l].len);
    step(ms, len / 64 + 1);
    if (std::size_t(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
    return nullptr;
}

// Answers the end of the match of p from s, or null. Plain items go on in the loop; captures and
// repetitions hand the rest of the pattern to a nested match, whose answer is final for this call
// except after a failed '?'. Returns pass through done, which gives the level back.
const char* match(MatchState* ms, const char* s, const char* p) {
    // The 201st nested call raises. A '?' that takes its character costs a level, so 300 of 'a?'
    // on 300 letters are too many.
    if (ms->depth-- == 0) luaL_error(ms->L, "pattern too complex");
    step(ms);
    while (p != ms->patEnd) {
        switch (*p) {
        case '(':
            s = *(p + 1) == ')' ? startCapture(ms, s, p + 2, capPosition) : startCapture(ms, s, p + 1, capUnfinished);
            goto done;
        case ')':
            s = endCapture(ms, s, p + 1);
            goto done;
        case '$':
            if (p + 1 != ms->patEnd) goto plain;
            s = s == ms->srcEnd ? s : nullptr;
            goto done;
        case escape:
            switch (*(p + 1)) {
            case 'b':
                s = matchBalance(ms, s, p + 2);
                if (s) {
                    p += 4;
                    continue;
                }
                goto done;
            case 'f': {
                p += 2;
                if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* ep = classEnd(ms, p);
                // srcInit is the start of the whole subject, not of the search, so a search from
                // position 2 still sees the first character. Both ends count as a zero, which lets
                // '%f[%A]' match after a word that ends the subject.
                const int previous = s == ms->srcInit ? 0 : static_cast<unsigned char>(*(s - 1));
                const int current = s < ms->srcEnd ? static_cast<unsigned char>(*s) : 0;
                if (!matchBracketClass(previous, p, ep - 1) && matchBracketClass(current, p, ep - 1)) {
                    p = ep;
                    continue;
                }
                s = nullptr;
                goto done;
            }
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                s = matchCapture(ms, s, static_cast<unsigned char>(*(p + 1)));
                if (s) {
                    p += 2;
                    continue;
                }
                goto done;
            default: goto plain;
            }
        default:
        plain: {
            const char* ep = classEnd(ms, p);
            if (!singleMatch(ms, s, p, ep)) {
                if (*ep == '*' || *ep == '?' || *ep == '-') {
                    p = ep + 1;
                    continue;
                }
                s = nullptr;
            } else {
                switch (*ep) {
                case '?': {
                    const char* res = match(ms, s + 1, ep + 1);
                    if (res) {
                        s = res;
                    } else {
                        p = ep + 1;
                        continue;
                    }
                    break;
                }
                case '+': s = maxExpand(ms, s + 1, p, ep); break;
                case '*': s = maxExpand(ms, s, p, ep); break;
                case '-': s = minExpand(ms, s, p, ep); break;
                default:
                    // A single item without a repetition stays in this call, so a long literal
                    // pattern uses up no depth.
                    s++;
                    p = ep;
                    continue;
                }
            }
            goto done;
        }
        }
    }
done:
    ms->depth++;
    return s;
}

// The capture i, or the whole match s..e when the pattern has no captures; answers its length
// (capPosition for a position capture) and points *cap at it.
std::ptrdiff_t getCapture(MatchState* ms, int i, const char* s, const char* e, const char** cap) {
    if (i >= ms->level) {
        if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
        *cap = s;
        return e - s;
    }
    const std::ptrdiff_t l = ms->capture[i].len;
    *cap = ms->capture[i].init;
    // A pattern such as '(a' can match with its capture still open; the error comes here, when the
    // captures are read.
    if (l == capUnfinished) luaL_error(ms->L, "unfinished capture");
    // The position is pushed here, so a caller that gets capPosition finds its value on the stack
    // and must not use *cap as a text.
    if (l == capPosition) lua_pushinteger(ms->L, (ms->capture[i].init - ms->srcInit) + 1);
    return l;
}

void pushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    const char* cap;
    const std::ptrdiff_t l = getCapture(ms, i, s, e, &cap);
    if (l != capPosition) lua_pushlstring(ms->L, cap, std::size_t(l));
}

int pushCaptures(MatchState* ms, const char* s, const char* e) {
    const int n = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, n, "too many captures");
    for (int i = 0; i < n; i++) pushOneCapture(ms, i, s, e);
    return n;
}

bool noSpecials(const char* p, std::size_t l) {
    std::size_t upto = 0;
    // strpbrk stops at a zero, hence one search for each piece: in 'a\0.', of length 3, the second
    // piece starts at 2 and its '.' is found.
    do {
        if (std::strpbrk(p + upto, specials)) return false;
        upto += std::strlen(p + upto) + 1; // a pattern may hold zeros
    } while (upto <= l);
    return true;
}

const char* plainFind(MatchState* ms, const char* s1, std::size_t l1, const char* s2, std::size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    const char* init;
    l2--;
    // From here l1 counts the places where s2 can still start: 'o w' in 'hello world' has 11 - 2 =
    // 9 of them. Without this, memcmp could read past the subject.
    l1 = l1 - l2;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        init++;
        step(ms, l2 / 64 + 1);
        if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= std::size_t(init - s1);
        s1 = init;
    }
    return nullptr;
}

void prepState(MatchState* ms, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    ms->L = L;
    ms->depth = maxMatchDepth;
    ms->steps = 0;
    ms->srcInit = s;
    ms->srcEnd = s + ls;
    ms->patEnd = p + lp;
    ms->level = 0;
}

void reprepState(MatchState* ms) {
    // steps keeps its count, so that many short tries from successive places add up to a check.
    // depth needs no reset, as match has given its levels back.
    ms->level = 0;
}

// A relative initial position: negative counts from the end; answers 1-based, at least 1.
std::size_t startPosition(lua_Integer pos, std::size_t len) {
    if (pos > 0) return std::size_t(pos);
    if (pos == 0) return 1;
    if (pos < -lua_Integer(len)) return 1;
    return len + std::size_t(pos) + 1;
}

int findAux(lua_State* L, bool find) {
    std::size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const std::size_t init = startPosition(luaL_optinteger(L, 3, 1), ls) - 1;
    // A start equal to ls is allowed, because the empty pattern matches there: find('abc', '', 4)
    // answers 4 and 3.
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    MatchState ms;
    prepState(&ms, L, s, ls, p, lp);
    if (find && (lua_toboolean(L, 4) || noSpecials(p, lp))) {
        const char* found = plainFind(&ms, s + init, ls - init, p, lp);
        if (found) {
            lua_pushinteger(L, (found - s) + 1);
            lua_pushinteger(L, lua_Integer((found - s) + lp));
            return 2;
        }
    } else {
        const char* s1 = s + init;
        const bool anchor = *p == '^';
        if (anchor) {
            p++;
            lp--;
            ms.patEnd = p + lp;
        }
        do {
            reprepState(&ms);
            const char* e = match(&ms, s1, p);
            if (e) {
                if (find) {
                    lua_pushinteger(L, (s1 - s) + 1);
                    lua_pushinteger(L, e - s);
                    return pushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return pushCaptures(&ms, s1, e);
            }
        } while (s1++ < ms.srcEnd && !anchor);
    }
    luaL_pushfail(L);
    return 1;
}

int strFind(lua_State* L) { return findAux(L, true); }
int strMatch(lua_State* L) { return findAux(L, false); }

// The iterator of gmatch; its upvalues are the subject, the pattern, the next position and the
// end of the last match (both 0-based, the last -1 before the first match).
int gmatchAux(lua_State* L) {
    std::size_t ls, lp;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    const lua_Integer from = lua_tointeger(L, lua_upvalueindex(3));
    const lua_Integer last = lua_tointeger(L, lua_upvalueindex(4));
    MatchState ms;
    prepState(&ms, L, s, ls, p, lp);
    for (const char* src = s + from; src <= ms.srcEnd; src++) {
        reprepState(&ms);
        const char* e = match(&ms, src, p);
        // An empty match where the last one ended is passed over, or 'x*' would stay at one place
        // forever. On 'abc' it gives four empty matches, at 0, 1, 2 and 3.
        if (e && (last < 0 || e != s + last)) {
            lua_pushinteger(L, e - s);
            lua_pushvalue(L, -1);
            lua_replace(L, lua_upvalueindex(3));
            lua_replace(L, lua_upvalueindex(4));
            return pushCaptures(&ms, src, e);
        }
    }
    return 0;
}

int strGmatch(lua_State* L) {
    std::size_t ls;
    luaL_checklstring(L, 1, &ls);
    luaL_checkstring(L, 2);
    std::size_t init = startPosition(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init > ls) init = ls + 1; // starts past the end: no matches
    // Leaves just the subject and the pattern below the two integers, so that the four values
    // become upvalues 1 to 4 in the order gmatchAux reads them.
    lua_settop(L, 2);
    lua_pushinteger(L, lua_Integer(init));
    lua_pushinteger(L, -1);
    lua_pushcclosure(L, gmatchAux, 4);
    return 1;
}

// Copies the text between escapes as it is: '<%1>' adds '<', then the capture, and the closing '>'
// after the loop. A '%' at the end meets the zero after the string and raises.
void addString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    std::size_t l;
    lua_State* L = ms->L;
    const char* news = lua_tolstring(L, 3, &l);
    const char* p;
    while ((p = static_cast<const char*>(std::memchr(news, escape, l))) != nullptr) {
        luaL_addlstring(b, news, std::size_t(p - news));
        p++;
        if (*p == escape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, std::size_t(e - s));
        } else if (std::isdigit(static_cast<unsigned char>(*p))) {
            const char* cap;
            const std::ptrdiff_t resl = getCapture(ms, *p - '1', s, e, &cap);
            if (resl == capPosition)
                luaL_addvalue(b);
            else
                luaL_addlstring(b, cap, std::size_t(resl));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", escape);
        }
        l -= std::size_t(p + 1 - news);
        news = p + 1;
        step(ms);
    }
    luaL_addlstring(b, news, l);
}

// Appends the replacement of the match s..e; false when the original text stays.
bool addValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int tr) {
    lua_State* L = ms->L;
    switch (tr) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = pushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        pushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        addString(ms, b, s, e);
        return true;
    }
    if (!lua_toboolean(L, -1)) {
        // Popped before the text is added, since the buffer may keep a slot of its own on the
        // stack and needs it on top again.
        lua_pop(L, 1);
        luaL_addlstring(b, s, std::size_t(e - s));
        return false;
    }
    if (!lua_isstring(L, -1)) return luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

int strGsub(lua_State* L) {
    std::size_t srcl, lp;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    // The end of the last match, at which an empty match is refused: 'x*' replaced by '-' in 'abc'
    // gives '-a-b-c-' and the count 4.
    const char* lastmatch = nullptr;
    const int tr = lua_type(L, 3);
    const lua_Integer maxN = luaL_optinteger(L, 4, lua_Integer(srcl) + 1);
    const bool anchor = *p == '^';
    lua_Integer n = 0;
    bool changed = false;
    luaL_argexpected(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                     "string/function/table");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (anchor) {
        p++;
        lp--;
    }
    MatchState ms;
    prepState(&ms, L, src, srcl, p, lp);
    while (n < maxN) {
        reprepState(&ms);
        const char* e = match(&ms, src, p);
        if (e && e != lastmatch) {
            n++;
            changed = addValue(&ms, &b, src, e, tr) || changed;
            src = lastmatch = e;
        } else if (src < ms.srcEnd) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, std::size_t(ms.srcEnd - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

// rep(s, n [, sep]) of texts that are both empty is empty, whatever n is.
int strRep(lua_State* L) {
    std::size_t l, lsep;
    luaL_checklstring(L, 1, &l);
    luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &lsep);
    if (l + lsep == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    return callOriginal(L);
}

// Refuses a table with any metatable, since __len or __index could make up elements the table does
// not hold. A table that passes leaves nothing on the stack, as lua_getmetatable pushes only what
// it finds.
void plainTable(lua_State* L, int arg, const char* function) {
    luaL_checktype(L, arg, LUA_TTABLE);
    if (lua_getmetatable(L, arg)) luaL_error(L, "table.%s takes only tables without a metatable", function);
}

// A table function (upvalue 1, named by upvalue 2) that loops over its table's length.
int tabPlain(lua_State* L) {
    plainTable(L, 1, lua_tostring(L, lua_upvalueindex(2)));
    return callOriginal(L);
}
// From f = 1 the last e that passes is 1 << 24. An f of 0 or less is added to maxMoved, because e
// - f could overflow: -(1 << 40) to 0 is refused, as 0 is above (1 << 24) - (1 << 40).
int tabMove(lua_State* L) {
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    luaL_checkinteger(L, 4);
    plainTable(L, 1, "move");
    if (!lua_isnoneornil(L, 5)) plainTable(L, 5, "move");
    // e - f + 1 without overflow: the original refuses what does not fit.
    if (e >= f && (f <= 0 ? e >= maxMoved + f : e - f >= maxMoved))
        return luaL_error(L, "table.move moves at most %d elements", int(maxMoved));
    return callOriginal(L);
}

} // namespace

// The function goes below its arguments, so after the call the stack holds the results alone and
// its height is their number.
int callOriginal(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The tables must hold the standard functions already, since wrap keeps what it finds under a name
// as the original. A second install on the same tables would wrap the wrappers.
void install(lua_State* L, int stringTable, int tableTable, StopCheck check) {
    stopCheck = check;
    // Made absolute because the pushes below would shift an index counted from the top.
    stringTable = lua_absindex(L, stringTable);
    tableTable = lua_absindex(L, tableTable);
    static const luaL_Reg patterns[] = {
        {"find", strFind}, {"match", strMatch}, {"gmatch", strGmatch}, {"gsub", strGsub}, {nullptr, nullptr}};
    for (const luaL_Reg* f = patterns; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, stringTable, f->name);
    }
    // The others call the original function (with its name) when the arguments are bounded.
    auto wrap = [L](int table, const char* name, lua_CFunction function) {
        lua_getfield(L, table, name);
        lua_pushstring(L, name);
        lua_pushcclosure(L, function, 2);
        lua_setfield(L, table, name);
    };
    wrap(stringTable, "rep", strRep);
    for (const char* name : {"insert", "remove", "sort", "concat"}) wrap(tableTable, name, tabPlain);
    wrap(tableTable, "move", tabMove);
}

} // namespace kavoro::skevbounded
