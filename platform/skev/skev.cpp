// The Skev interpreter: symbols, values, arrays and their archive in C++, with Lua 5.4 to
// compile and run function bodies.
//
// A function body is Skev text turned line by line into a Lua chunk:
//   - a name holding '$' or starting with '@' becomes _ENV["name"] (without the '@');
//   - "global a, b [= ...]" creates the globals a and b at definition time (with "=", the
//     rest of the line is the assignment to them);
//   - "callat <point>" registers the function at the call point <point>; it is no statement;
//   - the body ends at a line "end" outside every block the body opened.
// Every chunk runs with one environment table whose metamethods answer names from, in this
// order, the running function's arguments, the running function's own name (its result),
// Skev's symbols, the registered intrinsic libraries and the few Lua libraries scripts get
// (base without file access, chunk loading from text only and the collector; math; string
// without dump; table; utf8).  Assigning to any other name sets a Skev global.
//
// Exceptions never cross Lua's frames: a C++ exception in a function that Lua called is kept
// and Lua unwinds with a marker error; the caller of the chunk throws the kept exception.
//
// Scripts are outside input, so the sandbox holds against scripts that try to break it:
//   - every userdata a metamethod or function receives is checked against its own metatable,
//     and the metatables are hidden from getmetatable;
//   - no text a script can get holds an address (tostring, print and string.format name the
//     type of a table or function, and string.format refuses %p);
//   - nothing of a script outlives its run but Skev's own values: the environment and the
//     libraries are userdata that take no fields, so no Lua value can be kept across a
//     restore that replaces the symbols and arrays it would refer to;
//   - tables take no __gc finalizer (finalizers run where the instruction hook cannot stop
//     them, even after the interpreter's owner is gone), and an xpcall message handler is not
//     run for an interruption, which Lua raises with hooks off;
//   - the string and table functions that loop in C are bounded (skevbounded.h);
//   - the memory limit counts the texts and arrays that Skev values hold beside Lua's own.

#include "skev/iskev.h"
#include "skev/skevbounded.h"
#include "skev/skevnotifier.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/itextinput.h"
#include "pelmar005_64/itextoutput.h"
#include "pelmar005_64/kernelinput.h"
#include "pelmar005_64/signal2.h"
#include "pelmar005_64/thing.h"

#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace kavoro {
namespace {

class Interp;

enum class Kind : quint32 { Null, Bool, Int, Real, String, Vect2, Vect3, Pointer, Index };
constexpr quint32 kindCount = 9;

// The interpreter that values resolve array references through (one per process at a time).
Interp* currentInterp = nullptr;

QString realText(double d) { return QString::number(d, 'g', 15); }

// Bytes that Skev values hold outside Lua's allocator (their texts, as UTF-16, and the
// elements of arrays); they count against the scripts' memory limit.
std::size_t heldBytes = 0;
std::size_t textBytes(const QString& text) { return std::size_t(text.size()) * sizeof(QChar); }
// The number of Skev values that are pointers: while there are none, an object that goes
// away needs no search.
std::size_t heldPointers = 0;
// The interpreter's integer-to-index switch: while on, a non-negative integer is read as an
// index of any type (its number is the integer).
bool intsAsIndices = false;

class Array;
Array* findArray(quint64 serial);

class Value final : public ISkevParam {
public:
    Value() = default;
    explicit Value(bool heap) : heap_(heap) {}
    Value(const Value& other) { assign(other); }
    Value& operator=(const Value& other) {
        assign(other);
        return *this;
    }
    ~Value() {
        heldBytes -= textBytes(s_);
        if (kind_ == Kind::Pointer) --heldPointers;
    }

    Kind kind() const { return kind_; }
    qint64 intValue() const { return i_; }
    double real(int c = 0) const { return v_[c]; }
    const QString& text() const { return s_; }
    IThing* pointer() const { return p_; }
    quint64 indexId() const { return id_; }
    unsigned indexType() const { return itype_; }

    bool isNull() const override { return kind_ == Kind::Null; }
    bool isBool() const override { return kind_ == Kind::Bool; }
    bool isNumber() const override { return kind_ == Kind::Int || kind_ == Kind::Real; }
    bool isInt() const override { return kind_ == Kind::Int; }
    bool isReal() const override { return kind_ == Kind::Real; }
    bool isString() const override { return kind_ == Kind::String; }
    bool isPoint() const override { return kind_ == Kind::Pointer; }
    bool isVect2() const override { return kind_ == Kind::Vect2; }
    bool isVect3() const override { return kind_ == Kind::Vect3; }
    bool isIndex(const unsigned& type) const override {
        return (kind_ == Kind::Index && itype_ == type) || (intsAsIndices && kind_ == Kind::Int && i_ >= 0);
    }

    bool toBool() const override {
        if (kind_ == Kind::Bool) return b_;
        if (kind_ == Kind::Int) return i_ != 0;
        throw cannot("boolean");
    }
    qint64 toInt() const override {
        if (kind_ == Kind::Int) return i_;
        if (kind_ == Kind::Bool) return b_ ? 1 : 0;
        throw cannot("integer");
    }
    qint64 toInt(qint64 min, qint64 max) const override {
        const qint64 v = toInt();
        if (v < min || v > max)
            throw Exception(QStringLiteral("SKEV integer %1 is outside of the range %2 to %3."), v, min, max);
        return v;
    }
    double toDouble() const override {
        if (kind_ == Kind::Real) return v_[0];
        if (kind_ == Kind::Int) return double(i_);
        throw cannot("real");
    }
    double toDouble(const double& min, const double& max) const override {
        const double v = toDouble();
        if (!(v >= min && v <= max))
            throw Exception(QStringLiteral("SKEV real %1 is outside of the range %2 to %3."), v, min, max);
        return v;
    }
    IThing* toPoint() const override {
        if (kind_ == Kind::Pointer) return p_;
        if (kind_ == Kind::Null) return nullptr;
        throw cannot("pointer");
    }
    std::u16string toString() const override {
        const QString t = toQString();
        return std::u16string(reinterpret_cast<const char16_t*>(t.utf16()), std::size_t(t.size()));
    }
    QString toQString() const override {
        QString out;
        QTextStream stream(&out);
        print(stream, false);
        stream.flush();
        return out;
    }
    Vector2<double> toDVect2() const override {
        if (kind_ != Kind::Vect2) throw cannot("2D vector");
        return {v_[0], v_[1]};
    }
    Vector3<double> toDVect3() const override {
        if (kind_ != Kind::Vect3) throw cannot("3D vector");
        return {v_[0], v_[1], v_[2]};
    }
    quint64 toIndex(const unsigned& type) const override {
        if (!isIndex(type))
            throw Exception(QStringLiteral("SKEV value of type %1 is not an index of type %2."), getName(), type);
        return kind_ == Kind::Int ? quint64(i_) : id_;
    }
    unsigned toIndexType() const override {
        if (kind_ != Kind::Index) throw cannot("index");
        return itype_;
    }
    QVariant toQVariant() const override {
        switch (kind_) {
        case Kind::Null: return QVariant();
        case Kind::Bool: return QVariant(b_);
        case Kind::Int: return QVariant(qlonglong(i_));
        case Kind::Real: return QVariant(v_[0]);
        default: return QVariant(toQString());
        }
    }
    quint64& getExtra() override { return extra_; }

    QString getName() const override {
        static const char* const names[kindCount] = {"Null",    "Boolean", "Integer", "Real", "String",
                                                     "Vector2", "Vector3", "Pointer", "Index"};
        return QString::fromLatin1(names[quint32(kind_)]);
    }
    void print(QTextStream& stream, bool quoted) const override;

    void setNull() override { reset(Kind::Null); }
    void setBool(bool value) override {
        reset(Kind::Bool);
        b_ = value;
    }
    void setInt(qint64 value) override {
        reset(Kind::Int);
        i_ = value;
    }
    void setDouble(double value) override {
        reset(Kind::Real);
        v_[0] = value;
    }
    void setString(const QString& value) override {
        reset(Kind::String);
        setText(value);
    }
    void setPoint(IThing* value) override {
        reset(Kind::Pointer);
        p_ = value;
    }
    void setDVect2(const Vector2<double>& value) override {
        reset(Kind::Vect2);
        v_[0] = value.x();
        v_[1] = value.y();
    }
    void setDVect3(const Vector3<double>& value) override {
        reset(Kind::Vect3);
        v_[0] = value.x();
        v_[1] = value.y();
        v_[2] = value.z();
    }
    void makeIndex(quint64 id, unsigned type) override {
        reset(Kind::Index);
        id_ = id;
        itype_ = type;
    }
    void setQVariant(const QVariant& value) override {
        switch (value.typeId()) {
        case QMetaType::Bool: setBool(value.toBool()); break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt: setInt(value.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: setDouble(value.toDouble()); break;
        case QMetaType::QString: setString(value.toString()); break;
        default: setNull(); break;
        }
    }
    void setExtra(quint64 word) override { extra_ = word; }
    void assign(const ISkevParam& other) override {
        if (&other == this) return;
        const Value& o = static_cast<const Value&>(other);
        if (kind_ == Kind::Pointer) --heldPointers;
        kind_ = o.kind_;
        if (kind_ == Kind::Pointer) ++heldPointers;
        b_ = o.b_;
        i_ = o.i_;
        v_[0] = o.v_[0];
        v_[1] = o.v_[1];
        v_[2] = o.v_[2];
        setText(o.s_);
        p_ = o.p_;
        id_ = o.id_;
        itype_ = o.itype_;
        extra_ = o.extra_;
        pending_ = o.pending_;
    }

    void archive(IArchive& archive) override;
    void destroy() override {
        if (heap_) delete this;
    }

    // Pointer values to thing become null.
    void forget(const IThing* thing) {
        if (kind_ == Kind::Pointer && p_ == thing) p_ = nullptr;
    }

private:
    Exception cannot(const char* what) const {
        return Exception(QStringLiteral("Cannot convert SKEV %1 to %2."), getName(), QString::fromLatin1(what));
    }
    void reset(Kind kind) {
        if (kind_ == Kind::Pointer) --heldPointers;
        kind_ = kind;
        if (kind_ == Kind::Pointer) ++heldPointers;
        setText(QString());
        p_ = nullptr;
        pending_ = 0;
    }
    void setText(const QString& text) {
        heldBytes -= textBytes(s_);
        s_ = text;
        heldBytes += textBytes(s_);
    }

    Kind kind_ = Kind::Null;
    bool b_ = false;
    qint64 i_ = 0;
    double v_[3] = {0, 0, 0};
    QString s_;
    IThing* p_ = nullptr;
    quint64 id_ = 0;
    unsigned itype_ = 0;
    quint64 extra_ = 0;
    // After a restore, until the remap pass: the archive's reference of a pointer value
    // (above 0 an object of the archive, below 0 the array of serial -pending - 1).
    qint64 pending_ = 0;
    bool heap_ = false;
};

// A Skev array: an object that pointer values refer to.
class Array final : public Thing, public ISkevArray {
public:
    Array(const QList<int>& sizes, quint64 serial) : sizes_(sizes), serial_(serial) {
        std::size_t n = 1;
        for (int s : sizes_) n *= std::size_t(s);
        elements_.resize(n);
        heldBytes += n * sizeof(Value);
    }
    ~Array() override { heldBytes -= elements_.size() * sizeof(Value); }

    static constexpr TType thingTypeId = 1283546112;
    TType getType() const override { return thingTypeId; }
    QString getTypeName() const override { return QStringLiteral("SkevArray"); }
    quint64 getID() const override { return serial_; }
    const void* convertToType(TType type) const override {
        if (type == ISkevArray::typeId) return static_cast<const ISkevArray*>(this);
        return Thing::convertToType(type);
    }
    void* convertToType(TType type) override {
        if (type == ISkevArray::typeId) return static_cast<ISkevArray*>(this);
        return Thing::convertToType(type);
    }

    int numDimensions() const override { return int(sizes_.size()); }
    int dimensionSize(int dimension) const override {
        return dimension >= 0 && dimension < sizes_.size() ? sizes_[dimension] : 0;
    }
    ISkevParam* element(const QList<int>& indices) override { return at(indices); }

    Value* at(const QList<int>& indices) {
        if (indices.size() != sizes_.size()) return nullptr;
        std::size_t offset = 0;
        for (int d = 0; d < sizes_.size(); ++d) {
            if (indices[d] < 0 || indices[d] >= sizes_[d]) return nullptr;
            offset = offset * std::size_t(sizes_[d]) + std::size_t(indices[d]);
        }
        return &elements_[offset];
    }
    const QList<int>& sizes() const { return sizes_; }
    quint64 serial() const { return serial_; }
    std::vector<Value>& elements() { return elements_; }

private:
    QList<int> sizes_;
    quint64 serial_;
    std::vector<Value> elements_;
};

// Largest number of elements of one array, and of all arrays of an interpreter together
// (their values live outside the scripts' memory limit).
constexpr std::size_t maxArrayElements = std::size_t(1) << 20;
constexpr std::size_t maxTotalElements = std::size_t(1) << 22;

void checkArraySizes(const QList<int>& sizes) {
    if (sizes.isEmpty() || sizes.size() > 3)
        throw Exception(QStringLiteral("A SKEV array has 1 to 3 dimensions, not %1."), int(sizes.size()));
    std::size_t n = 1;
    for (int s : sizes) {
        if (s < 1) throw Exception(QStringLiteral("SKEV array size %1 must be at least 1."), s);
        n *= std::size_t(s);
        if (n > maxArrayElements)
            throw Exception(QStringLiteral("A SKEV array may hold at most %1 elements."), qulonglong(maxArrayElements));
    }
}

void Value::print(QTextStream& stream, bool quoted) const {
    switch (kind_) {
    case Kind::Null: stream << "null"; break;
    case Kind::Bool: stream << (b_ ? "true" : "false"); break;
    case Kind::Int: stream << QString::number(i_); break;
    case Kind::Real: stream << realText(v_[0]); break;
    case Kind::String:
        if (quoted)
            stream << '"' << s_ << '"';
        else
            stream << s_;
        break;
    case Kind::Vect2: stream << '(' << realText(v_[0]) << ',' << realText(v_[1]) << ')'; break;
    case Kind::Vect3:
        stream << '(' << realText(v_[0]) << ',' << realText(v_[1]) << ',' << realText(v_[2]) << ')';
        break;
    case Kind::Pointer:
        if (!p_) {
            stream << "Pointer(null)";
        } else if (const auto* a = static_cast<const ISkevArray*>(p_->convertToType(ISkevArray::typeId))) {
            stream << "Array(";
            for (int d = 0; d < a->numDimensions(); ++d) stream << (d ? "," : "") << a->dimensionSize(d);
            stream << ')';
        } else {
            stream << "Pointer(" << p_->getTypeName() << ' ' << p_->getID() << ')';
        }
        break;
    case Kind::Index: stream << "Index(" << id_ << ',' << itype_ << ')'; break;
    }
}

void Value::archive(IArchive& archive) {
    if (archive.isRemap()) {
        if (kind_ == Kind::Pointer && pending_ != 0) {
            if (pending_ > 0) {
                p_ = static_cast<IThing*>(archive.lookupIndex(pending_));
            } else {
                Array* a = findArray(quint64(-(pending_ + 1)));
                p_ = a;
            }
            pending_ = 0;
        }
        return;
    }
    quint32 kind = quint32(kind_);
    archive & kind;
    if (archive.isRestore()) {
        if (kind >= kindCount) throw Exception(QStringLiteral("Damaged SKEV value of kind %1."), kind);
        reset(Kind(kind));
    }
    archive & extra_;
    switch (kind_) {
    case Kind::Null: break;
    case Kind::Bool: archive & b_; break;
    case Kind::Int: archive & i_; break;
    case Kind::Real: archive & v_[0]; break;
    case Kind::String:
        if (archive.isRestore()) {
            QString text;
            archive & text;
            setText(text);
        } else {
            archive & s_;
        }
        break;
    case Kind::Vect2: archive & v_[0] & v_[1]; break;
    case Kind::Vect3: archive & v_[0] & v_[1] & v_[2]; break;
    case Kind::Index: archive & id_ & itype_; break;
    case Kind::Pointer: {
        qint64 ref = 0;
        if (archive.isSave() && p_) {
            const auto* a = dynamic_cast<const Array*>(p_);
            ref = a ? -qint64(a->serial()) - 1 : archive.lookupPointer(p_, false);
        }
        archive & ref;
        if (archive.isRestore()) pending_ = ref;
        break;
    }
    }
}

class Symbol;

class Extra final : public ISkevExtra {
public:
    explicit Extra(unsigned count) { resize(count); }
    unsigned size() const override { return unsigned(values_.size()); }
    ISkevParam* get(unsigned index) override { return index < values_.size() ? values_[index].get() : nullptr; }
    const ISkevParam* get(unsigned index) const override {
        return index < values_.size() ? values_[index].get() : nullptr;
    }
    void resize(unsigned count) override {
        // Values are kept one by one so that pointers to them stay valid while the array grows.
        while (values_.size() > count) values_.pop_back();
        while (values_.size() < count) values_.push_back(std::make_unique<Value>());
    }
    void archive(IArchive& archive) override {
        archive.version(0, "SkevExtra");
        quint32 count = size();
        archive & count;
        if (archive.isRestore()) {
            checkCount(archive, count, 12);
            if (count > 1u << 20) throw Exception(QStringLiteral("Damaged SKEV array of %1 values."), count);
            std::vector<std::unique_ptr<Value>> fresh;
            for (quint32 i = 0; i < count; ++i) {
                fresh.push_back(std::make_unique<Value>());
                fresh.back()->archive(archive);
            }
            values_.swap(fresh);
            return;
        }
        for (auto& v : values_) v->archive(archive);
    }
    void destroy() override { delete this; }

private:
    std::vector<std::unique_ptr<Value>> values_;
};

class Arguments final : public ISkevArguments {
public:
    std::vector<Value> values;

    int size() const override { return int(values.size()); }
    const ISkevParam* get(int position) const override {
        return position >= 0 && position < size() ? &values[std::size_t(position)] : nullptr;
    }
    int argIsVect(int position, Vector3<double>* vector) const override {
        const Value* v = static_cast<const Value*>(get(position));
        if (!v) return 0;
        if (v->isVect3()) {
            if (vector) *vector = v->toDVect3();
            return 1;
        }
        if (v->isNumber() && position + 2 < size() && values[std::size_t(position) + 1].isNumber() &&
            values[std::size_t(position) + 2].isNumber()) {
            if (vector)
                *vector = {v->toDouble(), values[std::size_t(position) + 1].toDouble(),
                           values[std::size_t(position) + 2].toDouble()};
            return 3;
        }
        return 0;
    }
    Vector3<double> argToVect(int position, int* next, const QString& library) const override {
        Vector3<double> out;
        const int used = argIsVect(position, &out);
        if (!used)
            throw Exception(QStringLiteral("Function %1 needs a 3D vector as argument %2."), library, position + 1);
        if (next) *next = position + used;
        return out;
    }
};

class Symbol final : public ISkevSymbol {
public:
    Symbol(Interp* interp, const QString& name) : interp_(interp), name_(name) {}

    QString getName() const override { return name_; }
    const ISkevParam* getValue() const override { return &value; }
    bool isFunction() const override { return function; }
    int argumentCount() const override { return int(argNames.size()); }
    void setArgument(int i, const ISkevParam& v) const override {
        if (i < 0 || i >= argumentCount())
            throw Exception(QStringLiteral("SKEV function %1 has no argument %2."), name_, i + 1);
        args[std::size_t(i)].assign(v);
    }
    void execute() const override;

    Interp* interp_;
    QString name_;
    mutable Value value;
    bool function = false;
    QStringList argNames;
    mutable std::vector<Value> args;
    QStringList body;
    int chunk = LUA_NOREF;
};

struct IntrinsicEntry {
    ISkevLibrary* library;
    QString function;
};

// The userdata kinds that cross into Lua.
struct VecUD {
    int n;
    double v[3];
};
// An array is held by its serial and looked up on each use, so that a value of an array
// that is gone finds none; other objects by their address.
struct PtrUD {
    IThing* p;
    quint64 serial;
};
struct IndexUD {
    quint64 id;
    unsigned type;
};
// Symbols and intrinsic entries are held with the interpreter's generation of them: one
// that a restore or a library change replaced is refused rather than reached.
struct FnUD {
    Symbol* symbol;
    quint64 generation;
};
struct IntrinsicUD {
    const IntrinsicEntry* entry;
    quint64 generation;
};

const char* const vecMeta = "skev.vec";
const char* const ptrMeta = "skev.ptr";
const char* const indexMeta = "skev.index";
const char* const fnMeta = "skev.fn";
const char* const intrinsicMeta = "skev.intrinsic";

// The error object Lua unwinds with when a C++ exception is kept.
char exceptionMarker;

// Largest memory the scripts of one interpreter may hold.
constexpr std::size_t memoryLimit = std::size_t(256) << 20;
// Script instructions between two interrupt checks.
constexpr int hookInterval = 10000;
// Deepest nesting of Skev function calls.
constexpr int maxDepth = 200;

lua_Hook countHookFunction();

class Interp final : public ISkev {
public:
    Interp();
    ~Interp();

    ISkevSymbol* findSymbol(const QString& name) const override { return find(plain(name)); }
    ISkevSymbol* createSymbol(const QString& name, int) override { return obtain(plain(name)); }
    ISkevSymbol* defineFunction(const QString& name, const QStringList& arguments, ITextInput* input,
                                ITextOutput* output) override;
    const ISkevParam* argument(int i) const override {
        if (!intrinsicArgs_.empty()) return intrinsicArgs_.back()->get(i);
        if (frames_.empty()) return nullptr;
        const Symbol* s = frames_.back();
        return i >= 0 && i < s->argumentCount() ? &s->args[std::size_t(i)] : nullptr;
    }
    ISkevParam* createParam(int, int) override { return new Value(true); }
    ISkevExtra* createExtra(unsigned count, const char*) override { return new Extra(count); }
    IThing* createArray(const QList<int>& sizes) override { return makeArray(sizes, nextSerial_++); }
    void releaseArray(IThing* array) override {
        const auto* a = dynamic_cast<const Array*>(array);
        if (!a || arrayBySerial(a->serial()) != a) return;
        objectDestroyed(array);
        arrays_.erase(a->serial());
    }
    QStringList registerLibrary(ISkevLibrary* library) override;
    void unregisterLibrary(const QString& name) override;
    void setOutput(ITextOutput* output) override { output_ = output; }
    void setInterruptCheck(void (*check)(void*), void* context) override {
        check_ = check;
        checkContext_ = context;
    }
    void objectDestroyed(const IThing* thing) override {
        if (heldPointers == 0) return;
        for (auto& [name, s] : symbols_) s->value.forget(thing);
        for (auto& [serial, a] : arrays_)
            for (Value& v : a->elements()) v.forget(thing);
    }
    void registerContainer(IContainer* container) override;
    // The container's destroy signal reported it: it is no longer walked.
    void forgetContainer(const IContainer* container) {
        containers_.erase(std::remove(containers_.begin(), containers_.end(), container), containers_.end());
    }
    // Pushes a table of pointer values to the objects of the containers of that type name.
    void pushObjects(const QString& typeName);
    void archive(IArchive& archive) override;
    QObject* getQObject() override { return &notifier_; }
    int caseSensitivity() const override { return caseMode_; }
    void setCaseSensitivity(int mode) override { caseMode_ = mode; }
    bool safeConversion() const override { return safeConversion_; }
    void setSafeConversion(bool on) override { safeConversion_ = on; }
    bool autoCreate() const override { return autoCreate_; }
    void setAutoCreate(bool on) override { autoCreate_ = on; }
    bool intToIndex() const override { return intsAsIndices; }
    void setIntToIndex(bool on) override { intsAsIndices = on; }
    void destroy() override { delete this; }

    // The glue of the Lua side.
    void run(const Symbol* symbol);
    void pushValue(const Value& v);
    Value toValue(int index);
    Array* arrayBySerial(quint64 serial) const {
        const auto it = arrays_.find(serial);
        return it == arrays_.end() ? nullptr : it->second.get();
    }
    // Symbols and intrinsic entries made before the last change of them are gone.
    quint64 generation() const { return generation_; }
    // True after an interruption, until the next run from outside.
    bool stopping() const { return interrupted_; }
    // Raises Exception when the scripts' memory cannot take more bytes of what, also once
    // the garbage of the scripts is collected.
    void requireRoom(std::size_t more, const char* what) {
        if (memory + heldBytes + more > memoryLimit) lua_gc(L_, LUA_GCCOLLECT);
        if (memory + heldBytes + more > memoryLimit)
            throw Exception(QStringLiteral("The SKEV scripts' memory limit of %1 MB cannot hold %2 of %3 bytes."),
                            qulonglong(memoryLimit >> 20), QString::fromLatin1(what), qulonglong(more));
    }
    void interruptCheck() {
        if (interrupted_) std::rethrow_exception(interruption_);
        try {
            if (check_)
                check_(checkContext_);
            else if (KernelInput::global_)
                KernelInput::global_->interruptCheck();
        } catch (...) {
            // A script that catches the stop (pcall) meets it again at its next instruction.
            interrupted_ = true;
            interruption_ = std::current_exception();
            lua_sethook(L_, countHookFunction(), LUA_MASKCOUNT, 1);
            throw;
        }
    }
    int envIndex(lua_State* L);
    int envNewIndex(lua_State* L);
    void print(const QString& text) {
        if (output_) output_->sendOutput(text);
    }
    void callIntrinsic(const IntrinsicEntry& e, lua_State* L);

    std::exception_ptr kept;
    std::size_t memory = 0;
    // While above 0, the glue of a call from Lua runs: its allocations are not refused by the
    // memory limit, since a refusal would unwind past its C++ frames.  What the glue copies
    // in bulk is checked before (requireRoom).
    int glue = 0;

private:
    static QString plain(const QString& name) { return name.startsWith(QLatin1Char('@')) ? name.mid(1) : name; }
    Symbol* find(const QString& name) const {
        const auto it = symbols_.find(name);
        return it == symbols_.end() ? nullptr : it->second.get();
    }
    Symbol* obtain(const QString& name) {
        if (name.isEmpty()) throw Exception(QStringLiteral("A SKEV symbol needs a name."));
        Symbol* s = find(name);
        if (!s) s = symbols_.emplace(name, std::make_unique<Symbol>(this, name)).first->second.get();
        return s;
    }
    Array* makeArray(const QList<int>& sizes, quint64 serial) {
        checkArraySizes(sizes);
        std::size_t total = 1;
        for (int s : sizes) total *= std::size_t(s);
        requireRoom(total * sizeof(Value), "an array");
        for (const auto& [n, a] : arrays_) total += a->elements().size();
        if (total > maxTotalElements)
            throw Exception(QStringLiteral("The SKEV arrays may hold at most %1 elements in all."),
                            qulonglong(maxTotalElements));
        auto a = std::make_unique<Array>(sizes, serial);
        Array* raw = a.get();
        arrays_[serial] = std::move(a);
        return raw;
    }
    // Compiles the body (Skev lines) into a chunk; answers the registry reference and fills
    // the declared globals and call points.  Raises Exception with Lua's message.
    int compile(const QString& name, const QStringList& body, QStringList* globals, QStringList* points);
    void openLibraries();

    lua_State* L_ = nullptr;
    int env_ = LUA_NOREF;
    int std_ = LUA_NOREF;
    std::map<QString, std::unique_ptr<Symbol>> symbols_;
    std::map<quint64, std::unique_ptr<Array>> arrays_;
    quint64 nextSerial_ = 1;
    // Names are always matched without regard to case; the mode is kept for the host.
    int caseMode_ = 0;
    bool safeConversion_ = false;
    bool autoCreate_ = true;
    std::vector<const Symbol*> frames_;
    std::vector<const Arguments*> intrinsicArgs_;
    std::map<QString, ISkevLibrary*> libraries_;
    std::map<QString, std::unique_ptr<IntrinsicEntry>> intrinsics_;
    ITextOutput* output_ = nullptr;
    void (*check_)(void*) = nullptr;
    void* checkContext_ = nullptr;
    bool interrupted_ = false;
    std::exception_ptr interruption_;
    quint64 generation_ = 0;
    SkevNotifier notifier_;
    // The registered containers (not owned) in the order of registration, and the receiver
    // of their signals, which disconnects from them when it goes.
    std::vector<IContainer*> containers_;
    std::unique_ptr<Slot> watch_;
};

Array* findArray(quint64 serial) { return currentInterp ? currentInterp->arrayBySerial(serial) : nullptr; }

// The receiver of the registered containers' signals.
class ContainerWatch final : public Slot {
public:
    explicit ContainerWatch(Interp& interp) : interp_(interp) {}
    void removed(const IThing* thing, const IContainer*) {
        if (thing) interp_.objectDestroyed(thing);
    }
    void destroyed(const IThing*, const IContainer* container) { interp_.forgetContainer(container); }

private:
    Interp& interp_;
};

void Interp::registerContainer(IContainer* container) {
    if (!container || std::find(containers_.begin(), containers_.end(), container) != containers_.end()) return;
    containers_.push_back(container);
    if (!watch_) watch_ = std::make_unique<ContainerWatch>(*this);
    auto* watch = static_cast<ContainerWatch*>(watch_.get());
    using S = IContainer::ChangeSignal;
    if (S* removed = container->getRemovedSignal())
        connectNamed(*removed, static_cast<ISlot2<const IThing*, const IContainer*>*>(
                                   new AutoSlot2<ContainerWatch, &ContainerWatch::removed, S>(watch)));
    if (S* destroyed = container->getDestroySignal())
        connectNamed(*destroyed, static_cast<ISlot2<const IThing*, const IContainer*>*>(
                                     new AutoSlot2<ContainerWatch, &ContainerWatch::destroyed, S>(watch)));
}

void Symbol::execute() const { interp_->run(this); }

Interp* interpOf(lua_State* L) { return *static_cast<Interp**>(lua_getextraspace(L)); }

// Runs body; a C++ exception is kept and Lua unwinds with the marker.  No C++ object may be
// alive in the caller's frame when lua_error jumps.
template <class F>
int guarded(lua_State* L, F&& body) {
    Interp* interp = interpOf(L);
    int results = 0;
    bool failed = false;
    ++interp->glue;
    try {
        results = body();
    } catch (...) {
        interp->kept = std::current_exception();
        failed = true;
    }
    --interp->glue;
    if (failed) {
        lua_pushlightuserdata(L, &exceptionMarker);
        return lua_error(L);
    }
    return results;
}

void* limitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* interp = static_cast<Interp*>(ud);
    const std::size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        interp->memory -= old;
        free(ptr);
        return nullptr;
    }
    if (nsize > old && interp->glue == 0 && interp->memory - old + nsize + heldBytes > memoryLimit) return nullptr;
    void* out = realloc(ptr, nsize);
    if (out) interp->memory = interp->memory - old + nsize;
    return out;
}

void countHook(lua_State* L, lua_Debug*) {
    guarded(L, [L] {
        interpOf(L)->interruptCheck();
        return 0;
    });
}

lua_Hook countHookFunction() { return countHook; }

// --- values on the Lua side ---

VecUD* toVec(lua_State* L, int i) { return static_cast<VecUD*>(luaL_testudata(L, i, vecMeta)); }

// The vector at i, or throws: a metamethod may be called on anything.
const VecUD& vecArg(lua_State* L, int i) {
    const VecUD* v = toVec(L, i);
    if (!v) throw Exception(QStringLiteral("A SKEV vector operation needs a vector, not a %1."),
                            QString::fromLatin1(luaL_typename(L, i)));
    return *v;
}

void pushVec(lua_State* L, int n, const double* v) {
    auto* u = static_cast<VecUD*>(lua_newuserdatauv(L, sizeof(VecUD), 0));
    u->n = n;
    u->v[0] = v[0];
    u->v[1] = v[1];
    u->v[2] = n == 3 ? v[2] : 0.0;
    luaL_setmetatable(L, vecMeta);
}

void pushPtr(lua_State* L, IThing* p) {
    auto* u = static_cast<PtrUD*>(lua_newuserdatauv(L, sizeof(PtrUD), 0));
    const auto* a = p ? dynamic_cast<const Array*>(p) : nullptr;
    u->p = a ? nullptr : p;
    u->serial = a ? a->serial() : 0;
    luaL_setmetatable(L, ptrMeta);
}

// The object of the pointer value at i (null for a null pointer or an array that is gone),
// or throws when i holds no pointer value.
IThing* ptrTarget(lua_State* L, int i) {
    const auto* u = static_cast<PtrUD*>(luaL_testudata(L, i, ptrMeta));
    if (!u) throw Exception(QStringLiteral("A SKEV pointer operation needs a pointer, not a %1."),
                            QString::fromLatin1(luaL_typename(L, i)));
    return u->serial ? findArray(u->serial) : u->p;
}

void Interp::pushValue(const Value& v) {
    lua_State* L = L_;
    switch (v.kind()) {
    case Kind::Null: lua_pushnil(L); break;
    case Kind::Bool: lua_pushboolean(L, v.toBool()); break;
    case Kind::Int: lua_pushinteger(L, v.intValue()); break;
    case Kind::Real: lua_pushnumber(L, v.real()); break;
    case Kind::String: {
        const QByteArray b = v.text().toUtf8();
        requireRoom(std::size_t(b.size()), "a text");
        lua_pushlstring(L, b.constData(), std::size_t(b.size()));
        break;
    }
    case Kind::Vect2: {
        const double c[3] = {v.real(0), v.real(1), 0.0};
        pushVec(L, 2, c);
        break;
    }
    case Kind::Vect3: {
        const double c[3] = {v.real(0), v.real(1), v.real(2)};
        pushVec(L, 3, c);
        break;
    }
    case Kind::Pointer: pushPtr(L, v.pointer()); break;
    case Kind::Index: {
        auto* u = static_cast<IndexUD*>(lua_newuserdatauv(L, sizeof(IndexUD), 0));
        u->id = v.indexId();
        u->type = v.indexType();
        luaL_setmetatable(L, indexMeta);
        break;
    }
    }
}

Value Interp::toValue(int index) {
    lua_State* L = L_;
    Value out;
    switch (lua_type(L, index)) {
    case LUA_TNIL: break;
    case LUA_TBOOLEAN: out.setBool(lua_toboolean(L, index)); break;
    case LUA_TNUMBER:
        if (lua_isinteger(L, index))
            out.setInt(lua_tointeger(L, index));
        else
            out.setDouble(lua_tonumber(L, index));
        break;
    case LUA_TSTRING: {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        // As UTF-16 a text takes at most two bytes for each byte of its UTF-8.
        requireRoom(2 * n, "a text");
        out.setString(QString::fromUtf8(s, qsizetype(n)));
        break;
    }
    case LUA_TUSERDATA:
        if (const VecUD* v = toVec(L, index)) {
            if (v->n == 2)
                out.setDVect2({v->v[0], v->v[1]});
            else
                out.setDVect3({v->v[0], v->v[1], v->v[2]});
        } else if (luaL_testudata(L, index, ptrMeta)) {
            out.setPoint(ptrTarget(L, index));
        } else if (const auto* x = static_cast<IndexUD*>(luaL_testudata(L, index, indexMeta))) {
            out.makeIndex(x->id, x->type);
        } else {
            throw Exception(QStringLiteral("A SKEV value cannot hold a %1."),
                            QString::fromLatin1(luaL_typename(L, index)));
        }
        break;
    default:
        throw Exception(QStringLiteral("A SKEV value cannot hold a %1."), QString::fromLatin1(luaL_typename(L, index)));
    }
    return out;
}

// The number at i (a Lua number), or throws.
double numberArg(lua_State* L, int i, const char* what) {
    if (!lua_isnumber(L, i) || lua_type(L, i) == LUA_TSTRING)
        throw Exception(QStringLiteral("%1 needs a number as argument %2."), QString::fromLatin1(what), i);
    return lua_tonumber(L, i);
}

int vecNew(lua_State* L, int n, const char* what) {
    return guarded(L, [=] {
        if (lua_gettop(L) != n)
            throw Exception(QStringLiteral("%1 needs %2 numbers."), QString::fromLatin1(what), n);
        double c[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) c[i] = numberArg(L, i + 1, what);
        pushVec(L, n, c);
        return 1;
    });
}
int luaVec2(lua_State* L) { return vecNew(L, 2, "vec2"); }
int luaVec3(lua_State* L) { return vecNew(L, 3, "vec3"); }

int luaIndex(lua_State* L) {
    return guarded(L, [L] {
        if (lua_gettop(L) != 2 || !lua_isinteger(L, 1) || !lua_isinteger(L, 2) || lua_tointeger(L, 2) < 0 ||
            lua_tointeger(L, 2) > 0xffffffffLL)
            throw Exception(QStringLiteral("index needs an integer number and an integer type from 0 to 4294967295."));
        auto* u = static_cast<IndexUD*>(lua_newuserdatauv(L, sizeof(IndexUD), 0));
        u->id = quint64(lua_tointeger(L, 1));
        u->type = unsigned(lua_tointeger(L, 2));
        luaL_setmetatable(L, indexMeta);
        return 1;
    });
}

int luaArray(lua_State* L) {
    return guarded(L, [L] {
        QList<int> sizes;
        for (int i = 1; i <= lua_gettop(L); ++i) {
            if (!lua_isinteger(L, i) || lua_tointeger(L, i) < 1 || lua_tointeger(L, i) > 0x7fffffff)
                throw Exception(QStringLiteral("array needs sizes of at least 1."));
            sizes.append(int(lua_tointeger(L, i)));
        }
        pushPtr(L, interpOf(L)->createArray(sizes));
        return 1;
    });
}

// Arithmetic of vectors: vector with vector (+, -), vector with number (*, /), negation.
int vecArith(lua_State* L, char op) {
    return guarded(L, [=] {
        const VecUD* a = toVec(L, 1);
        const VecUD* b = toVec(L, 2);
        double r[3] = {0, 0, 0};
        int n = 0;
        if (op == 'n') {
            const VecUD& v = vecArg(L, 1);
            n = v.n;
            for (int c = 0; c < 3; ++c) r[c] = -v.v[c];
        } else if ((op == '+' || op == '-') && a && b) {
            if (a->n != b->n) throw Exception(QStringLiteral("SKEV vectors of 2 and 3 components do not add."));
            n = a->n;
            for (int c = 0; c < 3; ++c) r[c] = op == '+' ? a->v[c] + b->v[c] : a->v[c] - b->v[c];
        } else if (op == '*' && (a != nullptr) != (b != nullptr)) {
            const VecUD* v = a ? a : b;
            const double s = numberArg(L, a ? 2 : 1, "A vector product");
            n = v->n;
            for (int c = 0; c < 3; ++c) r[c] = v->v[c] * s;
        } else if (op == '/' && a && !b) {
            const double s = numberArg(L, 2, "A vector quotient");
            n = a->n;
            for (int c = 0; c < 3; ++c) r[c] = a->v[c] / s;
        } else {
            throw Exception(QStringLiteral("This operation is not defined on SKEV vectors."));
        }
        pushVec(L, n, r);
        return 1;
    });
}
int vecAdd(lua_State* L) { return vecArith(L, '+'); }
int vecSub(lua_State* L) { return vecArith(L, '-'); }
int vecMul(lua_State* L) { return vecArith(L, '*'); }
int vecDiv(lua_State* L) { return vecArith(L, '/'); }
int vecUnm(lua_State* L) { return vecArith(L, 'n'); }
int vecEq(lua_State* L) {
    const VecUD* a = toVec(L, 1);
    const VecUD* b = toVec(L, 2);
    lua_pushboolean(L, a && b && a->n == b->n && a->v[0] == b->v[0] && a->v[1] == b->v[1] && a->v[2] == b->v[2]);
    return 1;
}
int vecIndex(lua_State* L) {
    return guarded(L, [L] {
        const VecUD& a = vecArg(L, 1);
        lua_Integer c = -1;
        if (lua_type(L, 2) == LUA_TNUMBER && lua_isinteger(L, 2)) {
            c = lua_tointeger(L, 2) - 1;
        } else if (lua_type(L, 2) == LUA_TSTRING) {
            std::size_t n = 0;
            const char* k = lua_tolstring(L, 2, &n);
            c = n == 1 ? (k[0] == 'x' ? 0 : k[0] == 'y' ? 1 : k[0] == 'z' ? 2 : -1) : -1;
        }
        if (c < 0 || c >= a.n)
            lua_pushnil(L);
        else
            lua_pushnumber(L, a.v[c]);
        return 1;
    });
}
int vecLen(lua_State* L) {
    return guarded(L, [L] {
        lua_pushinteger(L, vecArg(L, 1).n);
        return 1;
    });
}
int valueToString(lua_State* L) {
    return guarded(L, [L] {
        const QByteArray b = interpOf(L)->toValue(1).toQString().toUtf8();
        lua_pushlstring(L, b.constData(), std::size_t(b.size()));
        return 1;
    });
}

// Array elements: a[i] for one dimension, a[{i,j,k}] or a(i,j,k) for any.
Array* arrayAt(lua_State* L, int i) {
    ptrTarget(L, i);
    const auto* u = static_cast<PtrUD*>(lua_touserdata(L, i));
    if (!u->serial) throw Exception(QStringLiteral("This SKEV pointer is no array."));
    Array* a = findArray(u->serial);
    if (!a) throw Exception(QStringLiteral("This SKEV array no longer exists."));
    return a;
}
QList<int> indicesAt(lua_State* L, int first, int last) {
    QList<int> out;
    if (first == last && lua_type(L, first) == LUA_TTABLE) {
        const lua_Integer n = lua_Integer(lua_rawlen(L, first));
        for (lua_Integer k = 1; k <= n && k <= 3; ++k) {
            lua_rawgeti(L, first, k);
            const bool ok = lua_isinteger(L, -1);
            const lua_Integer v = lua_tointeger(L, -1);
            lua_pop(L, 1);
            if (!ok) throw Exception(QStringLiteral("SKEV array indices are integers."));
            out.append(v >= 1 && v <= 0x7fffffff ? int(v - 1) : -1);
        }
        return out;
    }
    for (int i = first; i <= last; ++i) {
        if (!lua_isinteger(L, i)) throw Exception(QStringLiteral("SKEV array indices are integers."));
        const lua_Integer v = lua_tointeger(L, i);
        out.append(v >= 1 && v <= 0x7fffffff ? int(v - 1) : -1);
    }
    return out;
}
Value* elementAt(lua_State* L, int first, int last) {
    Array* a = arrayAt(L, 1);
    Value* v = a->at(indicesAt(L, first, last));
    if (!v) throw Exception(QStringLiteral("SKEV array index outside of the array."));
    return v;
}
// A field of the object a pointer value that is no array points to: its id, type name, name,
// location or group names.
void pushObjectField(lua_State* L, const IThing* thing) {
    std::size_t n = 0;
    const char* key = lua_tolstring(L, 2, &n);
    const QString field = QString::fromUtf8(key, qsizetype(n));
    if (!thing) throw Exception(QStringLiteral("A null SKEV pointer has no field %1."), field);
    QString text;
    if (field == QLatin1String("id")) {
        lua_pushinteger(L, lua_Integer(thing->getID()));
        return;
    }
    if (field == QLatin1String("location")) {
        const DVect l = thing->getLocation();
        const double c[3] = {l.x(), l.y(), l.z()};
        pushVec(L, 3, c);
        return;
    }
    if (field == QLatin1String("type"))
        text = thing->getTypeName();
    else if (field == QLatin1String("name"))
        text = thing->getName();
    else if (field == QLatin1String("groups"))
        text = thing->getGroupName(IThing::anySlot);
    else
        throw Exception(QStringLiteral("A SKEV pointer to an object has no field %1."), field);
    const QByteArray b = text.toUtf8();
    lua_pushlstring(L, b.constData(), std::size_t(b.size()));
}

int ptrIndex(lua_State* L) {
    return guarded(L, [L] {
        const auto* u = static_cast<PtrUD*>(luaL_testudata(L, 1, ptrMeta));
        if (u && !u->serial && lua_type(L, 2) == LUA_TSTRING) {
            pushObjectField(L, ptrTarget(L, 1));
            return 1;
        }
        interpOf(L)->pushValue(*elementAt(L, 2, 2));
        return 1;
    });
}

void Interp::pushObjects(const QString& typeName) {
    std::size_t n = 0;
    for (const IContainer* c : containers_)
        if (c->getIThing()->getTypeName() == typeName) n += c->getSize();
    // A pointer value and its slot in the table.
    requireRoom(n * 64, "a table of objects");
    lua_createtable(L_, int(std::min<std::size_t>(n, std::size_t(maxArrayElements))), 0);
    lua_Integer k = 0;
    for (IContainer* c : containers_) {
        if (c->getIThing()->getTypeName() != typeName) continue;
        IContainer::IOpaqueIterator* it = c->acquire();
        for (; !c->atEnd(it); c->increment(it)) {
            if (IThing* thing = c->get(it)) {
                pushPtr(L_, thing);
                lua_rawseti(L_, -2, ++k);
            }
        }
        c->release(it);
    }
}

// objects(type): the objects of the registered containers of that type name, as a sequence
// of pointer values.
int luaObjects(lua_State* L) {
    return guarded(L, [L] {
        if (lua_type(L, 1) != LUA_TSTRING) throw Exception(QStringLiteral("objects needs the type name of a container."));
        std::size_t n = 0;
        const char* name = lua_tolstring(L, 1, &n);
        interpOf(L)->pushObjects(QString::fromUtf8(name, qsizetype(n)));
        return 1;
    });
}

// extra(p, i): extra value i (1 to 128) of the object p points to; nil when it has none.
int luaExtra(lua_State* L) {
    return guarded(L, [L] {
        const IThing* thing = ptrTarget(L, 1);
        if (!thing) throw Exception(QStringLiteral("extra needs a pointer to an object, not a null pointer."));
        if (!lua_isinteger(L, 2) || lua_tointeger(L, 2) < 1 || lua_tointeger(L, 2) > 128)
            throw Exception(QStringLiteral("extra needs the index of an extra value from 1 to 128."));
        const ISkevParam* value = thing->getExtra(unsigned(lua_tointeger(L, 2) - 1));
        // Extra values are values of this interpreter.
        if (value)
            interpOf(L)->pushValue(*static_cast<const Value*>(value));
        else
            lua_pushnil(L);
        return 1;
    });
}
int ptrCall(lua_State* L) {
    return guarded(L, [L] {
        interpOf(L)->pushValue(*elementAt(L, 2, lua_gettop(L)));
        return 1;
    });
}
int ptrNewIndex(lua_State* L) {
    return guarded(L, [L] {
        Value* v = elementAt(L, 2, 2);
        *v = interpOf(L)->toValue(3);
        return 0;
    });
}
int ptrEq(lua_State* L) {
    const bool both = luaL_testudata(L, 1, ptrMeta) && luaL_testudata(L, 2, ptrMeta);
    return guarded(L, [L, both] {
        lua_pushboolean(L, both && ptrTarget(L, 1) == ptrTarget(L, 2));
        return 1;
    });
}
int ptrLen(lua_State* L) {
    return guarded(L, [L] {
        lua_pushinteger(L, arrayAt(L, 1)->dimensionSize(0));
        return 1;
    });
}
int indexEq(lua_State* L) {
    auto* a = static_cast<IndexUD*>(luaL_testudata(L, 1, indexMeta));
    auto* b = static_cast<IndexUD*>(luaL_testudata(L, 2, indexMeta));
    lua_pushboolean(L, a && b && a->id == b->id && a->type == b->type);
    return 1;
}

// The symbol of the function value at i, or throws.
const Symbol* fnArg(lua_State* L, int i) {
    const auto* u = static_cast<FnUD*>(luaL_testudata(L, i, fnMeta));
    if (!u) throw Exception(QStringLiteral("A SKEV function call needs a function, not a %1."),
                            QString::fromLatin1(luaL_typename(L, i)));
    if (u->generation != interpOf(L)->generation())
        throw Exception(QStringLiteral("This SKEV function value was made before a restore."));
    return u->symbol;
}
const IntrinsicEntry& intrinsicArg(lua_State* L, int i) {
    const auto* u = static_cast<IntrinsicUD*>(luaL_testudata(L, i, intrinsicMeta));
    if (!u) throw Exception(QStringLiteral("A SKEV function call needs a function, not a %1."),
                            QString::fromLatin1(luaL_typename(L, i)));
    if (u->generation != interpOf(L)->generation())
        throw Exception(QStringLiteral("This SKEV function value was made before its library changed."));
    return *u->entry;
}

// A Skev function called from a script: f(a, b).
int fnCall(lua_State* L) {
    return guarded(L, [L] {
        Interp* interp = interpOf(L);
        const Symbol* s = fnArg(L, 1);
        const int n = lua_gettop(L) - 1;
        if (n != s->argumentCount())
            throw Exception(QStringLiteral("SKEV function %1 takes %2 arguments, not %3."), s->getName(),
                            s->argumentCount(), n);
        for (int i = 0; i < n; ++i) s->setArgument(i, interp->toValue(i + 2));
        s->execute();
        interp->pushValue(s->value);
        return 1;
    });
}

int intrinsicCall(lua_State* L) {
    return guarded(L, [L] {
        interpOf(L)->callIntrinsic(intrinsicArg(L, 1), L);
        return 1;
    });
}

int fnToString(lua_State* L) {
    return guarded(L, [L] {
        const QByteArray b = (QStringLiteral("Function ") + fnArg(L, 1)->getName()).toUtf8();
        lua_pushlstring(L, b.constData(), std::size_t(b.size()));
        return 1;
    });
}
int intrinsicToString(lua_State* L) {
    return guarded(L, [L] {
        const QByteArray b = (QStringLiteral("Function ") + intrinsicArg(L, 1).function).toUtf8();
        lua_pushlstring(L, b.constData(), std::size_t(b.size()));
        return 1;
    });
}

// Pushes the text of the value at i.  A value without a __tostring of its own is named by its
// type: Lua's own text of a table, function or userdata holds its address.
void pushSafeText(lua_State* L, int i) {
    i = lua_absindex(L, i);
    if (luaL_getmetafield(L, i, "__tostring") != LUA_TNIL) {
        lua_pop(L, 1);
        luaL_tolstring(L, i, nullptr);
        return;
    }
    switch (lua_type(L, i)) {
    case LUA_TNIL:
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING: luaL_tolstring(L, i, nullptr); break;
    default: lua_pushstring(L, luaL_typename(L, i)); break;
    }
}

int luaToString(lua_State* L) {
    luaL_checkany(L, 1);
    pushSafeText(L, 1);
    return 1;
}

bool isFormatFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' || (c >= '0' && c <= '9'); }

// string.format without %p, and with the safe text for %s of values other than texts and
// numbers.
int luaFormat(lua_State* L) {
    std::size_t len = 0;
    const char* f = luaL_checklstring(L, 1, &len);
    const char* const end = f + len;
    int arg = 1;
    for (const char* c = f; c < end; ++c) {
        if (*c != '%') continue;
        if (++c == end || *c == '%') continue;
        ++arg;
        while (c < end && isFormatFlag(*c)) ++c;
        if (c == end) break;
        if (*c == 'p') return luaL_error(L, "SKEV scripts get no addresses: string.format takes no '%%p'");
        if (*c == 's' && arg <= lua_gettop(L) && lua_type(L, arg) != LUA_TSTRING && lua_type(L, arg) != LUA_TNUMBER) {
            pushSafeText(L, arg);
            lua_replace(L, arg);
        }
    }
    return skevbounded::callOriginal(L);
}

// setmetatable without __gc: a finalizer would run where the interrupt check cannot stop it.
int luaSetMetatable(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL) return luaL_error(L, "SKEV tables take no __gc finalizer");
        lua_pop(L, 1);
    }
    return skevbounded::callOriginal(L);
}

// The message handler of an xpcall: the script's (upvalue 1), except for an interruption,
// which Lua raises from the instruction hook and so hands to the handler with hooks off.
int messageHandler(lua_State* L) {
    if (interpOf(L)->stopping()) return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}
int luaXpcall(lua_State* L) {
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, messageHandler, 1);
    lua_replace(L, 2);
    return skevbounded::callOriginal(L);
}

int readOnly(lua_State* L) { return luaL_error(L, "The SKEV libraries and environment take no raw fields"); }

int luaPrint(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        pushSafeText(L, i);
        luaL_addvalue(&b);
    }
    luaL_addchar(&b, '\n');
    luaL_pushresult(&b);
    return guarded(L, [L] {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        interpOf(L)->print(QString::fromUtf8(s, qsizetype(len)));
        return 0;
    });
}

// load(text [, name [, mode [, env]]]): text chunks only, whatever the mode asks.
int luaLoad(lua_State* L) {
    std::size_t len = 0;
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &len) : nullptr;
    if (!text) {
        lua_pushnil(L);
        lua_pushliteral(L, "load takes the text of a chunk");
        return 2;
    }
    const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "=(load)";
    const bool hasEnv = lua_gettop(L) >= 4;
    if (luaL_loadbufferx(L, text, len, name, "t") != LUA_OK) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (hasEnv) {
        lua_pushvalue(L, 4);
    } else {
        lua_getfield(L, LUA_REGISTRYINDEX, "skev.env");
    }
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    return 1;
}

// The text of the error object at 1, without an address.
int errorText(lua_State* L) {
    pushSafeText(L, 1);
    return 1;
}

int envIndexThunk(lua_State* L) {
    return guarded(L, [L] { return interpOf(L)->envIndex(L); });
}
int envNewIndexThunk(lua_State* L) {
    return guarded(L, [L] { return interpOf(L)->envNewIndex(L); });
}

QString keyName(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) throw Exception(QStringLiteral("SKEV names are texts."));
    QString name = QString::fromUtf8(lua_tostring(L, 2));
    if (name.startsWith(QLatin1Char('@'))) name.remove(0, 1);
    return name;
}

int Interp::envIndex(lua_State* L) {
    const QString name = keyName(L);
    if (!frames_.empty()) {
        const Symbol* f = frames_.back();
        const qsizetype a = f->argNames.indexOf(name);
        if (a >= 0) {
            pushValue(f->args[std::size_t(a)]);
            return 1;
        }
        if (name == f->name_) {
            pushValue(f->value);
            return 1;
        }
    }
    if (Symbol* s = find(name)) {
        if (!s->function) {
            pushValue(s->value);
        } else if (s->argumentCount() == 0) {
            s->execute();
            pushValue(s->value);
        } else {
            auto* u = static_cast<FnUD*>(lua_newuserdatauv(L, sizeof(FnUD), 0));
            u->symbol = s;
            u->generation = generation_;
            luaL_setmetatable(L, fnMeta);
        }
        return 1;
    }
    const auto it = intrinsics_.find(name);
    if (it != intrinsics_.end()) {
        auto* u = static_cast<IntrinsicUD*>(lua_newuserdatauv(L, sizeof(IntrinsicUD), 0));
        u->entry = it->second.get();
        u->generation = generation_;
        luaL_setmetatable(L, intrinsicMeta);
        return 1;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, std_);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) != LUA_TNIL) return 1;
    throw Exception(QStringLiteral("SKEV symbol '%1' is not defined."), name);
}

int Interp::envNewIndex(lua_State* L) {
    const QString name = keyName(L);
    if (!frames_.empty()) {
        const Symbol* f = frames_.back();
        const qsizetype a = f->argNames.indexOf(name);
        if (a >= 0) {
            f->args[std::size_t(a)] = toValue(3);
            return 0;
        }
        if (name == f->name_) {
            f->value = toValue(3);
            return 0;
        }
    }
    // Without automatic creation only a global that exists (declared or made before) takes
    // the value.
    if (!autoCreate_ && find(name) == nullptr) throw Exception(QStringLiteral("SKEV symbol '%1' is not defined."), name);
    Value v = toValue(3);
    obtain(name)->value = v;
    return 0;
}

void Interp::callIntrinsic(const IntrinsicEntry& e, lua_State* L) {
    Arguments args;
    for (int i = 2; i <= lua_gettop(L); ++i) args.values.push_back(toValue(i));
    Value result;
    intrinsicArgs_.push_back(&args);
    try {
        e.library->callIntrinsic(e.function, args, result);
    } catch (...) {
        intrinsicArgs_.pop_back();
        throw;
    }
    intrinsicArgs_.pop_back();
    pushValue(result);
}

// Hides the metatable at the top of the stack from getmetatable and setmetatable.
void protectMeta(lua_State* L) {
    lua_pushliteral(L, "skev");
    lua_setfield(L, -2, "__metatable");
}

void setMeta(lua_State* L, const char* name, const luaL_Reg* functions) {
    luaL_newmetatable(L, name);
    luaL_setfuncs(L, functions, 0);
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__name");
    protectMeta(L);
    lua_pop(L, 1);
}

// In place of the value at the top of the stack, a userdata whose fields are looked up there
// (a table or a function) and set through newIndex: being no table, it takes no raw fields,
// so a script cannot keep anything in it.
void makeFace(lua_State* L, lua_CFunction newIndex) {
    lua_newuserdatauv(L, 0, 0);
    lua_newtable(L);
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, newIndex);
    lua_setfield(L, -2, "__newindex");
    protectMeta(L);
    lua_setmetatable(L, -2);
    lua_remove(L, -2);
}

// The pattern functions' stop check: the interpreter's interrupt check, unwound as a kept
// exception.
void patternStop(lua_State* L) {
    guarded(L, [L] {
        interpOf(L)->interruptCheck();
        return 0;
    });
}

// Replaces the function name of the table at the top of the stack by a closure of wrapper
// over it.
void wrapFunction(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, -2, name);
}

void Interp::openLibraries() {
    lua_State* L = L_;
    // The libraries open into Lua's global table, which no script sees; the names scripts get
    // are copied from it into the table the environment consults.
    luaL_requiref(L, "_G", luaopen_base, 1);
    wrapFunction(L, "setmetatable", luaSetMetatable);
    wrapFunction(L, "xpcall", luaXpcall);
    lua_pushcfunction(L, luaToString);
    lua_setfield(L, -2, "tostring");
    lua_pop(L, 1);
    luaL_requiref(L, "math", luaopen_math, 1);
    lua_pop(L, 1);
    luaL_requiref(L, "table", luaopen_table, 1);
    luaL_requiref(L, "string", luaopen_string, 1);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump"); // strings reach this table through their metatable too
    wrapFunction(L, "format", luaFormat);
    skevbounded::install(L, -1, -2, patternStop);
    // The metatable of strings is hidden as well; its __index stays this table.
    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    protectMeta(L);
    lua_pop(L, 4);
    luaL_requiref(L, "utf8", luaopen_utf8, 1);
    lua_pop(L, 1);

    lua_newtable(L);
    const int stdTable = lua_gettop(L);
    static const char* const copied[] = {"assert", "error",    "ipairs",   "next",     "pairs",  "pcall",
                                         "select", "tonumber", "tostring", "type",     "xpcall", "rawequal",
                                         "rawget", "rawlen",   "rawset",   "getmetatable", "setmetatable"};
    lua_pushglobaltable(L);
    for (const char* name : copied) {
        lua_getfield(L, -1, name);
        lua_setfield(L, stdTable, name);
    }
    for (const char* name : {"math", "string", "table", "utf8"}) {
        lua_getfield(L, -1, name);
        makeFace(L, readOnly);
        lua_setfield(L, stdTable, name);
    }
    lua_pop(L, 1);
    static const luaL_Reg own[] = {{"print", luaPrint},     {"load", luaLoad},   {"vec2", luaVec2},
                                   {"vec3", luaVec3},       {"index", luaIndex}, {"array", luaArray},
                                   {"objects", luaObjects}, {"extra", luaExtra}, {nullptr, nullptr}};
    luaL_setfuncs(L, own, 0);
    std_ = luaL_ref(L, LUA_REGISTRYINDEX);

    static const luaL_Reg vec[] = {{"__add", vecAdd},      {"__sub", vecSub},   {"__mul", vecMul},
                                   {"__div", vecDiv},      {"__unm", vecUnm},   {"__eq", vecEq},
                                   {"__index", vecIndex},  {"__len", vecLen},   {"__tostring", valueToString},
                                   {nullptr, nullptr}};
    setMeta(L, vecMeta, vec);
    static const luaL_Reg ptr[] = {{"__index", ptrIndex}, {"__newindex", ptrNewIndex}, {"__call", ptrCall},
                                   {"__eq", ptrEq},       {"__len", ptrLen},           {"__tostring", valueToString},
                                   {nullptr, nullptr}};
    setMeta(L, ptrMeta, ptr);
    static const luaL_Reg index[] = {{"__eq", indexEq}, {"__tostring", valueToString}, {nullptr, nullptr}};
    setMeta(L, indexMeta, index);
    static const luaL_Reg fn[] = {{"__call", fnCall}, {"__tostring", fnToString}, {nullptr, nullptr}};
    setMeta(L, fnMeta, fn);
    static const luaL_Reg intrinsic[] = {{"__call", intrinsicCall}, {"__tostring", intrinsicToString},
                                         {nullptr, nullptr}};
    setMeta(L, intrinsicMeta, intrinsic);

    // The one environment of every chunk, whose metamethods reach Skev.
    lua_pushcfunction(L, envIndexThunk);
    makeFace(L, envNewIndexThunk);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, "skev.env");
    env_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

Interp::Interp() {
    intsAsIndices = false;
    L_ = lua_newstate(limitedAlloc, this);
    if (!L_) throw Exception(QStringLiteral("The SKEV interpreter could not start."));
    *static_cast<Interp**>(lua_getextraspace(L_)) = this;
    openLibraries();
    lua_sethook(L_, countHook, LUA_MASKCOUNT, hookInterval);
    currentInterp = this;
}

Interp::~Interp() {
    watch_.reset();
    for (auto& [name, lib] : libraries_) lib->destroy();
    lua_close(L_);
    if (currentInterp == this) currentInterp = nullptr;
}

// --- compiling Skev lines ---

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
bool isNamePart(QChar c) { return isNameStart(c) || c.isDigit(); }

// One line of a body turned into Lua.  depth follows the blocks the lines open and close.
struct LineTranslator {
    int depth = 0;

    static QString nameRef(const QString& name) {
        QString plainName = name.startsWith(QLatin1Char('@')) ? name.mid(1) : name;
        if (!plainName.contains(QLatin1Char('$')) && plainName.size() == name.size()) return name;
        return QStringLiteral("_ENV[\"") + plainName + QStringLiteral("\"]");
    }

    // The words of the line that are names and keywords outside strings and comments, with
    // their positions; also the translated line.
    QString translate(const QString& line) {
        QString out;
        out.reserve(line.size() + 16);
        const qsizetype n = line.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = line[i];
            if (c == QLatin1Char('-') && i + 1 < n && line[i + 1] == QLatin1Char('-')) {
                out += line.mid(i);
                break;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                qsizetype j = i + 1;
                while (j < n && line[j] != c) j += line[j] == QLatin1Char('\\') ? 2 : 1;
                j = std::min(j + 1, n);
                out += line.mid(i, j - i);
                i = j;
                continue;
            }
            const bool at = c == QLatin1Char('@') && i + 1 < n && isNameStart(line[i + 1]);
            if (at || isNameStart(c)) {
                qsizetype j = i + 1;
                while (j < n && isNamePart(line[j])) ++j;
                const QString word = line.mid(i, j - i);
                const bool field = i > 0 && (line[i - 1] == QLatin1Char(':') ||
                                             (line[i - 1] == QLatin1Char('.') && (i < 2 || line[i - 2] != QLatin1Char('.'))));
                if (!field) {
                    if (word == QLatin1String("function") || word == QLatin1String("if") ||
                        word == QLatin1String("do") || word == QLatin1String("repeat"))
                        ++depth;
                    else if (word == QLatin1String("end") || word == QLatin1String("until"))
                        --depth;
                }
                out += field ? word : nameRef(word);
                i = j;
                continue;
            }
            out += c;
            ++i;
        }
        return out;
    }
};

// The first word of line in lower case, and the rest after it.
QString firstWord(const QString& line, QString* rest) {
    const QString t = line.trimmed();
    qsizetype j = 0;
    while (j < t.size() && !t[j].isSpace()) ++j;
    if (rest) *rest = t.mid(j).trimmed();
    return t.left(j).toLower();
}

int Interp::compile(const QString& name, const QStringList& body, QStringList* globals, QStringList* points) {
    LineTranslator tr;
    QString text;
    for (const QString& line : body) {
        QString rest;
        const QString word = firstWord(line, &rest);
        if (word == QLatin1String("callat")) {
            if (rest.isEmpty()) throw Exception(QStringLiteral("SKEV function %1: callat needs a call point."), name);
            points->append(rest);
            text += QLatin1Char('\n');
            continue;
        }
        if (word == QLatin1String("global")) {
            const qsizetype eq = rest.indexOf(QLatin1Char('='));
            const QString names = eq < 0 ? rest : rest.left(eq);
            QStringList declared;
            for (QString g : names.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
                if (g.startsWith(QLatin1Char('@'))) g.remove(0, 1);
                if (g.isEmpty() || !isNameStart(g[0]) || !std::all_of(g.begin(), g.end(), isNamePart))
                    throw Exception(QStringLiteral("SKEV function %1: '%2' cannot be the name of a global."), name, g);
                declared.append(g);
            }
            if (declared.isEmpty())
                throw Exception(QStringLiteral("SKEV function %1: global needs the names of the globals."), name);
            globals->append(declared);
            text += eq < 0 ? QString() : tr.translate(declared.join(QLatin1Char(',')) + QStringLiteral(" = ") + rest.mid(eq + 1));
            text += QLatin1Char('\n');
            continue;
        }
        text += tr.translate(line);
        text += QLatin1Char('\n');
    }
    const QByteArray code = text.toUtf8();
    const QByteArray chunkName = QStringLiteral("=%1").arg(name).toUtf8();
    if (luaL_loadbufferx(L_, code.constData(), std::size_t(code.size()), chunkName.constData(), "t") != LUA_OK) {
        const QString message = QString::fromUtf8(lua_tostring(L_, -1));
        lua_pop(L_, 1);
        throw Exception(QStringLiteral("Unable to compile SKEV function %1: %2"), name, message);
    }
    lua_rawgeti(L_, LUA_REGISTRYINDEX, env_);
    lua_setupvalue(L_, -2, 1);
    // Outside a protected call a refused allocation would end the process: the reference is
    // the glue's.
    ++glue;
    const int ref = luaL_ref(L_, LUA_REGISTRYINDEX);
    --glue;
    return ref;
}

ISkevSymbol* Interp::defineFunction(const QString& name, const QStringList& arguments, ITextInput* input,
                                    ITextOutput* output) {
    const QString fname = plain(name);
    if (fname.isEmpty()) throw Exception(QStringLiteral("A SKEV function needs a name."));
    if (!input) throw Exception(QStringLiteral("SKEV function %1 has no lines to read."), fname);
    QStringList argNames;
    for (const QString& a : arguments) argNames.append(plain(a));

    // Lines up to the "end" that closes the function; the block depth tells it from an
    // "end" that closes a block of the body.
    QStringList body;
    LineTranslator depth;
    int empties = 0;
    constexpr int maxLines = 100000;
    for (;;) {
        const QString line = input->getInput(QString(), QString(), false);
        if (line.trimmed().isEmpty()) {
            // Empty text is also how a source says it has ended.
            if (++empties > 1000)
                throw Exception(QStringLiteral("SKEV function %1 ends without its closing 'end'."), fname);
            body.append(QString());
            continue;
        }
        empties = 0;
        if (depth.depth == 0 && line.trimmed().compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) break;
        depth.translate(line);
        body.append(line);
        if (body.size() > maxLines)
            throw Exception(QStringLiteral("SKEV function %1 is longer than %2 lines."), fname, maxLines);
    }
    while (!body.isEmpty() && body.last().isEmpty()) body.removeLast();

    QStringList globals, points;
    int chunk = LUA_NOREF;
    try {
        chunk = compile(fname, body, &globals, &points);
    } catch (const Exception& e) {
        if (output) output->sendOutput(e.message() + QLatin1Char('\n'));
        throw;
    }
    Symbol* s = obtain(fname);
    luaL_unref(L_, LUA_REGISTRYINDEX, s->chunk);
    s->chunk = chunk;
    s->function = true;
    s->argNames = argNames;
    s->args.assign(std::size_t(argNames.size()), Value());
    s->body = body;
    for (const QString& g : globals) obtain(g);
    for (const QString& p : points) emit notifier_.addSkevCall(p, s);
    return s;
}

void Interp::run(const Symbol* symbol) {
    if (!symbol->function) throw Exception(QStringLiteral("SKEV symbol %1 is no function."), symbol->getName());
    if (int(frames_.size()) >= maxDepth)
        throw Exception(QStringLiteral("SKEV functions call each other more than %1 deep."), maxDepth);
    const bool outermost = frames_.empty() && intrinsicArgs_.empty();
    if (outermost) {
        interrupted_ = false;
        interruption_ = nullptr;
        kept = nullptr;
        glue = 0;
        lua_sethook(L_, countHookFunction(), LUA_MASKCOUNT, hookInterval);
    }
    // The script's own allocations are bounded, also when the glue of a call runs it.
    const int glueOfCaller = glue;
    glue = 0;
    const int base = lua_gettop(L_);
    frames_.push_back(symbol);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, symbol->chunk);
    const int status = lua_pcall(L_, 0, 0, 0);
    frames_.pop_back();
    QString message;
    if (status != LUA_OK && lua_touserdata(L_, -1) != &exceptionMarker) {
        // The error object's text, which its __tostring may fail to give or give forever:
        // found in a protected call under the hook.
        lua_pushcfunction(L_, errorText);
        lua_insert(L_, -2);
        if (lua_pcall(L_, 1, 1, 0) == LUA_OK)
            message = QString::fromUtf8(lua_tostring(L_, -1));
        else if (lua_touserdata(L_, -1) != &exceptionMarker)
            message = QStringLiteral("(error object is not a string)");
    }
    const bool marker = status != LUA_OK && lua_touserdata(L_, -1) == &exceptionMarker;
    lua_settop(L_, outermost ? 0 : base);
    glue = glueOfCaller;
    if (status == LUA_OK) {
        // A script that caught the interruption where no instruction followed still stops.
        if (outermost && interrupted_) std::rethrow_exception(interruption_);
        return;
    }
    if (marker && kept) {
        std::exception_ptr e = kept;
        kept = nullptr;
        std::rethrow_exception(e);
    }
    if (status == LUA_ERRMEM)
        throw Exception(QStringLiteral("SKEV function %1 ran out of memory."), symbol->getName());
    throw Exception(QStringLiteral("Error in SKEV function %1: %2"), symbol->getName(), message);
}

QStringList Interp::registerLibrary(ISkevLibrary* library) {
    if (!library) return {};
    const QString name = library->getName();
    unregisterLibrary(name);
    QStringList functions = library->createIntrinsics(this);
    functions.append(library->createTypes(this));
    libraries_[name] = library;
    for (const QString& f : functions) intrinsics_[f] = std::make_unique<IntrinsicEntry>(IntrinsicEntry{library, f});
    ++generation_;
    return functions;
}

void Interp::unregisterLibrary(const QString& name) {
    const auto it = libraries_.find(name);
    if (it == libraries_.end()) return;
    ISkevLibrary* lib = it->second;
    for (auto f = intrinsics_.begin(); f != intrinsics_.end();) f = f->second->library == lib ? intrinsics_.erase(f) : std::next(f);
    libraries_.erase(it);
    lib->destroy();
    ++generation_;
}

void Interp::archive(IArchive& archive) {
    archive.version(0, "Skev");
    if (archive.isRemap()) {
        for (auto& [serial, a] : arrays_)
            for (Value& v : a->elements()) v.archive(archive);
        for (auto& [name, s] : symbols_) s->value.archive(archive);
        for (auto& [name, lib] : libraries_)
            if (lib->willSave()) lib->archiveLibrary(archive);
        emit notifier_.remapOccurred();
        return;
    }
    if (archive.isSave()) {
        quint64 next = nextSerial_;
        archive & next;
        quint32 count = quint32(arrays_.size());
        archive & count;
        for (auto& [serial, a] : arrays_) {
            quint64 sr = serial;
            quint32 dims = quint32(a->sizes().size());
            archive & sr & dims;
            for (int s : a->sizes()) {
                qint32 size = s;
                archive & size;
            }
            for (Value& v : a->elements()) v.archive(archive);
        }
        count = quint32(symbols_.size());
        archive & count;
        for (auto& [name, s] : symbols_) {
            QString n = name;
            bool function = s->function;
            archive & n & function;
            if (function) {
                quint32 args = quint32(s->argNames.size()), lines = quint32(s->body.size());
                archive & args;
                for (QString a : s->argNames) archive & a;
                archive & lines;
                for (QString l : s->body) archive & l;
            }
            s->value.archive(archive);
        }
        for (auto& [name, lib] : libraries_)
            if (lib->willSave()) lib->archiveLibrary(archive);
        return;
    }

    // Restore: read everything aside, compile, and only then replace the current state, so
    // that a damaged archive leaves the interpreter as it was.
    quint64 next = 0;
    archive & next;
    quint32 count = 0;
    archive & count;
    checkCount(archive, count, 12);
    std::map<quint64, std::unique_ptr<Array>> arrays;
    std::size_t elements = 0;
    for (quint32 k = 0; k < count; ++k) {
        quint64 serial = 0;
        quint32 dims = 0;
        archive & serial & dims;
        checkRestore(archive);
        if (dims < 1 || dims > 3 || serial == 0 || serial >= next || arrays.count(serial))
            throw Exception(QStringLiteral("Damaged SKEV array in the archive."));
        QList<int> sizes;
        for (quint32 d = 0; d < dims; ++d) {
            qint32 size = 0;
            archive & size;
            sizes.append(size);
        }
        checkRestore(archive);
        checkArraySizes(sizes);
        std::size_t n = 1;
        for (int s : sizes) n *= std::size_t(s);
        checkCount(archive, n, 12);
        elements += n;
        if (elements > maxTotalElements) throw Exception(QStringLiteral("Damaged SKEV array in the archive."));
        auto a = std::make_unique<Array>(sizes, serial);
        for (Value& v : a->elements()) v.archive(archive);
        arrays[serial] = std::move(a);
    }
    archive & count;
    checkCount(archive, count, 8);
    std::vector<std::unique_ptr<Symbol>> symbols;
    for (quint32 k = 0; k < count; ++k) {
        QString name;
        bool function = false;
        archive & name & function;
        checkRestore(archive);
        if (name.isEmpty()) throw Exception(QStringLiteral("Damaged SKEV symbol in the archive."));
        auto s = std::make_unique<Symbol>(this, name);
        s->function = function;
        if (function) {
            quint32 args = 0;
            archive & args;
            checkCount(archive, args, 4);
            for (quint32 a = 0; a < args; ++a) {
                QString arg;
                archive & arg;
                s->argNames.append(arg);
            }
            quint32 lines = 0;
            archive & lines;
            checkCount(archive, lines, 4);
            for (quint32 l = 0; l < lines; ++l) {
                QString line;
                archive & line;
                s->body.append(line);
            }
            s->args.assign(std::size_t(s->argNames.size()), Value());
        }
        s->value.archive(archive);
        checkRestore(archive);
        symbols.push_back(std::move(s));
    }
    std::vector<int> chunks;
    try {
        for (auto& s : symbols) {
            if (!s->function) continue;
            QStringList globals, points;
            s->chunk = compile(s->name_, s->body, &globals, &points);
            chunks.push_back(s->chunk);
        }
    } catch (...) {
        for (int c : chunks) luaL_unref(L_, LUA_REGISTRYINDEX, c);
        throw;
    }
    for (auto& [name, s] : symbols_) luaL_unref(L_, LUA_REGISTRYINDEX, s->chunk);
    symbols_.clear();
    ++generation_;
    for (auto& s : symbols) {
        const QString name = s->name_;
        symbols_[name] = std::move(s);
    }
    arrays_.swap(arrays);
    nextSerial_ = next;
    for (auto& [name, lib] : libraries_)
        if (lib->willSave()) lib->archiveLibrary(archive);
}

} // namespace
} // namespace kavoro

// The plug-in's entry: an interpreter for major version 5.
extern "C" Q_DECL_EXPORT void* kavoro_create_skev(unsigned major, unsigned, const char*) {
    if (major != 5) return nullptr;
    try {
        return static_cast<kavoro::ISkev*>(new kavoro::Interp());
    } catch (...) {
        return nullptr;
    }
}
