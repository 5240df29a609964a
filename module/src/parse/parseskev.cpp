/*
 * Turns command tokens into SKEV values by compiling bracketed text into temporary functions,
 * running function symbols and indexing arrays. A typed reader of ParseSkev first calls
 * readSymbolToken, which yields a symbol or nothing; symbolValue then runs or indexes that symbol,
 * and the reader tests the result against its own type or falls back to the base class. Temporary
 * functions live in numbered slots whose use counts are shared by all parsers, so a
 * TempSymbolHolder has to stay alive until the value it led to has been read. isParam takes the
 * same path for a value of no fixed type and is entered again for each argument of a function.
 */
#include "parseskev.h"

#include "skev/skevproxy.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/itextinput.h"
#include "pelmar005_64/itextoutput.h"
#include "pelmar005_64/thing.h"

#include <QHash>
#include <QTextStream>

#include <limits>
#include <memory>

namespace kavoro3d {

using kavoro::Exception;
using kavoro::IParse;
using kavoro::ISkev;
using kavoro::ISkevArray;
using kavoro::ISkevExtra;

namespace {

const QString tempSymbolPrefix = QStringLiteral("$$KavoroTempSymbol_");
// Indexed by slot: the number of holders using that temporary symbol, 0 meaning free for the next
// allocation. The list grows and never shrinks, so a slot number stays a valid index once handed
// out.
QList<int> useCounts;

void dropUse(int slot) {
    // A holder without a slot passes -1 here and nothing happens; a count that is already 0 stays
    // there.
    if (slot >= 0 && slot < useCounts.size() && useCounts[slot] > 0) --useCounts[slot];
}

// For the paths that cannot go on without an interpreter. Readers that can still treat a token as
// plain text ask SkevProxy themselves and accept null.
ISkev* interpreter() {
    ISkev* skev = SkevProxy::instance();
    if (!skev) throw Exception(QStringLiteral("SKEV is not available."));
    return skev;
}

// Owns a mark copy for the length of a reading.
struct MarkCopy {
    // The copy is destroyed with this object, so the early returns and exceptions of a reading
    // release it too.
    MarkCopy(const IParse& parse, IMark* mark) : mark(parse.createMarkCopy(mark)) {}
    ~MarkCopy() {
        if (mark) mark->destroy();
    }
    IMark* mark;
};

// Owns an argument list for the length of a reading.
struct ExtraHolder {
    ~ExtraHolder() {
        if (extra) extra->destroy();
    }
    ISkevExtra* extra = nullptr;
};

constexpr double dmax = std::numeric_limits<double>::max();

} // namespace

TempSymbolHolder::TempSymbolHolder(const TempSymbolHolder& other) : symbol_(other.symbol_), slot_(other.slot_) {
    // A copy is one more user of the slot. The constructor taking a symbol and a slot does not
    // count, because allocateTempSymbol has already set the count to 1 for it.
    if (slot_ >= 0 && slot_ < useCounts.size()) ++useCounts[slot_];
}

TempSymbolHolder& TempSymbolHolder::operator=(const TempSymbolHolder& other) {
    if (&other == this) return *this;
    // For holder = allocateTempSymbol() the count goes from 1 to 2 here, and back to 1 when the
    // temporary on the right is destroyed.
    if (other.slot_ >= 0 && other.slot_ < useCounts.size()) ++useCounts[other.slot_];
    drop();
    symbol_ = other.symbol_;
    slot_ = other.slot_;
    return *this;
}

TempSymbolHolder& TempSymbolHolder::operator=(const ISkevSymbol* symbol) {
    drop();
    symbol_ = symbol;
    slot_ = -1;
    return *this;
}

TempSymbolHolder::~TempSymbolHolder() { drop(); }

void TempSymbolHolder::drop() {
    dropUse(slot_);
    // Forgetting the slot makes a second drop harmless: the assignments call this, and the
    // destructor calls it again later.
    slot_ = -1;
}

QString tempSymbolName(int slot) { return tempSymbolPrefix + QString::number(slot); }
const QList<int>& tempSymbolUseCounts() { return useCounts; }

QString TempSkevIO::getSource() const { return parse_.getITextInput() ? parse_.getITextInput()->getSource() : QString(); }
int TempSkevIO::getLine() const { return parse_.getITextInput() ? parse_.getITextInput()->getLine() : 0; }
// Hands the compiler one stored line per call, whatever the prompt, and an empty string once they
// are used up. The last stored line is "end", which closes the function.
QString TempSkevIO::getInput(const QString&, const QString&, bool) {
    return lines_.isEmpty() ? QString() : lines_.takeFirst();
}
void TempSkevIO::setLocalPaginationOn(const QString& header) { parse_.getITextOutput()->setLocalPaginationOn(header); }
void TempSkevIO::setLocalPaginationOff() { parse_.getITextOutput()->setLocalPaginationOff(); }
void TempSkevIO::setRecordHeader(bool on) { parse_.getITextOutput()->setRecordHeader(on); }
void TempSkevIO::setHeader(const QString& header) { parse_.getITextOutput()->setHeader(header); }
void TempSkevIO::sendOutput(const QString& text) { parse_.getITextOutput()->sendOutput(text); }
QIODevice* TempSkevIO::getDevice() { return parse_.getITextOutput()->getDevice(); }

// Takes the lowest free slot, appending one if all are in use. With counts {1, 0, 2} it picks slot
// 1; with {1, 1} it appends slot 2.
TempSymbolHolder allocateTempSymbol() {
    ISkev* skev = interpreter();
    int slot = 0;
    while (slot < useCounts.size() && useCounts[slot] != 0) ++slot;
    while (useCounts.size() <= slot) useCounts.append(0);
    const QString name = tempSymbolName(slot);
    // The lookup wants the '@' form while creation takes the bare name. A symbol left by an
    // earlier use of the slot is found and taken again; its old body is replaced when the next
    // text is compiled into it.
    const ISkevSymbol* symbol = skev->findSymbol(QLatin1Char('@') + name);
    if (!symbol) symbol = skev->createSymbol(name, 0);
    // Set only after the symbol exists, so an exception from the interpreter leaves the slot free.
    useCounts[slot] = 1;
    return TempSymbolHolder(symbol, slot);
}

namespace {

// What was written, as the messages name it, by the name of the temporary function it was
// compiled into last.
QHash<QString, QString> writtenAs;

// The message of an error of the temporary function name, naming what was written (shown)
// instead: "Error in SKEV function <name>: <name>:<line>: <reason>" becomes "Error in <shown>:
// <reason>", "SKEV function <name> ran out of memory." "<Shown> ran out of memory.".
QString namingWhatWasWritten(QString message, const QString& name, const QString& shown) {
    for (qsizetype at = message.indexOf(name + QLatin1Char(':')); at >= 0; at = message.indexOf(name + QLatin1Char(':'), at)) {
        qsizetype end = at + name.size() + 1;
        while (end < message.size() && message[end].isDigit()) ++end;
        // At least one digit and a following ": " are required. With the function named T, "T:2:
        // bad" loses "T:2: ", while the "T: " in "function T: " has no digits and is stepped over,
        // which also keeps the search moving forward.
        if (end > at + name.size() + 1 && QStringView(message).mid(end, 2) == QLatin1String(": "))
            message.remove(at, end + 2 - at);
        else
            at = end;
    }
    // The longer phrase goes first. Replacing the bare name first would leave "SKEV function the
    // SKEV line ..." in the message.
    message.replace(QStringLiteral("SKEV function ") + name, shown);
    message.replace(name, shown);
    if (message.startsWith(QLatin1String("the "))) message[0] = QLatin1Char('T');
    return message;
}

// Runs the temporary function of a bracketed expression or a typed line: an error of its own
// names what was written, as a compile error does, rather than the function.
void runTemporary(const ISkevSymbol* symbol) {
    try {
        symbol->execute();
    } catch (const kavoro::InterruptException&) {
        // Handlers are tried in order, so this one stands before the general one and lets an
        // interrupt through with its type and message unchanged.
        throw;
    } catch (const Exception& e) {
        const QString name = symbol->getName();
        const auto written = writtenAs.constFind(name);
        // Without a recorded text, or when the message does not mention the function, the original
        // exception goes on as it is, keeping its own type.
        if (written == writtenAs.cend() || !e.message().contains(name)) throw;
        throw Exception(namingWhatWasWritten(e.message(), name, *written));
    }
}

// Compiles the lines into the temporary function name.  The interpreter's message goes out
// once, as the line's error, and names what was written (shown) rather than the temporary
// function it was compiled into.
void compileTemporary(const IParse& parse, const QString& name, const QStringList& lines, const QString& shown) {
    writtenAs.insert(name, shown);
    TempSkevIO io(const_cast<IParse&>(parse), lines);
    try {
        interpreter()->defineFunction(name, QStringList(), &io, nullptr);
    } catch (const Exception& e) {
        QString reason = e.message();
        const QString compile = QStringLiteral("Unable to compile SKEV function %1: ").arg(name);
        // Only the interpreter's own compile message is reworded; other failures pass through
        // unchanged.
        if (!reason.startsWith(compile)) throw;
        reason.remove(0, compile.size());
        // Where in the function it stood ("<name>:<line>: "): the function is what was written.
        const QString at = name + QLatin1Char(':');
        if (reason.startsWith(at)) {
            qsizetype end = at.size();
            while (end < reason.size() && reason[end].isDigit()) ++end;
            // For a function named T, "T:1: unknown name" becomes "unknown name". The prefix stays
            // if the digits are not followed by ": ".
            if (QStringView(reason).mid(end, 2) == QLatin1String(": ")) reason.remove(0, end + 2);
        }
        throw Exception(QStringLiteral("Unable to compile %1: %2"), shown, reason);
    }
}

} // namespace

void defineTempExpression(const IParse& parse, const ISkevSymbol* symbol, const QString& expression) {
    const QString name = symbol->getName();
    // The function returns what is assigned to its own name, so x+1 compiled into T becomes the
    // two lines "T = x+1" and "end".
    compileTemporary(parse, name, {QStringLiteral("%1 = %2").arg(name, expression), QStringLiteral("end")},
                     QStringLiteral("the SKEV expression [%1]").arg(expression));
}

// Gives an empty holder, with the mark unmoved, when the token is no symbol, so that the caller
// can read it as plain text. The mark advances past the symbol's own token only; arguments and
// indices are left to symbolValue.
TempSymbolHolder readSymbolToken(const IParse& parse, IMark* mark) {
    TempSymbolHolder holder;
    if (!parse.isToken(mark)) return holder;
    const QString token = parse.getToken(mark);
    if (token.isEmpty()) return holder;
    if (token.startsWith(QLatin1Char('['))) {
        holder = allocateTempSymbol();
        // Strips the first and last character, so [x+1] compiles as x+1. The mark moves only
        // afterwards, and a compile error therefore leaves it on the expression.
        defineTempExpression(parse, holder.symbol(), token.mid(1, token.size() - 2));
        parse.increment(mark);
        return holder;
    }
    // With the interpreter's safe conversion on, only a token written with '@' is a symbol.
    if (ISkev* skev = SkevProxy::instance(); skev && (!skev->safeConversion() || token.startsWith(QLatin1Char('@')))) {
        if (const ISkevSymbol* symbol = skev->findSymbol(token)) {
            // This assignment holds the symbol without a slot, since a symbol found by name is not
            // a temporary one to be given back.
            holder = symbol;
            parse.increment(mark);
            return holder;
        }
    }
    // A leading '@' can only mean a symbol, so failing to find it is an error rather than plain
    // text. This also applies when there is no interpreter.
    if (token.startsWith(QLatin1Char('@')))
        throw Exception(QStringLiteral("SKEV symbol '%1' not found."), token.mid(1));
    return holder;
}

// Reads indices after the '(' that the caller has already consumed. They are written from 1 and
// returned from 0: with sizes {3, 4}, the input 2,4) gives {1, 3} and the text "(2,4)".
QList<int> skevIndices(const IParse& parse, const QList<int>& sizes, IMark* mark, QStringList* skip, QString* text) {
    QList<int> out;
    QString written = QStringLiteral("(");
    for (int d = 0; d < sizes.size(); ++d) {
        const int index = parse.toInt(mark, 1, sizes[d]);
        out.append(index - 1);
        written += (d ? QStringLiteral(",") : QString()) + QString::number(index);
        // Only the last dimension is closed by ')'; those before it need a ',', so too few or too
        // many indices end in an error.
        if (d + 1 == sizes.size()) {
            if (!parse.checkSkipPre(skip, QLatin1Char(')'), mark))
                throw Exception(QStringLiteral("SKEV array indices must the closed by a ')'."));
        } else if (!parse.checkSkipPre(skip, QLatin1Char(','), mark)) {
            throw Exception(QStringLiteral("SKEV array indices must be separated by a ','."));
        }
    }
    if (text) *text = written + QLatin1Char(')');
    return out;
}

QList<int> getSkevIndices(const IParse& parse, const QList<int>& sizes, QString* text) {
    QStringList skip = parse.getSkipList();
    return skevIndices(parse, sizes, nullptr, &skip, text);
}

void getSymbolArguments(const IParse& parse, const ISkevSymbol* symbol, IMark* mark, QString* text,
                        QStringList* skip) {
    const int n = symbol->argumentCount();
    // A function without arguments looks for no parenthesis, so a '(' after it is left for
    // symbolValue, which may take it as an array index.
    if (n == 0) {
        if (text) text->clear();
        return;
    }
    // Works on a copy of the skip list, which goes back to the caller only once the whole argument
    // list has been read.
    QStringList own = skip ? *skip : parse.getSkipList();
    if (!parse.checkSkipPre(&own, QLatin1Char('('), mark))
        throw Exception(QStringLiteral("SKEV function %1 requires %2 arguments, which must be preceded by a '(' character."),
                        symbol->getName(), n);
    ExtraHolder args;
    args.extra = interpreter()->createExtra(unsigned(n), nullptr);
    QString written;
    QTextStream stream(&written);
    for (int i = 0; i < n; ++i) {
        if (!parse.isToken(mark))
            throw Exception(QStringLiteral("Skev function %1 requires %2 arguments."), symbol->getName(), n);
        if (isParam(parse, args.extra->get(unsigned(i)), mark, &own) != IParse::Ok)
            throw Exception(QStringLiteral("Unable to interpret the argument as a SKEV parameter."));
        if (i + 1 == n) {
            if (!parse.checkSkipPre(&own, QLatin1Char(')'), mark))
                throw Exception(QStringLiteral("SKEV function arguments must end with a closing ')' character."));
        } else if (!parse.checkSkipPre(&own, QLatin1Char(','), mark)) {
            throw Exception(QStringLiteral("SKEV function arguments must be separated by ',' characters."));
        }
        stream << (i == 0 ? '(' : ',');
        args.extra->get(unsigned(i))->print(stream, false);
    }
    stream << ')';
    stream.flush();
    // Arguments are set only after all have been read, because reading one may run the same
    // function. In @f(1,@f(2,3)) the inner call sets 2 and 3 on the same symbol; had the outer 1
    // been set at once, it would have been overwritten.
    for (int i = 0; i < n; ++i) symbol->setArgument(i, *args.extra->get(unsigned(i)));
    if (skip) *skip = own;
    if (text) *text = written;
}

// Gives the value of a symbol, running it first if it is a function and then applying an index
// list if the value is an array. The result belongs to the symbol or the array, so callers read it
// and do not destroy it.
const ISkevParam* symbolValue(const IParse& parse, const ISkevSymbol* symbol, IMark* mark, QStringList* skip,
                              QString* text) {
    QStringList own = skip ? *skip : parse.getSkipList();
    if (symbol->isFunction()) {
        getSymbolArguments(parse, symbol, mark, text, &own);
        // Temporary functions are recognised by their name prefix, so that their run-time errors
        // quote the text that was typed instead of the generated name.
        if (symbol->getName().startsWith(tempSymbolPrefix))
            runTemporary(symbol);
        else
            symbol->execute();
    }
    const ISkevParam* value = symbol->getValue();
    if (value && value->isPoint() && parse.isToken(mark)) {
        kavoro::IThing* thing = value->toPoint();
        auto* array = thing ? static_cast<ISkevArray*>(thing->convertToType(ISkevArray::typeId)) : nullptr;
        // The parenthesis is tested last, so it is consumed only when there really is an array to
        // index. Without one, the array value itself is returned.
        if (array && parse.checkSkipPre(&own, QLatin1Char('('), mark)) {
            QList<int> sizes;
            for (int d = 0; d < array->numDimensions(); ++d) sizes.append(array->dimensionSize(d));
            // For a function that returns an array, the index text replaces the argument text in
            // the caller's string.
            const QList<int> indices = skevIndices(parse, sizes, mark, &own, text);
            if (skip) *skip = own;
            return array->element(indices);
        }
    }
    if (skip) *skip = own;
    return value;
}

const ISkevParam* getSymbolValue(const IParse& parse, const ISkevSymbol* symbol, IMark* mark, QString* text,
                                 QStringList* skip) {
    // symbolValue leaves text alone for a plain variable, so it is cleared here to keep an old
    // string from being taken for arguments or indices.
    if (text) text->clear();
    return symbolValue(parse, symbol, mark, skip, text);
}

// Tries the forms in a fixed order: vector in parentheses, symbol or bracketed expression,
// integer, real, string. The order decides the type the value receives, and a later form is
// reached only when those before it do not apply.
RetCode isParam(const IParse& parse, ISkevParam* value, IMark* mark, QStringList* skip) {
    QStringList fresh;
    QStringList* own = skip;
    if (!own) {
        fresh = parse.getSkipList();
        own = &fresh;
    }
    if (!parse.isToken(mark)) return IParse::Missing;
    if (parse.checkSkipPre(own, QLatin1Char('('), mark)) {
        // A '(' alone does not make a vector; a ',' after the first component must follow. The
        // test runs on a copy, so a failed one leaves the list as it was.
        QStringList probe = *own;
        if (parse.checkSkipPost(&probe, QLatin1Char(','), mark)) {
            *own = probe;
            const double x = parse.toDouble(mark, -dmax, dmax);
            const double y = parse.toDouble(mark, -dmax, dmax);
            // A ')' after the second number ends a 2D vector, as in (1,2). For (1,2,3) this fails,
            // and the third number must then have a ',' before it and a ')' after it.
            if (parse.checkSkipPre(own, QLatin1Char(')'), mark)) {
                value->setDVect2({x, y});
                return IParse::Ok;
            }
            QStringList probe2 = *own;
            if (parse.isToken(mark) && parse.checkSkipPre(&probe2, QLatin1Char(','), mark) &&
                parse.checkSkipPost(&probe2, QLatin1Char(')'), mark)) {
                *own = probe2;
                const double z = parse.toDouble(mark, -dmax, dmax);
                value->setDVect3({x, y, z});
                return IParse::Ok;
            }
            // Token positions count from 0 and the message counts from 1.
            const int number = parse.getTokenIndex(mark) + 1;
            const QString text = parse.isToken(mark) ? parse.getToken(mark) : QString();
            throw Exception(QStringLiteral("Error in vector specification syntax at parameter number %1 (%2)."), number,
                            text);
        }
        // Not a vector after all: the '(' taken above is noted in the skip list again before the
        // remaining forms are tried.
        parse.addSkipPre(own, QLatin1Char('('), mark);
    }
    const TempSymbolHolder holder = readSymbolToken(parse, mark);
    if (holder.symbol()) {
        // Assigned while holder is still alive, since a bracketed expression's slot could
        // otherwise be taken by the next one before its value is read.
        value->assign(*symbolValue(parse, holder.symbol(), mark, own));
        return IParse::Ok;
    }
    int i = 0;
    // Integer comes before real so that 3 keeps its integer type. A number beyond the int range,
    // such as 3000000000, is turned down here and tried as a real.
    if (parse.isInt(&i, mark, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) == IParse::Ok) {
        value->setInt(i);
        return IParse::Ok;
    }
    double d = 0;
    if (parse.isDouble(&d, mark, -dmax, dmax) == IParse::Ok) {
        value->setDouble(d);
        return IParse::Ok;
    }
    QString s;
    const RetCode code = parse.isString(&s, mark);
    // On failure the value is left as it was and the code of the string reading is returned.
    if (code == IParse::Ok) value->setString(s);
    return code;
}

void toParam(const IParse& parse, ISkevParam* value, IMark* mark) {
    QStringList skip = parse.getSkipList();
    parse.checkError(isParam(parse, value, mark, &skip), mark);
}

ISkevParam* toParam(const IParse& parse, IMark* mark) {
    ISkev* skev = SkevProxy::instance();
    if (!skev) return nullptr;
    ISkevParam* value = skev->createParam(0, 0);
    try {
        toParam(parse, value, mark);
    } catch (...) {
        // The caller never gets the pointer if reading throws, so the new value has to be
        // destroyed here.
        value->destroy();
        throw;
    }
    return value;
}

RetCode isSymbol(const IParse& parse, const ISkevSymbol** symbol, IMark* mark, bool asTyped) {
    // Added before the first return, so the help entry is there even when the token is missing.
    parse.addHelp(QStringLiteral("SKEV Symbol"));
    if (!parse.isToken(mark)) return IParse::Missing;
    if (parse.isHelp(mark)) return IParse::BadConversion;
    const QString token = parse.getToken(mark);
    if (token.isEmpty()) return IParse::BadConversion;
    const bool at = token.startsWith(QLatin1Char('@'));
    const ISkevSymbol* found = nullptr;
    // With asTyped false, abc is looked up as @abc; with it true, as abc. Under safe conversion a
    // token without '@' is not looked up at all.
    if (ISkev* skev = SkevProxy::instance(); skev && (at || !skev->safeConversion()))
        found = skev->findSymbol(asTyped || at ? token : QLatin1Char('@') + token);
    if (found) {
        parse.increment(mark);
        if (symbol) *symbol = found;
        return IParse::Ok;
    }
    if (at) throw Exception(QStringLiteral("SKEV symbol '%1' not found."), token.mid(1));
    return IParse::BadConversion;
}

const ISkevSymbol* toSymbol(const IParse& parse, IMark* mark, bool asTyped) {
    const ISkevSymbol* symbol = nullptr;
    parse.checkError(isSymbol(parse, &symbol, mark, asTyped), mark);
    return symbol;
}

void skevInlineCommand(const QString& line, const IParse& parse) {
    const TempSymbolHolder t = allocateTempSymbol();
    // A line with '=' or one starting with "global", in any case and after leading blanks, is a
    // statement and is compiled as it stands. Another line, such as foo(3), is made an assignment
    // to the temporary function so that it is evaluated.
    const bool asWritten = line.contains(QLatin1Char('=')) ||
                           line.simplified().left(6).toLower() == QLatin1String("global");
    const QString text = asWritten ? line : QStringLiteral("%1 = %2").arg(t.symbol()->getName(), line);
    compileTemporary(parse, t.symbol()->getName(), {text, QStringLiteral("end")},
                     QStringLiteral("the SKEV line %1").arg(line.trimmed()));
    // t still holds its slot here, so an expression read during the run cannot be compiled over
    // the function being executed.
    runTemporary(t.symbol());
}

// --- ParseSkev ---

ParseSkev::ParseSkev(didodave::InputStack* stack) : Parse(stack) {}
ParseSkev::~ParseSkev() = default;

int ParseSkev::isStringCharStart(QChar c) const {
    // Adds the brackets as one more pair of string delimiters, which makes [a + b] arrive as a
    // single token. These numbers start at 1 and the indices of stringCharStart at 0: if the base
    // has 2 pairs, '[' answers 3 here and stands at index 2 there.
    if (c == QLatin1Char('[')) return numStringChars() + 1;
    return Parse::isStringCharStart(c);
}

int ParseSkev::isStringCharEnd(QChar c) const {
    // Must answer the same number as '[' does, since that is what pairs the two.
    if (c == QLatin1Char(']')) return numStringChars() + 1;
    return Parse::isStringCharEnd(c);
}

QChar ParseSkev::stringCharStart(int i) const {
    return i == numStringChars() ? QLatin1Char('[') : Parse::stringCharStart(i);
}

QChar ParseSkev::stringCharEnd(int i) const {
    return i == numStringChars() ? QLatin1Char(']') : Parse::stringCharEnd(i);
}

void ParseSkev::clearHelp() const {
    // The conversion messages go together with the base help, so those of an earlier token do not
    // show up for a later one.
    moreHelp_.clear();
    Parse::clearHelp();
}

namespace {

// The outcome of testing a Skev value against a reader's accepted types.
enum class Match { Accepted, OutOfRange, BadConversion, NoType };

} // namespace

// The frame every typed reader but isString shares: test is handed the value and answers
// the match; base is the base reading of the same token.
template <class Test, class Base>
static RetCode readTyped(const ParseSkev& parse, IMark* mark, const char* typeWord, QStringList& moreHelp, Test test,
                         Base base) {
    // Taken before readSymbolToken moves the mark, because a refused value has to put it back in
    // front of the symbol and any arguments or indices.
    MarkCopy start(parse, mark);
    const TempSymbolHolder holder = readSymbolToken(parse, mark);
    if (!holder.symbol()) return base();
    const ISkevParam* value = symbolValue(parse, holder.symbol(), mark);
    const Match m = value ? test(*value) : Match::NoType;
    switch (m) {
    // The mark stays where symbolValue left it, after the arguments or indices.
    case Match::Accepted: return IParse::Ok;
    // A value of the right type but outside the limits is final: the base reading is not tried, as
    // it would see only the symbol's text.
    case Match::OutOfRange: parse.setMark(start.mark, mark); return IParse::OutOfRange;
    case Match::BadConversion: parse.setMark(start.mark, mark); return IParse::BadConversion;
    case Match::NoType: break;
    }
    // Reached for a null value or one of an unsuitable type. The type name goes into the help
    // text, and the base class then reads the raw token again to produce the result.
    const QString name = value ? value->getName() : QStringLiteral("Null");
    parse.setMark(start.mark, mark);
    // Only now: restoring the position may clear the help collected so far.
    if (typeWord)
        moreHelp.append(kavoro::build(QStringLiteral("    Failed to convert SKEV parameter of type %1 to %2."), name,
                                      QString::fromLatin1(typeWord)));
    return base();
}

// Does without readTyped because a SKEV value of whatever type is taken as a string, so there is
// no refusal and no position to restore. A null value gives an empty string.
RetCode ParseSkev::isString(QString* out, IMark* mark, bool* quoted) const {
    const TempSymbolHolder holder = readSymbolToken(*this, mark);
    if (!holder.symbol()) return Parse::isString(out, mark, quoted);
    const ISkevParam* value = symbolValue(*this, holder.symbol(), mark);
    if (out) *out = value ? value->toQString() : QString();
    if (quoted) *quoted = false;
    return IParse::Ok;
}

RetCode ParseSkev::isBool(bool* out, IMark* mark, bool flag) const {
    return readTyped(
        *this, mark, nullptr, moreHelp_,
        [&](const ISkevParam& v) {
            // Integers are accepted as booleans too. The null type word in this call means that a
            // refused value adds no help line.
            if (v.isBool() || v.isInt()) {
                if (out) *out = v.toBool();
                return Match::Accepted;
            }
            return Match::NoType;
        },
        [&] { return Parse::isBool(out, mark, flag); });
}

RetCode ParseSkev::isInt(int* out, IMark* mark, int min, int max) const {
    return readTyped(
        *this, mark, "integer", moreHelp_,
        [&](const ISkevParam& v) {
            const unsigned zero = 0;
            if (max >= 0 && v.isIndex(zero)) {
                const quint64 x = v.toIndex(zero);
                // Index values are unsigned, so a negative min is raised to 0 before the cast.
                // With min -5 the cast alone would give a huge number and refuse every ordinary
                // index.
                if (x < quint64(std::max(min, 0)) || x > quint64(max)) return Match::OutOfRange;
                if (out) *out = int(x);
                return Match::Accepted;
            }
            if (v.isBool()) {
                if (out) *out = v.toBool() ? 1 : 0;
                return Match::Accepted;
            }
            if (v.isInt()) {
                const qint64 x = v.toInt();
                // Compared in 64 bits before narrowing, so a value too large for int is refused
                // instead of wrapping into range.
                if (x < min || x > max) return Match::OutOfRange;
                if (out) *out = int(x);
                return Match::Accepted;
            }
            return Match::NoType;
        },
        [&] { return Parse::isInt(out, mark, min, max); });
}

RetCode ParseSkev::isLong(qint64* out, IMark* mark, qint64 min, qint64 max) const {
    return readTyped(
        *this, mark, "integer", moreHelp_,
        [&](const ISkevParam& v) {
            const unsigned zero = 0;
            // A negative max skips this branch: cast to quint64, -1 would become
            // 18446744073709551615 and let every index pass.
            if (max >= 0 && v.isIndex(zero)) {
                const quint64 x = v.toIndex(zero);
                if (x < quint64(std::max<qint64>(min, 0)) || x > quint64(max)) return Match::OutOfRange;
                if (out) *out = qint64(x);
                return Match::Accepted;
            }
            if (v.isInt()) {
                const qint64 x = v.toInt();
                if (x < min || x > max) return Match::OutOfRange;
                if (out) *out = x;
                return Match::Accepted;
            }
            return Match::NoType;
        },
        [&] { return Parse::isLong(out, mark, min, max); });
}

RetCode ParseSkev::isUInt(unsigned* out, IMark* mark, unsigned min, unsigned max) const {
    return readTyped(
        *this, mark, "integer", moreHelp_,
        [&](const ISkevParam& v) {
            const unsigned zero = 0;
            if (v.isIndex(zero)) {
                const quint64 x = v.toIndex(zero);
                if (x < min || x > max) return Match::OutOfRange;
                if (out) *out = unsigned(x);
                return Match::Accepted;
            }
            if (v.isInt()) {
                const qint64 x = v.toInt();
                // A negative number is reported as the wrong kind of value, not as one out of
                // range.
                if (x < 0) return Match::BadConversion;
                // Checked before the cast to 32 bits, where 4294967301 would turn into 5 and might
                // pass the limits below.
                if (x > qint64(std::numeric_limits<unsigned>::max())) return Match::OutOfRange;
                const unsigned low = unsigned(x);
                if (low < min || low > max) return Match::OutOfRange;
                if (out) *out = low;
                return Match::Accepted;
            }
            return Match::NoType;
        },
        [&] { return Parse::isUInt(out, mark, min, max); });
}

RetCode ParseSkev::isULong(quint64* out, IMark* mark, quint64 min, quint64 max) const {
    return readTyped(
        *this, mark, "integer", moreHelp_,
        [&](const ISkevParam& v) {
            const unsigned zero = 0;
            if (v.isIndex(zero)) {
                const quint64 x = v.toIndex(zero);
                if (x < min || x > max) return Match::OutOfRange;
                if (out) *out = x;
                return Match::Accepted;
            }
            if (v.isInt()) {
                const qint64 x = v.toInt();
                // The sign is tested before any cast, since -1 as quint64 is the largest value
                // there is and would pass a max set that high.
                if (x < 0) return Match::BadConversion;
                if (quint64(x) < min || quint64(x) > max) return Match::OutOfRange;
                if (out) *out = quint64(x);
                return Match::Accepted;
            }
            return Match::NoType;
        },
        [&] { return Parse::isULong(out, mark, min, max); });
}

RetCode ParseSkev::isDouble(double* out, IMark* mark, double min, double max) const {
    return readTyped(
        *this, mark, "real", moreHelp_,
        [&](const ISkevParam& v) {
            if (v.isNumber()) {
                const double x = v.toDouble();
                // Written as a negated "inside" test so that NaN is refused; x < min || x > max
                // would be false for NaN and let it through.
                if (!(x >= min && x <= max)) return Match::OutOfRange;
                if (out) *out = x;
                return Match::Accepted;
            }
            return Match::NoType;
        },
        [&] { return Parse::isDouble(out, mark, min, max); });
}

RetCode ParseSkev::isDVect2(kavoro::Vector2<double>* out, IMark* mark) const {
    return readTyped(
        *this, mark, "2D vector", moreHelp_,
        [&](const ISkevParam& v) {
            // Only a 2D value fits; a 3D one is not cut down but noted in the help text, and the
            // base class reads the token.
            if (!v.isVect2()) return Match::NoType;
            if (out) *out = v.toDVect2();
            return Match::Accepted;
        },
        [&] { return Parse::isDVect2(out, mark); });
}

RetCode ParseSkev::isDVect3(kavoro::Vector3<double>* out, IMark* mark) const {
    return readTyped(
        *this, mark, "3D vector", moreHelp_,
        [&](const ISkevParam& v) {
            // The same holds the other way round: a 2D value is not extended with a third
            // component.
            if (!v.isVect3()) return Match::NoType;
            if (out) *out = v.toDVect3();
            return Match::Accepted;
        },
        [&] { return Parse::isDVect3(out, mark); });
}

RetCode ParseSkev::isSymbol(const ISkevSymbol** out, IMark* mark, bool asTyped) const {
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    return kavoro3d::isSymbol(*this, out, mark, asTyped);
}

const ISkevSymbol* ParseSkev::toSymbol(IMark* mark, bool asTyped) const {
    return kavoro3d::toSymbol(*this, mark, asTyped);
}

} // namespace kavoro3d
