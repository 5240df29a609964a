/*
 * Turns an XML stream into calls on a DataWriter, which builds the tree. XmlReader::run pulls
 * tokens and passes them to XmlHandler, which inspects the root element, picks the handler for its
 * dialect and forwards everything from then on. The dialect handlers gather text in a buffer and
 * hand it to the writer when an element closes. A handler refuses input by returning false; run
 * then raises its message as a parser error, so refusals and malformed XML end in the same report.
 */
#include "datafile/xmlreader.h"

#include "pelmar005_64/ikerneloutput.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace voduzavavedur {

namespace {

// Each run of text the parser reports is trimmed on its own before it joins the buffer.
void appendTrimmed(QString& buffer, QStringView text) { buffer += text.trimmed(); }

} // namespace

XmlContentHandler::~XmlContentHandler() = default;

// ---- Version 1 ----

bool ZvVersion1Handler::startElement(const QString& qName, const QXmlStreamAttributes&, int line) {
    writer_.location(line);
    // In this dialect the element name is the item name. Attributes are dropped and each element
    // is passed as kDouble.
    writer_.startElement(qName, KW::kDouble, {});
    return true;
}

bool ZvVersion1Handler::endElement() {
    writer_.closeElement(text_);
    // Emptied at each close, so that the text does not run on into the next element to close.
    text_.clear();
    return true;
}

bool ZvVersion1Handler::characters(QStringView text) {
    appendTrimmed(text_, text);
    return true;
}

// ---- Version 2 ----

bool ZvVersion2Handler::startElement(const QString& qName, const QXmlStreamAttributes& attributes, int line) {
    KW::Type type = KW::type(qName);
    if (type == KW::kUnknown) {
        errorText_ = QStringLiteral("Unknown element <%1>").arg(qName);
        return false;
    }
    // An item states its value type in an attribute, which replaces kItem before the writer sees
    // it. A type word the keywords lack falls back to kDouble instead of stopping the parse.
    if (type == KW::kItem) {
        QString itemType;
        for (const QXmlStreamAttribute& a : attributes)
            if (a.qualifiedName() == QLatin1String("type")) itemType = a.value().toString();
        type = KW::type(itemType);
        if (type == KW::kUnknown) type = KW::kDouble;
    }

    QString name;
    QVector<DataWriter::attr_t> passed;
    for (const QXmlStreamAttribute& a : attributes) {
        const QString attributeName = a.qualifiedName().toString();
        const KW::Type keyword = KW::type(attributeName);
        // Unlike an unknown type word, an unknown attribute name ends the parse.
        if (keyword == KW::kUnknown) {
            errorText_ = QStringLiteral("Unknown attribute <%1>").arg(attributeName);
            return false;
        }
        if (keyword == KW::kName)
            name = a.value().toString();
        else if (keyword != KW::kType)  // the type has served an item above and means nothing elsewhere
            passed.append({keyword, a.value().toString()});
    }
    // By now an item's type has been replaced, so a nameless item is called after its value type.
    if (name.isEmpty()) name = KW::type(type);

    writer_.location(line);
    // A failure of the writer does not stop the parse: the tree keeps what it could take.
    writer_.startElement(name, type, passed);
    return true;
}

bool ZvVersion2Handler::endElement() {
    writer_.closeElement(text_);
    text_.clear();
    return true;
}

bool ZvVersion2Handler::characters(QStringView text) {
    appendTrimmed(text_, text);
    return true;
}

// ---- Root check ----

XmlHandler::XmlHandler(DataWriter& writer) : version_(QString::fromLatin1(KW::v1())), writer_(writer) {}

XmlHandler::~XmlHandler() = default;

bool XmlHandler::startElement(const QString& qName, const QXmlStreamAttributes& attributes, int line) {
    // Only the root gets past this line, because accepting it sets dialect_.
    if (dialect_) return dialect_->startElement(qName, attributes, line);

    if (qName == KW::type(KW::kVERivaderad)) {
        QString version;
        for (const QXmlStreamAttribute& a : attributes)
            if (a.qualifiedName() == KW::type(KW::kVersion)) version = a.value().toString();
        // A root without a version is read as "1.0" by the version 1 handler. Both versions
        // accepted below share the version 2 handler and differ only in version_.
        if (version.isEmpty()) {
            version_ = QStringLiteral("1.0");
            dialect_ = std::make_unique<ZvVersion1Handler>(writer_);
        } else if (version == QLatin1String(KW::v1()) || version == QLatin1String(KW::v2())) {
            version_ = version;
            dialect_ = std::make_unique<ZvVersion2Handler>(writer_);
        } else {
            errorText_ = QStringLiteral("Version invalid");
            versionRefused_ = true;
            return false;
        }
        return dialect_->startElement(qName, attributes, line);
    }

    // Case and hyphens are ignored for this one name, so "L-OP" passes as "lop". The other root
    // names must match exactly.
    QString lowered = qName.toLower();
    lowered.remove(QLatin1Char('-'));
    if (qName == KW::type(KW::kVRKMconfig) || lowered == QLatin1String("lop")) {
        version_ = QStringLiteral("1.0");
        dialect_ = std::make_unique<ZvVersion1Handler>(writer_);
        return dialect_->startElement(qName, attributes, line);
    }

    errorText_ = QStringLiteral("This file is not a VERivaderad file.");
    return false;
}

bool XmlHandler::endElement() { return dialect_ ? dialect_->endElement() : false; }

bool XmlHandler::characters(QStringView text) {
    if (dialect_) return dialect_->characters(text);
    // Blanks around the root element carry nothing; any other text there cannot belong to
    // an element.
    return text.trimmed().isEmpty();
}

// Once a dialect is chosen, errors come from it; before that, from the root check.
QString XmlHandler::errorString() const { return dialect_ ? dialect_->errorString() : errorText_; }

// ---- Reader ----

XmlReader::XmlReader(DataWriter& writer, kavoro::IKernelOutput* output)
    : handler_(std::make_unique<XmlHandler>(writer)), output_(output) {}

XmlReader::~XmlReader() = default;

bool XmlReader::parse(QIODevice& device) {
    QXmlStreamReader xml(&device);
    return run(xml);
}

bool XmlReader::parse(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    return run(xml);
}

bool XmlReader::run(QXmlStreamReader& xml) {
    errorReport_.clear();
    int depth = 0;
    while (!xml.atEnd()) {
        bool accepted = true;
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // Checked before the handler is called, so an element beyond the limit never reaches
            // the writer. Exactly kMaxNesting levels are still accepted.
            if (++depth > kMaxNesting) {
                xml.raiseError(QStringLiteral("Elements are nested more than %1 levels deep; no data file of this "
                                              "program is.")
                                   .arg(kMaxNesting));
                continue;
            }
            accepted = handler_->startElement(xml.qualifiedName().toString(), xml.attributes(),
                                              static_cast<int>(xml.lineNumber()));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            accepted = handler_->endElement();
            break;
        case QXmlStreamReader::Characters:
            accepted = handler_->characters(xml.text());
            break;
        default:
            // Declarations, comments, processing instructions and the document type carry
            // nothing for the tree.
            break;
        }
        // raiseError makes atEnd return true, which ends the loop, and it keeps the position for
        // the report below.
        if (!accepted) xml.raiseError(handler_->errorString());
    }
    if (!xml.hasError()) return true;

    errorReport_ = QStringLiteral("Fraxo V1.0 File: Parse error at line %1, column %2:\n%3")
                       .arg(QString::number(xml.lineNumber()), QString::number(xml.columnNumber()),
                            xml.errorString());
    // The output is optional; without it the report is still kept in errorReport_. What the writer
    // took before the error is not undone here.
    if (output_ != nullptr) output_->error(errorReport_, 0, QString(), false);
    return false;
}

} // namespace voduzavavedur
