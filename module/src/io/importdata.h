#pragma once
// The base of the readers and writers of model-data files.  It owns what every kind of model
// data shares: the binary frame (magic number and dimension byte) and the text frame (header
// and comment lines), the text-line tokeniser, the text and binary forms of an object's group
// membership and extra values, and the import and export drivers with their progress display.
// A subclass reads and writes the records of its own objects.
//
// The importer is itself a model object: top-level "GROUP" and "EXTRA" lines of a text file
// set its own groups and extra values, which every object read afterwards starts with.

#include "core/thingdata.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/vect.h"

#include <QString>
#include <QStringList>

class QDataStream;
class QTextStream;

namespace kavoro3d {

class IRange;
class Progress;
class Terminal;

class ImportData : public ThingData {
public:
    // A failure while reading or writing a file.  Made with an importer, its message ends with
    // " at line %1 in file %2." naming the importer's line counter and file.
    class DataException : public kavoro::Exception {
    public:
        DataException(const ImportData* importer, const QString& text, const QVariant& v1 = QVariant(),
                      const QVariant& v2 = QVariant(), const QVariant& v3 = QVariant(),
                      const QVariant& v4 = QVariant(), const QVariant& v5 = QVariant(),
                      const QVariant& v6 = QVariant());
        ~DataException() override;
    };

    explicit ImportData(Terminal& terminal);
    ~ImportData() override;
    ImportData(const ImportData&) = delete;
    ImportData& operator=(const ImportData&) = delete;

    QString getTypeName() const override { return QStringLiteral("ImportData"); }

    // The first four bytes of the subclass's binary files.
    virtual quint32 getMagicNumber() const = 0;
    // The word after "KAVORO" on the first line of the subclass's text files.
    virtual QString getFileKeyword() const = 0;
    // One text line after the header.  The base takes empty lines and top-level "GROUP" and
    // "EXTRA" lines (true) and refuses everything else (false).
    virtual bool parse(QStringList& tokens);
    // Gives object the importer's groups and extra values, then the "GROUP" and "EXTRA"
    // sections that follow its own fields; false (the token left in the list) at a token that
    // starts neither.
    virtual bool parseGroupExtra(QStringList& tokens, ThingData* object);
    // One binary record; the base reads nothing.
    virtual bool read(QDataStream& stream);
    // The binary block of an object's extra values and groups, which replaces its groups.
    virtual bool readGroupExtra(QDataStream& stream, ThingData* object);
    // The next text record; false when nothing is left.  The base writes nothing.
    virtual bool outputNext(QTextStream& stream, Progress& progress);
    // The "EXTRA" and "GROUP" sections of an object, without a line end.
    virtual bool outputGroupExtra(QTextStream& stream, const ThingData* object);
    // The next binary record; false when nothing is left.  The base writes nothing.
    virtual bool writeNext(QDataStream& stream, Progress& progress);
    // The binary block of an object's extra values and groups.
    virtual bool writeGroupExtra(QDataStream& stream, const ThingData* object);

    void setFilename(const QString& name) { filename_ = name; }
    QString getFilename() const { return filename_; }
    void setComment(const QString& comment) { comment_ = comment; }
    void setRange(const IRange* range) { range_ = range; }
    const IRange* getRange() const { return range_; }
    quint64 getLine() const { return line_; }
    // A group slot (0-based) that "GROUP" entries of a text file never fill; -1 for none.
    void setSkipSlot(int slot) { skipSlot_ = slot; }

    // Reads the file, binary or text as its first bytes tell; kind names the data for the
    // host's record of files read.
    void doImport(const QString& kind);
    // Writes the file whole or not at all: through a temporary file beside it, never through
    // a symbolic link.
    void doExport(bool binary);

    // The binary frame's number and string encodings (little-endian; strings as a two-byte
    // length and UTF-8 bytes).  The readers raise the end-of-file error of this importer.
    quint8 readByte(QDataStream& stream) const;
    quint32 readUInt32(QDataStream& stream) const;
    quint64 readUInt64(QDataStream& stream) const;
    double readDouble(QDataStream& stream) const;
    QString readString(QDataStream& stream) const;
    static void writeByte(QDataStream& stream, quint8 value);
    static void writeUInt32(QDataStream& stream, quint32 value);
    static void writeUInt64(QDataStream& stream, quint64 value);
    static void writeDouble(QDataStream& stream, double value);
    static void writeString(QDataStream& stream, const QString& text);

protected:
    Terminal& term() const { return *terminal_; }
    using ThingData::getID;
    // Token readers: each takes what it reads off the front of the list and raises
    // "Insufficient tokens" on an empty list and "Error interpreting token '%1'" on a token
    // that does not read as its kind.
    QString getFirst(QStringList& tokens) const;
    double getDouble(QStringList& tokens) const;
    quint64 getID(QStringList& tokens) const;
    kavoro::DVect getDVect(QStringList& tokens) const;

private:
    // One text line as its non-empty tokens.
    QStringList readTokensFromLine(QDataStream& stream);
    // The next token taken off the front of rest; empty when none is left.
    static QString getNextToken(QString* rest);
    void readRaw(QDataStream& stream, char* data, int size) const;
    void recordFile(const QString& kind) const;
    void exportBinary(QIODevice& device);
    void exportText(QIODevice& device);

    QString filename_;
    int skipSlot_ = -1;
    quint64 line_ = 0;
    QString comment_;
    const IRange* range_ = nullptr; // not owned
    Terminal* terminal_;            // not owned
};

} // namespace kavoro3d
