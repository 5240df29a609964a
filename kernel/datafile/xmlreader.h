#pragma once
// Parses a dataset file (or a merge file) into element events for a DataWriter.  The root
// element chooses the dialect: a version-2 file (root "VERivaderad" with a version attribute)
// is read element by element with its attributes and item types; a file of the older layout
// (root "VERivaderad" without a version, "VRKMconfig", or a root that reads "lop") by the
// simpler version-1 mapping.  The version found is kept for the callers, which check it
// before they read anything from the tree.
//
// Text rules of both dialects: every run of character data is trimmed and appended to one
// buffer that only an end tag empties, so the value of an element is the trimmed text between
// the previous end tag and its own: text before a child's start tag belongs to that child.

#include "datafile/datawriter.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <memory>

class QIODevice;
class QXmlStreamReader;

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

// The handler side of the parser: what to do with each element start, element end and run
// of text.  A false answer stops the parse with errorString() as the message.
class XmlContentHandler {
public:
    virtual ~XmlContentHandler();

    // qName is the element's qualified name; line its line in the document.
    virtual bool startElement(const QString& qName, const QXmlStreamAttributes& attributes, int line) = 0;
    virtual bool endElement() = 0;
    virtual bool characters(QStringView text) = 0;
    virtual QString errorString() const = 0;
};

// The version-1 mapping: every element becomes a node named by its tag, of type double,
// without attributes.
class ZvVersion1Handler : public XmlContentHandler {
public:
    // writer is borrowed.
    explicit ZvVersion1Handler(DataWriter& writer) : writer_(writer) {}

    bool startElement(const QString& qName, const QXmlStreamAttributes& attributes, int line) override;
    bool endElement() override;
    bool characters(QStringView text) override;
    QString errorString() const override { return QString(); }

private:
    QString text_;  // trimmed character data since the last end tag
    DataWriter& writer_;
};

// The version-2 mapping: tags, item types and attribute names must be keywords; the name
// attribute names the node, the type attribute gives an item's type and is dropped
// elsewhere, every other attribute is passed on.
class ZvVersion2Handler : public XmlContentHandler {
public:
    // writer is borrowed.
    explicit ZvVersion2Handler(DataWriter& writer) : writer_(writer) {}

    bool startElement(const QString& qName, const QXmlStreamAttributes& attributes, int line) override;
    bool endElement() override;
    bool characters(QStringView text) override;
    QString errorString() const override { return errorText_; }

private:
    QString errorText_;
    QString text_;  // trimmed character data since the last end tag
    DataWriter& writer_;
};

// Checks the root element, chooses the dialect and hands every later event to it.
class XmlHandler : public XmlContentHandler {
public:
    // writer is borrowed.
    explicit XmlHandler(DataWriter& writer);
    ~XmlHandler() override;

    bool startElement(const QString& qName, const QXmlStreamAttributes& attributes, int line) override;
    bool endElement() override;
    bool characters(QStringView text) override;
    QString errorString() const override;

    // "2.0.0" or "1.0.0" from a version-2 root, "1.0" for the version-1 dialect, "1.0.0" while
    // no root has been accepted.
    const QString& version() const { return version_; }
    // Whether the root carried a version no dialect reads.
    bool versionRefused() const { return versionRefused_; }

private:
    QString version_;
    bool versionRefused_ = false;
    DataWriter& writer_;
    std::unique_ptr<XmlContentHandler> dialect_;  // owned; null until the root is accepted
    QString errorText_;                           // why the root was refused
};

class XmlReader {
public:
    // Datasets and merge files nest a handful of levels; a document nested deeper than this is
    // refused as ill-formed, so that no reader of the tree meets an unbounded depth.
    static constexpr int kMaxNesting = 200;

    // writer is borrowed; output, when not null, receives the report of a stopped parse
    // as an error (code 0, no title, flag false).
    explicit XmlReader(DataWriter& writer, kavoro::IKernelOutput* output = nullptr);
    ~XmlReader();

    // Parses the whole document; false when the parse stopped early (ill-formed XML or a
    // refused element), after one report.  The tree keeps what was built before the stop.
    bool parse(QIODevice& device);
    bool parse(const QByteArray& bytes);

    // The version of the document (see XmlHandler::version).
    const QString& version() const { return handler_->version(); }
    bool versionRefused() const { return handler_->versionRefused(); }
    // The report of the stop, "Fraxo V1.0 File: Parse error at line %1, column %2:\n%3";
    // empty after a complete parse.
    const QString& errorReport() const { return errorReport_; }

private:
    bool run(QXmlStreamReader& xml);

    std::unique_ptr<XmlHandler> handler_;  // owned
    kavoro::IKernelOutput* output_;  // borrowed, may be null
    QString errorReport_;
};

} // namespace voduzavavedur
