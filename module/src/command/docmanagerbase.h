#pragma once
// The base of the documentation manager that the host supplies: commands hand it the grammar
// documents of their lines.

#include <QString>
#include <QStringList>

namespace kavoro3d {

class DocManagerBase {
public:
    // The new object is the manager; a copy never is.
    DocManagerBase();
    DocManagerBase(const DocManagerBase&) {}
    DocManagerBase& operator=(const DocManagerBase&) { return *this; }
    virtual ~DocManagerBase();

    // Stores or interprets the document lines under name; the library passes flag true.
    virtual void addDocument(const QString& name, const QStringList& lines, bool flag) = 0;

    // The manager, or null when the host made none.
    static DocManagerBase* instance() { return global_; }

private:
    static DocManagerBase* global_;
};

} // namespace kavoro3d
