#pragma once
// The program's side of the information shown about picked objects: its type manager adds the
// label type to the framework's and makes its boxes keep a back history of the objects they
// showed.

#include "plendor005_64/informationbox.h"

#include "ostrel005_64/vect.h"

#include <QObject>
#include <QString>

#include <vector>

namespace didodave {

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
    // The general type numbers of the engine's histories and tables, found through the
    // program's history list and table list; 0 while no engine offers one, and then looked up
    // again on the next call.  A number found is kept.
    static uint historyType();
    static uint tableType();

    bool supportsPosition(const uint& type) override;
    bool supportsQuery(const uint& type) override;
    kavoro::DVect getPosition(const PickObject& pick) override;
    bool fillInformationBox(InformationBox* box, const PickObject& pick) override;
    InformationBox* createInformationBox(QWidget* parent) override { return new InformationBoxHistory(parent); }

private:
    static ILabelList* labelList_;
};

} // namespace didodave
