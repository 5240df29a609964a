#pragma once
// The object through which every command reads its parameters: the tokens of the command
// being read (all its continuation lines), marks that walk them, the tokenizer's
// configuration, the help collected on what a command expected, and the raw input lines.
// Text written into the parser goes to the terminal; lines are read through its input stack.

#include "ostrel005_64/avect.h"
#include "pelmar005_64/iparse.h"
#include "pelmar005_64/itextinput.h"
#include "pelmar005_64/textstream.h"

#include <QIODevice>
#include <QList>
#include <QMetaType>
#include <QStringList>

#include <limits>

namespace didodave {
class InputStack;
class Macro;
}

namespace kavoro3d {

class Terminal;

class Parse : public kavoro::IParse, public kavoro::TextStream, public kavoro::ITextInput {
public:
    using IMark = kavoro::IParse::IMark;
    using RetCode = kavoro::IParse::RetCode;

    // One token: its text as written (quotes kept), its number in the command, the line of
    // the command it came from, and the positions of its first and last character.
    struct Token {
        Token() = default;
        Token(const QString& text, int index, int line, int start, int end)
            : text(text), index(index), line(line), start(start), end(end) {}
        QString text;
        int index = 0;
        int line = 0;
        int start = 0;
        int end = 0;
    };

    // A mark: a position in the tokens, valid while they are unchanged.
    class Mark final : public IMark, public QList<Token>::const_iterator {
    public:
        explicit Mark(QList<Token>::const_iterator position) : QList<Token>::const_iterator(position) {}
        void destroy() override;
        QList<Token>::const_iterator& position() { return *this; }
        const QList<Token>::const_iterator& position() const { return *this; }
    };

    static const char* const type_;

    // The parser owns stack; with none it makes one on the global terminal.
    explicit Parse(didodave::InputStack* stack = nullptr);
    ~Parse() override;
    Parse(const Parse&) = delete;
    Parse& operator=(const Parse&) = delete;

    // Cursor and accessors.
    int getTokenIndex(IMark* mark = nullptr) const override;
    int getLineNumber(IMark* mark = nullptr) const override;
    kavoro::Vector2<int> getTokenExtent(IMark* mark = nullptr) override;
    bool isInteractive() const override;
    kavoro::ITextOutput* getITextOutput() override { return this; }
    kavoro::ITextInput* getITextInput() override;
    QStringList getOriginalInput() override { return originalInput_; }
    IMark* createMark(int index = 0) const override;
    IMark* createMarkCopy(IMark* mark = nullptr) const override;
    void increment(IMark* mark = nullptr) const override;
    void decrement(IMark* mark = nullptr) const override;
    void setMark(IMark* fromMark, IMark* toMark = nullptr) const override;
    // Raises "Attempting to retrieve invalid token." at the end of the tokens.
    QString getToken(IMark* mark = nullptr) const override;
    bool isToken(IMark* mark = nullptr) const override;

    // Raises the standard message for codes 1 to 4.
    void checkError(RetCode code, IMark* mark = nullptr) const override;
    void addHelp(const QString& description) const override;
    bool isHelp(IMark* mark = nullptr) const override;

    // Typed readers: a code; the value is stored and the mark moved only on Ok.
    RetCode isString(QString* out, IMark* mark = nullptr, bool* quoted = nullptr) const override;
    RetCode isBool(bool* out, IMark* mark = nullptr, bool canOmit = false) const override;
    RetCode isInt(int* out, IMark* mark, int min, int max) const override;
    RetCode isLong(qint64* out, IMark* mark, qint64 min, qint64 max) const override;
    RetCode isUInt(unsigned* out, IMark* mark, unsigned min, unsigned max) const override;
    RetCode isULong(quint64* out, IMark* mark, quint64 min, quint64 max) const override;
    RetCode isIPtr(qint64* out, IMark* mark, qint64 min, qint64 max) const override;
    RetCode isUPtr(quint64* out, IMark* mark, quint64 min, quint64 max) const override;
    RetCode isDouble(double* out, IMark* mark, double min, double max) const override;
    RetCode isKeyword(const QString& keywords, unsigned* index, IMark* mark = nullptr) const override;
    RetCode isDVect2(kavoro::Vector2<double>* out, IMark* mark = nullptr) const override;
    RetCode isDVect3(kavoro::Vector3<double>* out, IMark* mark = nullptr) const override;
    RetCode isSymTensor(kavoro::SymTensor* out, IMark* mark = nullptr) const override;
    RetCode isVariant(QVariant* out, IMark* mark = nullptr) const override;
    // Raises "Cannot parse a variant of type %1." for a type it has no reader for.
    RetCode isVariant(QMetaType type, QVariant* out, IMark* mark = nullptr) const override;
    RetCode isFilename(QString* out, const QString& extensions, bool read, IMark* mark = nullptr) const override;

    // Conversions: the reader's value, or the reader's failure raised as the standard message.
    QString toString(IMark* mark = nullptr, bool* quoted = nullptr) const override;
    // Never raises: false only for a word of the false group.
    bool toBool(IMark* mark = nullptr, bool canOmit = false) const override;
    int toInt(IMark* mark = nullptr, int min = std::numeric_limits<int>::min(),
              int max = std::numeric_limits<int>::max()) const override;
    qint64 toLong(IMark* mark = nullptr, qint64 min = std::numeric_limits<qint64>::min(),
                  qint64 max = std::numeric_limits<qint64>::max()) const override;
    unsigned toUInt(IMark* mark = nullptr, unsigned min = 0,
                    unsigned max = std::numeric_limits<unsigned>::max()) const override;
    quint64 toULong(IMark* mark = nullptr, quint64 min = 0,
                    quint64 max = std::numeric_limits<quint64>::max()) const override;
    qint64 toIPtr(IMark* mark = nullptr, qint64 min = std::numeric_limits<qint64>::min(),
                  qint64 max = std::numeric_limits<qint64>::max()) const override;
    quint64 toUPtr(IMark* mark = nullptr, quint64 min = 0,
                   quint64 max = std::numeric_limits<quint64>::max()) const override;
    double toDouble(IMark* mark = nullptr, double min = -std::numeric_limits<double>::max(),
                    double max = std::numeric_limits<double>::max()) const override;
    unsigned toKeyword(const QString& keywords, IMark* mark = nullptr) const override;
    kavoro::Vector2<double> toDVect2(IMark* mark = nullptr) const override;
    kavoro::Vector3<double> toDVect3(IMark* mark = nullptr) const override;
    kavoro::SymTensor toSymTensor(IMark* mark = nullptr) const override;
    QVariant toVariant(IMark* mark = nullptr) const override;
    QVariant toVariant(QMetaType type, IMark* mark = nullptr) const override;
    QString toFilename(const QString& extensions, bool read, IMark* mark = nullptr) const override;
    // As toFilename; name takes the name the token stands for (a script value's text, the
    // script run once) before the extension and the folder were added to it.
    QString toFilename(const QString& extensions, bool read, QString* name, IMark* mark = nullptr) const;

    int isStringCharStart(QChar c) const override;
    int isStringCharEnd(QChar c) const override;
    QStringList getSkipList() const override { return skipList_; }
    // Whether c stands in the delimiters before (pre) or after (post) the token at the mark;
    // if so it is taken out of that entry of the caller's copy of the skip list.
    bool checkSkipPre(QStringList* skip, QChar c, IMark* mark = nullptr) const override;
    bool checkSkipPost(QStringList* skip, QChar c, IMark* mark = nullptr) const override;
    // Gives c back to that entry of the copy.
    void addSkipPre(QStringList* skip, QChar c, IMark* mark = nullptr) const override;
    void addSkipPost(QStringList* skip, QChar c, IMark* mark = nullptr) const override;

    virtual const char* getType() const { return type_; }
    virtual RetCode isIVect2(kavoro::Vector2<int>* out, IMark* mark = nullptr) const;
    virtual RetCode isUVect2(kavoro::Vector2<unsigned>* out, IMark* mark = nullptr) const;
    virtual RetCode isIVect(kavoro::Vector3<int>* out, IMark* mark = nullptr) const;
    virtual RetCode isUVect(kavoro::Vector3<unsigned>* out, IMark* mark = nullptr) const;
    virtual RetCode isDVect(kavoro::Vector3<double>* out, IMark* mark = nullptr) const;
    virtual RetCode isDAVect(kavoro::AVector3<double>* out, IMark* mark = nullptr) const;
    virtual RetCode isIVect3(kavoro::Vector3<int>* out, IMark* mark = nullptr) const;
    virtual RetCode isUVect3(kavoro::Vector3<unsigned>* out, IMark* mark = nullptr) const;
    virtual kavoro::Vector2<int> toIVect2(IMark* mark = nullptr) const;
    virtual kavoro::Vector2<unsigned> toUVect2(IMark* mark = nullptr) const;
    virtual kavoro::Vector3<int> toIVect3(IMark* mark = nullptr) const;
    virtual kavoro::Vector3<unsigned> toUVect3(IMark* mark = nullptr) const;
    virtual kavoro::Vector3<int> toIVect(IMark* mark = nullptr) const;
    virtual kavoro::Vector3<unsigned> toUVect(IMark* mark = nullptr) const;
    virtual kavoro::Vector3<double> toDVect(IMark* mark = nullptr) const;
    virtual kavoro::AVector3<double> toDAVect(IMark* mark = nullptr) const;
    // The help lines: the descriptions tried, then the keywords, sorted, after "Keywords: ".
    virtual QStringList getHelp() const;
    void activateHelp(bool on) { helpActive_ = on; }

    // Text device: pagination and header requests go to the terminal.
    void setLocalPaginationOn(const QString& header) override;
    void setLocalPaginationOff() override;
    void setRecordHeader(bool on) override;
    void setHeader(const QString& header) override;

    // Console input, through the input stack.
    QString getSource() const override;
    int getLine() const override;
    QString getInput(const QString& prompt, const QString& start, bool flag) override;

    didodave::InputStack& getStack() { return *stack_; }
    // Deletes the current stack and takes stack.
    void setStack(didodave::InputStack* stack);
    Terminal& getTerm();
    operator Terminal&() { return getTerm(); }
    void information(const QString& text, const QVariant& v1 = QVariant(), const QVariant& v2 = QVariant(),
                     const QVariant& v3 = QVariant(), const QVariant& v4 = QVariant());
    // A warning through the terminal, stamped with the input's source and line.
    void warning(unsigned code, const QString& text, const QVariant& v1 = QVariant(),
                 const QVariant& v2 = QVariant(), const QVariant& v3 = QVariant(),
                 const QVariant& v4 = QVariant());
    void warning(const QString& text, const QVariant& v1 = QVariant(), const QVariant& v2 = QVariant(),
                 const QVariant& v3 = QVariant(), const QVariant& v4 = QVariant());
    int getNumTokens() const { return int(tokens_.size()); }
    bool isReserved() const { return reserved_; }
    void setReserved(bool b) { reserved_ = b; }
    bool isCommentChar(QChar c) const { return commentChars_.contains(c); }
    void setCommentChars(const QString& chars) { commentChars_ = chars; }
    void setDelimiters(const QString& chars) { delimiters_ = chars; }

    // Splits line into tokens and the N+1 delimiter texts around them.
    void tokenize(const QString& line, QList<Token>& tokens, QStringList& skips) const;
    // Adds one line of the command, expanding macros (when a table is given) and percent
    // references; true when the line ends with a continuation word.  Raises "Macro recursion
    // error" for macros nested more than 20 deep, with nothing added.
    bool addTokens(const QString& line, const didodave::Macro* macros);
    // Starts a new command.
    void clear();
    // Removes the tokens from from up to, not including, to; the parser's mark and keep keep
    // their numbers.
    void stripTokens(IMark* from, IMark* to, IMark* keep = nullptr);
    // Quote pairs: the first character of each pair opens, the second closes.
    void setStringChars(const QString& pairs);
    // text as a quoted literal that the tokenizer reads back unchanged.
    QString convertToDelimited(const QString& text) const;
    // Puts found on the first token from start on that matches keywords.
    bool findKeyword(const QString& keywords, IMark* found, IMark* start = nullptr) const;
    // The help text of the messages: the extra lines, "Expected tokens:" and the help lines.
    QString outputHelp() const;
    // Raises Bad conversion (a token at the mark) or Missing.
    [[noreturn]] void throwError(IMark* mark = nullptr) const;

protected:
    virtual QString getDelimiters() const { return delimiters_; }
    virtual int numStringChars() const { return int(stringStartChars_.size()); }
    virtual QChar stringCharStart(int i) const { return stringStartChars_[i]; }
    virtual QChar stringCharEnd(int i) const { return stringEndChars_[i]; }
    virtual void clearHelp() const;
    virtual QStringList getMoreHelp() const { return QStringList(); }
    void addKeywordHelp(const QString& keyword) const;

private:
    // isFilename, with the name as read in name when given.
    RetCode readFilename(QString* out, QString* name, const QString& extensions, bool read, IMark* mark) const;
    Mark& at(IMark* mark) const { return mark ? static_cast<Mark&>(*mark) : currentMark_; }
    int positionOf(const Mark& mark) const { return int(mark.position() - tokens_.cbegin()); }
    void expandMacros(const didodave::Macro& macros, const QList<Token>& in, const QStringList& inSkips, int depth,
                      QList<Token>& out, QStringList& outSkips) const;
    QString expandPercent(const QString& text) const;
    bool skipEntryHas(QStringList* skip, int entry, QChar c) const;
    template <typename T, int N, typename Reader>
    RetCode readComponents(T* values, IMark* mark, Reader read) const;
    friend class HelpSuspension;

    didodave::InputStack* stack_; // owned
    QList<Token> tokens_;
    QString delimiters_;
    QString commentChars_;
    QString stringStartChars_;
    QString stringEndChars_;
    QStringList helpWords_;
    QStringList continuationWords_;
    bool reserved_ = false;
    QStringList originalInput_;
    int lineCount_ = 0;
    QStringList skipList_;
    mutable bool helpActive_ = true;
    mutable bool helpRequested_ = false;
    mutable Mark currentMark_;
    mutable QStringList helpTexts_;
    mutable QStringList keywordHelp_;
};

// Reads an optional "truncate" or "append": Truncate for the first, Append otherwise.
QIODevice::OpenMode parseFileAttribute(Parse& parse, kavoro::IParse::IMark* mark = nullptr);

} // namespace kavoro3d

Q_DECLARE_METATYPE(kavoro::Vector2<int>)
Q_DECLARE_METATYPE(kavoro::Vector2<double>)
Q_DECLARE_METATYPE(kavoro::Vector3<int>)
Q_DECLARE_METATYPE(kavoro::Vector3<double>)
