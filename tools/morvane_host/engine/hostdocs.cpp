#include "hostdocs.h"

#include <QFileInfo>

namespace morvanehost {

namespace {

// The short name of a document read from a file: its base name without "cmd_".
QString shortName(const QString& name) {
    if (!name.endsWith(QLatin1String(".txt"))) return QString();
    QString base = QFileInfo(name).completeBaseName();
    if (base.startsWith(QLatin1String("cmd_"))) base = base.mid(4);
    return base;
}

// The geometry command registers its phrase of each container it projects groups onto under
// this prefix and the container's name.
const QLatin1String geometryGroupPrefix("GeometryCommandGroup");

} // namespace

QString HostDocs::title(const Document& document) {
    const QString base = shortName(document.name);
    if (!base.isEmpty()) return base;
    if (document.name.startsWith(geometryGroupPrefix) && document.name.size() > geometryGroupPrefix.size())
        return QStringLiteral("Geometry group ") + document.name.mid(geometryGroupPrefix.size());
    return document.name;
}

void HostDocs::addDocument(const QString& name, const QStringList& lines, bool) {
    if (captured_) {
        captured_->push_back({name, lines});
        return;
    }
    for (Document& d : documents_) {
        if (d.name == name) {
            d.lines = lines;
            return;
        }
    }
    documents_.push_back({name, lines});
}

const HostDocs::Document* HostDocs::find(const QString& name) const {
    for (const Document& d : documents_)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    for (const Document& d : documents_)
        if (title(d).compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

std::vector<HostDocs::Document> HostDocs::capture(const std::function<void()>& registration) {
    std::vector<Document> out;
    captured_ = &out;
    try {
        registration();
    } catch (...) {
        captured_ = nullptr;
        throw;
    }
    captured_ = nullptr;
    return out;
}

QString HostDocs::text() const {
    QString out;
    for (const Document& d : documents_) {
        out += QStringLiteral("[DOCUMENT] ") + title(d) + QLatin1Char('\n');
        for (const QString& line : d.lines) out += line + QLatin1Char('\n');
    }
    return out;
}

} // namespace morvanehost
