#pragma once
// The command-line parser with Skev values: wherever a command reads a typed parameter, the
// token may be a Skev symbol, a bracketed Skev expression or an element of a Skev array.
// Also the free functions that read Skev values from any IParse.

#include "parse.h"

#include "skev/iskev.h"

#include <QList>
#include <QStringList>

namespace kavoro3d {

using kavoro::ISkevParam;
using kavoro::ISkevSymbol;

// The symbol a reading found, and the temporary-symbol slot whose use it holds (-1: none).
class TempSymbolHolder {
public:
    TempSymbolHolder() = default;
    TempSymbolHolder(const ISkevSymbol* symbol, int slot) : symbol_(symbol), slot_(slot) {}
    TempSymbolHolder(const TempSymbolHolder& other);
    TempSymbolHolder& operator=(const TempSymbolHolder& other);
    // Drops the held use, then holds symbol without a slot.
    TempSymbolHolder& operator=(const ISkevSymbol* symbol);
    ~TempSymbolHolder();

    const ISkevSymbol* symbol() const { return symbol_; }
    int slot() const { return slot_; }

private:
    void drop();
    const ISkevSymbol* symbol_ = nullptr;
    int slot_ = -1;
};

// The name of temporary symbol i, and how many holders use each slot now.
QString tempSymbolName(int slot);
const QList<int>& tempSymbolUseCounts();

// Stands in for a parser's text input and output while one compilation reads its lines.
class TempSkevIO : public kavoro::ITextInput, public kavoro::ITextOutput {
public:
    TempSkevIO(kavoro::IParse& parse, const QStringList& lines) : parse_(parse), lines_(lines) {}
    QString getSource() const override;
    int getLine() const override;
    QString getInput(const QString& prompt, const QString& start, bool flag) override;
    void setLocalPaginationOn(const QString& header) override;
    void setLocalPaginationOff() override;
    void setRecordHeader(bool on) override;
    void setHeader(const QString& header) override;
    void sendOutput(const QString& text) override;
    QIODevice* getDevice() override;

private:
    kavoro::IParse& parse_; // not owned
    QStringList lines_;
};

using IMark = kavoro::IParse::IMark;
using RetCode = kavoro::IParse::RetCode;

QList<int> getSkevIndices(const kavoro::IParse& parse, const QList<int>& sizes, QString* text);
void getSymbolArguments(const kavoro::IParse& parse, const ISkevSymbol* symbol, IMark* mark, QString* text,
                        QStringList* skip);
RetCode isParam(const kavoro::IParse& parse, ISkevParam* value, IMark* mark, QStringList* skip);
void toParam(const kavoro::IParse& parse, ISkevParam* value, IMark* mark);
// A new value owned by the caller; null (nothing read) without an interpreter.
ISkevParam* toParam(const kavoro::IParse& parse, IMark* mark);
RetCode isSymbol(const kavoro::IParse& parse, const ISkevSymbol** symbol, IMark* mark, bool asTyped);
const ISkevSymbol* toSymbol(const kavoro::IParse& parse, IMark* mark, bool asTyped);
const ISkevParam* getSymbolValue(const kavoro::IParse& parse, const ISkevSymbol* symbol, IMark* mark, QString* text,
                                 QStringList* skip);
// Compiles and runs one line of Skev.
void skevInlineCommand(const QString& line, const kavoro::IParse& parse);

// The steps the typed readers of ParseSkev are built on.
TempSymbolHolder readSymbolToken(const kavoro::IParse& parse, IMark* mark);
const ISkevParam* symbolValue(const kavoro::IParse& parse, const ISkevSymbol* symbol, IMark* mark,
                              QStringList* skip = nullptr, QString* text = nullptr);
TempSymbolHolder allocateTempSymbol();
void defineTempExpression(const kavoro::IParse& parse, const ISkevSymbol* symbol, const QString& expression);

class ParseSkev : public Parse {
public:
    explicit ParseSkev(didodave::InputStack* stack = nullptr);
    ~ParseSkev() override;

    RetCode isString(QString* out, IMark* mark = nullptr, bool* quoted = nullptr) const override;
    RetCode isBool(bool* out, IMark* mark = nullptr, bool flag = false) const override;
    RetCode isInt(int* out, IMark* mark, int min, int max) const override;
    RetCode isLong(qint64* out, IMark* mark, qint64 min, qint64 max) const override;
    RetCode isUInt(unsigned* out, IMark* mark, unsigned min, unsigned max) const override;
    RetCode isULong(quint64* out, IMark* mark, quint64 min, quint64 max) const override;
    RetCode isDouble(double* out, IMark* mark, double min, double max) const override;
    RetCode isDVect2(kavoro::Vector2<double>* out, IMark* mark = nullptr) const override;
    RetCode isDVect3(kavoro::Vector3<double>* out, IMark* mark = nullptr) const override;
    int isStringCharStart(QChar c) const override;
    int isStringCharEnd(QChar c) const override;
    const char* getType() const override { return "parse_skev"; }

    virtual RetCode isSymbol(const ISkevSymbol** out, IMark* mark, bool asTyped) const;
    const ISkevSymbol* toSymbol(IMark* mark, bool asTyped) const;

protected:
    QChar stringCharStart(int i) const override;
    QChar stringCharEnd(int i) const override;
    void clearHelp() const override;
    QStringList getMoreHelp() const override { return moreHelp_; }

private:
    mutable QStringList moreHelp_;
};

} // namespace kavoro3d
