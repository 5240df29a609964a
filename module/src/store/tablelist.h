#pragma once
// The one list of the model's tables: finds them by id or name (names compared without
// case), creates them on demand in creation order, announces every change of membership
// through its notice "tablelist" and the container signals, and keeps them in the model
// state.  While the kernel restores a model, the look-ups answer null and create nothing.

#include "container/flexcontainer.h"
#include "store/itable.h"
#include "store/table.h"

namespace kavoro {
extern template class FlexContainer<kavoro3d::Table>;
}

namespace kavoro3d {

class TableList : public kavoro::Container<Table>, public kavoro::ITableList {
public:
    // Becomes the instance and reserves the notice "tablelist".
    TableList();
    // Releases the notice, so that a later list may take it again.
    ~TableList() override;
    static TableList& instance() { return *global_; }
    static bool exists() { return global_ != nullptr; }

    kavoro::IContainer* getIContainer() override { return this; }
    const kavoro::IContainer* getIContainer() const override { return this; }
    Table* lookupWithID(quint64 id) override;
    const Table* lookupWithID(quint64 id) const override;
    Table* lookupWithName(const QString& name) override;
    const Table* lookupWithName(const QString& name) const override;
    Table* lookupOrCreateWithID(quint64 id) override;
    Table* lookupOrCreateWithName(const QString& name) override;
    const Table* getFirst() const override;
    unsigned getNotice() const override { return notice_; }
    unsigned getTableGeneralType() const override { return Table::type_; }

    // The same as the look-ups above without their restoring guard.
    Table* findOrCreateWithID(quint64 id);
    Table* findOrCreateWithName(const QString& name);
    const Table* findWithName(const QString& name, Qt::CaseSensitivity cs) const override;
    Table* findWithName(const QString& name, Qt::CaseSensitivity cs) override;

    // The record "TableList": the container with every table's record.
    void archive(kavoro::IArchive& archive) override;

protected:
    void added(Table* table) override;
    void removed(Table* table) override;

private:
    static bool restoring();
    static TableList* global_;
    quint32 notice_ = 0;
};

} // namespace kavoro3d
