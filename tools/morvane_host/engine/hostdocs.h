#pragma once
// The host's documentation manager: it keeps every document that the commands, the history,
// trace and range element registries and the loading program's window register, in the order
// of their first registration, so that help on a command can show the command's grammar and
// the whole set can be written out as text.

#include "command/docmanagerbase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace morvanehost {

class HostDocs : public kavoro3d::DocManagerBase {
public:
    struct Document {
        QString name;
        QStringList lines;
    };

    // A document registered again under its name replaces the lines and keeps its place.
    void addDocument(const QString& name, const QStringList& lines, bool flag) override;

    const std::vector<Document>& documents() const { return documents_; }
    // The name a user gives a document by: a grammar file's name without folder, "cmd_" and
    // ".txt" (":/module/doc/cmd_group.txt" is "group"), "Geometry group <name>" for the
    // geometry command's phrase of a container, else the name it was registered under.
    static QString title(const Document& document);
    // The document of that title or registered name; case does not matter.  Null when none is.
    const Document* find(const QString& name) const;
    // The documents that register does register, in its order; the kept set stays as it is.
    std::vector<Document> capture(const std::function<void()>& registration);
    // Every document, each opened by a line "[DOCUMENT] " and its title.
    QString text() const;

private:
    std::vector<Document> documents_;
    std::vector<Document>* captured_ = nullptr; // while capture runs
};

} // namespace morvanehost
