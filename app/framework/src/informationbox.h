#pragma once
// Information about an object the user picked in a plot view.  A pick names the object by an
// ID and a type number; the type manager answers for each type whether it has a position,
// whether it can be queried, where it is, and fills an information box for it: a dialog of
// labelled values.  The program's type manager adds the label type and makes its boxes keep a
// back history of the objects they showed.

#include "plendor005_64/pickobject.h"

#include "ostrel005_64/vect.h"

#include <QDialog>
#include <QObject>
#include <QString>

#include <vector>

class QFormLayout;
class QVBoxLayout;

namespace didodave {

class InformationBox : public QDialog {
    Q_OBJECT
public:
    explicit InformationBox(QWidget* parent = nullptr);
    ~InformationBox() override;

    virtual void setPickObject(const PickObject& pick) { pick_ = pick; }
    const PickObject& getPickObject() const { return pick_; }
    // Removes every entry.
    virtual void clear();
    void addEntry(const QString& label, const QString& value);
    void addVector(const QString& label, const kavoro::DVect& v);
    // The entries as label and value, in order.
    std::vector<std::pair<QString, QString>> entries() const;

protected:
    QVBoxLayout* boxLayout() const { return layout_; }

private:
    PickObject pick_;
    QVBoxLayout* layout_;
    QFormLayout* form_;
};

// A box that remembers every object it showed and goes back to the one before.
class InformationBoxHistory : public InformationBox {
    Q_OBJECT
public:
    explicit InformationBoxHistory(QWidget* parent = nullptr);
    ~InformationBoxHistory() override;

    void setPickObject(const PickObject& pick) override;
    // The contents only; the history stays.
    void clear() override { InformationBox::clear(); }
    const std::vector<PickObject>& history() const { return history_; }

public slots:
    void goBack();

signals:
    // Whether there is nothing to go back to.
    void stackEmpty(bool b);

private:
    std::vector<PickObject> history_;
};

// What the type manager answers for picked objects.  Constructing one makes it global_.
class TypeManagerBase : public QObject {
    Q_OBJECT
public:
    explicit TypeManagerBase(QObject* parent = nullptr);
    ~TypeManagerBase() override;

    static TypeManagerBase* global_;

    virtual bool supportsPosition(const uint& type) { return false; }
    virtual bool supportsQuery(const uint& type) { return false; }
    virtual kavoro::DVect getPosition(const PickObject& pick) { return {}; }
    // Fills the box for the object and hands the object to it; false when the type is unknown.
    virtual bool fillInformationBox(InformationBox* box, const PickObject& pick) { return false; }
    // A new box for the object, filled, shown modally and destroyed when it closes.
    virtual void query(QWidget* parent, const PickObject& pick);
    virtual InformationBox* createInformationBox(QWidget* parent) { return new InformationBox(parent); }
};

// A text label in the model: an arrow from its position to its end, with a text.
struct ModelLabel {
    quint64 id = 0;
    kavoro::DVect position, end;
    QString text;
    bool arrow = false;
};

// The program's list of labels, reached by the type manager.
class ILabelList {
public:
    virtual ~ILabelList();
    virtual uint getGeneralType() const = 0;
    // The label with that ID, or null.
    virtual const ModelLabel* findLabel(quint64 id) const = 0;
};

class TypeManager : public TypeManagerBase {
    Q_OBJECT
public:
    explicit TypeManager(QObject* parent = nullptr);
    ~TypeManager() override;

    // The label list of the program, or null while there is none; the type number is looked
    // up again on every call while it is unknown.
    static void setLabelList(ILabelList* list) { labelList_ = list; }
    static uint labelType();

    bool supportsPosition(const uint& type) override;
    bool supportsQuery(const uint& type) override;
    kavoro::DVect getPosition(const PickObject& pick) override;
    bool fillInformationBox(InformationBox* box, const PickObject& pick) override;
    InformationBox* createInformationBox(QWidget* parent) override { return new InformationBoxHistory(parent); }

private:
    static ILabelList* labelList_;
};

} // namespace didodave
