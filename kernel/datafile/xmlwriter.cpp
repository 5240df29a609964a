#include "datafile/xmlwriter.h"

#include <QTextStream>

namespace voduzavavedur {

namespace {

// Text and attribute values with the characters that XML reserves (&, <, > and ") replaced by
// references, so that they read back unchanged.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

} // namespace

XmlWriter::XmlWriter(QTextStream& stream) : stream_(stream) {}

XmlWriter::~XmlWriter() { stream_.flush(); }

bool XmlWriter::startElement(const QString& name, KW::Type type, const QVector<attr_t>& attributes) {
    if (!headerWritten_) {
        // Its ">" follows below, like that of an open start tag.
        stream_ << "<?xml version=\"1.0\" standalone=\"yes\"?";
        headerWritten_ = true;
    }
    const bool element = KW::isElement(type);
    const QString tag = element ? KW::type(type) : QStringLiteral("item");
    // The reader names a nameless element after its type, so such a name needs no attribute.
    const QString nameAttribute =
        name == KW::type(type) ? QString() : QStringLiteral(" name=\"%1\"").arg(escaped(name));
    const QString typeAttribute =
        (type == KW::kDouble || element) ? QString() : QStringLiteral(" type=\"%1\"").arg(KW::type(type));

    if (!tagClosed_) stream_ << '>';
    stream_ << '\n' << indentation(openTags_.size()) << '<' << tag << nameAttribute << typeAttribute;
    // The type has been written above; an attribute that repeats the element's name (one named
    // "hint" carrying a hint) says nothing more; one that is no keyword could not be read back.
    const KW::Type nameAsKeyword = KW::type(name);
    for (const attr_t& a : attributes) {
        if (a.type == KW::kType || a.type == KW::kUnknown || a.type == nameAsKeyword) continue;
        stream_ << ' ' << KW::type(a.type) << "=\"" << escaped(a.value) << '"';
    }
    openTags_.append(tag);
    tagClosed_ = false;
    return true;
}

bool XmlWriter::closeElement(const QString& text) {
    if (openTags_.isEmpty()) return true;  // nothing is open: nothing to close
    const QString tag = openTags_.takeLast();
    if (tagClosed_)
        stream_ << '\n' << indentation(openTags_.size()) << escaped(text) << "</" << tag << "> ";
    else if (!text.isEmpty())
        stream_ << '>' << escaped(text) << "</" << tag << "> ";
    else
        stream_ << "/> ";
    tagClosed_ = true;
    return true;
}

} // namespace voduzavavedur
