/*
 * Shows labelled values for a picked object and finds the describer that supplies them by the
 * pick's type number. Describers sit in one map shared by all type managers, while each manager
 * tracks its own open box. A query runs from the pick through the describer into a temporary box,
 * and from there into the one on screen.
 */
#include "informationbox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace didodave {

InformationBox::InformationBox(QWidget* parent) : QDialog(parent), layout_(new QVBoxLayout(this)), form_(new QFormLayout) {
    setWindowTitle(QStringLiteral("Information"));
    layout_->addLayout(form_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout_->addWidget(buttons);
}

InformationBox::~InformationBox() = default;

// Removing a row deletes its widgets and moves the rest up, so row 0 is taken until none is left.
void InformationBox::clear() {
    while (form_->rowCount() > 0) form_->removeRow(0);
}

void InformationBox::addEntry(const QString& label, const QString& value) {
    auto* v = new QLabel(value, this);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form_->addRow(label, v);
}

// Six significant digits each: 1.23456789 shows as 1.23457.
void InformationBox::addVector(const QString& label, const kavoro::DVect& v) {
    addEntry(label, QStringLiteral("(%1, %2, %3)").arg(v.x(), 0, 'g', 6).arg(v.y(), 0, 'g', 6).arg(v.z(), 0, 'g', 6));
}

// Reads the texts back from the widgets, so the form is the only store of the entries. A cell that
// holds some other widget gives an empty string.
std::vector<std::pair<QString, QString>> InformationBox::entries() const {
    std::vector<std::pair<QString, QString>> list;
    for (int r = 0; r < form_->rowCount(); ++r) {
        auto* l = qobject_cast<QLabel*>(form_->itemAt(r, QFormLayout::LabelRole)->widget());
        auto* v = qobject_cast<QLabel*>(form_->itemAt(r, QFormLayout::FieldRole)->widget());
        list.emplace_back(l != nullptr ? l->text() : QString(), v != nullptr ? v->text() : QString());
    }
    return list;
}

QString InformationBox::value(const QString& label) const {
    for (const auto& [l, v] : entries())
        if (l == label) return v;
    return {};
}

TypeManagerBase* TypeManagerBase::global_ = nullptr;

TypeManagerBase::TypeManagerBase(QObject* parent) : QObject(parent) { global_ = this; }

TypeManagerBase::~TypeManagerBase() {
    // A manager constructed later may have taken over global_, and then it must stay.
    if (global_ == this) global_ = nullptr;
    delete open_.data();
}

// The map is created on first use, so types can be registered during static initialisation, before
// a manager exists.
QMap<uint, TypeManagerBase::Describer>& TypeManagerBase::describers() {
    static QMap<uint, Describer> map;
    return map;
}

void TypeManagerBase::registerType(uint type, Describer describer) {
    // Type 0 and an empty describer are ignored, which lets fillInformationBox call what it finds
    // without a further test.
    if (type == 0 || !describer) return;
    describers().insert(type, std::move(describer));
}

bool TypeManagerBase::isRegistered(uint type) { return describers().contains(type); }

bool TypeManagerBase::supportsQuery(const uint& type) { return isRegistered(type); }

bool TypeManagerBase::fillInformationBox(InformationBox* box, const PickObject& pick) {
    if (box == nullptr || !pick.isValid()) return false;
    const auto it = describers().constFind(pick.type);
    if (it == describers().constEnd()) return false;
    // Filled apart first, so that an object that is gone leaves the box as it was.
    InformationBox scratch;
    // The describer sees a plain temporary box, so only its labels and values carry over to the
    // real one.
    if (!(*it)(scratch, pick.id)) return false;
    box->clear();
    for (const auto& [label, value] : scratch.entries()) box->addEntry(label, value);
    box->setPickObject(pick);
    return true;
}

InformationBox* TypeManagerBase::openInformationBox() const {
    // A hidden box counts as closed, even though its object still exists.
    return !open_.isNull() && open_->isVisible() ? open_.data() : nullptr;
}

void TypeManagerBase::query(QWidget* parent, const PickObject& pick) {
    // If the new object cannot be described, the open box keeps the old one and is not raised.
    if (InformationBox* box = openInformationBox()) {
        if (fillInformationBox(box, pick)) {
            box->raise();
            box->activateWindow();
        }
        return;
    }
    // A box closed without being destroyed is not used again.
    if (!open_.isNull()) open_->deleteLater();
    InformationBox* box = createInformationBox(parent);
    if (!fillInformationBox(box, pick)) {
        delete box;
        return;
    }
    // Closing destroys the box, and the guarded pointer open_ then turns null by itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    open_ = box;
    box->show();
}

} // namespace didodave
