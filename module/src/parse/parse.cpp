/*
 * Turns command lines into a list of tokens and reads typed values from it. addTokens splits a
 * line, expands macros and percent references and appends the result. Readers then test the token
 * under a mark, normally move the mark past it on success and return a code; the throwing forms
 * hand that code to checkError, which adds the help gathered so far. Marks are iterators into the
 * token list, so adding or stripping tokens can invalidate those held outside. The delimiters are
 * kept beside the tokens, one entry more than there are tokens.
 */
#include "parse/parse.h"

#include "core/ident.h"
#include "core/settings.h"
#include "parse/inputstack.h"
#include "parse/macro.h"
#include "parse/terminal.h"

#include "ostrel005_64/currentdirectory.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/memory.h"
#include "ostrel005_64/strings.h"

#include <QSettings>

#include <cstdlib>
#include <new>

namespace kavoro3d {

const char* const Parse::type_ = "parse";

namespace {

// Nested macro expansions allowed before the expansion is taken for a recursion.
constexpr int kMaxMacroDepth = 20;
// Tokens one line may expand to: macros that each name others several times grow
// exponentially within the allowed depth, and such a line is refused like a recursion.
constexpr qsizetype kMaxExpandedTokens = 100000;

Qt::CaseSensitivity parserCaseRule() {
    return Settings::exists() ? Settings::getCase() : Qt::CaseInsensitive;
}

} // namespace

// Marks from createMark and createMarkCopy are built by placement new in memory from imalloc, so
// they must end here, by destructor call and ifree, and never through delete.
void Parse::Mark::destroy() {
    this->~Mark();
    kavoro::memory::ifree(this);
}

Parse::Parse(didodave::InputStack* stack)
    : stack_(stack ? stack : new didodave::InputStack(Terminal::exists() ? &Terminal::instance() : nullptr)),
      delimiters_(QStringLiteral(" ()=,\t\n")), commentChars_(QStringLiteral(";")),
      stringStartChars_(QStringLiteral("\"'")), stringEndChars_(QStringLiteral("\"'")),
      currentMark_(tokens_.cend()) {
    if (stack_->hasTerm())
        TextStream::setDevice(stack_->getTerm().getITextOutput());
    continuationWords_ << QStringLiteral("&") << QStringLiteral("...");
    helpWords_ << QStringLiteral("help") << QStringLiteral("?");
}

Parse::~Parse() {
    if (device())
        flush();
    delete stack_;
}

// --- marks and the token cursor ---------------------------------------------------------

bool Parse::isToken(IMark* mark) const { return at(mark).position() != tokens_.cend(); }

QString Parse::getToken(IMark* mark) const {
    if (!isToken(mark))
        throw kavoro::Exception(QStringLiteral("Attempting to retrieve invalid token."));
    return at(mark).position()->text;
}

// An index outside the list gives a mark at the end instead of an error: with 3 tokens, -1 and 3
// both do. Returns null when memory runs out; otherwise the caller ends the mark with destroy().
Parse::IMark* Parse::createMark(int index) const {
    void* memory = nullptr;
    try {
        memory = kavoro::memory::imalloc(sizeof(Mark));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const bool inside = index >= 0 && index < tokens_.size();
    return new (memory) Mark(inside ? tokens_.cbegin() + index : tokens_.cend());
}

Parse::IMark* Parse::createMarkCopy(IMark* mark) const {
    void* memory = nullptr;
    try {
        memory = kavoro::memory::imalloc(sizeof(Mark));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return new (memory) Mark(at(mark).position());
}

// A mark at the end stays there. Moving on drops the help collected so far, because it described
// what was expected at the token just passed.
void Parse::increment(IMark* mark) const {
    if (!isToken(mark))
        return;
    ++at(mark).position();
    if (helpActive_)
        clearHelp();
}

// Unlike increment this has no check, so the mark must stand after the first token; readComponents
// keeps to that by stepping back only over tokens it has read.
void Parse::decrement(IMark* mark) const {
    --at(mark).position();
    if (helpActive_)
        clearHelp();
}

void Parse::setMark(IMark* fromMark, IMark* toMark) const { at(toMark).position() = at(fromMark).position(); }

// The index counts tokens as typed: those that came out of one macro share the index of the token
// that named it, so it can differ from the position in the list. At the end the number of tokens
// is returned.
int Parse::getTokenIndex(IMark* mark) const {
    return isToken(mark) ? at(mark).position()->index : int(tokens_.size());
}

int Parse::getLineNumber(IMark* mark) const {
    if (isToken(mark))
        return at(mark).position()->line;
    return tokens_.isEmpty() ? 0 : tokens_.last().line;
}

// Both ends are included and count from 0: in "x abc" the second token gives {2, 4}. At the end of
// the list both are the place after the last token, here {5, 5}.
kavoro::Vector2<int> Parse::getTokenExtent(IMark* mark) {
    if (isToken(mark))
        return {at(mark).position()->start, at(mark).position()->end};
    if (tokens_.isEmpty())
        return {0, 0};
    const int e = tokens_.last().end + 1;
    return {e, e};
}

// --- accessors and forwarding -------------------------------------------------------------

bool Parse::isInteractive() const { return stack_->isInteractive(); }

kavoro::ITextInput* Parse::getITextInput() { return stack_; }

// Numbers the quote pairs from 1 so that 0 can mean "not a quote": with the default characters the
// double quote is pair 1 and the single quote pair 2.
int Parse::isStringCharStart(QChar c) const { return int(stringStartChars_.indexOf(c)) + 1; }

int Parse::isStringCharEnd(QChar c) const { return int(stringEndChars_.indexOf(c)) + 1; }

void Parse::setLocalPaginationOn(const QString& header) {
    flush();
    getTerm().setLocalPaginationOn(header);
}

void Parse::setLocalPaginationOff() {
    flush();
    getTerm().setLocalPaginationOff();
}

void Parse::setRecordHeader(bool on) {
    flush();
    getTerm().setRecordHeader(on);
}

void Parse::setHeader(const QString& header) { getTerm().setHeader(header); }

QString Parse::getSource() const { return stack_->getSource(); }

int Parse::getLine() const { return stack_->getLine(); }

QString Parse::getInput(const QString& prompt, const QString& start, bool flag) {
    return stack_->getInput(prompt, start, flag);
}

// Takes ownership of stack. The old one is deleted before the pointer is replaced, so stack must
// be a different object, and not null, since the forwarding methods use it without a check.
void Parse::setStack(didodave::InputStack* stack) {
    delete stack_;
    stack_ = stack;
}

Terminal& Parse::getTerm() { return stack_->getTerm(); }

void Parse::information(const QString& text, const QVariant& v1, const QVariant& v2, const QVariant& v3,
                        const QVariant& v4) {
    flush();
    getTerm().information(text, v1, v2, v3, v4);
}

void Parse::warning(unsigned code, const QString& text, const QVariant& v1, const QVariant& v2,
                    const QVariant& v3, const QVariant& v4) {
    flush();
    getTerm().warning(code, getLine(), getSource(), text, v1, v2, v3, v4);
}

void Parse::warning(const QString& text, const QVariant& v1, const QVariant& v2, const QVariant& v3,
                    const QVariant& v4) {
    warning(1u, text, v1, v2, v3, v4);
}

// --- tokenizer and line expansion -------------------------------------------------------

void Parse::tokenize(const QString& line, QList<Token>& tokens, QStringList& skips) const {
    // One pass over the characters with two states, outside and inside quotes. An entry of skipped
    // delimiters is stored before each token and one more after the last, so "a, b" gives the
    // tokens a and b and the entries "", ", " and "".
    const QString delimiters = getDelimiters();
    QString text;
    QString skip;
    int start = 0;
    int number = 0;
    int open = 0;  // the quote pair open, 0 outside quotes
    int depth = 0; // nesting of the open pair's opener inside it
    const int n = int(line.size());
    auto endToken = [&](int end) {
        skips.append(skip);
        tokens.append(Token(text, number, 0, start, end));
        ++number;
        text.clear();
        skip.clear();
        start = 0;
    };
    int i = 0;
    for (; i < n; ++i) {
        const QChar c = line[i];
        if (open == 0) {
            open = isStringCharStart(c);
            if (open != 0) {
                text += c;
                start = i;
            } else if (delimiters.contains(c)) {
                if (!text.isEmpty())
                    endToken(i - 1);
                skip += c;
            } else if (commentChars_.contains(c)) {
                break;
            } else {
                if (text.isEmpty())
                    start = i;
                text += c;
            }
            continue;
        }
        // Only the closer of the open pair counts, so a single quote inside double quotes is plain
        // text. The closer is tested before the opener, so for a pair of two equal characters
        // depth stays 0; with ( and ) as a pair, (a(b)c) raises depth to 1 at the inner opener and
        // is one token.
        if (isStringCharEnd(c) == open) {
            if (depth == 0) {
                text += c;
                endToken(i);
                open = 0;
                continue;
            }
            --depth;
        }
        if (isStringCharStart(c) == open)
            ++depth;
        // Escapes are read inside quotes only; outside them a backslash is ordinary text. The
        // character after it is consumed here, so an escaped quote never reaches the closer test
        // and does not end the token.
        if (c == QLatin1Char('\\')) {
            if (++i >= n)
                break; // a backslash at the end of the line is dropped
            const QChar e = line[i];
            switch (e.unicode()) {
            case 'b': text += QChar(8); break;
            case 't': text += QChar(9); break;
            case 'r': text += QChar(13); break;
            case 'n': text += QChar(10); break;
            default: text += e; break;
            }
            continue;
        }
        text += c;
    }
    // A quote left open runs to the end of the line and gets its closer added, so that isString
    // can later take one character off both ends.
    if (!text.isEmpty()) {
        if (open != 0)
            text += stringCharEnd(open - 1);
        endToken(n - 1);
    }
    skips.append(skip);
}

void Parse::expandMacros(const didodave::Macro& macros, const QList<Token>& in, const QStringList& inSkips,
                         int depth, QList<Token>& out, QStringList& outSkips) const {
    // The line itself is depth 0, so 20 nested expansions pass and the 21st throws.
    if (depth > kMaxMacroDepth)
        throw kavoro::Exception(QStringLiteral("Macro recursion error"));
    // Delimiters that go in front of the next entry: those around a macro's tokens join the
    // delimiters of the tokens beside them, so every token keeps one entry before and after it.
    QString pending;
    QStringList value;
    QStringList skipped;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QString before = i < inSkips.size() ? inSkips[i] : QString();
        const Token& token = in[i];
        skipped.clear();
        if (!macros.get(token.text, &value, &skipped)) {
            outSkips.append(pending + before);
            pending.clear();
            out.append(token);
            continue;
        }
        QList<Token> expansion;
        // Each word inherits the index, line and extent of the token that named the macro, so
        // messages refer to what was typed.
        for (const QString& word : value)
            expansion.append(Token(word, token.index, token.line, token.start, token.end));
        // The table keeps what it is given: bring its delimiter texts to one more than the tokens.
        skipped.resize(expansion.size() + 1);
        QList<Token> subTokens;
        QStringList subSkips;
        expandMacros(macros, expansion, skipped, depth + 1, subTokens, subSkips);
        const QString lead = pending + before;
        if (subTokens.isEmpty()) {
            // A macro that expands to nothing leaves its delimiters behind: they wait in pending
            // and go in front of the next token, or into the last entry.
            pending = lead + subSkips.join(QString());
            continue;
        }
        if (out.size() + subTokens.size() > kMaxExpandedTokens)
            throw kavoro::Exception(QStringLiteral("Macro recursion error"));
        // If M stands for a and b, stored with the entries "", " " and "", then "x #M,y" becomes x
        // a b y with the entries "", " ", " ", "," and "": 5 entries for 4 tokens.
        outSkips.append(lead + subSkips[0]);
        for (qsizetype k = 1; k < subTokens.size(); ++k)
            outSkips.append(subSkips[k]);
        pending = subSkips[subTokens.size()];
        out.append(subTokens);
    }
    outSkips.append(pending + (inSkips.size() > in.size() ? inSkips[in.size()] : QString()));
}

// Replaces %NAME% by the environment variable NAME, or by the stored setting if that is unset or
// empty. With HOME set to /u, "%HOME%/x" becomes "/u/x"; a reference without a value stays as
// written, percent signs included. Inserted values are not scanned again.
QString Parse::expandPercent(const QString& text) const {
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString out;
    bool escaped = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            // The backslash is dropped and the next ordinary character copied: in "\%A%" the first
            // percent sign is plain text, and the last one opens a reference that never closes, so
            // "%A%" comes out.
            escaped = true;
            ++i;
            continue;
        }
        if (c != QLatin1Char('%') || escaped) {
            out += c;
            escaped = false;
            ++i;
            continue;
        }
        QString collected(c);
        bool closed = false;
        bool inner = false;
        for (++i; i < n; ++i) {
            const QChar r = text[i];
            if (r == QLatin1Char('\\') && !inner) {
                inner = true;
                continue;
            }
            collected += r;
            if (r == QLatin1Char('%') && !inner) {
                closed = true;
                ++i;
                break;
            }
            inner = false;
        }
        QString value;
        if (closed) {
            const QString name = collected.mid(1, collected.size() - 2);
            if (!name.isEmpty()) {
                value = QString::fromLocal8Bit(std::getenv(name.toLocal8Bit().constData()));
                if (value.isEmpty() && Ident::exists()) {
                    QSettings store(QStringLiteral("kavoro"), Ident::instance().getRegistryString());
                    store.beginGroup(QStringLiteral("environment"));
                    value = store.value(name, QString()).toString();
                }
            }
        }
        out += value.isEmpty() ? collected : value;
        escaped = false;
    }
    return out;
}

// Adds one line to the token list and returns true when it ends in a continuation word. With
// macros null, tokens are not looked up as macros. currentMark_ goes back to the first of all
// tokens, because appending can move the list and leave the old iterator dangling.
bool Parse::addTokens(const QString& line, const didodave::Macro* macros) {
    QList<Token> newTokens;
    QStringList newSkips;
    tokenize(line, newTokens, newSkips);
    // Macro expansion can throw, so it runs on local lists before any member changes; a line
    // refused for recursion leaves the parser as it was.
    if (macros) {
        QList<Token> expanded;
        QStringList expandedSkips;
        expandMacros(*macros, newTokens, newSkips, 0, expanded, expandedSkips);
        newTokens.swap(expanded);
        newSkips.swap(expandedSkips);
    }
    originalInput_.append(line);
    // A blank line or a pure comment adds no tokens but still counts as a line; it also ends a
    // continuation, as false is returned.
    if (newTokens.isEmpty()) {
        ++lineCount_;
        currentMark_.position() = tokens_.cbegin();
        return false;
    }
    // Percent references are replaced after the split, so a value with blanks in it stays one
    // token, and before the continuation test, which therefore sees the final text.
    for (Token& token : newTokens)
        token.text = expandPercent(token.text);
    bool continued = false;
    const Qt::CaseSensitivity cs = parserCaseRule();
    for (const QString& word : continuationWords_) {
        if (QString::compare(newTokens.last().text, word, cs) == 0) {
            // Token and entry go together to keep one entry more than tokens. The entry removed
            // held the delimiters after the word, and those before it stay: "a &" leaves a with
            // the entries "" and " ".
            newTokens.removeLast();
            newSkips.removeLast();
            continued = true;
            break;
        }
    }
    const int m = tokens_.isEmpty() ? 0 : tokens_.last().index + 1;
    // The last entry held and the first new one describe the same gap, so they are joined: 3
    // entries for 2 tokens and 2 entries for 1 token give 4 for 3.
    if (!skipList_.isEmpty() && !newSkips.isEmpty())
        skipList_.last() += newSkips.takeFirst();
    for (Token& token : newTokens) {
        token.index += m;
        token.line = lineCount_;
        tokens_.append(token);
    }
    skipList_.append(newSkips);
    ++lineCount_;
    currentMark_.position() = tokens_.cbegin();
    return continued;
}

// The mark is set only after the tokens are gone, so that it is the end of the empty list. Help
// collection is switched on again here, whatever state it was left in.
void Parse::clear() {
    tokens_.clear();
    skipList_.clear();
    originalInput_.clear();
    lineCount_ = 0;
    currentMark_.position() = tokens_.cend();
    clearHelp();
    helpActive_ = true;
}

// Removes the tokens from the first mark up to but not including the second. Positions are kept as
// numbers, since iterators do not survive the removal. A number names a place and not a token: in
// a b c d with currentMark_ on a, stripping a and b leaves it on c.
void Parse::stripTokens(IMark* from, IMark* to, IMark* keep) {
    const int current = positionOf(currentMark_);
    const int kept = keep ? positionOf(at(keep)) : 0;
    const int first = positionOf(at(from));
    const int last = positionOf(at(to));
    if (last > first) {
        tokens_.remove(first, last - first);
        // Each remaining token keeps the delimiters before it; the entry before the first
        // token after the run now follows the token before the run.
        const int skipCount = std::min<int>(last - first, int(skipList_.size()) - first);
        if (skipCount > 0)
            skipList_.remove(first, skipCount);
    }
    auto place = [this](int position) {
        return position < tokens_.size() ? tokens_.cbegin() + position : tokens_.cend();
    };
    currentMark_.position() = place(current);
    if (keep)
        at(keep).position() = place(kept);
}

// Each pair is an opener and its closer. An opener without a partner gets the null character as
// closer, which keeps both strings the same length, as the pair numbers need.
void Parse::setStringChars(const QString& pairs) {
    stringStartChars_.clear();
    stringEndChars_.clear();
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        stringStartChars_ += pairs[i];
        stringEndChars_ += i + 1 < pairs.size() ? pairs[i + 1] : QChar(0);
    }
}

// Writes text as a quoted token that tokenize can split off whole, using the first quote pair and
// the same escapes: a line break becomes a backslash and an n, a backslash is doubled and the
// closer gets a backslash in front.
QString Parse::convertToDelimited(const QString& text) const {
    const QChar closer = stringCharEnd(0);
    QString out(stringCharStart(0));
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QChar(10))
            out += QStringLiteral("\\n");
        else if (c == QChar(13))
            out += QStringLiteral("\\r");
        else if (c == QChar(8))
            out += QStringLiteral("\\b");
        else if (c == QChar(9))
            out += QStringLiteral("\\t");
        else if (c == closer)
            out += QLatin1Char('\\') + QString(closer);
        else
            out += c;
    }
    out += closer;
    return out;
}

// --- help ---------------------------------------------------------------------------------

void Parse::addHelp(const QString& description) const {
    if (helpActive_ && !helpTexts_.contains(description))
        helpTexts_.append(description);
}

// The request is remembered in helpRequested_, which makes checkError throw the help text instead
// of a conversion error. A quoted "help" still has its quotes in the token text and does not
// match.
bool Parse::isHelp(IMark* mark) const {
    if (!isToken(mark))
        return false;
    const QString& text = at(mark).position()->text;
    const Qt::CaseSensitivity cs = parserCaseRule();
    for (const QString& word : helpWords_) {
        if (QString::compare(text, word, cs) == 0) {
            helpRequested_ = true;
            return true;
        }
    }
    return false;
}

void Parse::clearHelp() const {
    helpTexts_.clear();
    keywordHelp_.clear();
    helpRequested_ = false;
}

// Keywords are sorted in a copy and wrapped without counting the blank after each. The first line
// starts with 10 characters, so a keyword of 58 still fits (10 + 58 = 68), while one of 59 moves
// to a new line, indented by 10 blanks.
QStringList Parse::getHelp() const {
    QStringList lines = helpTexts_;
    if (!keywordHelp_.isEmpty()) {
        QStringList keywords = keywordHelp_;
        std::sort(keywords.begin(), keywords.end());
        QString line = QStringLiteral("Keywords: ");
        for (const QString& keyword : keywords) {
            if (line.size() + keyword.size() > 68) {
                lines.append(line);
                line = QString(10, QLatin1Char(' '));
            }
            line += keyword + QLatin1Char(' ');
        }
        lines.append(line);
    }
    return lines;
}

QString Parse::outputHelp() const {
    QString text;
    for (const QString& line : getMoreHelp())
        text += line + QLatin1Char('\n');
    text += QStringLiteral("Expected tokens:");
    for (const QString& line : getHelp())
        text += QStringLiteral("\n     ") + line;
    return text;
}

void Parse::addKeywordHelp(const QString& keyword) const {
    if (!helpActive_)
        return;
    QString shown = keyword;
    // Only the first caret is taken out, for display: "ra^nge" is listed as "range", while
    // isKeyword passes the word with its caret to kavoro::match.
    const qsizetype caret = shown.indexOf(QLatin1Char('^'));
    if (caret >= 0)
        shown.remove(caret, 1);
    if (!keywordHelp_.contains(shown))
        keywordHelp_.append(shown);
}

// Switches help collection off for the inner reads of a reader of several tokens, and back
// on however the reader ends.  A reader that took its tokens leaves no help behind, as a
// reader of one token does when it moves on: what was collected was about the tokens taken,
// not about the place after them.
class HelpSuspension {
public:
    // The state found is saved and not assumed to be on, because readers nest: an inner suspension
    // finds help off already, so it neither switches it on nor clears anything when it ends.
    HelpSuspension(const Parse& parse, Parse::IMark* mark)
        : parse_(parse), mark_(mark), start_(parse.getTokenIndex(mark)), wasActive_(parse.helpActive_) {
        parse_.helpActive_ = false;
    }
    ~HelpSuspension() {
        parse_.helpActive_ = wasActive_;
        if (wasActive_ && parse_.getTokenIndex(mark_) != start_)
            parse_.clearHelp();
    }
    HelpSuspension(const HelpSuspension&) = delete;
    HelpSuspension& operator=(const HelpSuspension&) = delete;

private:
    const Parse& parse_;
    Parse::IMark* mark_;
    int start_;
    bool wasActive_;
};

// --- keyword matching ---------------------------------------------------------------------

Parse::RetCode Parse::isKeyword(const QString& keywords, unsigned* index, IMark* mark) const {
    // Commas separate the positions and blanks the synonyms of one position; *index gets the
    // position counted from 1. With "true yes on,false no off" the token no gives 2. Empty
    // positions still count: in "a,,b" the word b is 3.
    const QStringList positions = keywords.split(QLatin1Char(','), Qt::KeepEmptyParts);
    QList<QStringList> synonyms;
    synonyms.reserve(positions.size());
    for (const QString& position : positions) {
        synonyms.append(position.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        // Words that start with - or _ still take part in matching but are not listed in the help.
        for (const QString& word : synonyms.last())
            if (!word.startsWith(QLatin1Char('-')) && !word.startsWith(QLatin1Char('_')))
                addKeywordHelp(word);
    }
    // The help is added before this test, so that the error for a missing token can name the
    // keywords.
    if (!isToken(mark))
        return Missing;
    if (isHelp(mark))
        return BadConversion;
    const QString token = getToken(mark);
    const Qt::CaseSensitivity cs = parserCaseRule();
    for (qsizetype i = 0; i < synonyms.size(); ++i) {
        for (const QString& word : synonyms[i]) {
            if (kavoro::match(word, token, cs)) {
                increment(mark);
                if (index)
                    *index = unsigned(i + 1);
                return IParse::Ok;
            }
        }
    }
    return BadConversion;
}

// --- typed readers --------------------------------------------------------------------------

namespace {

// The help text of a bounded number: the bounds that are set, as the reader names them.
template <typename T>
QString boundedHelp(T min, T max, const char* none, const char* upper, const char* lower, const char* both) {
    // A limit equal to the end of the type's range counts as not set. For int, 0 and 10 give
    // "integer between 0 and 10"; for unsigned, 0 and 5 give "unsigned integer <= than 5", as 0 is
    // the lowest value.
    const bool hasMin = min != std::numeric_limits<T>::lowest();
    const bool hasMax = max != std::numeric_limits<T>::max();
    auto value = [](T v) {
        if constexpr (std::is_floating_point_v<T>)
            return QVariant(double(v));
        else if constexpr (std::is_signed_v<T>)
            return QVariant(qint64(v));
        else
            return QVariant(quint64(v));
    };
    if (hasMin && hasMax)
        return kavoro::build(QString::fromLatin1(both), value(min), value(max));
    if (hasMin)
        return kavoro::build(QString::fromLatin1(lower), value(min));
    if (hasMax)
        return kavoro::build(QString::fromLatin1(upper), value(max));
    return QString::fromLatin1(none);
}

} // namespace

// Takes any token except a help word. Only a token that starts with a quote loses its first and
// last character: a quoted ab has 4 characters, and the 2 from position 1 on remain. *quoted lets
// the caller tell a quoted number from a bare one.
Parse::RetCode Parse::isString(QString* out, IMark* mark, bool* quoted) const {
    addHelp(QStringLiteral("String"));
    if (!isToken(mark))
        return Missing;
    if (isHelp(mark))
        return BadConversion;
    QString text = getToken(mark);
    increment(mark);
    bool isQuoted = false;
    if (text.size() > 1 && isStringCharStart(text[0]) != 0) {
        isQuoted = true;
        text = text.mid(1, text.size() - 2);
    }
    if (quoted)
        *quoted = isQuoted;
    if (out)
        *out = text;
    return IParse::Ok;
}

// With canOmit, a missing value and a token that is no boolean both read as true, and in the
// second case the mark stays on the token for the next reader.
Parse::RetCode Parse::isBool(bool* out, IMark* mark, bool canOmit) const {
    addHelp(QStringLiteral("boolean (true,false,yes,no,on,off)"));
    if (!isToken(mark)) {
        if (!canOmit)
            return Missing;
        if (out)
            *out = true;
        return IParse::Ok;
    }
    if (isHelp(mark))
        return BadConversion;
    HelpSuspension suspension(*this, mark);
    unsigned which = 0;
    const RetCode code = isKeyword(QStringLiteral("true yes on,false no off"), &which, mark);
    if (code == IParse::Ok) {
        if (out)
            *out = which == 1;
        return IParse::Ok;
    }
    if (canOmit) {
        if (out)
            *out = true;
        return IParse::Ok;
    }
    return code;
}

// The shared body of the number readers. The mark moves and *out is written only when the token
// converts and lies within min and max, both included: with 0 and 10, the token 11 gives
// OutOfRange and the mark stays. The test value == value is false only for a NaN, so a NaN from
// the conversion is not refused as out of range.
#define KAVORO_SCALAR_READER(Name, Type, Convert, None, Upper, Lower, Both)                        \
    Parse::RetCode Parse::Name(Type* out, IMark* mark, Type min, Type max) const {                  \
        addHelp(boundedHelp<Type>(min, max, None, Upper, Lower, Both));                             \
        if (!isToken(mark))                                                                         \
            return Missing;                                                                         \
        if (isHelp(mark))                                                                           \
            return BadConversion;                                                                   \
        Type value{};                                                                               \
        if (!Convert(getToken(mark), &value))                                                       \
            return BadConversion;                                                                   \
        if (!(value >= min && value <= max) && value == value)                                      \
            return OutOfRange;                                                                      \
        increment(mark);                                                                            \
        if (out)                                                                                    \
            *out = value;                                                                           \
        return IParse::Ok;                                                                                  \
    }

KAVORO_SCALAR_READER(isInt, int, kavoro::isInt, "integer", "integer <= to %1", "integer >= than %1",
                     "integer between %1 and %2")
KAVORO_SCALAR_READER(isLong, qint64, kavoro::isLong, "long integer", "long integer <= than %1",
                     "long integer >= than %1", "long integer between %1 and %2")
KAVORO_SCALAR_READER(isUInt, unsigned, kavoro::isUInt, "unsigned integer", "unsigned integer <= than %1",
                     "unsigned >= than %1", "unsigned integer between %1 and %2")
KAVORO_SCALAR_READER(isULong, quint64, kavoro::isULong, "unsigned long integer",
                     "unsigned long integer <= than %1", "unsigned long >= than %1",
                     "unsigned long integer between %1 and %2")
KAVORO_SCALAR_READER(isDouble, double, kavoro::isDouble, "floating point value",
                     "floating point value <= than %1", "floating point value >= than %1",
                     "floating point value between %1 and %2")

#undef KAVORO_SCALAR_READER

Parse::RetCode Parse::isIPtr(qint64* out, IMark* mark, qint64 min, qint64 max) const {
    return isLong(out, mark, min, max);
}

Parse::RetCode Parse::isUPtr(quint64* out, IMark* mark, quint64 min, quint64 max) const {
    return isULong(out, mark, min, max);
}

// Reads N components, each one token, with read(value*, mark); on a failure the mark is put
// back where it stood.
template <typename T, int N, typename Reader>
Parse::RetCode Parse::readComponents(T* values, IMark* mark, Reader read) const {
    // Each component reader moves the mark by one token and only on success, so a failure at
    // component k needs k steps back: "1 2 x" read as three numbers fails at k = 2 and goes back
    // twice. The suspension also keeps decrement from clearing the help of the whole vector.
    HelpSuspension suspension(*this, mark);
    for (int k = 0; k < N; ++k) {
        const RetCode code = read(&values[k], mark);
        if (code != IParse::Ok) {
            for (int back = 0; back < k; ++back)
                decrement(mark);
            return code;
        }
    }
    return IParse::Ok;
}

namespace {

// The prologue every reader shares: its help text, then Missing or a help request.
Parse::RetCode readerPrologue(const Parse& parse, const QString& help, Parse::IMark* mark) {
    parse.addHelp(help);
    if (!parse.isToken(mark))
        return Parse::Missing;
    if (parse.isHelp(mark))
        return Parse::BadConversion;
    return kavoro::IParse::Ok;
}

} // namespace

// The shared body of the vector readers. The vector's own help goes in before readComponents
// suspends collection. Components are read into a local array, so *out stays untouched unless all
// N of them were read.
#define KAVORO_VECTOR_READER(Name, VectorType, T, N, Help, Component)                                        \
    Parse::RetCode Parse::Name(VectorType* out, IMark* mark) const {                                          \
        const RetCode start = readerPrologue(*this, QStringLiteral(Help), mark);                              \
        if (start != IParse::Ok)                                                                                      \
            return start;                                                                                     \
        T values[N];                                                                                          \
        const RetCode code = readComponents<T, N>(values, mark, [this](T* v, IMark* m) { return Component; }); \
        if (code == IParse::Ok && out)                                                                                \
            for (int k = 0; k < N; ++k)                                                                       \
                (*out)[k] = values[k];                                                                        \
        return code;                                                                                          \
    }

KAVORO_VECTOR_READER(isIVect2, kavoro::Vector2<int>, int, 2, "2D vector of integers",
                     isInt(v, m, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
KAVORO_VECTOR_READER(isUVect2, kavoro::Vector2<unsigned>, unsigned, 2, "2D vector of unsigned integers",
                     isUInt(v, m, 0, std::numeric_limits<unsigned>::max()))
KAVORO_VECTOR_READER(isDVect2, kavoro::Vector2<double>, double, 2, "2D vector of floating point values",
                     isDouble(v, m, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()))
KAVORO_VECTOR_READER(isDVect3, kavoro::Vector3<double>, double, 3, "3D vector of floating point values",
                     isDouble(v, m, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()))
KAVORO_VECTOR_READER(isIVect3, kavoro::Vector3<int>, int, 3, "3D vector of int point values",
                     isInt(v, m, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
KAVORO_VECTOR_READER(isUVect3, kavoro::Vector3<unsigned>, unsigned, 3, "3D vector of unsigned integer values",
                     isUInt(v, m, 0, std::numeric_limits<unsigned>::max()))
KAVORO_VECTOR_READER(isSymTensor, kavoro::SymTensor, double, 6, "2nd order tensor of floating point values",
                     isDouble(v, m, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()))

#undef KAVORO_VECTOR_READER

Parse::RetCode Parse::isIVect(kavoro::Vector3<int>* out, IMark* mark) const { return isIVect3(out, mark); }

Parse::RetCode Parse::isUVect(kavoro::Vector3<unsigned>* out, IMark* mark) const { return isUVect3(out, mark); }

Parse::RetCode Parse::isDVect(kavoro::Vector3<double>* out, IMark* mark) const { return isDVect3(out, mark); }

Parse::RetCode Parse::isDAVect(kavoro::AVector3<double>* out, IMark* mark) const { return isDVect3(out, mark); }

namespace {

// The vector types a variant may hold, registered under the names commands know them by.
struct VectorTypes {
    QMetaType ivect2, dvect2, ivect3, dvect3;
};

const VectorTypes& vectorTypes() {
    // The function-local static is built once, on the first call, so the names are registered
    // before a type is compared.
    static const VectorTypes types = [] {
        qRegisterMetaType<kavoro::Vector2<int>>("IVect2");
        qRegisterMetaType<kavoro::Vector2<double>>("DVect2");
        qRegisterMetaType<kavoro::Vector3<int>>("IVect3");
        qRegisterMetaType<kavoro::Vector3<double>>("DVect3");
        return VectorTypes{QMetaType::fromType<kavoro::Vector2<int>>(), QMetaType::fromType<kavoro::Vector2<double>>(),
                           QMetaType::fromType<kavoro::Vector3<int>>(), QMetaType::fromType<kavoro::Vector3<double>>()};
    }();
    return types;
}

template <typename T, typename Read>
Parse::RetCode readVariant(QVariant* out, Read read) {
    // *out changes only on success, which lets the untyped isVariant try one type after another on
    // the same variant.
    T value{};
    const Parse::RetCode code = read(&value);
    if (code == kavoro::IParse::Ok && out)
        *out = QVariant::fromValue(value);
    return code;
}

} // namespace

Parse::RetCode Parse::isVariant(QMetaType type, QVariant* out, IMark* mark) const {
    const VectorTypes& vectors = vectorTypes();
    constexpr int intMin = std::numeric_limits<int>::min(), intMax = std::numeric_limits<int>::max();
    // Built-in types have constant ids and can be case labels; the vector types get theirs at run
    // time and are compared below. A type with no reader throws instead of returning a code.
    switch (type.id()) {
    case QMetaType::Bool:
        return readVariant<bool>(out, [&](bool* v) { return isBool(v, mark, false); });
    case QMetaType::Int:
        return readVariant<int>(out, [&](int* v) { return isInt(v, mark, intMin, intMax); });
    case QMetaType::UInt:
        return readVariant<unsigned>(out, [&](unsigned* v) {
            return isUInt(v, mark, 0, std::numeric_limits<unsigned>::max());
        });
    case QMetaType::LongLong:
        return readVariant<qint64>(out, [&](qint64* v) {
            return isLong(v, mark, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        });
    case QMetaType::ULongLong:
        return readVariant<quint64>(out, [&](quint64* v) {
            return isULong(v, mark, 0, std::numeric_limits<quint64>::max());
        });
    case QMetaType::Double:
        return readVariant<double>(out, [&](double* v) {
            return isDouble(v, mark, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        });
    case QMetaType::QString:
        return readVariant<QString>(out, [&](QString* v) { return isString(v, mark, nullptr); });
    default:
        break;
    }
    if (type == vectors.ivect2) {
        HelpSuspension suspension(*this, mark);
        return readVariant<kavoro::Vector2<int>>(out, [&](kavoro::Vector2<int>* v) { return isIVect2(v, mark); });
    }
    if (type == vectors.dvect2)
        return readVariant<kavoro::Vector2<double>>(out, [&](kavoro::Vector2<double>* v) { return isDVect2(v, mark); });
    if (type == vectors.ivect3)
        return readVariant<kavoro::Vector3<int>>(out, [&](kavoro::Vector3<int>* v) { return isIVect3(v, mark); });
    if (type == vectors.dvect3)
        return readVariant<kavoro::Vector3<double>>(out, [&](kavoro::Vector3<double>* v) { return isDVect3(v, mark); });
    throw kavoro::Exception(QStringLiteral("Cannot parse a variant of type %1."), QString::fromLatin1(type.name()));
}

// Tries the more demanding types first, relying on readers that leave the mark in place on
// failure. "1 2 3" gives a vector of three, "1 2 x" one of two and "1 x" an int. String comes last
// because it takes any token but a help word and would hide the rest.
Parse::RetCode Parse::isVariant(QVariant* out, IMark* mark) const {
    const VectorTypes& vectors = vectorTypes();
    for (const QMetaType& type : {vectors.dvect3, vectors.dvect2, QMetaType(QMetaType::Int),
                                  QMetaType(QMetaType::Double), QMetaType(QMetaType::Bool),
                                  QMetaType(QMetaType::QString)}) {
        if (isVariant(type, out, mark) == IParse::Ok)
            return IParse::Ok;
    }
    return Missing;
}

Parse::RetCode Parse::isFilename(QString* out, const QString& extensions, bool read, IMark* mark) const {
    return readFilename(out, nullptr, extensions, read, mark);
}

QString Parse::toFilename(const QString& extensions, bool read, QString* name, IMark* mark) const {
    QString value;
    checkError(readFilename(&value, name, extensions, read, mark), mark);
    return value;
}

Parse::RetCode Parse::readFilename(QString* out, QString* nameRead, const QString& extensions, bool read,
                                   IMark* mark) const {
    // Ok does not mean that the file exists: when reading finds no candidate on disk, the name
    // itself is returned, made absolute without a suffix added.
    const QStringList suffixes = extensions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString help = QStringLiteral("filename");
    for (const QString& suffix : suffixes)
        help += kavoro::build(QStringLiteral(" (*.%1)"), suffix);
    const RetCode start = readerPrologue(*this, help, mark);
    if (start != IParse::Ok)
        return start;
    HelpSuspension suspension(*this, mark);
    QString name;
    const RetCode code = isString(&name, mark, nullptr);
    if (code != IParse::Ok)
        return code;
    if (nameRead)
        *nameRead = name;
    QFileInfo file(name);
    QList<QFileInfo> candidates{file};
    // Suffixes are added only to a name that has none. For "run" with "dat txt", reading collects
    // run.dat and run.txt, while writing settles on run.dat, the first.
    if (file.suffix().isEmpty() && !suffixes.isEmpty()) {
        if (read) {
            candidates.clear();
            for (const QString& suffix : suffixes)
                candidates.append(QFileInfo(name + QLatin1Char('.') + suffix));
        } else {
            file = QFileInfo(name + QLatin1Char('.') + suffixes.first());
        }
    }
    const QDir inputDirectory = stack_->currentInputDirectory();
    QDir directory = inputDirectory;
    // The directory word is read and passed even if the name is absolute, where it has no effect.
    // Without it, a relative file to write goes to the input directory.
    bool named = isKeyword(QStringLiteral("inputdir"), nullptr, mark) == IParse::Ok;
    if (!named && isKeyword(QStringLiteral("localdir"), nullptr, mark) == IParse::Ok) {
        directory = kavoro::getCurrentDirectoryObject();
        named = true;
    }
    if (file.isRelative()) {
        if (!read) {
            file = QFileInfo(directory.absoluteFilePath(file.filePath()));
        } else if (named) {
            for (QFileInfo& candidate : candidates)
                candidate = QFileInfo(directory.absoluteFilePath(candidate.filePath()));
        } else {
            // With no directory named, both directories are listed for one suffix before the next:
            // input run.dat, current run.dat, input run.txt, current run.txt. The first that
            // exists wins.
            QList<QFileInfo> both;
            for (const QFileInfo& candidate : candidates) {
                both.append(QFileInfo(inputDirectory.absoluteFilePath(candidate.filePath())));
                both.append(QFileInfo(kavoro::getCurrentDirectoryObject().absoluteFilePath(candidate.filePath())));
            }
            candidates = both;
        }
    }
    if (read) {
        for (const QFileInfo& candidate : candidates) {
            if (candidate.exists()) {
                file = candidate;
                break;
            }
        }
    }
    if (out)
        *out = file.absoluteFilePath();
    return IParse::Ok;
}

// --- conversions and errors -----------------------------------------------------------------

void Parse::checkError(RetCode code, IMark* mark) const {
    // Numbers in the messages count from 1: a bad token with index 2 is parameter 3, and a value
    // missing after 3 tokens is parameter 4.
    if (code == IParse::Ok)
        return;
    const bool token = isToken(mark);
    const QString text = token ? at(mark).position()->text : QString();
    const int number = (token ? at(mark).position()->index : 0) + 1;
    if (code == BadConversion && !token)
        code = Missing;
    switch (code) {
    case Missing:
        throw kavoro::Exception(QStringLiteral("Missing expected parameter number %1.\n%2"), getTokenIndex(mark) + 1,
                                outputHelp());
    case BadConversion:
        if (helpRequested_)
            throw kavoro::Exception(QStringLiteral("help %1"), outputHelp());
        throw kavoro::Exception(QStringLiteral("Bad conversion of parameter number %1 (%2).\n%3"), number, text,
                                outputHelp());
    case OutOfRange:
        throw kavoro::Exception(QStringLiteral("Parameter %1 (%2) falls outside of allowed range.\n%3"), number, text,
                                outputHelp());
    case ExtraParameter:
        if (helpRequested_)
            throw kavoro::Exception(QStringLiteral("help %1"), outputHelp());
        throw kavoro::Exception(QStringLiteral("Unused extra parameter %1 (%2) found on command line."), number, text);
    default:
        return;
    }
}

void Parse::throwError(IMark* mark) const {
    checkError(isToken(mark) ? BadConversion : Missing);
    throw kavoro::Exception(QStringLiteral("Missing expected parameter number %1.\n%2"), getTokenIndex() + 1,
                            outputHelp());
}

// Builds the throwing form of a reader: the value is returned if the reader gives Ok, and
// otherwise checkError throws at the same mark. As vector readers put the mark back, their errors
// name the first token of the vector.
#define KAVORO_CONVERSION(Name, Reader, Type, Params, Args)       \
    Type Parse::Name Params const {                               \
        Type value{};                                             \
        checkError(Reader Args, mark);                            \
        return value;                                             \
    }

KAVORO_CONVERSION(toString, isString, QString, (IMark * mark, bool* quoted), (&value, mark, quoted))
KAVORO_CONVERSION(toInt, isInt, int, (IMark * mark, int min, int max), (&value, mark, min, max))
KAVORO_CONVERSION(toLong, isLong, qint64, (IMark * mark, qint64 min, qint64 max), (&value, mark, min, max))
KAVORO_CONVERSION(toUInt, isUInt, unsigned, (IMark * mark, unsigned min, unsigned max), (&value, mark, min, max))
KAVORO_CONVERSION(toULong, isULong, quint64, (IMark * mark, quint64 min, quint64 max), (&value, mark, min, max))
KAVORO_CONVERSION(toIPtr, isIPtr, qint64, (IMark * mark, qint64 min, qint64 max), (&value, mark, min, max))
KAVORO_CONVERSION(toUPtr, isUPtr, quint64, (IMark * mark, quint64 min, quint64 max), (&value, mark, min, max))
KAVORO_CONVERSION(toDouble, isDouble, double, (IMark * mark, double min, double max), (&value, mark, min, max))
KAVORO_CONVERSION(toKeyword, isKeyword, unsigned, (const QString& keywords, IMark* mark), (keywords, &value, mark))
KAVORO_CONVERSION(toDVect2, isDVect2, kavoro::Vector2<double>, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toDVect3, isDVect3, kavoro::Vector3<double>, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toSymTensor, isSymTensor, kavoro::SymTensor, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toVariant, isVariant, QVariant, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toVariant, isVariant, QVariant, (QMetaType type, IMark* mark), (type, &value, mark))
KAVORO_CONVERSION(toFilename, isFilename, QString, (const QString& extensions, bool read, IMark* mark),
                  (&value, extensions, read, mark))
KAVORO_CONVERSION(toIVect2, isIVect2, kavoro::Vector2<int>, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toUVect2, isUVect2, kavoro::Vector2<unsigned>, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toIVect3, isIVect3, kavoro::Vector3<int>, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toUVect3, isUVect3, kavoro::Vector3<unsigned>, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toIVect, isIVect, kavoro::Vector3<int>, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toUVect, isUVect, kavoro::Vector3<unsigned>, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toDVect, isDVect, kavoro::Vector3<double>, (IMark * mark), (&value, mark))
KAVORO_CONVERSION(toDAVect, isDAVect, kavoro::AVector3<double>, (IMark * mark), (&value, mark))

#undef KAVORO_CONVERSION

bool Parse::toBool(IMark* mark, bool canOmit) const {
    bool value = true;
    isBool(&value, mark, canOmit);
    return value;
}

// The search moves a copy, so start stays where it is. isKeyword steps past the word it matched,
// hence the - 1: with the word at position 2, probe is at 3 and found gets 2. If nothing matches,
// found is left alone.
bool Parse::findKeyword(const QString& keywords, IMark* found, IMark* start) const {
    Mark probe(at(start).position());
    while (probe.position() != tokens_.cend()) {
        if (isKeyword(keywords, nullptr, &probe) == IParse::Ok) {
            if (found)
                at(found).position() = probe.position() - 1;
            return true;
        }
        ++probe.position();
    }
    return false;
}

// --- skip lists ---------------------------------------------------------------------------

bool Parse::skipEntryHas(QStringList* skip, int entry, QChar c) const {
    // The caller's list is numbered like skipList_, and the entry must exist in both. One
    // occurrence is removed for each success, so a caller can check them off: ",," answers true
    // twice and then false.
    if (entry >= skipList_.size() || entry >= skip->size())
        return false;
    QString& text = (*skip)[entry];
    const qsizetype found = text.indexOf(c);
    if (found < 0)
        return false;
    text.remove(found, 1);
    return true;
}

// Entry i holds the delimiters before token i and entry i + 1 those after it, so the entry after
// one token is the entry before the next.
bool Parse::checkSkipPre(QStringList* skip, QChar c, IMark* mark) const {
    return skipEntryHas(skip, positionOf(at(mark)), c);
}

bool Parse::checkSkipPost(QStringList* skip, QChar c, IMark* mark) const {
    return skipEntryHas(skip, positionOf(at(mark)) + 1, c);
}

void Parse::addSkipPre(QStringList* skip, QChar c, IMark* mark) const {
    const int entry = positionOf(at(mark));
    if (entry < skipList_.size() && entry < skip->size())
        (*skip)[entry] += c;
}

// The character goes to the front of the entry, next to the token before the gap, while addSkipPre
// puts it at the back. Between a and b with " ", a comma added after a gives ", " and one added
// before b gives " ,".
void Parse::addSkipPost(QStringList* skip, QChar c, IMark* mark) const {
    const int entry = positionOf(at(mark)) + 1;
    if (entry < skipList_.size() && entry < skip->size())
        (*skip)[entry].prepend(c);
}

// The word is optional: a missing token or another word leaves the mark where it is and gives
// Append.
QIODevice::OpenMode parseFileAttribute(Parse& parse, kavoro::IParse::IMark* mark) {
    unsigned which = 0;
    if (parse.isKeyword(QStringLiteral("truncate,append"), &which, mark) == kavoro::IParse::Ok && which == 1)
        return QIODevice::Truncate;
    return QIODevice::Append;
}

} // namespace kavoro3d
