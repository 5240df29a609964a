#pragma once
// The parsed command line a command handler reads.  The line is split into tokens at blanks;
// a part between matching quotes (" or ') stays one token, quotes included.  The parser keeps a
// current token that the readers consume.  Readers answer a return code: 0 success, 1 no token
// left (missing parameter), 2 the token does not fit (bad parameter), 3 the value lies outside
// the allowed range.  The "to" readers are required: they throw kavoro::Exception through
// checkError; the "is" readers are optional and leave the token in place when it does not fit.
//
// Keyword lists: entries are separated by commas, synonyms of one entry by blanks.  A '^'
// inside a word marks its shortest accepted abbreviation; a word without one may be shortened
// down to the fewest letters that no word of another entry of the list shares.  Matching
// ignores letter case.

#include "ostrel005_64/exception.h"
#include "ostrel005_64/vect.h"

#include <QString>
#include <QStringList>

#include <limits>

namespace didodave {

// Thrown where a command's line asks for help: it ends the command like an error, but its
// message is the help text, an answer the command channel reports as help and not as failure.
class HelpRequest : public kavoro::Exception {
public:
    explicit HelpRequest(const QString& text) : kavoro::Exception(QStringLiteral("%1"), text) {}
};

class Parse {
public:
    // interactive: the line was typed by a user.
    explicit Parse(const QString& line, bool interactive = true);

    static QStringList tokenize(const QString& line);

    const QString& line() const { return line_; }
    const QStringList& tokens() const { return tokens_; }
    // Index of the current token (0 is the command word).
    int position() const { return position_; }
    bool isToken() const { return position_ < int(tokens_.size()); }
    // The current token's text (empty when none is left).
    QString getToken() const { return isToken() ? tokens_.at(position_) : QString(); }
    void increment() {
        if (isToken()) ++position_;
    }
    // Whether the current token asks for help ("?" or "help").
    bool isHelp() const;
    // Adds a word to the help context that error and help texts name.
    void addHelp(const QString& word) { help_ << word; }
    const QStringList& helpContext() const { return help_; }
    bool isInteractive() const { return interactive_; }
    // The kind of quote a character opens or closes: 1 double, 2 single, 0 none.
    static int isStringCharStart(QChar c);
    static int isStringCharEnd(QChar c);
    // The text without one pair of matching quotes around it.
    static QString unquote(const QString& text);

    // ---- keywords ----
    int isKeyword(const QString& list, unsigned* index = nullptr);
    unsigned toKeyword(const QString& list);
    // Whether token names word of the list (see above); minimum is its shortest form.
    static bool keywordMatches(const QString& token, const QString& word, int minimum);
    // The shortest accepted length of every word of a list: entries[i] holds entry i's words.
    struct KeywordWord {
        QString word;
        int minimum = 1;
        unsigned entry = 0;  // counted from 1
    };
    static QList<KeywordWord> keywordWords(const QString& list);

    // ---- optional readers ----
    int isBool(bool* value);
    int isInt(int* value, int minimum = std::numeric_limits<int>::min(), int maximum = std::numeric_limits<int>::max());
    int isUInt(unsigned* value, unsigned minimum = 0, unsigned maximum = std::numeric_limits<unsigned>::max());
    int isDouble(double* value, double minimum = -std::numeric_limits<double>::max(),
                 double maximum = std::numeric_limits<double>::max());
    int isString(QString* value);

    // ---- required readers ----
    // An optional boolean word ("true", "yes", "on" / "false", "no", "off"); true when none follows.
    bool toBool();
    int toInt(int minimum = std::numeric_limits<int>::min(), int maximum = std::numeric_limits<int>::max());
    double toDouble(double minimum = -std::numeric_limits<double>::max(),
                    double maximum = std::numeric_limits<double>::max());
    // The next token, without its quotes.
    QString toString();
    // toString, with "." and the default extension added to a name that has no suffix.
    QString toFilename(const QString& defaultExtension);
    // Three numbers, as three tokens or as one "(x,y,z)" or "x,y,z".
    kavoro::DVect toDVect3();

    // Throws for a non-zero code (see above; 4: an unused token is left on the line); in help
    // mode the help text is thrown instead.
    void checkError(int code) const;
    // checkError(4) when a token is left.
    void checkEnd() const;

private:
    QString context() const;
    QString helpText() const;

    QString line_;
    QStringList tokens_;
    int position_ = 0;
    bool interactive_;
    QStringList help_;
    QString lastList_;  // the keyword list tried last, for help texts
    QString range_;     // the range the last reader refused, for its error
};

} // namespace didodave
