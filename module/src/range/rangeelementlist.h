#pragma once
// The bases of range elements that select an object whose identifier or name stands in an
// explicit list.  Every entry is on or off; only the entries that are on select, the others
// stay listed, counted and archived.  A concrete kind reads the object's identifier or name
// and hands it to the protected test.  The entries that are on are listed, printed and written
// back in ascending order, so that no output depends on the order of a hash set.

#include "pelmar005_64/irangeelementkinds.h"
#include "range/rangeelement.h"

#include <QMap>
#include <QSet>

namespace didodave {

class RangeElementUIntPtrList : public RangeElement, public kavoro3d::IRangeElementUIntPtrList {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IRangeElementUIntPtrList)
public:
    static const unsigned type_;
    using RangeElement::isIn;
    RangeElementUIntPtrList(const kavoro::IProgram* program, QObject* parent);
    ~RangeElementUIntPtrList() override;

    const void* convertToType(const unsigned& id) const override;
    void print(QTextStream& out) const override;
    RangeElement* parse(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) const override;
    QStringList getCommandSwitches() const override;

    Category getCategory() const override { return CategorySelection; }
    kavoro3d::IRangeElementExtension* getExtension() override { return this; }
    void copy(const kavoro3d::IRangeElement* other) override;
    void archive(kavoro::IArchive& archive) override;

    kavoro3d::IRangeElement* getIRangeElement() override { return this; }
    qint64 getNumberOfEntries(bool onOnly) const override;
    QVector<quint64> getAllEntries(bool onOnly) const override;
    bool getEntryState(const quint64& entry) const override { return entries_->value(entry, false); }
    bool addEntry(const quint64& entry, bool state) override;
    void setEntryState(const quint64& entry, bool state) override;

signals:
    void entryAdded(const quintptr& entry, bool state, const qint64& numberOfEntries) override;
    void entryStateChanged(const quintptr& entry, bool state, const qint64& numberOfEntries) override;
    void allChanged() override;

protected:
    virtual QString getKeyword() const { return QStringLiteral("list"); }
    // The identifiers a phrase accepts.
    virtual quint64 getMin() const { return 1; }
    virtual quint64 getMax() const { return std::numeric_limits<quint64>::max(); }
    bool isInUPtr(const quint64& v) const { return on_->contains(v); }
    bool isIn(const int& v) const { return isInUPtr(static_cast<quint64>(static_cast<qint64>(v))); }
    bool isIn(const uint& v) const { return isInUPtr(static_cast<quint64>(v)); }
    bool isIn(const qint64& v) const { return isInUPtr(static_cast<quint64>(v)); }
    bool isIn(const quint64& v) const { return isInUPtr(v); }
    const QSet<quint64>& getOn() const { return *on_; }
    // Reads identifiers into this element, up to the first token that is none.
    void parseRest(const kavoro::IParse& parser, kavoro::IParse::IMark* mark);

private:
    // Stores a changed state of an entry present in the list and announces it.
    void changeState(const quint64& entry, bool state);

    QMap<quint64, bool>* entries_; // owned
    QSet<quint64>* on_;            // owned: the keys of entries_ whose state is on
};

class RangeElementNameList : public RangeElement, public kavoro3d::IRangeElementNameList {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IRangeElementNameList)
public:
    static const unsigned type_;
    using RangeElement::isIn;
    RangeElementNameList(const kavoro::IProgram* program, QObject* parent);
    ~RangeElementNameList() override;

    const void* convertToType(const unsigned& id) const override;
    void print(QTextStream& out) const override;
    RangeElement* parse(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) const override;
    QStringList getCommandSwitches() const override;

    kavoro3d::IRangeElementExtension* getExtension() override { return this; }
    void copy(const kavoro3d::IRangeElement* other) override;
    void archive(kavoro::IArchive& archive) override;

    kavoro3d::IRangeElement* getIRangeElement() override { return this; }
    qint64 getNumberOfEntries(bool onOnly) const override;
    QStringList getAllEntries(bool onOnly) const override;
    bool getEntryState(const QString& entry) const override { return entries_->value(entry, false); }
    void addEntry(const QString& entry, bool state) override;
    void setEntryState(const QString& entry, bool state) override;

signals:
    void entryAdded(const QString& entry, bool state, const qint64& numberOfEntries) override;
    void entryStateChanged(const QString& entry, bool state, const qint64& numberOfEntries) override;
    void allChanged() override;

protected:
    virtual QString getKeyword() const { return QStringLiteral("list"); }
    // Exact, case-sensitive.
    bool isIn(const QString& name) const { return on_->contains(name); }
    // Reads every remaining token of the command as a name.
    void parseRest(const kavoro::IParse& parser, kavoro::IParse::IMark* mark);

private:
    void changeState(const QString& entry, bool state);

    QMap<QString, bool>* entries_; // owned
    QSet<QString>* on_;            // owned: the keys of entries_ whose state is on
};

} // namespace didodave

namespace kavoro3d {
using didodave::RangeElementNameList;
using didodave::RangeElementUIntPtrList;
} // namespace kavoro3d
