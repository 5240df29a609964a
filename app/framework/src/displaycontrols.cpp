// The rows that the control panel's attribute pane shows for a page's legend, for the page's
// display settings and for the settings every page shares.  Each tool edits its setting at
// once and follows later changes of it, whichever way they come (the plot command, the
// options dialog, a restored file).

#include "legend.h"
#include "plotpage.h"
#include "plotpageproperties.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/plotitem.h"
#include "plendor005_64/settingscheck.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <climits>

namespace didodave {

namespace {

// A row titled title on parent (named after its title, so that it can be found).
AttributeWidget* addRow(QWidget* parent, const QString& title, const QString& help) {
    // Qt's parent link owns the row, so deleting the pane deletes its rows, and no caller has to
    // keep the returned pointer.
    auto* row = new AttributeWidget(title, parent);
    // The title alone does not make a unique name: a legend shown inside the page's rows brings a
    // second "Outline" beside the page's own. Tools that must be told apart get names of their
    // own, such as "legendX".
    row->setObjectName(title);
    row->setWhatsThis(help);
    return row;
}

// A row inside another row's content area, which opens to show it.
AttributeWidget* addSubRow(AttributeWidget* owner, const QString& title, const QString& help) {
    // The row starts without a parent, unlike in addRow, and is handed to the owner's content area
    // below.
    auto* row = new AttributeWidget(title);
    row->setObjectName(title);
    row->setWhatsThis(help);
    owner->addContentWidget(row);
    owner->setOpen(true);
    return row;
}

// Sizes a spin box for six digits, however large its range: pixel counts rarely need more, and
// the pane stays narrow.
QSpinBox* compact(QSpinBox* spin) {
    // The width is measured in the spin box's own font, so it follows the font size. Only the
    // width is capped: with a range up to INT_MAX a ten digit number can still be typed, though
    // not all of it may show at once.
    spin->setMaximumWidth(spin->fontMetrics().horizontalAdvance(QStringLiteral("8888888")) + 24);
    return spin;
}

// Calls refresh whenever source emits signal while the tool lives, with the tool's own signals
// blocked, so that showing a value never sets it again.
template <class Source, class Signal, class Refresh>
void follow(Source* source, Signal signal, QWidget* tool, Refresh refresh) {
    // The tool is the connection's context object, so the connection ends with the tool, and
    // rebuilding the pane leaves no refresh that would reach a deleted widget. The lambda takes no
    // arguments, which lets it serve signals of any signature; refresh therefore has to read the
    // setting itself, and the setting must already hold its new value when the signal is emitted.
    QObject::connect(source, signal, tool, [tool, refresh] {
        // Without the block, setValue or setChecked would emit the tool's own change signal and
        // run the setter again from inside the announcement of the first change. The blocker ends
        // with the lambda, so the user's next edit is heard as usual.
        const QSignalBlocker block(tool);
        refresh();
    });
}

// The style figure keeps bold in bit 0 and italic in bit 1, which is also the list's order.
const QStringList kStyles{QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                          QStringLiteral("Bold Italic")};

// A row for the look of one legend line: shown, size, style and colour.
AttributeWidget* addLookRow(QWidget* parent, Legend* legend, Legend::TextRole role, const QString& title,
                            const QString& help) {
    AttributeWidget* row = addRow(parent, title, help);
    // This look only supplies the first values of the tools. None of the lambdas below captures
    // it; they ask the legend for the role's text each time, so they also see changes made after
    // the row was built.
    const LegendText& look = legend->text(role);
    QCheckBox* on = row->addBoolTool(look.on);
    row->addStretchTool(1);
    // Size, style and colour on a line of their own under the switch, so the pane stays narrow.
    auto* details = new QWidget;
    auto* line = new QHBoxLayout(details);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(3);
    auto* size = new QSpinBox(details);
    // The range has to come before the value: a new QSpinBox stops at 99, so a size of 120 set
    // first would be cut to 99. As thousandths of the width, a size of 25 in a legend 400 pixels
    // wide means 10 pixels.
    size->setRange(1, 1000);
    size->setValue(look.size);
    // With keyboard tracking on, typing 120 would set the sizes 1, 12 and 120 in turn and change
    // the legend for each. Now the value is sent once, when the edit is finished.
    size->setKeyboardTracking(false);
    size->setToolTip(QStringLiteral("Text size in thousandths of the legend's width"));
    auto* style = new QComboBox(details);
    style->addItems(kStyles);
    // The mask keeps the two style bits, so the index stays within the four entries: 3 gives "Bold
    // Italic", and a figure of 5 would show as "Bold". Picking an entry stores its plain index,
    // which drops higher bits.
    style->setCurrentIndex(look.style & 3);
    style->setToolTip(QStringLiteral("Text style"));
    auto* color = new ColorButton(look.color, details);
    color->setToolTip(QStringLiteral("Text colour"));
    line->addWidget(size);
    line->addWidget(style);
    line->addWidget(color);
    line->addStretch(1);
    row->addContentWidget(details);
    row->setOpen(true);
    // Each tool changes one field in a fresh copy of the role's text and writes the whole copy
    // back, so an edit of the size keeps the colour and style as they are now, not as they were
    // when the row was made. The legend pointer and role are captured by value because the
    // connections outlive this function.
    const auto edit = [legend, role](auto change) {
        LegendText changed = legend->text(role);
        change(changed);
        legend->setText(role, changed);
    };
    // These connections are made after the tools got their first values, so building the row sets
    // nothing in the legend. The legend is the context object, which drops them if it is deleted
    // before the row.
    QObject::connect(on, &QCheckBox::toggled, legend, [edit](bool b) { edit([b](LegendText& t) { t.on = b; }); });
    QObject::connect(size, &QSpinBox::valueChanged, legend,
                     [edit](int v) { edit([v](LegendText& t) { t.size = v; }); });
    QObject::connect(style, &QComboBox::currentIndexChanged, legend, [edit](int i) {
        // A combo box reports -1 when it has no current entry. Stored as a style, -1 would have
        // both style bits set and read back as bold italic.
        if (i >= 0) edit([i](LegendText& t) { t.style = i; });
    });
    QObject::connect(color, &ColorButton::colorChanged, legend,
                     [edit](const QColor& c) { edit([c](LegendText& t) { t.color = c; }); });
    // All four tools listen to the same general signal, and each rereads just its own field. An
    // edit in one of them thus refreshes the others too, which is harmless because each is blocked
    // while it is refreshed.
    follow(legend, &Legend::changed, on, [on, legend, role] { on->setChecked(legend->text(role).on); });
    follow(legend, &Legend::changed, size, [size, legend, role] { size->setValue(legend->text(role).size); });
    follow(legend, &Legend::changed, style,
           [style, legend, role] { style->setCurrentIndex(legend->text(role).style & 3); });
    follow(legend, &Legend::changed, color, [color, legend, role] { color->setColor(legend->text(role).color); });
    return row;
}

// A row with a shown switch and a text, for a title line over the view.
void addTitleRow(QWidget* parent, PlotPageProperties* properties, bool job, const QString& title,
                 const QString& help) {
    AttributeWidget* row = addRow(parent, title, help);
    // The lambda returns a copy of the title line, as its return type is deduced by value. The
    // handlers below can therefore alter what they get and pass it to set without touching the
    // stored line first.
    const auto line = [properties, job] { return job ? properties->jobTitleLine() : properties->viewTitleLine(); };
    QCheckBox* on = row->addBoolTool(line().look.on);
    QLineEdit* text = row->addTextTool(line().text);
    // A stored title longer than the limit is shown cut to it, but showing it does not shorten the
    // stored text; that happens only once the user types in the field.
    text->setMaxLength(kTitleLength);
    const auto set = [properties, job](const PageTitle& t) {
        if (job) properties->setJobTitleLine(t);
        else properties->setViewTitleLine(t);
    };
    QObject::connect(on, &QCheckBox::toggled, properties, [line, set](bool b) {
        PageTitle t = line();
        t.look.on = b;
        set(t);
    });
    // textEdited comes only from the user's typing, not from setText, so the refresh below cannot
    // store the title again. The title is stored at every key.
    QObject::connect(text, &QLineEdit::textEdited, properties, [line, set](const QString& s) {
        PageTitle t = line();
        t.text = s;
        set(t);
    });
    follow(properties, &PlotPageProperties::changed, on, [on, line] { on->setChecked(line().look.on); });
    follow(properties, &PlotPageProperties::changed, text, [text, line] {
        // Each key typed here stores the title, and the change comes straight back to this
        // refresh. QLineEdit::setText puts the cursor at the end, so without the comparison,
        // inserting a letter after the "a" of "abc" would throw the cursor behind the "c".
        if (text->text() != line().text) text->setText(line().text);
    });
}

} // namespace

// ---------------------------------------------------------------- Legend

void Legend::addControls(QWidget* parent, bool titleAndCaption) {
    AttributeWidget* row = addRow(parent, QStringLiteral("Placement"),
                                  QStringLiteral("Specifies\\indicates legend placement; options are \"Left,\" "
                                                 "\"Right,\" and \"Floating\""));
    // The list index is the placement value itself, in both directions: Left is 0, Right is 1 and
    // Floating is 2. Reordering the entries would change the meaning of the stored figure.
    QComboBox* placement = row->addListTool(
        {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Floating")}, placement_);
    placement->setObjectName(QStringLiteral("legendPlacement"));
    row->addStretchTool(1);
    connect(placement, &QComboBox::currentIndexChanged, this, &Legend::setPlacement);
    follow(this, &Legend::placementChanged, placement, [placement, this] { placement->setCurrentIndex(placement_); });

    // The size and position rules may move a neighbouring value: every field follows the legend.
    const auto intRow = [this, parent](const QString& title, const QString& help, int value, int low, int high,
                                       void (Legend::*set)(int), void (Legend::*changed)(int)) {
        AttributeWidget* r = addRow(parent, title, help);
        QSpinBox* spin = r->addIntTool(value, low, high);
        spin->setObjectName(QStringLiteral("legend") + title);
        r->addStretchTool(1);
        connect(spin, &QSpinBox::valueChanged, this, set);
        // The shown value comes from the signal's argument, since this helper is given the setter
        // and the signal but not the member behind them. That is why it blocks the spin box by
        // hand instead of using follow, whose refresh gets no argument.
        connect(this, changed, spin, [spin](int v) {
            const QSignalBlocker block(spin);
            spin->setValue(v);
        });
        return spin;
    };
    // The spin box's limits bound only what can be entered here. In a plot 800 pixels wide, 25 to
    // 50 percent lets the user choose a legend 200 to 400 pixels wide.
    intRow(QStringLiteral("Width"),
           QStringLiteral("Specifies\\indicates the width (as a percentage of plot width) of the legend"), width_, 25,
           50, &Legend::setWidth, &Legend::widthChanged);
    intRow(QStringLiteral("Height"),
           QStringLiteral("Specifies\\indicates the height (as a percentage of plot height) of the legend"), height_,
           8, 100, &Legend::setHeight, &Legend::heightChanged);
    row = addRow(parent, QStringLiteral("Position"),
                 QStringLiteral("Specifies\\indicates the position (as a percentage of the plot area) of the bottom "
                                "left corner of the legend when it is in a \"Floating\" position"));
    // Both fields stay enabled under every placement, so a position can be entered before the
    // legend is switched to "Floating".
    QSpinBox* px = row->addIntTool(x_, 0, 100);
    QSpinBox* py = row->addIntTool(y_, 0, 100);
    px->setObjectName(QStringLiteral("legendX"));
    py->setObjectName(QStringLiteral("legendY"));
    row->addStretchTool(1);
    connect(px, &QSpinBox::valueChanged, this, &Legend::setX);
    connect(py, &QSpinBox::valueChanged, this, &Legend::setY);
    follow(this, &Legend::xChanged, px, [px, this] { px->setValue(x_); });
    follow(this, &Legend::yChanged, py, [py, this] { py->setValue(y_); });

    row = addRow(parent, QStringLiteral("Outline"), QStringLiteral("Specifies\\indicates the legend's outline"));
    QCheckBox* lineOn = row->addBoolTool(outline_.on);
    QSpinBox* lineWidth = row->addIntTool(outline_.width, 1, 10);
    lineWidth->setToolTip(QStringLiteral("Line width in pixels"));
    ColorButton* lineColor = row->addColorTool(outline_.color);
    row->addStretchTool(1);
    // The three outline tools share one setter for the whole line. Starting from the current
    // outline_ on every edit keeps the other two parts; a copy captured when the pane was built
    // would bring old values back.
    const auto editLine = [this](auto change) {
        LegendLine line = outline_;
        change(line);
        setOutline(line);
    };
    connect(lineOn, &QCheckBox::toggled, this, [editLine](bool b) { editLine([b](LegendLine& l) { l.on = b; }); });
    connect(lineWidth, &QSpinBox::valueChanged, this,
            [editLine](int v) { editLine([v](LegendLine& l) { l.width = v; }); });
    connect(lineColor, &ColorButton::colorChanged, this,
            [editLine](const QColor& c) { editLine([c](LegendLine& l) { l.color = c; }); });
    follow(this, &Legend::changed, lineOn, [lineOn, this] { lineOn->setChecked(outline_.on); });
    follow(this, &Legend::changed, lineWidth, [lineWidth, this] { lineWidth->setValue(outline_.width); });
    follow(this, &Legend::changed, lineColor, [lineColor, this] { lineColor->setColor(outline_.color); });

    // The heading and the copyright line offer their colour only.
    const auto colourRow = [this, parent](TextRole role, const QString& title, const QString& help) {
        AttributeWidget* r = addRow(parent, title, help);
        ColorButton* color = r->addColorTool(texts_[role].color);
        color->setToolTip(QStringLiteral("Text colour"));
        r->addStretchTool(1);
        // The role is captured by value because the handler runs long after colourRow has
        // returned. Copying the whole text entry first keeps its switch, size and style, for which
        // these two rows have no tools.
        connect(color, &ColorButton::colorChanged, this, [this, role](const QColor& c) {
            LegendText t = texts_[role];
            t.color = c;
            setText(role, t);
        });
        follow(this, &Legend::changed, color, [color, this, role] { color->setColor(texts_[role].color); });
    };
    colourRow(Heading, QStringLiteral("Heading"), QStringLiteral("Specifies\\indicates the colour of the legend's heading"));
    colourRow(Copyright, QStringLiteral("Copyright"), QStringLiteral("Specifies\\indicates the colour of the copyright line"));

    row = addRow(parent, QStringLiteral("View Info"),
                 QStringLiteral("Sets inclusion of view information on the legend.  Sub-attributes provide control "
                                "for display of view information on: center, eye, dip/dd/rotation, normal, radius, and "
                                "project"));
    // This switch and those of the six lines below are separate settings: turning it off leaves
    // each line's own switch as it was, and the lines stay editable.
    QCheckBox* info = row->addBoolTool(viewInfo_);
    row->addStretchTool(1);
    connect(info, &QCheckBox::toggled, this, &Legend::setViewInfo);
    follow(this, &Legend::viewInfoChanged, info, [info, this] { info->setChecked(viewInfo_); });
    const struct {
        TextRole role;
        const char* title;
    } viewLines[] = {{ViewCenter, "Center"}, {ViewEye, "Eye"},       {ViewDip, "Dip/DD/Roll"},
                     {ViewNormal, "Normal"}, {ViewRadius, "Radius"}, {ViewProjection, "Projection"}};
    for (const auto& line : viewLines) {
        // addLookRow builds its row on a parent widget, while the content area takes a finished
        // widget. Each line therefore gets a plain holder, with no margins or spacing so that the
        // lines sit close together.
        auto* sub = new QWidget;
        auto* column = new QVBoxLayout(sub);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        row->addContentWidget(sub);
        addLookRow(sub, this, line.role, QString::fromLatin1(line.title),
                   QStringLiteral("Specifies\\indicates the look of the view's %1 line").arg(
                       QString::fromLatin1(line.title).toLower()));
    }
    row->setOpen(true);

    addLookRow(parent, this, StepText, QStringLiteral("Step"), QStringLiteral("Specifies\\indicates the step line"));
    addLookRow(parent, this, Time, QStringLiteral("Time"), QStringLiteral("Specifies\\indicates the date and time line"));
    addLookRow(parent, this, Customer, QStringLiteral("Customer Title"),
               QStringLiteral("Specifies\\indicates the customer title lines at the legend's foot"));
    // The rows above are common to every caller. Anything added after this return appears only for
    // callers that ask for the title and caption rows, as the page's own properties do.
    if (!titleAndCaption) return;
    addLookRow(parent, this, Title, QStringLiteral("Title"),
               QStringLiteral("Specifies\\indicates the look of the title line each item writes into the legend"));
    addLookRow(parent, this, Caption, QStringLiteral("Caption"),
               QStringLiteral("Specifies\\indicates the look of the caption lines items write into the legend"));
}

// ---------------------------------------------------------------- PlotPageProperties

void PlotPageProperties::addControls(QWidget* parent, bool withLegend) {
    // The page's own switches, each a check box that follows the setting.
    const struct {
        const char* title;
        const char* help;
        bool value;
        // The setter and the signal are stored as member pointers, so one loop can wire all the
        // switches; a further on/off setting needs only another entry in the table.
        void (PlotPageProperties::*set)(bool);
        void (PlotPageProperties::*changed)(bool);
    } switches[] = {
        {"Active", "Specifies\\indicates whether the plot follows the model's cycles and writes its movie frames",
         active_, &PlotPageProperties::setActive, &PlotPageProperties::activeChanged},
        {"Update", "Specifies\\indicates whether the plot shows each completed cycle", autoUpdate_,
         &PlotPageProperties::setAutoUpdate, &PlotPageProperties::autoUpdateChanged},
        {"Sketch", "Specifies\\indicates whether the plot is drawn as a sketch while its view turns", sketch_,
         &PlotPageProperties::setSketch, &PlotPageProperties::sketchChanged},
    };
    for (const auto& sw : switches) {
        AttributeWidget* r = addRow(parent, QString::fromLatin1(sw.title), QString::fromLatin1(sw.help));
        QCheckBox* box = r->addBoolTool(sw.value);
        r->addStretchTool(1);
        connect(box, &QCheckBox::toggled, this, sw.set);
        // No signal blocker is needed here. QCheckBox emits toggled only when its state really
        // changes, so a click runs through the setter and the signal back to setChecked with the
        // state already shown, and the round ends there.
        connect(this, sw.changed, box, &QCheckBox::setChecked);
    }
    AttributeWidget* outlineRow =
        addRow(parent, QStringLiteral("Outline"), QStringLiteral("Specifies\\indicates the line drawn around the view"));
    QCheckBox* outlineOn = outlineRow->addBoolTool(outline_.on);
    ColorButton* outlineColor = outlineRow->addColorTool(outline_.color);
    QSpinBox* outlineWidth = outlineRow->addIntTool(outline_.width, 1, 20);
    outlineRow->addStretchTool(1);
    connect(outlineOn, &QCheckBox::toggled, this, [this](bool on) {
        LegendLine l = outline_;
        l.on = on;
        setOutline(l);
    });
    connect(outlineColor, &ColorButton::colorChanged, this, [this](const QColor& c) {
        LegendLine l = outline_;
        l.color = c;
        setOutline(l);
    });
    connect(outlineWidth, &QSpinBox::valueChanged, this, [this](int w) {
        LegendLine l = outline_;
        l.width = w;
        setOutline(l);
    });
    // One signal covers the whole outline, so a single refresh brings all three tools up to date.
    // The widget pointers are copied into the lambda, as the local variables are gone when it
    // runs.
    follow(this, &PlotPageProperties::outlineChanged, outlineOn, [=, this] {
        outlineOn->setChecked(outline_.on);
        outlineColor->setColor(outline_.color);
        outlineWidth->setValue(outline_.width);
    });

    // The flag picks the title line that the row reads and writes: true is the job title, false
    // the view title.
    addTitleRow(parent, this, true, QStringLiteral("Job Title"),
                QStringLiteral("Specifies\\indicates the job title shown over the view"));
    addTitleRow(parent, this, false, QStringLiteral("View Title"),
                QStringLiteral("Specifies\\indicates the view title shown over the view"));

    AttributeWidget* row = addRow(parent, QStringLiteral("Target"),
                                  QStringLiteral("Shows/hides faint guidelines in the plot that indicate the likely "
                                                 "bounds of printed output from that plot"));
    QCheckBox* target = row->addBoolTool(target_);
    row->addStretchTool(1);
    connect(target, &QCheckBox::toggled, this, &PlotPageProperties::setTarget);
    follow(this, &PlotPageProperties::targetChanged, target, [target, this] { target->setChecked(target_); });

    row = addRow(parent, QStringLiteral("Movie"),
                 QStringLiteral("Specifies\\indicates whether a bitmap series (movies) should be made for the "
                                "current plot."));
    QCheckBox* movie = row->addBoolTool(movieActive_);
    QLabel* label = row->addLabelTool(QStringLiteral(" Index : "));
    label->setToolTip(QStringLiteral("Next Movie File Index"));
    QSpinBox* index = row->addIntTool(nextMovieIndex_, 0, 9999);
    index->setToolTip(QStringLiteral("Next Movie File Index"));
    row->addStretchTool(1);
    // The frame number matters only while the page records.
    label->setEnabled(movieActive_);
    // This sets the starting state, since toggled is not emitted for the value the box was built
    // with. From then on the two connections below keep the label and the index in step with the
    // box.
    index->setEnabled(movieActive_);
    connect(movie, &QCheckBox::toggled, label, &QWidget::setEnabled);
    connect(movie, &QCheckBox::toggled, index, &QWidget::setEnabled);
    connect(movie, &QCheckBox::toggled, this, &PlotPageProperties::setMovieActive);
    connect(index, &QSpinBox::valueChanged, this, &PlotPageProperties::setNextMovieIndex);
    // Plain setChecked is used on purpose instead of follow: the box's toggled signal also enables
    // the label and the index. With that signal blocked, a recording started by the plot command
    // would tick the box but leave the index grey.
    connect(this, &PlotPageProperties::movieActiveChanged, movie, &QCheckBox::setChecked);
    follow(this, &PlotPageProperties::nextMovieIndexChanged, index, [index, this] { index->setValue(nextMovieIndex_); });

    // The legend section has to stay last, because this return would also skip any row added below
    // it. A page without a legend still gets all the rows above.
    if (!withLegend || legend_ == nullptr) return;
    row = addRow(parent, QStringLiteral("Legend"),
                 QStringLiteral("Specifies\\indicates whether to include the item on the plot legend."));
    QCheckBox* show = row->addBoolTool(legend_->show());
    show->setObjectName(QStringLiteral("legendShow"));
    row->addStretchTool(1);
    // The rows are tied to the legend object held at this moment. If legend_ came to point to
    // another object, the pane would have to be built again to follow it.
    connect(show, &QCheckBox::toggled, legend_, &Legend::setShow);
    follow(legend_, &Legend::showChanged, show, [show, this] { show->setChecked(legend_->show()); });
    // The legend's own rows open under its switch.
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addContentWidget(rows);
    legend_->addControls(rows, true);
    row->setOpen(true);
}

// ---------------------------------------------------------------- GlobalPlotPageProperties

void GlobalPlotPageProperties::addControls(QWidget* parent) {
    // The base class adds its rows first, so the general display settings stand above the print
    // and movie settings.
    GlobalDisplayProperties::addControls(parent);
    AttributeWidget* row = addRow(parent, QStringLiteral("Print Size"),
                                  QStringLiteral("Sets the default print size (in pixels) for printed output.  This "
                                                 "value may be overriden in the \"Print\" dialog as needed."));
    // Sizes under 20 pixels cannot be entered; upwards only the range of int sets a limit.
    QSpinBox* printX = compact(row->addIntTool(printImage_.width(), 20, INT_MAX));
    QSpinBox* printY = compact(row->addIntTool(printImage_.height(), 20, INT_MAX));
    printX->setObjectName(QStringLiteral("printWidth"));
    printY->setObjectName(QStringLiteral("printHeight"));
    row->addStretchTool(1);
    // Width and height are set and announced separately, so editing one leaves the other as it is
    // and no aspect ratio is kept here.
    connect(printX, &QSpinBox::valueChanged, this, &GlobalPlotPageProperties::setPrintImageX);
    connect(printY, &QSpinBox::valueChanged, this, &GlobalPlotPageProperties::setPrintImageY);
    follow(this, &GlobalPlotPageProperties::printImageXChanged, printX, [printX, this] { printX->setValue(printImage_.width()); });
    follow(this, &GlobalPlotPageProperties::printImageYChanged, printY, [printY, this] { printY->setValue(printImage_.height()); });

    row = addRow(parent, QStringLiteral("DXF Warning"),
                 QStringLiteral("Sets on or off display of the warning dialog when exporting plots to DXF files; the "
                                "warning enumerates the areas of potential information loss in the export process."));
    QCheckBox* dxf = row->addBoolTool(dxfWarning_);
    dxf->setObjectName(QStringLiteral("dxfWarning"));
    row->addStretchTool(1);
    connect(dxf, &QCheckBox::toggled, this, &GlobalPlotPageProperties::setDXFWarning);
    follow(this, &GlobalPlotPageProperties::dxfWarningChanged, dxf, [dxf, this] { dxf->setChecked(dxfWarning_); });

    AttributeWidget* movie =
        addRow(parent, QStringLiteral("Movie"),
               QStringLiteral("This contains a group of sub-attributes that can be used to specify bitmap series "
                              "(movie) output, including: capture interval, bitmap format type, bitmap size, and a "
                              "text string to prefix to the file names of bitmaps output to the series."));
    // The heading row has no tool of its own. It holds the four rows below in its content area,
    // and each addSubRow call opens it, so they are visible from the start.
    movie->addStretchTool(1);
    row = addSubRow(movie, QStringLiteral("Interval"),
                    QStringLiteral("Indicates/specifies the number of steps between the generation of bitmap images "
                                   "that comprise a series (movie)"));
    // The least interval is 1, so a step count of zero cannot come from this field.
    QSpinBox* interval = compact(row->addIntTool(movieInterval_, 1, 999999));
    row->addStretchTool(1);
    connect(interval, &QSpinBox::valueChanged, this, &GlobalPlotPageProperties::setMovieInterval);
    follow(this, &GlobalPlotPageProperties::movieIntervalChanged, interval, [interval, this] { interval->setValue(movieInterval_); });

    row = addSubRow(movie, QStringLiteral("Type"),
                    QStringLiteral("Indicates/specifies the bitmap type to generate for the bitmaps that comprise a "
                                   "series (move); the options are bmp, png, ppm, xbm, and xpm"));
    // The index is a position in movieFormats(), so the list and movieFileExtensionIndex() must
    // keep the same order of formats.
    QComboBox* type = row->addListTool(movieFormats(), movieFileExtensionIndex());
    row->addStretchTool(1);
    // A list without a choice (a stored format that cannot be written) keeps the format.
    connect(type, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) setMovieFileExtensionIndex(i);
    });
    follow(this, &GlobalPlotPageProperties::movieFileExtensionIndexChanged, type, [type, this] { type->setCurrentIndex(movieFileExtensionIndex()); });

    row = addSubRow(movie, QStringLiteral("Size"),
                    QStringLiteral("Indicates/specifies the size of the bitmaps, in pixels, that are output to a "
                                   "series (movie)"));
    // Unlike the print size, a movie size of 0 can be entered here, so code that reads
    // movieImageSize_ has to be ready for it.
    QSpinBox* sizeX = compact(row->addIntTool(movieImageSize_.width(), 0, INT_MAX));
    QSpinBox* sizeY = compact(row->addIntTool(movieImageSize_.height(), 0, INT_MAX));
    row->addStretchTool(1);
    connect(sizeX, &QSpinBox::valueChanged, this, &GlobalPlotPageProperties::setMovieImageSizeX);
    connect(sizeY, &QSpinBox::valueChanged, this, &GlobalPlotPageProperties::setMovieImageSizeY);
    follow(this, &GlobalPlotPageProperties::movieImageSizeXChanged, sizeX, [sizeX, this] { sizeX->setValue(movieImageSize_.width()); });
    follow(this, &GlobalPlotPageProperties::movieImageSizeYChanged, sizeY, [sizeY, this] { sizeY->setValue(movieImageSize_.height()); });

    row = addSubRow(movie, QStringLiteral("Prefix"),
                    QStringLiteral("Specifies\\indicates the text to be prefixed to the file names of bitmaps output "
                                   "to a series (movie)"));
    QLineEdit* prefix = row->addTextTool(movieFilePrefix_);
    connect(prefix, &QLineEdit::textEdited, this, &GlobalPlotPageProperties::setMovieFilePrefix);
    follow(this, &GlobalPlotPageProperties::movieFilePrefixChanged, prefix, [prefix, this] {
        // The comparison keeps the cursor in place while the user types, as in the title rows,
        // because every key stores the prefix and brings the change back here.
        if (prefix->text() != movieFilePrefix_) prefix->setText(movieFilePrefix_);
    });
}

// ---------------------------------------------------------------- PlotPage

void PlotPage::addDisplayControls(QWidget* pane) {
    AttributeWidget* row = addRow(pane, QStringLiteral("Name"), QStringLiteral("Specifies\\indicates the item name"));
    QLineEdit* name = row->addTextTool(shortName());
    // The name is the plot file's name: it changes when the edit ends, not on every key.
    connect(name, &QLineEdit::editingFinished, this, [this, name] {
        const QString wanted = name->text().trimmed();
        // A blank name is ignored. editingFinished can also come without any edit, for instance
        // when the field merely loses the focus, so changeShortName may be called with the name
        // the page already has.
        if (!wanted.isEmpty()) changeShortName(wanted);
        // The field is set back to the name the page really has after the attempt. This drops
        // blanks around the typed name, restores the old name after an empty entry, and shows the
        // true name if the change did not take effect.
        if (name->text() != shortName()) name->setText(shortName());
    });
    follow(this, &PlotPage::shortNameChanged, name, [name, this] { name->setText(shortName()); });
    // With base_ set the name can be read but not edited. This is decided once, when the pane is
    // built.
    row->setEnabled(!base_);

    row = addRow(pane, QStringLiteral("Background"), QStringLiteral("Specifies\\indicates the background colour"));
    // The local variable hides the method of the same name from its own declaration onwards, so
    // the call needs this-> here and in the lambda below.
    ColorButton* background = row->addColorTool(this->background());
    row->addStretchTool(1);
    connect(background, &ColorButton::colorChanged, this, &Display::setBackground);
    // The refresh runs on the general contents signal and rereads the colour each time, whatever
    // it was that changed.
    follow(this, &Display::contentsChanged, background, [background, this] { background->setColor(this->background()); });

    // Whether legend rows follow the page's settings depends on the default of the second
    // argument, which is left out here.
    properties_.addControls(pane);
}

// The pane is filled in a fixed order: the legend, the plot items, the cut planes, the clip boxes.
// The lists are walked once, so an item added later has no row until the pane is built again.
void PlotPage::displayLegendAttributes(QWidget* pane) {
    // Without a legend only its own rows are left out; the caption switches of the items still
    // appear.
    if (Legend* l = legend()) l->addControls(pane);
    for (PlotItem* item : plotItems()) {
        // The item's label wins, and its display name stands in when the label is empty. The title
        // is read only once, so a label changed later does not rename a row that is already shown.
        const QString title = item->label().isEmpty() ? item->displayName() : item->label();
        AttributeWidget* row = addRow(pane, title, QStringLiteral("TODO description..."));
        QCheckBox* caption = row->addBoolTool(item->showCaption());
        row->addStretchTool(1);
        connect(caption, &QCheckBox::toggled, item, &PlotItem::setShowCaption);
        // The lambda keeps a plain pointer to the item, which holds because the item is also the
        // signal's sender: when it is deleted, Qt removes the connection and the refresh can no
        // longer run.
        follow(item, &Entity::changed, caption, [caption, item] { caption->setChecked(item->showCaption()); });
        item->addCaptionControls(row);
    }
    // Cut planes are titled by their kind, so two single planes both appear as "Plane", while clip
    // boxes below are titled by their own names.
    for (CutPlaneObject* plane : cutPlanes()) plane->addCaptionControls(pane, plane->getName());
    for (ClipBox* box : clipBoxes()) box->addCaptionControls(pane, box->name());
}

} // namespace didodave
