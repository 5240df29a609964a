#pragma once
// Writes element events as indented XML text in the version-2 layout that the XML reader
// reads: element types become tags of their own, every other type an item with a type
// attribute; names become name attributes and attribute children attributes again.  Fed by
// DbReader it writes a tree back out.  Each start tag is left open until the next event shows
// whether the element has children; every end tag is followed by one blank.

#include "datafile/datawriter.h"

#include <QString>
#include <QVector>

class QTextStream;

namespace voduzavavedur {

class XmlWriter : public DataWriter {
public:
    // stream is borrowed and must outlive the writer; nothing is written yet.
    explicit XmlWriter(QTextStream& stream);
    // Flushes the stream; elements still open stay unclosed in the text.
    ~XmlWriter() override;

    // The first start also writes the XML declaration.  Both always answer true.
    bool startElement(const QString& name, KW::Type type, const QVector<attr_t>& attributes) override;
    bool closeElement(const QString& text) override;
    // Stays empty: the stream's own errors are the stream's.
    const QString& errstr() const override { return errorText_; }

private:
    QString indentation(int depth) const { return QString(2 * depth, QLatin1Char(' ')); }

    QTextStream& stream_;
    QVector<QString> openTags_;  // outermost first
    QString errorText_;
    bool tagClosed_ = false;     // false while a start tag (or the declaration) waits for its ">"
    bool headerWritten_ = false;
};

} // namespace voduzavavedur
