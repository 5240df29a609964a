#include "store/tablelist.h"

#include "core/kernelbase.h"
#include "core/noticemanager.h"
#include "pelmar005_64/iarchive.h"

#include <memory>

namespace kavoro {
template class FlexContainer<kavoro3d::Table>;
}

namespace kavoro3d {

TableList* TableList::global_ = nullptr;

TableList::TableList() {
    notice_ = NoticeManager::instance().reserve(QStringLiteral("tablelist"));
    global_ = this;
}

TableList::~TableList() {
    global_ = nullptr;
    if (NoticeManager::exists()) NoticeManager::instance().release(notice_);
}

bool TableList::restoring() { return didodave::KernelBase::exists() && didodave::KernelBase::instance().isRestoring(); }

Table* TableList::lookupWithID(quint64 id) { return restoring() ? nullptr : findWithID(id); }
const Table* TableList::lookupWithID(quint64 id) const { return restoring() ? nullptr : findWithID(id); }
Table* TableList::lookupWithName(const QString& name) { return findWithName(name, Qt::CaseInsensitive); }
const Table* TableList::lookupWithName(const QString& name) const { return findWithName(name, Qt::CaseInsensitive); }
Table* TableList::lookupOrCreateWithID(quint64 id) { return restoring() ? nullptr : findOrCreateWithID(id); }
Table* TableList::lookupOrCreateWithName(const QString& name) {
    return restoring() ? nullptr : findOrCreateWithName(name);
}
const Table* TableList::getFirst() const { return restoring() ? nullptr : first(); }

const Table* TableList::findWithName(const QString& name, Qt::CaseSensitivity cs) const {
    if (restoring()) return nullptr;
    return Container<Table>::findWithName(name, cs);
}
Table* TableList::findWithName(const QString& name, Qt::CaseSensitivity cs) {
    return const_cast<Table*>(static_cast<const TableList*>(this)->findWithName(name, cs));
}

Table* TableList::findOrCreateWithID(quint64 id) {
    if (Table* table = findWithID(id)) return table;
    auto table = std::make_unique<Table>(id);
    private_insert(nullptr, table.get());
    Table* made = table.release();
    added(made);
    return made;
}

Table* TableList::findOrCreateWithName(const QString& name) {
    if (Table* table = findWithName(name, Qt::CaseInsensitive)) return table;
    auto table = std::make_unique<Table>(0);
    table->setName(name);
    private_insert(nullptr, table.get());
    Table* made = table.release();
    added(made);
    return made;
}

void TableList::added(Table* table) {
    Container<Table>::added(table);
    NoticeManager::instance().tag(notice_);
}

void TableList::removed(Table* table) {
    Container<Table>::removed(table);
    NoticeManager::instance().tag(notice_);
}

void TableList::archive(kavoro::IArchive& archive) {
    archive.version(0, "TableList");
    Container<Table>::archive(archive);
    // A restore inserts its tables without the membership hook: the list announces them.
    if (archive.isRestore()) NoticeManager::instance().tag(notice_);
}

} // namespace kavoro3d
