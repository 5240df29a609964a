/*
 * Builds the editor row for one legend text look and wires its tools to a pair of get and set
 * callbacks. The row keeps no look of its own: an edit fetches the look through get, changes one
 * part and hands the whole to set. The returned refresh function goes the other way, from get into
 * the tools.
 */
#include "legendtextrow.h"

#include "attributewidget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace didodave {

LegendTextRow addLegendTextRow(AttributeWidget* parent, const QString& title, const QString& help,
                               std::function<LegendText()> get, std::function<void(const LegendText&)> set) {
    auto* line = new AttributeWidget(title);
    line->setObjectName(title);
    line->setWhatsThis(help);
    const LegendText now = get();
    QCheckBox* on = line->addBoolTool(now.on);
    line->addStretchTool(1);
    auto* details = new QWidget;
    auto* layout = new QHBoxLayout(details);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* size = new QSpinBox(details);
    size->setRange(1, 1000);
    size->setValue(now.size);
    // Typing 120 reports the finished number once, not 1, 12 and 120 in turn.
    size->setKeyboardTracking(false);
    size->setToolTip(QStringLiteral("Text size in thousandths of the legend's width"));
    auto* style = new QComboBox(details);
    style->addItems(
        {QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Bold Italic")});
    // The list order matches the style bits (1 bold, 2 italic, 3 both), so the index is the style
    // value itself; reordering the names would break that.
    style->setCurrentIndex(now.style & 3);
    style->setToolTip(QStringLiteral("Text style"));
    auto* color = new ColorButton(now.color, details);
    color->setToolTip(QStringLiteral("Text colour"));
    layout->addWidget(size);
    layout->addWidget(style);
    layout->addWidget(color);
    layout->addStretch(1);
    line->addContentWidget(details);
    line->setOpen(true);
    parent->addContentWidget(line);
    // Each tool changes its own part of the look as it is at the time of the edit.
    const auto edit = [get, set](auto change) {
        LegendText changed = get();
        change(changed);
        set(changed);
    };
    // With line as the context, the connection ends when the row is destroyed.
    QObject::connect(on, &QCheckBox::toggled, line, [edit](bool b) { edit([b](LegendText& t) { t.on = b; }); });
    QObject::connect(size, &QSpinBox::valueChanged, line,
                     [edit](int v) { edit([v](LegendText& t) { t.size = v; }); });
    QObject::connect(style, &QComboBox::currentIndexChanged, line, [edit](int i) {
        // A combo box reports index -1 when it has no selection, which is no style.
        if (i >= 0) edit([i](LegendText& t) { t.style = i; });
    });
    QObject::connect(color, &ColorButton::colorChanged, line,
                     [edit](const QColor& c) { edit([c](LegendText& t) { t.color = c; }); });
    return {line, [get, on, size, style, color] {
        const LegendText t = get();
        // Blocked signals keep these setters from running the edit handlers, which would hand the
        // look back to set.
        const QSignalBlocker b1(on), b2(size), b3(style);
        on->setChecked(t.on);
        size->setValue(t.size);
        style->setCurrentIndex(t.style & 3);
        color->setColor(t.color);
    }};
}

} // namespace didodave
