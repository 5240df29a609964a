#pragma once
// The Skev script interpreter as its callers see it.  The interpreter is the plug-in
// libskev_5.so, created through dynamic::createInstance (type "skev", major version 5); its
// create function answers an ISkev*.  Nothing of the script engine underneath shows here.
//
// The dialect, in short (the plug-in's sources say more):
//   - a function is a block of lines closed by a line "end"; the value of a function is what
//     its body assigns to the function's own name;
//   - "global a, b" creates the global symbols a and b when the function is defined;
//     other names are globals too unless declared "local";
//   - names may hold '$' and may start with '@' (the '@' is not part of the name);
//   - 2*3 is the integer 6, 7/2 the real 3.5; vec2(x,y), vec3(x,y,z), index(id,type) and
//     array(n1[,n2[,n3]]) make the other kinds of value; arrays are indexed from 1;
//   - a body line "callat <point>" registers the function at that call point when the
//     function is defined (the interpreter's QObject then emits addSkevCall).

#include "ostrel005_64/vect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>

class QObject;
class QTextStream;

namespace kavoro {

class IArchive;
class IContainer;
class IThing;
class ITextInput;
class ITextOutput;
class ISkev;

// One value: null, boolean, 64-bit integer, real, string, 2-D or 3-D vector, pointer to a
// model object (arrays are such objects) or index (a 64-bit number with a type tag).
class ISkevParam {
public:
    virtual bool isNull() const = 0;
    virtual bool isBool() const = 0;
    // Integer or real.
    virtual bool isNumber() const = 0;
    virtual bool isInt() const = 0;
    virtual bool isReal() const = 0;
    virtual bool isString() const = 0;
    virtual bool isPoint() const = 0;
    virtual bool isVect2() const = 0;
    virtual bool isVect3() const = 0;
    // An index of the given type tag.
    virtual bool isIndex(const unsigned& type) const = 0;

    // Conversions raise Exception when the value is of another kind or outside the bounds.
    virtual bool toBool() const = 0;
    virtual qint64 toInt() const = 0;
    virtual qint64 toInt(qint64 min, qint64 max) const = 0;
    virtual double toDouble() const = 0;
    virtual double toDouble(const double& min, const double& max) const = 0;
    virtual IThing* toPoint() const = 0;
    virtual std::u16string toString() const = 0;
    // The value's text, whatever its kind.
    virtual QString toQString() const = 0;
    virtual Vector2<double> toDVect2() const = 0;
    virtual Vector3<double> toDVect3() const = 0;
    virtual quint64 toIndex(const unsigned& type) const = 0;
    virtual unsigned toIndexType() const = 0;
    virtual QVariant toQVariant() const = 0;
    // A word of the caller's that travels with the value.
    virtual quint64& getExtra() = 0;

    // The name of the value's kind ("Integer", "Real", ...).
    virtual QString getName() const = 0;
    // Writes the value's text; quoted puts a string between double quotes.
    virtual void print(QTextStream& stream, bool quoted) const = 0;

    virtual void setNull() = 0;
    virtual void setBool(bool value) = 0;
    virtual void setInt(qint64 value) = 0;
    virtual void setDouble(double value) = 0;
    virtual void setString(const QString& value) = 0;
    virtual void setPoint(IThing* value) = 0;
    virtual void setDVect2(const Vector2<double>& value) = 0;
    virtual void setDVect3(const Vector3<double>& value) = 0;
    virtual void makeIndex(quint64 id, unsigned type) = 0;
    // Takes a boolean, number or string variant; anything else makes the value null.
    virtual void setQVariant(const QVariant& value) = 0;
    virtual void setExtra(quint64 word) = 0;
    // Takes over the content of other (a copy; other is unchanged).
    virtual void assign(const ISkevParam& other) = 0;

    // Saves, restores or remaps the value.
    virtual void archive(IArchive& archive) = 0;
    // Releases a value made by ISkev::createParam.
    virtual void destroy() = 0;

protected:
    ~ISkevParam() = default;
};

// An array of values owned by its creator.
class ISkevExtra {
public:
    virtual unsigned size() const = 0;
    virtual ISkevParam* get(unsigned index) = 0;
    virtual const ISkevParam* get(unsigned index) const = 0;
    // New values are null; values beyond count are dropped.
    virtual void resize(unsigned count) = 0;
    virtual void archive(IArchive& archive) = 0;
    virtual void destroy() = 0;

protected:
    ~ISkevExtra() = default;
};

// A Skev array of 1 to 3 dimensions, reached from a pointer value through
// IThing::convertToType(ISkevArray::typeId).
class ISkevArray {
public:
    static constexpr quint32 typeId = 0x4C815B6A;
    virtual int numDimensions() const = 0;
    virtual int dimensionSize(int dimension) const = 0;
    // The element at the 0-based indices (one per dimension); null when they do not fit.
    virtual ISkevParam* element(const QList<int>& indices) = 0;

protected:
    ~ISkevArray() = default;
};

// The arguments of one call of an intrinsic function.
class ISkevArguments {
public:
    virtual int size() const = 0;
    virtual const ISkevParam* get(int position) const = 0;
    // 1 when the argument at position is a 3-D vector (written to vector when set), 3 when
    // it and the next two are numbers (written as the components), 0 otherwise.
    virtual int argIsVect(int position, Vector3<double>* vector) const = 0;
    // The vector argIsVect finds at position; next (when set) receives the position after it.
    // Raises Exception naming library when there is none.
    virtual Vector3<double> argToVect(int position, int* next, const QString& library) const = 0;

protected:
    ~ISkevArguments() = default;
};

// A variable or a function of the interpreter.
class ISkevSymbol {
public:
    // The name, without '@'.
    virtual QString getName() const = 0;
    // The current value (a function's last result), owned by the interpreter.
    virtual const ISkevParam* getValue() const = 0;
    virtual bool isFunction() const = 0;
    virtual int argumentCount() const = 0;
    // Binds argument i (0-based) of the next execute() to a copy of value.
    virtual void setArgument(int i, const ISkevParam& value) const = 0;
    // Runs the function; its result becomes the value.  Raises Exception on a script error.
    virtual void execute() const = 0;

protected:
    ~ISkevSymbol() = default;
};

class ISkevLibrary {
public:
    // The names of the intrinsic functions the library offers (called on registration).
    virtual QStringList createIntrinsics(ISkev* skev) = 0;
    // Runs intrinsic function with the arguments; the result goes to result.
    virtual void callIntrinsic(const QString& function, const ISkevArguments& arguments, ISkevParam& result) = 0;
    // The library's own comment on the function, for help texts.
    virtual QString getFunctionDesc(const QString& function) const = 0;
    virtual quint32 getID() const = 0;
    virtual QString getName() const = 0;
    virtual bool getReadOnly() const = 0;
    virtual int getNumArguments() const = 0;
    virtual QString getReturnDesc() const = 0;
    virtual QString getArgumentDesc() const = 0;
    virtual bool willSave() const = 0;
    virtual void archiveLibrary(IArchive& archive) = 0;
    virtual void reset() = 0;
    virtual void destroy() = 0;
    virtual ~ISkevLibrary() = default;
    virtual QStringList createTypes(ISkev* skev) = 0;
};

// The interpreter.  Its QObject (getQObject) emits
//     remapOccurred()                         after a restore has re-bound every symbol,
//     addSkevCall(const QString&, ISkevSymbol*) when a function registers at a call point.
class ISkev {
public:
    // The symbol of that name (a leading '@' is dropped), or null.  Only Skev's own symbols
    // answer: the names of the script engine's libraries are none.
    virtual ISkevSymbol* findSymbol(const QString& name) const = 0;
    // The symbol of that name, made a null variable when new.
    virtual ISkevSymbol* createSymbol(const QString& name, int flags) = 0;
    // Reads the body of function name from input up to its closing "end" and compiles it,
    // with the given argument names.  Messages go to output (which may be null).  Raises
    // Exception when the body does not compile; an earlier definition then stays.
    virtual ISkevSymbol* defineFunction(const QString& name, const QStringList& arguments, ITextInput* input,
                                        ITextOutput* output) = 0;
    // Argument i of the function that runs now (intrinsic calls included), or null.
    virtual const ISkevParam* argument(int i) const = 0;
    // A new null value owned by the caller (release with ISkevParam::destroy).
    virtual ISkevParam* createParam(int type, int flags) = 0;
    // A new array of count null values owned by the caller; tag names its use.
    virtual ISkevExtra* createExtra(unsigned count, const char* tag) = 0;
    // A new Skev array of the given sizes (1 to 3 of them) owned by the interpreter, as a
    // pointer value's object; releaseArray ends it.
    virtual IThing* createArray(const QList<int>& sizes) = 0;
    virtual void releaseArray(IThing* array) = 0;
    // Makes the library's functions callable from scripts; answers their names.  The
    // interpreter owns the library from then on.
    virtual QStringList registerLibrary(ISkevLibrary* library) = 0;
    virtual void unregisterLibrary(const QString& name) = 0;
    // Where print() writes (may be null).
    virtual void setOutput(ITextOutput* output) = 0;
    // Called on every few thousand script instructions; it throws to stop the script.
    virtual void setInterruptCheck(void (*check)(void*), void* context) = 0;
    // A model object goes away: pointer values to it become null.
    virtual void objectDestroyed(const IThing* thing) = 0;
    // Makes the container's objects known to scripts ("objects(<type name>)" walks the
    // containers of that type name) and follows it: an object its removed signal reports
    // goes away for the interpreter (objectDestroyed), and the container itself once its
    // destroy signal reports it.  The container is not owned.
    virtual void registerContainer(IContainer* container) = 0;
    // Saves or restores every symbol with its value and function body; after a restore the
    // functions are compiled again and remapOccurred() is emitted.
    virtual void archive(IArchive& archive) = 0;
    virtual QObject* getQObject() = 0;
    // The interpreter's switches, as the host's "set skev" command and the options page set
    // them.  Case-sensitivity mode 1 keeps the letter case of names given at definition;
    // safe conversion asks that the command interpreter read a symbol only when written with
    // '@'; automatic creation makes an assignment to an unknown name create a global; the
    // integer flag lets an integer stand where an index is read.
    virtual int caseSensitivity() const = 0;
    virtual void setCaseSensitivity(int mode) = 0;
    virtual bool safeConversion() const = 0;
    virtual void setSafeConversion(bool on) = 0;
    virtual bool autoCreate() const = 0;
    virtual void setAutoCreate(bool on) = 0;
    virtual bool intToIndex() const = 0;
    virtual void setIntToIndex(bool on) = 0;
    // Ends the interpreter.
    virtual void destroy() = 0;

protected:
    ~ISkev() = default;
};

} // namespace kavoro
