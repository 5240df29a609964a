/*
 * Builds the pages of the options dialog and loads and stores the console and listing values. A
 * page's constructor reads the current values from whatever owns them (GUI settings, engine, open
 * console, listing pages, mail service, plot globals) into members, and the controls write edits
 * back to those members only. Its apply() then hands them over: as command lines queued for the
 * engine, as direct setter calls, or as keys of the "Terminal" settings group, which console and
 * listing options share. Owners can be absent, so constructors and apply() test for null
 * separately. The small control helpers set a control's value before connecting it, so that
 * building a page is not taken for an edit.
 */
#include "optiontabs.h"

#include "guiinterface.h"
#include "guisettings.h"
#include "plotmodule.h"
#include "printpage.h"
#include "terminalpage.h"
#include "textoutput.h"

#include "gravik005_64/attributewidgetbox.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/interface.h"
#include "pelmar005_64/iprogram.h"
#include "plendor005_64/programaccess.h"
#include "plendor005_64/settingscheck.h"
#include "core/isettings.h"
#include "pelmar005_64/imail.h"
#include "skev/iskev.h"
#include "store/ihistory.h"
#include "store/iparticletrace.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>

namespace didodave {

namespace {

// Names of the settings subgroups, one for each output type. The index is the type number used for
// fonts[], colors[], the console view's font(i) and color(i), and the rows of the type combo box,
// so the order must not change.
const char* const kTypeGroups[4] = {"normal", "notice", "warning", "error"};

// Makes a named check box whose changes go to store. The parent is also the context object of the
// connection, so a callback that captures the page is cut off when the page is destroyed.
QCheckBox* checkBox(const QString& text, bool on, const QString& name, QWidget* parent,
                    const std::function<void(bool)>& store) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    // Set before the connection is made: setChecked() emits toggled when the state changes, which
    // would call store while the page is still being built.
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, parent, store);
    return box;
}

// Makes a named spin box whose changes go to store. A value outside low..high is shown clamped,
// but as nothing is connected yet the caller's member keeps the original: a member of 0 with a
// range from 1 shows 1 and stays 0 until the user changes the field.
QSpinBox* spinBox(int low, int high, int value, const QString& name, QWidget* parent,
                  const std::function<void(int)>& store) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The range has to come before the value. A new spin box accepts 0 to 99, so setting 500 first
    // would leave 99 in it.
    spin->setRange(low, high);
    spin->setValue(value);
    QObject::connect(spin, &QSpinBox::valueChanged, parent, store);
    return spin;
}

// Makes a named line edit that passes its text to store on each change. textChanged also fires
// when the program alters the text, not only when the user types.
QLineEdit* lineEdit(const QString& text, const QString& name, QWidget* parent, const std::function<void(const QString&)>& store) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    QObject::connect(edit, &QLineEdit::textChanged, parent, store);
    return edit;
}

// A text as one quoted word of an engine command line.  Inside quotes the command reader takes
// a backslash as the escape of the character after it: the quote, the backslash itself and the
// line breaks (which would end the line) are escaped, so that every text reaches the engine as
// it was typed.
QString quotedWord(const QString& text) {
    QString word;
    // Room for the text and its two quotes. The word grows beyond that only when something is
    // escaped: the three characters a'b become the six characters 'a\'b'.
    word.reserve(text.size() + 2);
    word += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': word += QStringLiteral("\\\\"); break;
        case '\'': word += QStringLiteral("\\'"); break;
        // A line break becomes two visible characters, a backslash and a letter, so the word stays
        // on one command line.
        case '\n': word += QStringLiteral("\\n"); break;
        case '\r': word += QStringLiteral("\\r"); break;
        default: word += c; break;
        }
    }
    word += QLatin1Char('\'');
    return word;
}

// Paints sample lines of text in given fonts and colours on a background.
class SampleText : public QWidget {
public:
    using Source = std::function<void(QPainter&, int& y)>;
    // The source draws the sample at each repaint and reads the page's values at that moment, so
    // after a change of font or colour the page only needs to call update().
    SampleText(Source source, QWidget* parent) : QWidget(parent), source_(std::move(source)) { setMinimumHeight(90); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The background comes from the Window role of the widget's palette. A page changes the
        // sample's background by giving it a new palette, not through the source.
        painter.fillRect(rect(), palette().window());
        // drawText() with a point takes the baseline, not the top of the text. Starting at 0 would
        // put the first line above the widget, so y starts one line spacing down, and the source
        // advances it after each line it draws.
        int y = painter.fontMetrics().lineSpacing();
        source_(painter, y);
    }

private:
    Source source_;
};

} // namespace

// ---- stored console and listing settings ----

ConsoleOptions ConsoleOptions::load() {
    // The initial values of the fresh object serve as defaults: each is passed to value() as the
    // fallback, so a missing key leaves the field as it was.
    ConsoleOptions o;
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    o.errorDialog = settings.value(QStringLiteral("ErrorDialog"), o.errorDialog).toBool();
    // A stored text that is no colour gives an invalid QColor; the default then stays in place.
    const QColor bg(settings.value(QStringLiteral("background"), o.background.name()).toString());
    if (bg.isValid()) o.background = bg;
    o.wrapMode = settings.value(QStringLiteral("linewrap"), o.wrapMode).toInt();
    // Wrap modes are 0, 1 and 3; the value 2 is not used. A stored 2 or 7 becomes 1, while a text
    // that is no number is read by toInt() as 0 and so means no wrapping.
    if (o.wrapMode != 0 && o.wrapMode != 1 && o.wrapMode != 3) o.wrapMode = 1;
    // The limits passed here, 30 to 300 columns and 5 to 100000 rows, are those of the spin boxes
    // on the console page. Keep both in step, or a stored value could be shown clamped while the
    // page holds another.
    o.wrapColumn = storedInteger(settings, QStringLiteral("linewrapcolumns"), o.wrapColumn, 30, 300);
    o.rows = storedInteger(settings, QStringLiteral("rows"), o.rows, 5, 100000);
    // Default text colours in the order of kTypeGroups; a colour that is missing or unreadable in
    // the settings falls back to the entry of its own type.
    const QColor defaults[4] = {Qt::black, QColor(0, 128, 0), QColor(255, 85, 0), Qt::red};
    for (int i = 0; i < 4; ++i) {
        settings.beginGroup(QString::fromLatin1(kTypeGroups[i]));
        // The default font is completed first, since its text form is the fallback for the stored
        // one. By default notices are italic, warnings and errors bold, and normal text is plain.
        QFont f(QStringLiteral("DejaVu Sans Mono"), 8);
        f.setItalic(i == 1);
        f.setBold(i >= 2);
        f.fromString(settings.value(QStringLiteral("font"), f.toString()).toString());
        o.fonts[i] = f;
        const QColor c(settings.value(QStringLiteral("color"), defaults[i].name()).toString());
        o.colors[i] = c.isValid() ? c : defaults[i];
        // Closes the type's subgroup. Without this the groups would nest, and the second type
        // would be looked up under Terminal/normal/notice instead of Terminal/notice.
        settings.endGroup();
    }
    return o;
}

// Writes the same keys that load() reads, so a change of key or format has to be made in both. The
// console page calls this only when no console is open.
void ConsoleOptions::store() const {
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    settings.setValue(QStringLiteral("ErrorDialog"), errorDialog);
    // name() gives the #rrggbb form, which the QColor constructor in load() reads back; an alpha
    // value is not kept.
    settings.setValue(QStringLiteral("background"), background.name());
    settings.setValue(QStringLiteral("linewrap"), wrapMode);
    settings.setValue(QStringLiteral("linewrapcolumns"), wrapColumn);
    settings.setValue(QStringLiteral("rows"), rows);
    for (int i = 0; i < 4; ++i) {
        settings.beginGroup(QString::fromLatin1(kTypeGroups[i]));
        settings.setValue(QStringLiteral("font"), fonts[i].toString());
        settings.setValue(QStringLiteral("color"), colors[i].name());
        settings.endGroup();
    }
}

ListingOptions ListingOptions::load() {
    ListingOptions o;
    // Set before the settings are read, because the text form of this font is the fallback for a
    // missing "list font" key.
    o.font = QFont(QStringLiteral("DejaVu Sans Mono"), 8);
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    o.moveListing = settings.value(QStringLiteral("move listing"), o.moveListing).toBool();
    // The listing page's field takes 1 to 100 lines.
    o.lineLimit = storedInteger(settings, QStringLiteral("line limit"), o.lineLimit, 1, 100);
    o.font.fromString(settings.value(QStringLiteral("list font"), o.font.toString()).toString());
    const QColor c(settings.value(QStringLiteral("list color"), o.color.name()).toString());
    if (c.isValid()) o.color = c;
    const QColor b(settings.value(QStringLiteral("list back"), o.background.name()).toString());
    if (b.isValid()) o.background = b;
    return o;
}

// Counterpart of load() with the same keys. The group is also used by the console options, so key
// names must stay distinct between the two.
void ListingOptions::store() const {
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    settings.setValue(QStringLiteral("move listing"), moveListing);
    settings.setValue(QStringLiteral("line limit"), lineLimit);
    settings.setValue(QStringLiteral("list font"), font.toString());
    settings.setValue(QStringLiteral("list color"), color.name());
    settings.setValue(QStringLiteral("list back"), background.name());
}

// ---- general ----

GeneralTab::GeneralTab(QWidget* parent, kavoro::IHistoryList* histories, kavoro::IParticleTraceList* traces)
    : OptionsTab(parent) {
    // The step members start from the engine's own values. apply() compares with the engine again,
    // so a step nobody touched sends no command.
    if (histories != nullptr) historyStep_ = int(histories->getNStep());
    if (traces != nullptr) traceStep_ = int(traces->getNStep());
    // Titles and switches come from the GUI's settings, not from the engine. Where the two differ,
    // apply() brings the engine into line with the page even if the user changed nothing here.
    if (GuiSettings::global_ != nullptr) {
        customerTitle1_ = GuiSettings::global_->getCustomerTitle1();
        customerTitle2_ = GuiSettings::global_->getCustomerTitle2();
        switches_ = GuiSettings::global_->switches();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(3);
    auto* titles = new QGridLayout;
    titles->setSpacing(3);
    // The three title fields are connected before their maximum length is set below. If a stored
    // title is too long, the field cuts it and reports the shorter text through textChanged, so
    // the member takes the cut text as well.
    auto* c1 = lineEdit(customerTitle1_, QStringLiteral("customerTitle1"), this, [this](const QString& t) { setCustomerTitle1(t); });
    auto* c2 = lineEdit(customerTitle2_, QStringLiteral("customerTitle2"), this, [this](const QString& t) { setCustomerTitle2(t); });
    auto* job = lineEdit(switches_.jobTitle, QStringLiteral("jobTitle"), this, [this](const QString& t) { setJobTitle(t); });
    // A title is one line of the legend or over the view: the stored ones are held to this too.
    for (QLineEdit* title : {c1, c2, job}) title->setMaxLength(kTitleLength);
    auto* customerLabel = new QLabel(QStringLiteral("&Customer Title: "), this);
    customerLabel->setBuddy(c1);
    auto* jobLabel = new QLabel(QStringLiteral("&Job Title: "), this);
    jobLabel->setBuddy(job);
    customerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    jobLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titles->addWidget(customerLabel, 0, 0);
    titles->addWidget(c1, 0, 1);
    titles->addWidget(c2, 1, 1);
    titles->addWidget(jobLabel, 2, 0);
    titles->addWidget(job, 2, 1);
    layout->addLayout(titles);
    layout->addWidget(checkBox(QStringLiteral("&Notices"), switches_.notices, QStringLiteral("notices"), this,
                               [this](bool b) { setNotice(b); }));
    layout->addWidget(checkBox(QStringLiteral("&Warnings"), switches_.warnings, QStringLiteral("warnings"), this,
                               [this](bool b) { setWarning(b); }));
    layout->addWidget(checkBox(QStringLiteral("C&ase Sensitivity"), switches_.caseSensitivity,
                               QStringLiteral("caseSensitivity"), this, [this](bool b) { setCaseSensitivity(b); }));
    layout->addWidget(checkBox(QStringLiteral("&Echo Input"), switches_.echo, QStringLiteral("echo"), this,
                               [this](bool b) { setEcho(b); }));
    auto* logRow = new QGridLayout;
    logRow->setSpacing(3);
    auto* log = checkBox(QStringLiteral("&Log Output"), switches_.log, QStringLiteral("log"), this,
                         [this](bool b) { setLogFile(b); });
    logFileLabel_ = new QLabel(switches_.logFile, this);
    logFileLabel_->setObjectName(QStringLiteral("logFile"));
    logFileLabel_->setTextFormat(Qt::PlainText);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    // toggled reports only later changes, so the label and the browse button get their first state
    // by hand; the two connections after this keep them in step with the box.
    logFileLabel_->setEnabled(switches_.log);
    browse->setEnabled(switches_.log);
    connect(log, &QCheckBox::toggled, logFileLabel_, &QWidget::setEnabled);
    connect(log, &QCheckBox::toggled, browse, &QWidget::setEnabled);
    connect(browse, &QPushButton::clicked, this, &GeneralTab::changeLogFileName);
    logRow->addWidget(log, 0, 0);
    logRow->addWidget(logFileLabel_, 0, 1);
    logRow->addWidget(browse, 0, 2);
    layout->addLayout(logRow);
    // Adds one labelled spin box row. It captures the layout and the page by value and is used
    // only inside this constructor.
    const auto stepRow = [this, layout](const QString& text, int value, const QString& name,
                                        const std::function<void(int)>& store) {
        auto* row = new QHBoxLayout;
        row->setSpacing(3);
        auto* label = new QLabel(text, this);
        auto* spin = spinBox(1, 10000, value, name, this, store);
        label->setBuddy(spin);
        row->addWidget(label, 0);
        row->addWidget(spin, 1);
        layout->addLayout(row);
    };
    // A step row exists only if its list was passed in; with a null list the page has no field for
    // that step.
    if (histories != nullptr)
        stepRow(QStringLiteral("&History Step Interval: "), historyStep_, QStringLiteral("historyStep"),
                [this](int i) { changeHistoryNStep(i); });
    if (traces != nullptr)
        stepRow(QStringLiteral("&Trace Step Interval: "), traceStep_, QStringLiteral("traceStep"),
                [this](int i) { changeTraceNStep(i); });
    layout->addStretch(1);
    // Runs last because findChildren() sees only the widgets that exist now. A control created
    // after this loop would not be registered with GuiInterface.
    for (QWidget* control : findChildren<QWidget*>()) GuiInterface::disableWhileProcessing(control);
}

// Lets the user pick the log file and keeps the choice in the page until apply(). An empty answer
// means that no file was chosen, and the old name stays.
void GeneralTab::changeLogFileName() {
    const QString file = DialogService::instance().openFileName(this, QStringLiteral("SelectLog File"), QString(),
                                                                QStringLiteral("Log Files (*.log)"));
    if (file.isEmpty()) return;
    // Held relative to the working directory: with /work/run as the current directory,
    // /work/logs/a.log becomes ../logs/a.log. apply() turns it into a full path again for its
    // comparison.
    switches_.logFile = QDir::current().relativeFilePath(file);
    logFileLabel_->setText(switches_.logFile);
}

// Works in two stages: the values go to the GUI settings and are stored, then the engine gets
// commands for what differs. The first stage also takes place when there is no program to talk to.
void GeneralTab::apply() {
    if (GuiSettings* settings = GuiSettings::global_) {
        settings->setCustomerTitle1(customerTitle1_);
        settings->setCustomerTitle2(customerTitle2_);
        settings->setSwitches(switches_);
        settings->store();
    }
    // The engine's lists are read under the dialog's claim; the commands are queued for the
    // engine, whose answer shows in the console.
    ProgramAccess* access = ProgramAccess::instance();
    const kavoro::IProgram* program = access != nullptr ? access->program() : nullptr;
    // Without a program there is nothing to compare with, and without a GUI interface no command
    // is pushed.
    if (program == nullptr || GuiInterface::instance() == nullptr) return;
    // Only what differs from the engine's own settings is sent, in this order.
    if (const auto* engine = program->find<kavoro::ISettings>()) {
        const auto onOff = [](bool b) { return b ? QStringLiteral("on") : QStringLiteral("off"); };
        // Titles are free text and so pass through quotedWord(): the title Pump's test is sent as
        // set cust1 'Pump\'s test'. An emptied title is sent as a pair of quotes with nothing
        // between them.
        if (customerTitle1_ != engine->getCustomerTitle1())
            Interface::pushCommand(QStringLiteral("set cust1 ") + quotedWord(customerTitle1_));
        if (customerTitle2_ != engine->getCustomerTitle2())
            Interface::pushCommand(QStringLiteral("set cust2 ") + quotedWord(customerTitle2_));
        if (switches_.jobTitle != engine->getJobTitle())
            Interface::pushCommand(QStringLiteral("title ") + quotedWord(switches_.jobTitle));
        if (switches_.caseSensitivity != engine->getCaseSensitivity())
            Interface::pushCommand(QStringLiteral("set case_sensitivity %1").arg(onOff(switches_.caseSensitivity)));
        if (switches_.log != engine->getLog())
            Interface::pushCommand(QStringLiteral("set log %1").arg(onOff(switches_.log)));
        // The engine keeps the file it opened by its full path: the page's name is compared in
        // that form, so that an unchanged file is not sent again on every apply.
        if (QDir::current().absoluteFilePath(switches_.logFile) !=
            QDir::current().absoluteFilePath(engine->getLogFileName()))
            Interface::pushCommand(QStringLiteral("set logfile ") +
                                   quotedWord(QDir::current().relativeFilePath(switches_.logFile)));
        if (switches_.echo != engine->getEcho())
            Interface::pushCommand(QStringLiteral("set echo %1").arg(onOff(switches_.echo)));
    }
    // find() gives null when the program has no such list; the init-statement lets the null test
    // and the comparison share one condition.
    if (const auto* histories = program->find<kavoro::IHistoryList>();
        histories != nullptr && historyStep_ != int(histories->getNStep()))
        Interface::pushCommand(QStringLiteral("set hist_rep %1").arg(historyStep_));
    if (const auto* traces = program->find<kavoro::IParticleTraceList>();
        traces != nullptr && traceStep_ != int(traces->getNStep()))
        Interface::pushCommand(QStringLiteral("set trace_rep %1").arg(traceStep_));
}

// ---- console ----

TerminalTab::TerminalTab(QWidget* parent) : OptionsTab(parent), options_(ConsoleOptions::load()) {
    // An open console is the source of the values; without one the stored ones are.
    if (TerminalPage* console = TerminalPage::instance()) {
        // Each field that load() filled is replaced here by the console's live value, so edits
        // start from what the user sees, not from what was last stored.
        const TextOutput* view = console->textView();
        options_.errorDialog = console->errorDialog();
        for (int i = 0; i < 4; ++i) {
            options_.colors[i] = view->color(i);
            options_.fonts[i] = view->font(i);
        }
        options_.background = view->background();
        options_.rows = view->rows();
        options_.wrapMode = view->lineWrapMode();
        options_.wrapColumn = view->lineWrapColumn();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    // In a vertical layout a strut sets a minimum width, here twelve times the widest character of
    // the page's font.
    layout->addStrut(12 * fontMetrics().maxWidth());
    auto* rowsRow = new QHBoxLayout;
    auto* rowsLabel = new QLabel(QStringLiteral("&Rows:"), this);
    auto* rows = spinBox(5, 100000, options_.rows, QStringLiteral("rows"), this, [this](int v) { setRows(v); });
    rowsLabel->setBuddy(rows);
    rowsRow->addWidget(rowsLabel);
    rowsRow->addWidget(rows);
    rowsRow->addStretch(1);
    layout->addLayout(rowsRow);

    auto* wrapRow = new QHBoxLayout;
    auto* wrap = new QComboBox(this);
    wrap->setObjectName(QStringLiteral("lineWrap"));
    wrap->addItems({QStringLiteral("No Wrap"), QStringLiteral("Wrap"), QStringLiteral("Fixed Column Width")});
    // The combo box is filled and positioned before it is connected further down. Adding the first
    // item selects row 0, and with setLineWrap() already connected that would overwrite the stored
    // mode with 0.
    wrap->setCurrentIndex(lineWrapIndex());
    column_ = spinBox(30, 300, options_.wrapColumn, QStringLiteral("wrapColumn"), this, [this](int v) { setLineWrapCol(v); });
    // The column count has a meaning only for the fixed column mode, 3. setLineWrap() keeps this
    // state up to date afterwards.
    column_->setEnabled(options_.wrapMode == 3);
    connect(wrap, &QComboBox::currentIndexChanged, this, &TerminalTab::setLineWrap);
    wrapRow->addWidget(wrap);
    wrapRow->addWidget(column_);
    wrapRow->addStretch(1);
    layout->addLayout(wrapRow);
    layout->addWidget(checkBox(QStringLiteral("Raise Dialog on Error"), options_.errorDialog,
                               QStringLiteral("errorDialog"), this, [this](bool b) { setErrorDialog(b); }));

    auto* bgRow = new QHBoxLayout;
    auto* bgLabel = new QLabel(QStringLiteral("&Background"), this);
    auto* bg = new ColorButton(options_.background, this);
    bg->setObjectName(QStringLiteral("background"));
    bgLabel->setBuddy(bg);
    connect(bg, &ColorButton::colorChanged, this, &TerminalTab::setBackground);
    bgRow->addWidget(bgLabel);
    bgRow->addWidget(bg);
    bgRow->addStretch(1);
    layout->addLayout(bgRow);

    auto* typeRow = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Output Type: "), this);
    auto* type = new QComboBox(this);
    type->setObjectName(QStringLiteral("outputType"));
    // Row order is the type index that selectType() receives, so it must match kTypeGroups: row 1,
    // shown as Information, edits the type stored under "notice".
    type->addItems({QStringLiteral("Normal"), QStringLiteral("Information"), QStringLiteral("Warning"), QStringLiteral("Error")});
    typeLabel->setBuddy(type);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(type);
    typeRow->addStretch(1);
    layout->addLayout(typeRow);

    auto* fontRow = new QHBoxLayout;
    fontLabel_ = new QLabel(QStringLiteral("Normal &Font:"), this);
    auto* fontButton = new QPushButton(QStringLiteral("&Font"), this);
    fontLabel_->setBuddy(fontButton);
    // Starts with the colour of type 0, the row a freshly filled combo box shows.
    textColor_ = new ColorButton(options_.colors[0], this);
    textColor_->setObjectName(QStringLiteral("textColor"));
    connect(fontButton, &QPushButton::clicked, this, &TerminalTab::selectFont);
    connect(textColor_, &ColorButton::colorChanged, this, &TerminalTab::setColor);
    // Connected only now, as selectType() uses fontLabel_ and textColor_. Had it been connected
    // when the combo box was filled, the selection of the first row would have called it before
    // either was created.
    connect(type, &QComboBox::currentIndexChanged, this, &TerminalTab::selectType);
    fontRow->addWidget(fontLabel_);
    fontRow->addWidget(fontButton);
    fontRow->addWidget(textColor_);
    fontRow->addStretch(1);
    layout->addLayout(fontRow);

    layout->addWidget(new QLabel(QStringLiteral("Sample Output:"), this));
    preview_ = new SampleText(
        [this](QPainter& painter, int& y) {
            // The left margin is measured before the loop changes the painter's font, so the four
            // lines start at the same x whatever fonts they use.
            const int x = painter.fontMetrics().horizontalAdvance(QLatin1Char('W'));
            static const char* const texts[4] = {"Normal Text", "Information Text", "Warning Text", "Error Text"};
            for (int i = 0; i < 4; ++i) {
                painter.setFont(options_.fonts[i]);
                painter.setPen(options_.colors[i]);
                painter.drawText(QPointF(x, y), QString::fromLatin1(texts[i]));
                // Advances by the spacing of the font just drawn, since each type can have its own
                // size.
                y += QFontMetrics(options_.fonts[i]).lineSpacing();
            }
        },
        this);
    // SampleText fills its whole area itself in paintEvent(), so Qt need not do it beforehand.
    preview_->setAutoFillBackground(false);
    QPalette palette = preview_->palette();
    palette.setColor(QPalette::Window, options_.background);
    preview_->setPalette(palette);
    layout->addWidget(preview_, 1);
}

// Edits the font of the type currently chosen in the combo box. When the dialog is cancelled ok is
// false and the font stays.
void TerminalTab::selectFont() {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, options_.fonts[type_], this);
    if (ok) options_.fonts[type_] = f;
    preview_->update();
}

// Receives the colour button's signal and stores the colour under the current type_. The button is
// shared by the four types, hence the signal blocking in selectType().
void TerminalTab::setColor(const QColor& color) {
    options_.colors[type_] = color;
    preview_->update();
}

void TerminalTab::setBackground(const QColor& color) {
    options_.background = color;
    QPalette palette = preview_->palette();
    palette.setColor(QPalette::Window, color);
    preview_->setPalette(palette);
    preview_->update();
}

// Switches the font button and the colour button over to another output type. Later edits go to
// the type held in type_.
void TerminalTab::selectType(int i) {
    static const char* const labels[4] = {"Normal &Font: ", "Information &Font: ", "Warning &Font: ", "Error &Font: "};
    // A combo box reports -1 when nothing is selected; the test keeps such a value away from the
    // four-element arrays.
    if (i < 0 || i > 3) return;
    fontLabel_->setText(QString::fromLatin1(labels[i]));
    type_ = i;
    // Showing the type's colour must not store it as an edit of the type.
    const QSignalBlocker block(textColor_);
    textColor_->setColor(options_.colors[i]);
}

// Translates the stored wrap mode into a combo box row: 0 to 0, 1 to 1 and 3 to 2. It is the
// inverse of setLineWrap(), and the two must be changed together.
int TerminalTab::lineWrapIndex() {
    switch (options_.wrapMode) {
    case 1:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

// Despite the parameter's name this receives the combo box row, not the mode. Row 2, Fixed Column
// Width, is kept as mode 3; rows 0 and 1 equal their modes.
void TerminalTab::setLineWrap(int wrapMode) {
    if (wrapMode < 0 || wrapMode > 2) return;
    options_.wrapMode = wrapMode == 2 ? 3 : wrapMode;
    column_->setEnabled(wrapMode == 2);
}

// Looks the console up anew, because it may have been opened or closed since the page was built.
// With no console the values go straight to the settings.
void TerminalTab::apply() {
    TerminalPage* console = TerminalPage::instance();
    if (console == nullptr) {
        options_.store();
        return;
    }
    // Only what differs from the console is handed over; the console keeps and stores it.
    TextOutput* view = console->textView();
    // Unlike the look of the view, this flag is passed on each time without a comparison.
    console->setErrorDialog(options_.errorDialog);
    for (int i = 0; i < 4; ++i)
        if (options_.fonts[i] != view->font(i)) view->setFont(options_.fonts[i], i);
    for (int i = 0; i < 4; ++i)
        if (options_.colors[i] != view->color(i)) view->setColor(options_.colors[i], i);
    if (options_.rows != view->rows()) view->setRows(options_.rows);
    if (options_.background != view->background()) view->setBackground(options_.background);
    // Mode and column are passed in one call, so a change of either hands over both.
    if (options_.wrapMode != view->lineWrapMode() || options_.wrapColumn != view->lineWrapColumn())
        view->setLineWrap(options_.wrapMode, options_.wrapColumn);
    view->viewport()->update();
}

// ---- scripting interpreter ----

namespace {
// The interpreter's switches in the page's order: case sensitivity during definition (mode 1),
// safe conversion, automatic creation, integers as indices.
std::array<bool, 4> skevSwitches(const kavoro::ISkev& skev) {
    // Only mode 1 counts as on. If the interpreter is in another mode the box is clear, and
    // leaving it clear sends nothing, since apply() compares through this same function.
    return {skev.caseSensitivity() == 1, skev.safeConversion(), skev.autoCreate(), skev.intToIndex()};
}
} // namespace

// Values, texts, object names, setters and the commands in apply() are parallel lists in the order
// of skevSwitches(). A new switch has to be added at the same position in each of them.
SkevTab::SkevTab(QWidget* parent, const kavoro::ISkev* skev) : OptionsTab(parent), values_{} {
    // Without an interpreter the page stays empty, with no layout and no controls.
    if (skev == nullptr) return;
    const std::array<bool, 4> current = skevSwitches(*skev);
    std::copy(current.begin(), current.end(), values_);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    static const char* const texts[4] = {"&Case sensitivity during definition",
                                         "&Safe conversion in command interpreter (@ required)",
                                         "&Automatic creation of global symbols", "Allow conversion of &integers to indices"};
    static const char* const names[4] = {"skevCaseSensitivity", "skevSafeConversion", "skevAutoCreate", "skevIntConversion"};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(texts[i]), this);
        box->setObjectName(QString::fromLatin1(names[i]));
        box->setChecked(values_[i]);
        GuiInterface::disableWhileProcessing(box);
        static void (SkevTab::*const setters[4])(bool) = {&SkevTab::setCaseSensitivity, &SkevTab::setSafeConversion,
                                                          &SkevTab::setAutoCreate, &SkevTab::setIntConversion};
        // clicked comes only from the user's action, unlike toggled, and carries the new state of
        // the box.
        connect(box, &QCheckBox::clicked, this, setters[i]);
        layout->addWidget(box);
    }
    layout->addStretch(1);
}

void SkevTab::apply() {
    // Only the switches that differ from the interpreter's are sent, in the page's order; the
    // interpreter answers through the console.
    ProgramAccess* access = ProgramAccess::instance();
    const kavoro::IProgram* program = access != nullptr ? access->program() : nullptr;
    if (program == nullptr) return;
    // The interpreter is looked up again instead of keeping the constructor's pointer, so the
    // comparison uses its present state.
    const auto* skev = program->find<kavoro::ISkev>();
    if (skev == nullptr || GuiInterface::instance() == nullptr) return;
    // The %1 takes on or off. If only safe conversion was switched off, the loop sends the single
    // line "set skev safe_conversion off".
    static const char* const commands[4] = {"set skev case_sensitivity %1", "set skev safe_conversion %1",
                                            "set skev autocreate %1", "set skev int_convert %1"};
    const std::array<bool, 4> current = skevSwitches(*skev);
    for (int i = 0; i < 4; ++i)
        if (values_[i] != current[std::size_t(i)])
            Interface::pushCommand(QString::fromLatin1(commands[i])
                                       .arg(values_[i] ? QStringLiteral("on") : QStringLiteral("off")));
}

// ---- listings ----

ListTab::ListTab(QWidget* parent) : OptionsTab(parent), options_(ListingOptions::load()) {
    // The listing look is the listing pages' own.
    options_.font = PrintPage::listFont();
    // These three lines replace the look that ListingOptions::load() read; of the loaded values
    // only the moving flag and the line minimum remain in use.
    options_.color = PrintPage::listColor();
    options_.background = PrintPage::listBackground();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    auto* pagination = new QCheckBox(QStringLiteral("&Pagination"), this);
    pagination->setObjectName(QStringLiteral("pagination"));
    pagination->setChecked(pagination_);
    auto* move = new QCheckBox(QStringLiteral("&Move lists to separate window"), this);
    move->setObjectName(QStringLiteral("moveListing"));
    move->setChecked(options_.moveListing);
    // Moving lists can be chosen only while pagination is on; a connection below repeats this rule
    // on each click.
    move->setEnabled(pagination_);
    lineMinimumLabel_ = new QLabel(QStringLiteral("Move list &line minimum: "), this);
    lineMinimum_ = new QSpinBox(this);
    lineMinimum_->setObjectName(QStringLiteral("lineLimit"));
    // The same limits, 1 to 100, with which ListingOptions::load() reads the stored value.
    lineMinimum_->setRange(1, 100);
    lineMinimum_->setValue(options_.lineLimit);
    lineMinimumLabel_->setBuddy(lineMinimum_);
    auto* font = new QPushButton(QStringLiteral("Change &Font"), this);
    font->setObjectName(QStringLiteral("listFont"));
    auto* colorLabel = new QLabel(QStringLiteral("&Text Color:"), this);
    auto* color = new ColorButton(options_.color, this);
    color->setObjectName(QStringLiteral("listColor"));
    colorLabel->setBuddy(color);
    auto* backLabel = new QLabel(QStringLiteral("&Background Color:"), this);
    auto* back = new ColorButton(options_.background, this);
    back->setObjectName(QStringLiteral("listBackground"));
    backLabel->setBuddy(back);
    // Draws four lines in the one listing font. It reads options_ at each repaint, so the setters
    // only change the value and ask for an update.
    preview_ = new SampleText(
        [this](QPainter& painter, int& y) {
            const int x = painter.fontMetrics().horizontalAdvance(QLatin1Char('W'));
            painter.setFont(options_.font);
            painter.setPen(options_.color);
            for (const char* line : {"This is a sample", "---- -- - ------", "XXXX XX X XXXXXX", "xxxx xx x xxxxxx"}) {
                painter.drawText(QPointF(x, y), QString::fromLatin1(line));
                y += QFontMetrics(options_.font).lineSpacing();
            }
        },
        this);
    QPalette palette = preview_->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(options_.background));
    preview_->setPalette(palette);

    layout->addWidget(pagination);
    layout->addWidget(move);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(lineMinimumLabel_);
    limitRow->addWidget(lineMinimum_);
    limitRow->addStretch(1);
    layout->addLayout(limitRow);
    layout->addWidget(font);
    auto* looks = new QHBoxLayout;
    looks->addWidget(colorLabel);
    looks->addWidget(color);
    looks->addStretch(1);
    looks->addWidget(backLabel);
    looks->addWidget(back);
    layout->addLayout(looks);
    layout->addWidget(preview_, 1);

    // Only the user's clicks reach the two flags.
    connect(pagination, &QCheckBox::clicked, this, &ListTab::setPagination);
    connect(pagination, &QCheckBox::clicked, move, &QWidget::setEnabled);
    connect(move, &QCheckBox::clicked, this, &ListTab::setMoveLists);
    // Connected after the stored value was set above, so filling in the field does not call
    // setLineTolerance().
    connect(lineMinimum_, &QSpinBox::valueChanged, this, &ListTab::setLineTolerance);
    // The empty qOverload picks the setFont() without arguments, which opens the font dialog;
    // QWidget has a setFont() of its own that takes a font. The checked argument of clicked is
    // dropped.
    connect(font, &QPushButton::clicked, this, qOverload<>(&ListTab::setFont));
    connect(color, &ColorButton::colorChanged, this, &ListTab::setColor);
    connect(back, &ColorButton::colorChanged, this, &ListTab::setBackground);
    // The connections report only later clicks, so the first enabled state of the line minimum is
    // worked out here.
    updateEnabled();
}

// The line minimum matters only if lists are paginated and moved, so both flags must be on.
// Turning pagination off greys the field but leaves moveListing as it was, and turning it on again
// restores the former state.
void ListTab::updateEnabled() {
    const bool on = pagination_ && options_.moveListing;
    lineMinimumLabel_->setEnabled(on);
    lineMinimum_->setEnabled(on);
}

void ListTab::setPagination(bool b) {
    pagination_ = b;
    updateEnabled();
}

void ListTab::setMoveLists(bool b) {
    options_.moveListing = b;
    updateEnabled();
}

// Asks for a new listing font; on cancel the page is left as it is and no repaint is requested.
void ListTab::setFont() {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, options_.font, this, QStringLiteral("Listing Pane Font"));
    if (!ok) return;
    options_.font = f;
    preview_->update();
}

void ListTab::setColor(const QColor& color) {
    options_.color = color;
    preview_->update();
}

// The colour is held twice, in options_ for apply() and in the sample's palette for painting, and
// both have to be set.
void ListTab::setBackground(const QColor& back) {
    options_.background = back;
    QPalette palette = preview_->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(back));
    preview_->setPalette(palette);
    preview_->update();
}

// Hands the values over without comparing them first. The keys written here are the ones
// ListingOptions::load() reads.
void ListTab::apply() {
    // Moving and the line minimum are read by the console's text channel; the look goes
    // through the listing pages, which store it.
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    settings.setValue(QStringLiteral("move listing"), options_.moveListing);
    settings.setValue(QStringLiteral("line limit"), options_.lineLimit);
    PrintPage::setListFont(options_.font);
    PrintPage::setListColor(options_.color);
    PrintPage::setListBackground(options_.background);
}

// ---- e-mail ----

namespace {
// The mail service of the program the options dialog claimed, or null.
kavoro::IMail* programMail(const kavoro::IProgram* program) {
    // A program given by the caller takes precedence; the one from ProgramAccess is only the
    // fallback. The constructor and apply() both come through here, so they look in the same
    // order.
    if (program == nullptr) {
        ProgramAccess* access = ProgramAccess::instance();
        program = access != nullptr ? access->program() : nullptr;
    }
    return program != nullptr ? program->find<kavoro::IMail>() : nullptr;
}
} // namespace

MailTab::MailTab(QWidget* parent, kavoro::IProgram* program) : OptionsTab(parent), program_(program) {
    if (const kavoro::IMail* mail = programMail(program)) {
        host_ = mail->smtpServerAddress();
        domain_ = mail->domainName();
        account_ = mail->mailFrom();
        // Only the fact that a password exists is kept. It decides the field's hint text and
        // whether the forget box can be used.
        hasPassword_ = !mail->mailPassword().isEmpty();
    }
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    grid->setHorizontalSpacing(1);
    layout->addLayout(grid);
    layout->addStretch(1);
    // Places a right-aligned label in column 0 and its field in column 1. The buddy makes the
    // label's mnemonic move the focus to the field.
    const auto row = [this, grid](int r, const QString& text, QLineEdit* edit) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setWordWrap(true);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
    };
    row(0, QStringLiteral("&SMTP Host address (e.g. 192.168.0.25): "),
        lineEdit(host_, QStringLiteral("smtpHost"), this, [this](const QString& t) { setSmtpServerAddress(t); }));
    row(1, QStringLiteral("&Domain (e.g. example.com):"),
        lineEdit(domain_, QStringLiteral("domain"), this, [this](const QString& t) { setDomainName(t); }));
    row(2, QStringLiteral("&Account Name (e.g. fracture@example.com): "),
        lineEdit(account_, QStringLiteral("account"), this, [this](const QString& t) { setMailFrom(t); }));
    // The password never comes back into the form: the field starts empty and a new entry
    // replaces the one given earlier in this run; what is typed shows only as bullets.
    auto* password = lineEdit(QString(), QStringLiteral("password"), this, [this](const QString& t) { setMailPassword(t); });
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(hasPassword_ ? QStringLiteral("(given; type to replace)")
                                              : QStringLiteral("(none; asked for when needed)"));
    row(3, QStringLiteral("&Password: "), password);
    auto* forget = checkBox(QStringLiteral("&Forget the password"), false, QStringLiteral("forgetPassword"), this,
                            [this](bool b) { forget_ = b; });
    // There is nothing to forget when no password was given, so the box is disabled then.
    forget->setEnabled(hasPassword_);
    grid->addWidget(forget, 4, 1);
    auto* note = new QLabel(QStringLiteral("The password is kept only while the program runs; it is never "
                                           "written to the settings."),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, 5, 0, 1, 2);
}

// Finds the mail service again rather than keeping a pointer from the constructor. If there is
// none, the entries are not handed over.
void MailTab::apply() {
    kavoro::IMail* mail = programMail(program_);
    if (mail == nullptr) return;
    // The three texts are set as they stand, so clearing a field on the page clears the value in
    // the service.
    mail->setSmtpServerAddress(host_);
    mail->setDomainName(domain_);
    mail->setMailFrom(account_);
    // A newly typed password wins over the forget box: with both present the new one is set. With
    // neither, the password given earlier stays untouched.
    if (!newPassword_.isEmpty()) mail->setMailPassword(newPassword_);
    else if (forget_) mail->setMailPassword(QString());
}

// ---- start-up ----


// ---- display ----

DisplayOptionsTab::DisplayOptionsTab(QWidget* parent)
    : OptionsTab(parent), pageCopy_(new PlotPageProperties(this, false)), globalCopy_(new GlobalPlotPageProperties(this, true)) {
    // Without a global object the copy keeps the values it was constructed with. The copies are
    // children of the page and are deleted with it.
    if (PlotPageProperties::global_ != nullptr) pageCopy_->copy(*PlotPageProperties::global_);
    if (GlobalPlotPageProperties::global_ != nullptr) globalCopy_->copy(*GlobalPlotPageProperties::global_);
    // The same rows as the control panel's display and global settings, editing the copies.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(QStringLiteral("Display Settings"), this));
    auto* display = new AttributeWidgetContainer(this);
    display->setObjectName(QStringLiteral("displaySettings"));
    // The rows are bound to the copy, so editing them does not touch the global plot properties
    // until apply().
    pageCopy_->addControls(display->box()->content(), true);
    // The stretch factors 3 and 2 give the display settings three fifths of the spare height and
    // the global settings two fifths.
    layout->addWidget(display, 3);
    layout->addWidget(new QLabel(QStringLiteral("Global Settings"), this));
    auto* global = new AttributeWidgetContainer(this);
    global->setObjectName(QStringLiteral("globalSettings"));
    globalCopy_->addControls(global->box()->content());
    layout->addWidget(global, 2);
}

// The reverse of the copying in the constructor: each copy is written back as a whole, after its
// global object has been tested again.
void DisplayOptionsTab::apply() {
    if (PlotPageProperties::global_ != nullptr) PlotPageProperties::global_->copy(*pageCopy_);
    if (GlobalPlotPageProperties::global_ != nullptr) GlobalPlotPageProperties::global_->copy(*globalCopy_);
}

// ---- movie ----

MovieData::MovieData(PlotPage* page, QObject* parent) : QObject(parent), page_(page) {
    // A record without a page keeps the initial values of its members, and apply() does nothing
    // for it.
    if (page == nullptr) return;
    on_ = page->properties().movieActive();
    index_ = page->properties().nextMovieIndex();
    name_ = page->shortName();
}

// Adds the page's three controls to the grid. They belong to the parent widget, while their edits
// are collected in this record.
void MovieData::addRow(QWidget* parent, QGridLayout* grid, int row) {
    // The plot pages start at grid row 2, below the column headings in row 1. Row 2 thus gives n =
    // 0 and the object names movieOn0, movieName0 and movieIndex0.
    const int n = row - 2;
    auto* on = new QCheckBox(parent);
    on->setObjectName(QStringLiteral("movieOn%1").arg(n));
    on->setChecked(on_);
    connect(on, &QCheckBox::toggled, this, &MovieData::setOn);
    // The name is the page's file name, under which its frames are written too; the Base page
    // has no file of its own and keeps its name.
    auto* name = new QLineEdit(name_, parent);
    name->setObjectName(QStringLiteral("movieName%1").arg(n));
    name->setReadOnly(page_ != nullptr && page_->isBase());
    connect(name, &QLineEdit::textChanged, this, &MovieData::setName);
    auto* index = new QSpinBox(parent);
    index->setObjectName(QStringLiteral("movieIndex%1").arg(n));
    index->setRange(0, 9999);
    index->setValue(index_);
    connect(index, &QSpinBox::valueChanged, this, &MovieData::setIndex);
    grid->addWidget(on, row, 0);
    grid->addWidget(name, row, 1);
    grid->addWidget(index, row, 2);
}

// Carries the record's three values over to its plot page, the name first.
void MovieData::apply() {
    if (page_ == nullptr) return;  // closed while the dialog was open
    // The Base page ignores the name; a name no plot file can take leaves the page as it is.
    page_->changeShortName(name_);
    // The movie flag and the index are set whether or not the new name was taken.
    page_->properties().setMovieActive(on_);
    page_->properties().setNextMovieIndex(index_);
}

// Builds the common movie settings and, below them, one row for each plot page that exists now.
// Pages opened later get no row in this dialog.
MovieOptionsTab::MovieOptionsTab(QWidget* parent) : OptionsTab(parent) {
    GlobalPlotPageProperties* g = GlobalPlotPageProperties::global_;
    if (g == nullptr) return;
    interval_ = g->movieInterval();
    extensionIndex_ = g->movieFileExtensionIndex();
    sizeX_ = g->movieImageSize().width();
    sizeY_ = g->movieImageSize().height();
    prefix_ = g->movieFilePrefix();
    // The values as the page found them. apply() compares with these, not with the global object,
    // to tell which ones were edited here.
    shownInterval_ = interval_;
    shownExtensionIndex_ = extensionIndex_;
    shownSizeX_ = sizeX_;
    shownSizeY_ = sizeY_;
    shownPrefix_ = prefix_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    const auto row = [this, grid](int r, const QString& label, QWidget* control) {
        auto* l = new QLabel(label, this);
        l->setBuddy(control);
        grid->addWidget(l, r, 0);
        grid->addWidget(control, r, 1);
    };
    // A stored interval below 1 is shown as 1, but interval_ keeps the stored number and still
    // equals shownInterval_, so merely opening the page and applying does not rewrite it.
    row(0, QStringLiteral("&Movie Interval: "),
        spinBox(1, INT_MAX, interval_, QStringLiteral("movieInterval"), this, [this](int v) { interval_ = v; }));
    auto* type = new QComboBox(this);
    type->setObjectName(QStringLiteral("movieType"));
    type->addItems(GlobalPlotPageProperties::movieFormats());
    // Filling the box selects row 0, so the connection has to follow: made earlier, it would
    // overwrite extensionIndex_ before this line reads it. An index outside the list leaves
    // nothing selected, yet the member keeps it for the check in apply().
    type->setCurrentIndex(extensionIndex_);
    connect(type, &QComboBox::currentIndexChanged, this, [this](int i) { extensionIndex_ = i; });
    row(1, QStringLiteral("&Bitmap Type: "), type);
    row(2, QStringLiteral("Image Size &X: "), spinBox(1, INT_MAX, sizeX_, QStringLiteral("movieSizeX"), this, [this](int v) { sizeX_ = v; }));
    row(3, QStringLiteral("Image Size &Y: "), spinBox(1, INT_MAX, sizeY_, QStringLiteral("movieSizeY"), this, [this](int v) { sizeY_ = v; }));
    row(4, QStringLiteral("Prefix: "), lineEdit(prefix_, QStringLiteral("moviePrefix"), this, [this](const QString& t) { prefix_ = t; }));
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Displays:"), this));
    auto* pages = new QGridLayout;
    // The headings stand in row 1, and addRow() relies on this when it derives its numbers from
    // the row.
    pages->addWidget(new QLabel(QStringLiteral("On"), this), 1, 0);
    pages->addWidget(new QLabel(QStringLiteral("Name"), this), 1, 1);
    pages->addWidget(new QLabel(QStringLiteral("Index"), this), 1, 2);
    for (int n = 0; n < PlotModule::plotPageCount(); ++n) {
        PlotPage* page = PlotModule::plotPageAt(n);
        if (page == nullptr) break;
        // The record is a child of this page and so lives as long as the controls connected to it;
        // records_ is only the list that apply() walks.
        records_.append(new MovieData(page, this));
        records_.last()->addRow(this, pages, n + 2);
    }
    layout->addLayout(pages);
    layout->addStretch(1);
}

// Writes the common settings one by one where they were edited, then lets each page's record apply
// itself.
void MovieOptionsTab::apply() {
    GlobalPlotPageProperties* g = GlobalPlotPageProperties::global_;
    if (g == nullptr) return;
    // Only what was changed here is written (see the header); a stored format that cannot be
    // written becomes the first one that can.
    const QStringList formats = GlobalPlotPageProperties::movieFormats();
    // An index is usable only from 0 up to one less than the number of formats. With three formats
    // 2 is accepted, while -1 and 3 are not.
    const bool validFormat = extensionIndex_ >= 0 && extensionIndex_ < formats.size();
    if (interval_ != shownInterval_) g->setMovieInterval(interval_);
    // The replacement happens even if the user did not touch the format. first() needs a list with
    // at least one format.
    if (!validFormat) g->setMovieFileExtension(formats.first());
    else if (extensionIndex_ != shownExtensionIndex_) g->setMovieFileExtension(formats[extensionIndex_]);
    // Width and height form one value in the global object, so changing either writes both.
    if (sizeX_ != shownSizeX_ || sizeY_ != shownSizeY_) g->setMovieImageSize(QSize(sizeX_, sizeY_));
    if (prefix_ != shownPrefix_) g->setMovieFilePrefix(prefix_);
    for (MovieData* record : records_) record->apply();
}

} // namespace didodave
