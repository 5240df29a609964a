#pragma once
// The range element that selects model objects by their membership of named groups: the
// phrase "group" name ["or" name]... ["slot" n | "slot" any].  An object passes when it is in
// one of the named groups, in the slot or in any slot.

#include "pelmar005_64/irangeelementgroup.h"
#include "range/rangeelement.h"

#include "pelmar005_64/signal2.h"

#include <memory>

namespace kavoro {
class IContainer;
class IGroupList;
class IThing;
} // namespace kavoro

namespace didodave {

class RangeElementGroup : public RangeElement, public kavoro3d::IRangeElementGroup, public kavoro::Slot {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IRangeElementGroup)
public:
    static constexpr unsigned type_ = 1283546004;

    // Connects to the added and removed signals of the program's group list, when it has one.
    RangeElementGroup(const kavoro::IProgram* program, QObject* parent);
    ~RangeElementGroup() override;

    const void* convertToType(const unsigned& id) const override;
    RangeElementGroup* clone() const override;
    void copy(const kavoro3d::IRangeElement* other) override;
    void print(QTextStream& s) const override;
    bool isIn(const kavoro3d::DVect3& position, const kavoro::IThing* object) const override;
    RangeElement* parse(const kavoro::IParse& parse, kavoro::IParse::IMark* mark) const override;
    QStringList getCommandSwitches() const override;
    void archive(kavoro::IArchive& archive) override;

    unsigned getType() const override { return type_; }
    QString getName() const override { return QStringLiteral("Group"); }
    Category getCategory() const override { return CategorySelection; }
    kavoro3d::IRangeElementExtension* getExtension() override { return this; }
    kavoro3d::IRangeElement* getIRangeElement() override { return this; }
    bool isGeometric() const override { return false; }
    QStringList getHelp() const override;

    QStringList getGroupNames() const override;
    unsigned getSlot() const override;

signals:
    void groupNameAdded(const QString& name) override;
    void groupNameRemoved(const QString& name) override;
    void slotChanged(unsigned slot) override;

public slots:
    void addGroupName(const QString& name) override;
    void removeGroupName(const QString& name) override;
    void setSlot(unsigned slot) override;
    void clear() override;
    // Any change of the group list: the names must be resolved again.
    void onGroupChanged(const kavoro::IThing* thing, const kavoro::IContainer* container);

private:
    struct Data;
    kavoro::IGroupList* groupList() const;
    // Resolves the names to groups when the resolution is out of date.
    void validate() const;

    std::unique_ptr<Data> d_;
    static constexpr unsigned version_ = 3;
};

} // namespace didodave

namespace kavoro3d {
using didodave::RangeElementGroup;
}
