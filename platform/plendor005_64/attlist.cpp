/*
 * Keeps an ordered list of labels, each a text with a colour and a switch, and hands it to the
 * legend, a stream and a table editor. Labels are addressed by position; the getters answer an
 * index out of range with an empty value and the setters ignore it. In index mode unknown texts
 * are not added, and fitToLength cuts or extends the list to the set length with numbered labels.
 * The changed signal ties it together: an open editor refills its rows from the list whenever it
 * is emitted.
 */
#include "attlist.h"

#include "attributewidget.h"
#include "legendbase.h"
#include "streamcheck.h"

#include "ostrel005_64/exception.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace didodave {

namespace {

// Colours handed to new labels in turn: distinct on white and on black backgrounds.
const QColor& paletteColor(int i) {
    static const QColor palette[] = {
        QColor(230, 25, 75),  QColor(60, 180, 75),   QColor(0, 130, 200),  QColor(245, 130, 48),
        QColor(145, 30, 180), QColor(70, 200, 200),  QColor(240, 50, 230), QColor(170, 110, 40),
        QColor(128, 128, 0),  QColor(0, 0, 128),     QColor(128, 0, 0),    QColor(0, 128, 128)};
    constexpr int n = int(sizeof(palette) / sizeof(palette[0]));
    // The second remainder brings negative numbers into range too: 13 gives 1, while -1 gives -1 +
    // 12 = 11.
    return palette[((i % n) + n) % n];
}

const QString& emptyText() {
    // text returns a reference, so its answer for a bad index has to be an object that outlives
    // the call.
    static const QString empty;
    return empty;
}

} // namespace

AttList::AttList(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

// A text already present gives its index, and the colour and switch passed in are dropped. In
// index mode an unknown text gives -1.
int AttList::addLabel(const QString& text, const QColor& color, bool on) {
    const int existing = find(text);
    if (existing >= 0 || indexMode_) return existing;
    labels_.append(Label{text, color, on});
    emit changed();
    return count() - 1;
}

int AttList::findOrCreateLabel(const QString& text, const QColor& defaultColor) {
    const int existing = find(text);
    if (existing >= 0 || indexMode_) return existing;
    // The palette follows the current count, so with 12 labels present the next one gets the first
    // colour again.
    return addLabel(text, defaultColor.isValid() ? defaultColor : paletteColor(count()), true);
}

int AttList::find(const QString& text) const {
    for (int i = 0; i < count(); ++i)
        if (labels_[i].text == text) return i;
    return -1;
}

const QString& AttList::text(int index) const {
    return index >= 0 && index < count() ? labels_[index].text : emptyText();
}

QColor AttList::getColor(int index) const { return index >= 0 && index < count() ? labels_[index].color : QColor(); }

bool AttList::getBool(int index) const { return index >= 0 && index < count() && labels_[index].on; }

void AttList::setColor(int index, const QColor& color) {
    if (index < 0 || index >= count() || labels_[index].color == color) return;
    labels_[index].color = color;
    emit changed();
}

void AttList::setBool(int index, bool on) {
    if (index < 0 || index >= count() || labels_[index].on == on) return;
    labels_[index].on = on;
    emit changed();
}

void AttList::clear() {
    if (labels_.isEmpty()) return;
    labels_.clear();
    emit changed();
}

// Takes over the labels only; name, index mode and length stay this list's own. The comparison
// comes after the fitting: with length 3, five incoming labels whose first three match the present
// ones announce nothing.
void AttList::assign(const AttList& other) {
    const QVector<Label> before = labels_;
    labels_ = other.labels_;
    fitToLength();
    const auto same = [](const Label& a, const Label& b) { return a.text == b.text && a.color == b.color && a.on == b.on; };
    if (!std::equal(before.begin(), before.end(), labels_.begin(), labels_.end(), same)) emit changed();
}

void AttList::setIndexMode(bool on) {
    if (indexMode_ == on) return;
    indexMode_ = on;
    if (on && fitToLength()) emit changed();
}

// This and setIndexMode may be called in either order, since each one fits the list once both mode
// and length are in place.
void AttList::setListLength(int length) {
    listLength_ = std::max(0, length);
    if (fitToLength()) emit changed();
}

bool AttList::fitToLength() {
    if (!indexMode_ || listLength_ < 0 || count() == listLength_) return false;
    // Labels within the length keep their text, colour and switch. Going from 3 to 5 appends "4"
    // and "5" with palette entries 3 and 4; labels that were cut come back with these defaults,
    // not their former settings.
    labels_.resize(std::min(count(), listLength_));
    while (count() < listLength_) labels_.append(Label{QString::number(count() + 1), paletteColor(count()), true});
    return true;
}

void AttList::renderLegend(QPainter& painter, LegendBase& legend, int level) const {
    if (indexMode_) return;
    legend.setAttText(legend.getCaptionAttText());
    for (const Label& l : labels_)
        if (l.on) legend.addColor(painter, l.color, l.text, level);
}

// Index mode and length are not written, so restore fits the labels it reads to the settings of
// the list that receives them.
void AttList::save(QDataStream& stream) const {
    stream << name_ << qint32(labels_.size());
    for (const Label& l : labels_) stream << l.text << quint32(l.color.rgba()) << l.on;
}

void AttList::restore(QDataStream& stream) {
    const QString what = QStringLiteral("Colour list");
    const QString name = readCheckedString(stream, what);
    // A label takes at least its text's byte count, its colour and its switch.
    const qint32 n = readCheckedCount(stream, 9, what);
    // Collected apart from the members, so that a throw at a later label leaves the name and the
    // present labels untouched.
    QVector<Label> labels;
    labels.reserve(n);
    for (qint32 i = 0; i < n; ++i) {
        Label l;
        l.text = readCheckedString(stream, what);
        quint32 rgba = 0;
        stream >> rgba >> l.on;
        checkStream(stream, what);
        l.color = QColor::fromRgba(rgba);
        labels.append(l);
    }
    name_ = name;
    labels_ = labels;
    fitToLength();
    emit changed();
}

QWidget* AttList::createEditor(QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(QStringLiteral("AttListEditor"));
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({name_, QStringLiteral("Color")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->setSelectionMode(QAbstractItemView::NoSelection);

    // Rebuilds the rows from the list; the row widgets edit the list, whose change then
    // refreshes the rows (an unchanged value does not announce, so this does not loop).
    const auto refill = [this, table] {
        table->setRowCount(count());
        for (int i = 0; i < count(); ++i) {
            // Existing row widgets are reused, as refill can run from inside the toggled signal of
            // one of them, which must not be deleted then. The index each connection captured
            // stays right because row i shows label i.
            auto* check = qobject_cast<QCheckBox*>(table->cellWidget(i, 0));
            if (check == nullptr) {
                check = new QCheckBox(table);
                table->setCellWidget(i, 0, check);
                connect(check, &QCheckBox::toggled, this, [this, i](bool on) { setBool(i, on); });
            }
            auto* button = qobject_cast<ColorButton*>(table->cellWidget(i, 1));
            if (button == nullptr) {
                button = new ColorButton(getColor(i), table);
                table->setCellWidget(i, 1, button);
                connect(button, &ColorButton::colorChanged, this, [this, i](const QColor& c) { setColor(i, c); });
            }
            // Keeps setChecked from sending toggled back into setBool while the row is being
            // filled.
            const QSignalBlocker blockCheck(check);
            check->setText(text(i));
            check->setChecked(getBool(i));
            button->setColor(getColor(i));
        }
    };
    refill();
    // With the table as context object the connection ends when the editor is deleted, so refill
    // does not run on a dead table.
    connect(this, &AttList::changed, table, refill);
    return table;
}

} // namespace didodave
