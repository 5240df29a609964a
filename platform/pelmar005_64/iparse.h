/*
 * Lets a command read its arguments token by token, with the position held in marks. Where a token
 * may be read in several ways, a command tries the is... forms in turn: a failed one leaves the
 * mark in place, so the next reader sees the same token. Where one reading alone is acceptable,
 * the to... forms give the value directly. Looking further ahead is done on a copied mark, which
 * setMark can carry back.
 */
#pragma once
// The command parser as commands, ranges and plug-ins see it: the tokens of one command,
// marks that walk them, and typed readers.  A reader named is... answers a RetCode and
// moves its mark only on Ok; the matching to... converts and throws the standard message.
// Every operation that takes a mark uses the parser's own mark when given null.

#include "ostrel005_64/symtensor.h"
#include "ostrel005_64/vect.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kavoro {

class ITextInput;
class ITextOutput;

class IParse {
public:
    // Ok is 0, so a successful reader's answer tests as false; compare it with Ok rather than
    // using it as a condition. isToken and isHelp answer a plain bool instead.
    enum RetCode { Ok = 0, Missing = 1, BadConversion = 2, OutOfRange = 3, ExtraParameter = 4 };

    // A position in the tokens.  Whoever gets a mark from createMark or createMarkCopy owns
    // it and ends it with destroy.
    class IMark {
    public:
        virtual void destroy() = 0;

    protected:
        // Protected, so delete or a default std::unique_ptr on an IMark does not compile; a smart
        // pointer needs a deleter that calls destroy.
        ~IMark() = default;
    };

    virtual int getTokenIndex(IMark* mark = nullptr) const = 0;
    virtual int getLineNumber(IMark* mark = nullptr) const = 0;
    // This and the three getters for text output, text input and original input are not const, so
    // code given a const IParse&, as IRangeList::parse is, cannot call them.
    virtual Vector2<int> getTokenExtent(IMark* mark = nullptr) = 0;
    virtual bool isInteractive() const = 0;
    virtual ITextOutput* getITextOutput() = 0;
    virtual ITextInput* getITextInput() = 0;
    virtual QStringList getOriginalInput() = 0;
    virtual IMark* createMark(int index = 0) const = 0;
    // With null this copies the parser's own position: if that is token 3, reads on the copy may
    // go on to token 5 while the parser stays at 3.
    virtual IMark* createMarkCopy(IMark* mark = nullptr) const = 0;
    // Const although it moves a position: a null mark moves the parser's own, so passing a const
    // IParse& does not promise an unchanged position.
    virtual void increment(IMark* mark = nullptr) const = 0;
    virtual void decrement(IMark* mark = nullptr) const = 0;
    // The source comes first. With toMark left null the parser's own mark takes the position,
    // which accepts what was read ahead on a copy; the copy still has to be destroyed.
    virtual void setMark(IMark* fromMark, IMark* toMark = nullptr) const = 0;
    virtual QString getToken(IMark* mark = nullptr) const = 0;
    virtual bool isToken(IMark* mark = nullptr) const = 0;
    virtual void checkError(RetCode code, IMark* mark = nullptr) const = 0;
    virtual void addHelp(const QString& description) const = 0;
    virtual bool isHelp(IMark* mark = nullptr) const = 0;
    virtual RetCode isString(QString* out, IMark* mark = nullptr, bool* quoted = nullptr) const = 0;
    virtual RetCode isBool(bool* out, IMark* mark = nullptr, bool canOmit = false) const = 0;
    // The bounds follow the mark, so it has no default here: isInt(&n, nullptr, 0, 127) reads at
    // the parser's own mark.
    virtual RetCode isInt(int* out, IMark* mark, int min, int max) const = 0;
    virtual RetCode isLong(qint64* out, IMark* mark, qint64 min, qint64 max) const = 0;
    virtual RetCode isUInt(unsigned* out, IMark* mark, unsigned min, unsigned max) const = 0;
    virtual RetCode isULong(quint64* out, IMark* mark, quint64 min, quint64 max) const = 0;
    virtual RetCode isIPtr(qint64* out, IMark* mark, qint64 min, qint64 max) const = 0;
    virtual RetCode isUPtr(quint64* out, IMark* mark, quint64 min, quint64 max) const = 0;
    virtual RetCode isDouble(double* out, IMark* mark, double min, double max) const = 0;
    virtual RetCode isKeyword(const QString& keywords, unsigned* index, IMark* mark = nullptr) const = 0;
    virtual RetCode isDVect2(Vector2<double>* out, IMark* mark = nullptr) const = 0;
    virtual RetCode isDVect3(Vector3<double>* out, IMark* mark = nullptr) const = 0;
    virtual RetCode isSymTensor(SymTensor* out, IMark* mark = nullptr) const = 0;
    virtual RetCode isVariant(QVariant* out, IMark* mark = nullptr) const = 0;
    virtual RetCode isVariant(QMetaType type, QVariant* out, IMark* mark = nullptr) const = 0;
    virtual RetCode isFilename(QString* out, const QString& extensions, bool read, IMark* mark = nullptr) const = 0;
    // Failure leaves these forms as an exception, so a mark the caller created must be destroyed
    // on that path too.
    virtual QString toString(IMark* mark = nullptr, bool* quoted = nullptr) const = 0;
    virtual bool toBool(IMark* mark = nullptr, bool canOmit = false) const = 0;
    virtual int toInt(IMark* mark, int min, int max) const = 0;
    virtual qint64 toLong(IMark* mark, qint64 min, qint64 max) const = 0;
    virtual unsigned toUInt(IMark* mark, unsigned min, unsigned max) const = 0;
    virtual quint64 toULong(IMark* mark, quint64 min, quint64 max) const = 0;
    virtual qint64 toIPtr(IMark* mark, qint64 min, qint64 max) const = 0;
    virtual quint64 toUPtr(IMark* mark, quint64 min, quint64 max) const = 0;
    virtual double toDouble(IMark* mark, double min, double max) const = 0;
    virtual unsigned toKeyword(const QString& keywords, IMark* mark = nullptr) const = 0;
    virtual Vector2<double> toDVect2(IMark* mark = nullptr) const = 0;
    virtual Vector3<double> toDVect3(IMark* mark = nullptr) const = 0;
    virtual SymTensor toSymTensor(IMark* mark = nullptr) const = 0;
    virtual QVariant toVariant(IMark* mark = nullptr) const = 0;
    virtual QVariant toVariant(QMetaType type, IMark* mark = nullptr) const = 0;
    virtual QString toFilename(const QString& extensions, bool read, IMark* mark = nullptr) const = 0;
    virtual int isStringCharStart(QChar c) const = 0;
    virtual int isStringCharEnd(QChar c) const = 0;
    // Returned by value, so the caller keeps the list and hands its address to the check and add
    // methods below.
    virtual QStringList getSkipList() const = 0;
    virtual bool checkSkipPre(QStringList* skip, QChar c, IMark* mark = nullptr) const = 0;
    virtual bool checkSkipPost(QStringList* skip, QChar c, IMark* mark = nullptr) const = 0;
    virtual void addSkipPre(QStringList* skip, QChar c, IMark* mark = nullptr) const = 0;
    virtual void addSkipPost(QStringList* skip, QChar c, IMark* mark = nullptr) const = 0;

protected:
    ~IParse() = default;
};

} // namespace kavoro
