/*
 * Reads and writes import files in a text form and a binary form. doImport tells them apart by the
 * first four bytes and then calls read or parse until the stream ends, while doExport has
 * writeNext or outputNext called until one returns false. The token and raw-value helpers serve
 * the fields of single records, and the group and extra helpers serve the attributes that objects
 * share in both forms. Both drivers work on filename_, and line_ counts the text lines so that
 * DataException can name the place of an error.
 */
#include "io/importdata.h"

#include "io/iodeviceprogress.h"
#include "io/progress.h"
#include "parse/terminal.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/strings.h"
#include "pelmar005_64/fileexception.h"
#include "pelmar005_64/kernelinput.h"

#include <QDataStream>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QtEndian>

#include <cstring>

namespace kavoro3d {

namespace {

// The dimension byte of binary files this version reads and writes.
constexpr quint8 fileDimension = 3;
// Numbers in text files run from 1 to this limit and become the indices 0 to 127.
constexpr unsigned fileSlotLimit = 128;
// Type codes of extra values in the binary block.
constexpr quint8 extraInteger = 0;
// These codes are stored in files, so a changed value would make existing files read wrongly.
constexpr quint8 extraReal = 1;
constexpr quint8 extraString = 2;

// Brackets and commas separate like blanks, so (1, 2, 3) gives the three tokens 1, 2 and 3.
bool isImportDelimiter(QChar c) {
    switch (c.unicode()) {
    case ' ': case '(': case ')': case ',': case '\t': case '\b': case '\n': case '\r':
        return true;
    default:
        return false;
    }
}

bool isImportQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// An extra value read from a text token: an integer when it reads as one, else a real, else
// the token as text.
void assignImportValue(ISkevParam* value, const QString& token) {
    // The integer test has to come first, as a whole number would pass for a real as well: 5 is
    // stored as an integer, 5.5 as a real.
    int i = 0;
    double d = 0;
    if (kavoro::isInt(token, &i))
        value->setInt(i);
    else if (kavoro::isDouble(token, &d))
        value->setDouble(d);
    else
        value->setString(token);
}

} // namespace

// With an importer, its line and file at the moment of the throw are added to the message. With a
// null importer the text stands alone.
ImportData::DataException::DataException(const ImportData* importer, const QString& text, const QVariant& v1,
                                         const QVariant& v2, const QVariant& v3, const QVariant& v4,
                                         const QVariant& v5, const QVariant& v6)
    : kavoro::Exception(importer ? kavoro::build(text, v1, v2, v3, v4, v5, v6) +
                                       kavoro::build(QStringLiteral(" at line %1 in file %2."),
                                                     QString::number(importer->getLine()), importer->getFilename())
                                 : kavoro::build(text, v1, v2, v3, v4, v5, v6)) {}

ImportData::DataException::~DataException() = default;

ImportData::ImportData(Terminal& terminal) : ThingData(0), terminal_(&terminal) {}

ImportData::~ImportData() = default;

// ---- tokens ----

QString ImportData::getNextToken(QString* rest) {
    // s is the caller's string itself, so a token has to be copied out before *rest is cleared or
    // assigned.
    const QString& s = *rest;
    const int n = int(s.size());
    int i = 0;
    while (i < n && isImportDelimiter(s[i])) ++i;
    if (i >= n) {
        rest->clear();
        return QString();
    }
    const QChar first = s[i];
    // An unquoted semicolon starts a comment, which takes the rest of the line with it.
    if (first == QLatin1Char(';')) {
        rest->clear();
        return QString();
    }
    QString token;
    // Between quotes, delimiters and semicolons are plain text, and one kind of quote may hold the
    // other. Without a closing quote the token runs to the end of the line.
    if (isImportQuote(first)) {
        ++i;
        while (i < n && s[i] != first) {
            if (s[i] == QLatin1Char('\\') && i + 1 < n) {
                const QChar next = s[i + 1];
                switch (next.unicode()) {
                case 't': token += QLatin1Char('\t'); break;
                case 'r': token += QLatin1Char('\r'); break;
                case 'n': token += QLatin1Char('\n'); break;
                case 'b': token += QLatin1Char('\b'); break;
                // Any other escaped character stands for itself, which is how the enclosing quote
                // or a backslash gets into the text.
                default: token += next; break;
                }
                i += 2;
            } else {
                token += s[i];
                ++i;
            }
        }
        if (i < n) ++i; // the closing quote
        *rest = s.mid(i);
        return token;
    }
    int end = i;
    while (end < n && !isImportDelimiter(s[end]) && s[end] != QLatin1Char(';') && !isImportQuote(s[end])) ++end;
    token = s.mid(i, end - i);
    // The delimiter that ended the token is dropped, but a quote stays in *rest because it opens
    // the next token: ab"cd" gives ab and then cd.
    if (end >= n || s[end] == QLatin1Char(';'))
        rest->clear();
    else if (isImportQuote(s[end]))
        *rest = s.mid(end);
    else
        *rest = s.mid(end + 1);
    return token;
}

QStringList ImportData::readTokensFromLine(QDataStream& stream) {
    // Text files are written as UTF-8; the line reader hands over bytes as Latin-1.
    QString rest = QString::fromUtf8(kavoro::readLine(stream, 0).toLatin1());
    ++line_;
    QStringList tokens;
    while (!rest.isEmpty()) {
        const QString token = getNextToken(&rest);
        // Blank lines and lines with only a comment give an empty list, which parse accepts.
        if (!token.isEmpty()) tokens << token;
    }
    return tokens;
}

// Takes the token off the list, so a record's fields are read by calling the getters in the order
// of the fields. A record that is too short ends in an exception here.
QString ImportData::getFirst(QStringList& tokens) const {
    if (tokens.isEmpty()) throw DataException(this, QStringLiteral("Insufficient tokens"));
    return tokens.takeFirst();
}

double ImportData::getDouble(QStringList& tokens) const {
    const QString token = getFirst(tokens);
    double value = 0;
    if (!kavoro::isDouble(token, &value))
        throw DataException(this, QStringLiteral("Error interpreting token '%1'"), token);
    return value;
}

quint64 ImportData::getID(QStringList& tokens) const {
    const QString token = getFirst(tokens);
    quint64 value = 0;
    if (!kavoro::isULong(token, &value))
        throw DataException(this, QStringLiteral("Error interpreting token '%1'"), token);
    return value;
}

kavoro::DVect ImportData::getDVect(QStringList& tokens) const {
    kavoro::DVect v(0, 0, 0);
    // Three statements rather than three constructor arguments: C++ leaves the order in which
    // arguments are evaluated open, and each call takes a token off the list.
    v.x() = getDouble(tokens);
    v.y() = getDouble(tokens);
    v.z() = getDouble(tokens);
    return v;
}

// ---- text sections ----

bool ImportData::parse(QStringList& tokens) {
    // An empty line counts as handled. False means a line of another kind, whose tokens are left
    // untouched for the caller to read.
    if (tokens.isEmpty()) return true;
    const QString& first = tokens.front();
    const bool group = first == QLatin1String("GROUP");
    if (!group && first != QLatin1String("EXTRA")) return false;
    // After the keyword come pairs of number and value: GROUP 1 wall 3 roof fills the slots 0 and
    // 2 of the importer itself.
    for (qsizetype i = 1; i < tokens.size(); i += 2) {
        unsigned n = 0;
        if (!kavoro::isUInt(tokens[i], &n))
            throw DataException(this,
                                group ? QStringLiteral("Unable to interpret %1 as a group slot number")
                                      : QStringLiteral("Unable to interpret %1 as an extra index"),
                                tokens[i]);
        // A number without a value or outside 1 to 128 is passed over without an error. Checking
        // for 0 here also keeps n - 1 below from wrapping round.
        if (i + 1 >= tokens.size() || n < 1 || n > fileSlotLimit) continue;
        if (group) {
            // skipSlot_ is an index from 0, like n - 1, and names a slot that the file may not
            // fill.
            if (int(n - 1) != skipSlot_) addGroup(tokens[i + 1], n - 1);
        } else if (SkevProxy::instance()) {
            assignImportValue(setExtra(n - 1), tokens[i + 1]);
        }
    }
    return true;
}

bool ImportData::parseGroupExtra(QStringList& tokens, ThingData* object) {
    // Gives the object what GROUP and EXTRA lines have gathered on the importer. It has to come
    // before the object's own tokens, which then add to it or replace it.
    object->copyData(this);
    while (!tokens.isEmpty()) {
        const QString& first = tokens.front();
        const bool group = first == QLatin1String("GROUP");
        if (!group && first != QLatin1String("EXTRA")) return false;
        tokens.removeFirst();
        for (;;) {
            if (tokens.isEmpty()) return true;
            unsigned n = 0;
            // A token that is no number ends the section and is left for the outer loop, which
            // expects a keyword there. One record can so hold GROUP 1 wall EXTRA 2 5.
            if (!kavoro::isUInt(tokens.front(), &n)) break;
            tokens.removeFirst();
            if (tokens.isEmpty()) return true;
            const QString value = tokens.takeFirst();
            if (n < 1 || n > fileSlotLimit) continue;
            if (group) {
                if (int(n - 1) != skipSlot_) object->addGroup(value, n - 1);
            } else {
                assignImportValue(object->setExtra(n - 1), value);
            }
        }
    }
    return true;
}

// Writes the sections in the form that parseGroupExtra reads: numbers from 1, and text in quotes
// so that blanks do not split it. No line end is written, so both sections can follow other fields
// on a record's line.
bool ImportData::outputGroupExtra(QTextStream& stream, const ThingData* object) {
    if (object->getExtraSize() > 0) {
        stream << "EXTRA ";
        for (unsigned i = 0; i < object->getExtraSize(); ++i) {
            const ISkevParam* value = object->getExtra(i);
            if (!value) continue;
            if (value->isInt())
                stream << (i + 1) << ' ' << value->toInt() << ' ';
            else if (value->isReal())
                stream << (i + 1) << ' ' << value->toDouble() << ' ';
            else if (value->isString())
                stream << (i + 1) << ' ' << '"' << value->toQString() << '"' << ' ';
        }
    }
    if (object->getGroupSize() > 0) {
        stream << "GROUP ";
        for (unsigned i = 0; i < object->getGroupSize(); ++i) {
            const Group* group = object->getGroupObject(i);
            // An empty slot is left out, and the numbers keep the others in place: slots 0 and 2
            // are written as 1 and 3.
            if (!group) continue;
            stream << (i + 1) << ' ' << '"' << object->getGroupName(i) << '"' << ' ';
        }
    }
    return true;
}

// ---- binary block ----

void ImportData::readRaw(QDataStream& stream, char* data, int size) const {
    // Raw reads bypass QDataStream's own encoding, so the byte layout is fixed by the helpers
    // here. A short read throws, which spares the callers a check of the stream's status.
    if (stream.readRawData(data, size) != size)
        throw DataException(this, QStringLiteral("Unexpected end of file"));
}

quint8 ImportData::readByte(QDataStream& stream) const {
    char c = 0;
    readRaw(stream, &c, 1);
    return quint8(c);
}

quint32 ImportData::readUInt32(QDataStream& stream) const {
    uchar b[4];
    readRaw(stream, reinterpret_cast<char*>(b), 4);
    // Files are little-endian on every machine, and the conversion changes nothing where that is
    // the native order.
    return qFromLittleEndian<quint32>(b);
}

quint64 ImportData::readUInt64(QDataStream& stream) const {
    uchar b[8];
    readRaw(stream, reinterpret_cast<char*>(b), 8);
    return qFromLittleEndian<quint64>(b);
}

double ImportData::readDouble(QDataStream& stream) const {
    const quint64 bits = readUInt64(stream);
    double value = 0;
    // Copies the bit pattern of the eight bytes, which a cast of the number would convert instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString ImportData::readString(QDataStream& stream) const {
    uchar b[2];
    readRaw(stream, reinterpret_cast<char*>(b), 2);
    // The two bytes before the text give its length in UTF-8 bytes, not in characters.
    QByteArray bytes(qFromLittleEndian<quint16>(b), '\0');
    if (!bytes.isEmpty()) readRaw(stream, bytes.data(), int(bytes.size()));
    // The text ends at its first zero byte.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

void ImportData::writeByte(QDataStream& stream, quint8 value) {
    const char c = char(value);
    stream.writeRawData(&c, 1);
}

void ImportData::writeUInt32(QDataStream& stream, quint32 value) {
    uchar b[4];
    qToLittleEndian(value, b);
    stream.writeRawData(reinterpret_cast<const char*>(b), 4);
}

void ImportData::writeUInt64(QDataStream& stream, quint64 value) {
    uchar b[8];
    qToLittleEndian(value, b);
    stream.writeRawData(reinterpret_cast<const char*>(b), 8);
}

void ImportData::writeDouble(QDataStream& stream, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    writeUInt64(stream, bits);
}

void ImportData::writeString(QDataStream& stream, const QString& text) {
    // The two-byte length holds at most 65535 bytes; a longer text is cut there.
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > 0xffff) bytes.truncate(0xffff);
    uchar b[2];
    qToLittleEndian(quint16(bytes.size()), b);
    stream.writeRawData(reinterpret_cast<const char*>(b), 2);
    stream.writeRawData(bytes.constData(), int(bytes.size()));
}

bool ImportData::read(QDataStream&) { return false; }

bool ImportData::readGroupExtra(QDataStream& stream, ThingData* object) {
    const quint32 count = qMin<quint32>(readUInt32(stream), fileSlotLimit);
    for (unsigned i = 0; i < count; ++i) {
        const quint8 type = readByte(stream);
        switch (type) {
        case extraInteger: {
            const quint64 bits = readUInt64(stream);
            // Integers take eight bytes in the file, but only the low four are used. A -1 is
            // written with all bits set, and its low half reads as -1 again.
            object->setExtra(i)->setInt(qint32(quint32(bits & 0xffffffffu)));
            break;
        }
        case extraReal: {
            const double value = readDouble(stream);
            object->setExtra(i)->setDouble(value);
            break;
        }
        case extraString: {
            const QString value = readString(stream);
            object->setExtra(i)->setString(value);
            break;
        }
        default:
            // The size of an unknown value is unknown too, so the reader cannot step over it to
            // the next one.
            throw DataException(this, QStringLiteral("Unknown extra type %1 encountered"), unsigned(type));
        }
    }
    const quint32 slotCount = readUInt32(stream);
    // Without this, slots past the count in the file would keep the groups the object had before.
    object->clearGroup();
    for (quint32 i = 0; i < slotCount; ++i) {
        const QString name = readString(stream);
        object->addGroup(name, i);
    }
    return true;
}

bool ImportData::outputNext(QTextStream&, Progress&) { return false; }

bool ImportData::writeNext(QDataStream&, Progress&) { return false; }

bool ImportData::writeGroupExtra(QDataStream& stream, const ThingData* object) {
    const unsigned count = object->getExtraSize();
    writeUInt32(stream, count);
    for (unsigned i = 0; i < count; ++i) {
        const ISkevParam* value = object->getExtra(i);
        if (value && value->isInt()) {
            writeByte(stream, extraInteger);
            writeUInt64(stream, quint64(value->toInt()));
        } else if (value && value->isReal()) {
            writeByte(stream, extraReal);
            writeDouble(stream, value->toDouble());
        } else if (value && value->isString()) {
            writeByte(stream, extraString);
            writeString(stream, value->toQString());
        } else {
            // A missing value takes up its place as an integer 0, because the reader numbers the
            // values by position. It comes back as 0 and not as missing.
            writeByte(stream, extraInteger);
            writeUInt64(stream, 0);
        }
    }
    const unsigned slotCount = object->getGroupSize();
    writeUInt32(stream, slotCount);
    // Each slot writes a name, even an empty slot, since readGroupExtra takes the slot number from
    // the position in the list.
    for (unsigned i = 0; i < slotCount; ++i) writeString(stream, object->getGroupName(i));
    return true;
}

// ---- drivers ----

void ImportData::recordFile(const QString& kind) const {
    // Nothing is recorded without a global KernelInput. doImport calls this after it has accepted
    // the header, so a file of the wrong kind is not recorded.
    if (kavoro::KernelInput::global_) kavoro::KernelInput::global_->addFile(filename_, kind);
}

void ImportData::doImport(const QString& kind) {
    line_ = 0;
    const QFileInfo info(filename_);
    if (!info.exists()) throw kavoro::Exception(QStringLiteral("Unable to open file %1."), filename_);
    IODeviceProgressTerminal<QFile> file(kavoro::build(QStringLiteral("Importing data from file %1."), filename_),
                                         info.size(), term());
    file.setFileName(filename_);
    if (!file.open(QIODevice::ReadOnly))
        throw kavoro::Exception(QStringLiteral("Unable to open file %1."), filename_);
    // Peeking leaves the bytes in the file, so the text branch still gets its first line whole. A
    // file of fewer than four bytes is refused in either form.
    const QByteArray head = file.peek(4);
    if (head.size() < 4) throw kavoro::Exception(QStringLiteral("Unable to read from file %1."), filename_);
    QDataStream stream(&file);
    if (qFromLittleEndian<quint32>(head.constData()) == getMagicNumber()) {
        // Steps over the magic number, which has only been peeked at so far, to reach the
        // dimension byte.
        readUInt32(stream);
        const quint8 dimension = readByte(stream);
        if (dimension != fileDimension)
            throw kavoro::Exception(QStringLiteral("Unable to read %1D file into %2D version."), unsigned(dimension),
                                    unsigned(fileDimension));
        recordFile(kind);
        while (!stream.atEnd() && stream.status() == QDataStream::Ok) read(stream);
    } else {
        const QStringList header = readTokensFromLine(stream);
        // The first line must hold exactly the two tokens that exportText writes, with the keyword
        // of this kind of file, so a file of another kind is refused before any record is read.
        if (header.size() != 2 || header[0] != QLatin1String("KAVORO") || header[1] != getFileKeyword())
            throw kavoro::Exception(QStringLiteral("File %1 is not recognized as a %2 import file."), filename_,
                                    getFileKeyword());
        recordFile(kind);
        while (!stream.atEnd() && stream.status() == QDataStream::Ok) {
            QStringList tokens = readTokensFromLine(stream);
            // The result is not looked at, so a line that parse does not know is passed over and
            // the import goes on.
            parse(tokens);
        }
    }
    file.close();
}

void ImportData::exportBinary(QIODevice& device) {
    QDataStream stream(&device);
    // The magic number and then the dimension are what doImport checks, in this order, before the
    // first record.
    writeUInt32(stream, getMagicNumber());
    writeByte(stream, fileDimension);
    Progress progress(term(), kavoro::build(QStringLiteral("Exporting data to file %1."), filename_));
    // The work is done in the condition: each call may write a record, and false ends the file.
    while (writeNext(stream, progress)) {
    }
}

void ImportData::exportText(QIODevice& device) {
    Progress progress(term(), kavoro::build(QStringLiteral("Exporting data to file %1."), filename_));
    QTextStream stream(&device);
    stream << "KAVORO " << getFileKeyword() << Qt::endl;
    // The semicolon makes getNextToken drop this line when the file is read back.
    stream << "; " << comment_ << Qt::endl;
    while (outputNext(stream, progress)) {
    }
    // Hands the buffered text to the device before doExport commits the file.
    stream.flush();
}

void ImportData::doExport(bool binary) {
    line_ = 0;
    if (QFileInfo(filename_).isSymLink())
        throw kavoro::Exception(QStringLiteral("%1 is a symbolic link: the file is not written through it."),
                                filename_);
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit, so
    // an exception during the export leaves an earlier file as it was.
    QSaveFile file(filename_);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;
    // Text mode translates line ends on some platforms, which would alter bytes of the value 10 in
    // a binary file.
    if (!binary) mode |= QIODevice::Text;
    if (!file.open(mode)) throw kavoro::Exception(QStringLiteral("Unable to open file %1."), filename_);
    if (binary)
        exportBinary(file);
    else
        exportText(file);
    // Write errors during the export show up here, as the writing helpers do not check their
    // results.
    if (!file.commit()) throw kavoro::FileException(QStringLiteral("Error writing to %1."), filename_);
}

} // namespace kavoro3d
