#include "attributewidget.h"
#include "wheelguard.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace didodave {

namespace {
QString formatNumber(double v) { return QLocale::c().toString(v, 'g', 6); }

// Below this a value is written out with its decimals; above it the digits before the point
// would fill the field, and it is shown as the default does.
constexpr double kFixedLimit = 1e15;

double roundedTo(double v, int digits) {
    if (digits < 0 || !(std::abs(v) < kFixedLimit)) return v;
    return QLocale::c().toDouble(QLocale::c().toString(v, 'f', digits));
}

} // namespace

// ---------------------------------------------------------------- DoubleEdit

DoubleEdit::DoubleEdit(double value, double minimum, double maximum, QWidget* parent)
    : QLineEdit(parent), value_(value), minimum_(minimum), maximum_(maximum) {
    setText(format(value));
    setMinimumWidth(50);
    connect(this, &QLineEdit::editingFinished, this, &DoubleEdit::commit);
}

void DoubleEdit::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

void DoubleEdit::setPrecision(int digits) {
    precision_ = digits;
    setText(format(value_));
}

QString DoubleEdit::format(double v) const {
    if (precision_ < 0 || !(std::abs(v) < kFixedLimit)) return formatNumber(v);
    // The decimals without the zeros that end them: 0.0127 rather than 0.012700.
    QString text = QLocale::c().toString(v, 'f', precision_);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

void DoubleEdit::setDouble(const double& value) {
    value_ = value;
    setText(format(value));
}

void DoubleEdit::commit() {
    bool ok = false;
    const double v = roundedTo(QLocale::c().toDouble(text().trimmed(), &ok), precision_);
    if (!ok || !std::isfinite(v) || v < minimum_ || v > maximum_) {
        setText(format(value_));
        return;
    }
    setText(format(v));
    if (v == value_) return;
    value_ = v;
    emit doubleChanged(value_);
}

// ---------------------------------------------------------------- DVectEdit

DVectEdit::DVectEdit(const kavoro::DVect& value, double minimum, double maximum, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        fields_[i] = new DoubleEdit(value[i], minimum, maximum, this);
        layout->addWidget(fields_[i]);
        connect(fields_[i], &DoubleEdit::doubleChanged, this, [this] { emit dvectChanged(this->value()); });
    }
}

kavoro::DVect DVectEdit::value() const {
    return kavoro::DVect(fields_[0]->value(), fields_[1]->value(), fields_[2]->value());
}

void DVectEdit::setDVect(const kavoro::DVect& value) {
    for (int i = 0; i < 3; ++i) fields_[i]->setDouble(value[i]);
}

// ---------------------------------------------------------------- ColorButton

ColorButton::ColorButton(const QColor& color, QWidget* parent) : QToolButton(parent) {
    setColor(color);
    connect(this, &QToolButton::clicked, this, &ColorButton::choose);
}

void ColorButton::setColor(const QColor& color) {
    color_ = color;
    QPixmap swatch(24, 14);
    swatch.fill(color);
    setIcon(QIcon(swatch));
    setToolTip(color.name());
}

void ColorButton::choose() {
    const QColor chosen = QColorDialog::getColor(color_, this);
    if (!chosen.isValid() || chosen == color_) return;
    setColor(chosen);
    emit colorChanged(chosen);
}

// ---------------------------------------------------------------- AttributeWidget

AttributeWidget::AttributeWidget(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 1, 2, 1);
    column->setSpacing(1);
    tools_ = new QHBoxLayout;
    tools_->setSpacing(3);
    titleLabel_ = new QLabel(title, this);
    titleLabel_->setMinimumWidth(80);
    tools_->addWidget(titleLabel_);
    column->addLayout(tools_);
    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(12, 0, 0, 0);
    contentLayout_->setSpacing(0);
    content_->setVisible(false);
    column->addWidget(content_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (parent != nullptr)
        if (auto* box = qobject_cast<QBoxLayout*>(parent->layout())) box->addWidget(this);
}

AttributeWidget::~AttributeWidget() = default;

QString AttributeWidget::title() const { return titleLabel_->text(); }

void AttributeWidget::setFixedSizes(QWidget* content) {
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QCheckBox* AttributeWidget::addBoolTool(bool value) {
    auto* box = new QCheckBox(this);
    box->setChecked(value);
    tools_->addWidget(box);
    return box;
}

QSpinBox* AttributeWidget::addIntTool(int value, int minimum, int maximum) {
    auto* spin = new QSpinBox(this);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setKeyboardTracking(false);
    guardWheel(spin);
    tools_->addWidget(spin);
    return spin;
}

DoubleEdit* AttributeWidget::addDoubleTool(double value, double minimum, double maximum) {
    auto* edit = new DoubleEdit(value, minimum, maximum, this);
    tools_->addWidget(edit);
    return edit;
}

DVectEdit* AttributeWidget::addDVectTool(const kavoro::DVect& value, double minimum, double maximum) {
    auto* edit = new DVectEdit(value, minimum, maximum, this);
    tools_->addWidget(edit);
    return edit;
}

QLineEdit* AttributeWidget::addTextTool(const QString& text) {
    auto* edit = new QLineEdit(text, this);
    tools_->addWidget(edit);
    return edit;
}

QDateTimeEdit* AttributeWidget::addDateTimeTool(const QDateTime& value, const QString& displayFormat) {
    auto* edit = new QDateTimeEdit(this);
    edit->setDisplayFormat(displayFormat);
    if (value.isValid()) edit->setDateTime(value);
    tools_->addWidget(edit);
    return edit;
}

QComboBox* AttributeWidget::addListTool(const QStringList& choices, int index) {
    auto* list = new QComboBox(this);
    list->addItems(choices);
    list->setCurrentIndex(index);
    guardWheel(list);
    tools_->addWidget(list);
    return list;
}

ColorButton* AttributeWidget::addColorTool(const QColor& color) {
    auto* button = new ColorButton(color, this);
    tools_->addWidget(button);
    return button;
}

QToolButton* AttributeWidget::addButtonTool(const QIcon& icon) {
    auto* button = new QToolButton(this);
    button->setIcon(icon);
    tools_->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this] { emit buttonPressed(id_); });
    return button;
}

QLabel* AttributeWidget::addLabelTool(const QString& text) {
    auto* label = new QLabel(text, this);
    tools_->addWidget(label);
    return label;
}

void AttributeWidget::addStretchTool(int stretch) { tools_->addStretch(stretch); }

void AttributeWidget::setOpen(bool open) {
    open_ = open;
    content_->setVisible(open);
}

void AttributeWidget::addContentWidget(QWidget* widget) {
    widget->setParent(content_);
    contentLayout_->addWidget(widget);
    widget->show();
}

int AttributeWidget::getNumberOfContentItems() const { return contentLayout_->count(); }

QWidget* AttributeWidget::getContentItem(int index) const {
    QLayoutItem* item = contentLayout_->itemAt(index);
    return item != nullptr ? item->widget() : nullptr;
}

AttributeWidget* AttributeWidget::forAttribute(Attribute* a, QWidget* content) {
    auto* row = new AttributeWidget(a->label(), content);
    row->setObjectName(a->name());
    if (!a->help().isEmpty()) row->setWhatsThis(a->help());
    if (!a->toolTip().isEmpty()) row->setToolTip(a->toolTip());
    row->setEnabled(a->isEnabled());
    connect(a, &Attribute::enabledChanged, row, &QWidget::setEnabled);
    if (!a->isShown()) row->setVisible(false);
    connect(a, &Attribute::shownChanged, row, &QWidget::setVisible);
    connect(a, &Attribute::labelChanged, row->titleLabel_, &QLabel::setText);
    switch (a->kind()) {
    case Attribute::Bool: {
        QCheckBox* box = row->addBoolTool(a->toBool());
        connect(box, &QCheckBox::toggled, a, [a](bool on) { a->setValue(on); });
        connect(a, &Attribute::valueChanged, box, [box](const QVariant& v) {
            const QSignalBlocker block(box);
            box->setChecked(v.toBool());
        });
        break;
    }
    case Attribute::Int: {
        const int lo = int(std::max(a->minimum(), double(std::numeric_limits<int>::min())));
        const int hi = int(std::min(a->maximum(), double(std::numeric_limits<int>::max())));
        QSpinBox* spin = row->addIntTool(a->toInt(), lo, hi);
        connect(spin, &QSpinBox::valueChanged, a, [a](int v) { a->setValue(v); });
        connect(a, &Attribute::valueChanged, spin, [spin](const QVariant& v) {
            const QSignalBlocker block(spin);
            spin->setValue(v.toInt());
        });
        break;
    }
    case Attribute::Double: {
        DoubleEdit* edit = row->addDoubleTool(a->toDouble(), a->minimum(), a->maximum());
        edit->setPrecision(a->precision());
        edit->setRange(a->editMinimum(), a->editMaximum());
        connect(edit, &DoubleEdit::doubleChanged, a, [a](const double& v) { a->setValue(v); });
        connect(a, &Attribute::valueChanged, edit, [edit](const QVariant& v) { edit->setDouble(v.toDouble()); });
        break;
    }
    case Attribute::Text: {
        QLineEdit* edit = row->addTextTool(a->toText());
        connect(edit, &QLineEdit::editingFinished, a, [a, edit] { a->setValue(edit->text()); });
        connect(a, &Attribute::valueChanged, edit, [edit](const QVariant& v) { edit->setText(v.toString()); });
        break;
    }
    case Attribute::Choice: {
        QComboBox* list = row->addListTool(a->choices(), a->toInt());
        connect(list, &QComboBox::currentIndexChanged, a, [a](int i) { a->setValue(i); });
        connect(a, &Attribute::valueChanged, list, [list](const QVariant& v) {
            const QSignalBlocker block(list);
            list->setCurrentIndex(v.toInt());
        });
        break;
    }
    case Attribute::Color: {
        ColorButton* button = row->addColorTool(a->toColor());
        connect(button, &ColorButton::colorChanged, a, [a](const QColor& c) { a->setValue(QVariant::fromValue(c)); });
        connect(a, &Attribute::valueChanged, button,
                [button](const QVariant& v) { button->setColor(v.value<QColor>()); });
        break;
    }
    case Attribute::Vector: {
        DVectEdit* edit = row->addDVectTool(a->toDVect(), a->minimum(), a->maximum());
        connect(edit, &DVectEdit::dvectChanged, a,
                [a](const kavoro::DVect& v) { a->setValue(QVariant::fromValue(v)); });
        connect(a, &Attribute::valueChanged, edit,
                [edit](const QVariant& v) { edit->setDVect(v.value<kavoro::DVect>()); });
        break;
    }
    }
    row->addStretchTool(1);
    return row;
}

} // namespace didodave
