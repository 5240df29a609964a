/*
 * Keeps the back history of an information box and teaches the type manager about labels. Filling
 * a box ends with setPickObject, which in InformationBoxHistory appends the object to the history;
 * goBack therefore removes entries first and lets the refill put the last one back. The label
 * methods share the static labelList_, which they read under a program claim, and leave other
 * types to the base class.
 */
#include "informationbox.h"
#include "iconresources.h"

#include "pelmar005_64/iprogram.h"
#include "plendor005_64/programaccess.h"
#include "store/ihistory.h"
#include "store/itable.h"

#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>

namespace didodave {

InformationBoxHistory::InformationBoxHistory(QWidget* parent) : InformationBox(parent) {
    QIcon icon;
    icon.addPixmap(QPixmap(QString::fromLatin1(icons::kUndoNormal)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap(QString::fromLatin1(icons::kUndoActive)), QIcon::Active, QIcon::Off);
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("goBack"));
    back->setIcon(icon);
    back->setText(QStringLiteral("<"));
    back->setToolTip(QStringLiteral("Go Back To Previous Object"));
    // Both inserts use index 0, so the later one lands in front: the button comes first, then the
    // gap of 5, then what the box already held.
    boxLayout()->insertSpacing(0, 5);
    boxLayout()->insertWidget(0, back, 0);
    // stackEmpty is first emitted by setPickObject, so a new box has to disable its button itself.
    back->setEnabled(false);
    connect(back, &QToolButton::clicked, this, &InformationBoxHistory::goBack);
    connect(this, &InformationBoxHistory::stackEmpty, back, &QWidget::setDisabled);
}

InformationBoxHistory::~InformationBoxHistory() = default;

// The last entry is the object on show, so going back needs at least two: after A the signal
// carries true and disables the button, after B it carries false. Repeated objects are recorded
// again.
void InformationBoxHistory::setPickObject(const PickObject& pick) {
    InformationBox::setPickObject(pick);
    history_.push_back(pick);
    emit stackEmpty(history_.size() <= 1);
}

void InformationBoxHistory::goBack() {
    if (history_.empty()) return;
    // Drops the object on show. With A, B, C this leaves A, B; B is then copied, removed and
    // recorded again by the refill, which ends with A, B.
    history_.pop_back();
    if (history_.empty()) return;
    const PickObject previous = history_.back();
    history_.pop_back();
    // The refill hands the object back to the box, which records it again.
    if (TypeManagerBase::global_ != nullptr) {
        clear();
        TypeManagerBase::global_->fillInformationBox(this, previous);
    }
}

ILabelList::~ILabelList() = default;

// Borrowed and shared by all type managers; nothing here deletes it.
ILabelList* TypeManager::labelList_ = nullptr;

TypeManager::TypeManager(QObject* parent) : TypeManagerBase(parent) {}

TypeManager::~TypeManager() = default;

namespace {
// The number that the program's list of interface I gives (through get), looked up under the
// program claim until one is found, then kept in cached.
template <class I, class Get>
uint cachedProgramType(uint& cached, Get get) {
    // Zero means not found yet. It is never stored as a result to keep, so a call made before the
    // program or its list exists simply leads to another lookup next time.
    if (cached != 0) return cached;
    ClaimProgram claim(-1);
    if (ProgramAccess::instance() == nullptr || !claim.claimed()) return 0;
    if (kavoro::IProgram* program = ProgramAccess::instance()->program())
        if (const I* list = program->find<I>()) cached = get(*list);
    return cached;
}
} // namespace

// The static belongs to this function alone, so the history and table numbers are cached
// separately.
uint TypeManager::historyType() {
    static uint cached = 0;
    return cachedProgramType<kavoro::IHistoryList>(
        cached, [](const kavoro::IHistoryList& list) { return list.getHistoryGeneralType(); });
}

uint TypeManager::tableType() {
    static uint cached = 0;
    return cachedProgramType<kavoro::ITableList>(cached,
                                                 [](const kavoro::ITableList& list) { return list.getTableGeneralType(); });
}

uint TypeManager::labelType() {
    // Read under the program claim; 0 while no label list exists, so the next call asks again.
    ClaimProgram claim(-1);
    // Unlike the two numbers above, this one is not cached, so it follows a change of list.
    return labelList_ != nullptr ? labelList_->getGeneralType() : 0;
}

bool TypeManager::supportsPosition(const uint& type) {
    if (TypeManagerBase::supportsPosition(type)) return true;
    const uint label = labelType();
    // Without the test for 0, type 0 would count as a label while there is no label list.
    return label != 0 && type == label;
}

bool TypeManager::supportsQuery(const uint& type) {
    if (TypeManagerBase::supportsQuery(type)) return true;
    const uint label = labelType();
    return label != 0 && type == label;
}

kavoro::DVect TypeManager::getPosition(const PickObject& pick) {
    const uint label = labelType();
    if (label == 0 || pick.type != label) return TypeManagerBase::getPosition(pick);
    ClaimProgram claim(-1);
    // labelType gave up its claim on returning, so the list is tested for null again under this
    // one. The position is copied into the result before the claim ends.
    const ModelLabel* l = labelList_ != nullptr ? labelList_->findLabel(pick.id) : nullptr;
    return l != nullptr ? l->position : kavoro::DVect();
}

bool TypeManager::fillInformationBox(InformationBox* box, const PickObject& pick) {
    const uint label = labelType();
    if (label == 0 || pick.type != label) return TypeManagerBase::fillInformationBox(box, pick);
    ClaimProgram claim(-1);
    const ModelLabel* l = labelList_ != nullptr ? labelList_->findLabel(pick.id) : nullptr;
    // Leaves before clear, so a label that is no longer found does not wipe what the box shows.
    if (l == nullptr) return false;
    box->clear();
    box->addEntry(QStringLiteral("Type:"), QStringLiteral("Label"));
    box->addVector(QStringLiteral("Position:"), l->position);
    box->addVector(QStringLiteral("End:"), l->end);
    box->addEntry(QStringLiteral("Arrow:"), l->arrow ? QStringLiteral("on") : QStringLiteral("off"));
    box->addEntry(QStringLiteral("Text:"), l->text);
    box->addEntry(QStringLiteral("ID:"), QString::number(l->id));
    // Comes last and gives the box its object, which a history box records for goBack.
    box->setPickObject(pick);
    return true;
}

} // namespace didodave
