#pragma once
// The option pages of the options dialog.  Each page reads its values when it is built, keeps
// the user's edits in members of its own and writes them only in apply:
//   General   - customer titles, job title and the engine switches (the GUI settings);
//   Console   - the console's fonts, colours, rows, line wrap and error dialog (group "Terminal");
//   Skev      - the scripting interpreter's switches, sent to the engine as "set skev" commands;
//   Listings  - where long lists go and how they look (group "Terminal");
//   Email     - the mail service's host, domain and account (group "Mail") and the password,
//               which is held for the program run only, never stored and never shown;
//   Display   - the default page properties with their legend, and the global page properties;
//   Movie     - movie interval, image format, size and prefix, and each page's recording,
//               name and next frame number.

#include "guisettings.h"
#include "iconresources.h"
#include "optionsdialog.h"
#include "plotpageproperties.h"

#include "plendor005_64/attributewidget.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QVector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace kavoro {
class IHistoryList;
class IProgram;
class ISkev;
class IParticleTraceList;
}

namespace didodave {

class PlotPage;

// What the console keeps in settings group "Terminal": the four text types (normal,
// information, warning, error) with font and colour, the background, the wrap mode (0 none,
// 1 at the width, 3 at a column) and column, the rows kept and the error dialog switch.
struct ConsoleOptions {
    QFont fonts[4];
    QColor colors[4];
    QColor background{187, 187, 139};
    int wrapMode = 1;
    int wrapColumn = 98;
    int rows = 20000;
    bool errorDialog = true;
    static ConsoleOptions load();
    void store() const;
};

// The listing settings of group "Terminal".
struct ListingOptions {
    bool moveListing = true;
    int lineLimit = 30;
    QFont font;
    QColor color = Qt::black;
    QColor background{252, 245, 151};
    static ListingOptions load();
    void store() const;
};

class GeneralTab : public OptionsTab {
    Q_OBJECT
public:
    // The history and trace rows are shown only for the lists given, which start them at the
    // engine's sampling steps.
    explicit GeneralTab(QWidget* parent = nullptr, kavoro::IHistoryList* histories = nullptr,
                        kavoro::IParticleTraceList* traces = nullptr);
    // Stores the titles and switches in the GUI settings; then, when an engine runs, sends it
    // "set hist_rep n" and "set trace_rep n" for each sampling step that differs from its own.
    void apply() override;
    QString title() const override { return QStringLiteral("&General"); }
    QString description() const override { return QStringLiteral("General engine options"); }
    QString activeIcon() const override { return QString::fromLatin1(icons::kGeneral); }
    QString normalIcon() const override { return QString::fromLatin1(icons::kGeneral); }

    int historyStep() const { return historyStep_; }
    int traceStep() const { return traceStep_; }

public slots:
    void setCustomerTitle1(const QString& qs) { customerTitle1_ = qs; }
    void setCustomerTitle2(const QString& qs) { customerTitle2_ = qs; }
    void setJobTitle(const QString& qs) { switches_.jobTitle = qs; }
    void setCaseSensitivity(bool b) { switches_.caseSensitivity = b; }
    void setNotice(bool b) { switches_.notices = b; }
    void setWarning(bool b) { switches_.warnings = b; }
    void setEcho(bool b) { switches_.echo = b; }
    void setLogFile(bool b) { switches_.log = b; }
    // Asks for the log file; a chosen name is kept and shown, a cancelled dialog changes nothing.
    void changeLogFileName();
    void changeHistoryNStep(int i) { historyStep_ = i; }
    void changeTraceNStep(int i) { traceStep_ = i; }

private:
    QString customerTitle1_, customerTitle2_;
    EngineSwitches switches_;
    QLabel* logFileLabel_;
    int historyStep_ = 0;  // sampling steps; 0 without the engine's list
    int traceStep_ = 0;
};

class TerminalTab : public OptionsTab {
    Q_OBJECT
public:
    explicit TerminalTab(QWidget* parent = nullptr);
    void apply() override;
    QString title() const override { return QStringLiteral("&Console"); }
    QString description() const override { return QStringLiteral("Console output options"); }
    QString activeIcon() const override { return QString::fromLatin1(icons::kTerminal); }
    QString normalIcon() const override { return QString::fromLatin1(icons::kTerminal); }
    const ConsoleOptions& values() const { return options_; }

public slots:
    void selectFont();
    void setColor(const QColor& color);
    void setBackground(const QColor& color);
    void selectType(int i);
    void setRows(int i) { options_.rows = i; }
    // The wrap list's index of the stored mode: 0 for 0, 1 for 1, 2 for 3, else 0.
    int lineWrapIndex();
    // Takes a wrap list index: 0, 1 and 2 store the modes 0, 1 and 3; others change nothing.
    void setLineWrap(int wrapMode);
    void setLineWrapCol(int columnWidth) { options_.wrapColumn = columnWidth; }
    void setErrorDialog(bool b) { options_.errorDialog = b; }

private:
    ConsoleOptions options_;
    int type_ = 0;
    QLabel* fontLabel_;
    ColorButton* textColor_;
    QSpinBox* column_;
    QWidget* preview_;
};

class SkevTab : public OptionsTab {
    Q_OBJECT
public:
    // The switches of the interpreter given; without one the page has no controls and all
    // four are off.
    explicit SkevTab(QWidget* parent = nullptr, const kavoro::ISkev* skev = nullptr);
    void apply() override;
    QString title() const override { return QStringLiteral("&Skev"); }
    QString description() const override { return QStringLiteral("Skev parsing and execution options"); }
    QString activeIcon() const override { return QString::fromLatin1(icons::kSkev); }
    QString normalIcon() const override { return QString::fromLatin1(icons::kSkev); }

    bool value(int i) const { return values_[i]; }

public slots:
    void setCaseSensitivity(bool b) { values_[0] = b; }
    void setSafeConversion(bool b) { values_[1] = b; }
    void setAutoCreate(bool b) { values_[2] = b; }
    void setIntConversion(bool b) { values_[3] = b; }

private:
    bool values_[4];
};

class ListTab : public OptionsTab {
    Q_OBJECT
public:
    explicit ListTab(QWidget* parent = nullptr);
    void apply() override;
    QString title() const override { return QStringLiteral("&Listings"); }
    QString description() const override { return QStringLiteral("Options for LIST command output"); }
    QString activeIcon() const override { return QString::fromLatin1(icons::kListing); }
    QString normalIcon() const override { return QString::fromLatin1(icons::kListing); }

    const ListingOptions& values() const { return options_; }
    bool pagination() const { return pagination_; }

public slots:
    void setPagination(bool b);
    void setMoveLists(bool b);
    void setLineTolerance(int i) { options_.lineLimit = i; }
    // The listing font from a font dialog; a cancelled dialog changes nothing.
    void setFont();
    void setColor(const QColor& color);
    void setBackground(const QColor& back);

private:
    // The line-minimum controls are enabled exactly while pagination and moving are both on.
    void updateEnabled();

    ListingOptions options_;
    bool pagination_ = true;
    QLabel* lineMinimumLabel_;
    QSpinBox* lineMinimum_;
    QWidget* preview_;
};

class MailTab : public OptionsTab {
    Q_OBJECT
public:
    // The values of the program's mail service (IMail); without one the fields start empty and
    // apply changes nothing.
    explicit MailTab(QWidget* parent = nullptr, kavoro::IProgram* program = nullptr);
    void apply() override;
    QString title() const override { return QStringLiteral("&Email"); }
    QString description() const override { return QStringLiteral("Email setup"); }
    QString activeIcon() const override { return QString::fromLatin1(icons::kMail); }
    QString normalIcon() const override { return QString::fromLatin1(icons::kMail); }

public slots:
    void setSmtpServerAddress(const QString& h) { host_ = h; }
    void setDomainName(const QString& u) { domain_ = u; }
    void setMailFrom(const QString& p) { account_ = p; }
    // A password typed here replaces the session's on apply; it is never stored.
    void setMailPassword(const QString& p) { newPassword_ = p; }

private:
    QString host_, domain_, account_;
    QString newPassword_;  // empty: the service's password stays
    bool hasPassword_ = false;
    bool forget_ = false;
    kavoro::IProgram* program_;  // the program given, else the one the dialog claimed
};

class DisplayOptionsTab : public OptionsTab {
    Q_OBJECT
public:
    explicit DisplayOptionsTab(QWidget* parent = nullptr);
    void apply() override;
    QString title() const override { return QStringLiteral("&Display"); }
    QString description() const override { return QStringLiteral("Display (plotting) options and default values"); }
    QString activeIcon() const override { return QString::fromLatin1(icons::kDisplay); }
    QString normalIcon() const override { return QString::fromLatin1(icons::kDisplay); }

private:
    PlotPageProperties* pageCopy_;
    GlobalPlotPageProperties* globalCopy_;
};

// One plot page's movie settings as a movie page of the options dialog edits them: whether the
// page records frames, its name and the number of its next frame, read from the page when the
// record is made.  apply hands all three to the page, the name through changeShortName (so the
// page is renamed to the name the record holds, and its plot file with it); a page closed
// meanwhile is skipped.
class MovieData : public QObject {
    Q_OBJECT
public:
    MovieData(PlotPage* page, QObject* parent);
    // The record's controls in row of grid, children of parent: the recording switch, the name
    // (read-only for the Base page, whose name is fixed) and the next frame number (0 to 9999)
    // in columns 0 to 2, named movieOn<n>, movieName<n> and movieIndex<n> with n = row - 2
    // (the pages' rows start below the headings in row 1).
    void addRow(QWidget* parent, QGridLayout* grid, int row);
    void apply();

    bool on() const { return on_; }
    const QString& name() const { return name_; }
    int index() const { return index_; }

public slots:
    void setOn(bool b) { on_ = b; }
    void setName(const QString& s) { name_ = s; }
    void setIndex(int i) { index_ = i; }

private:
    QPointer<PlotPage> page_;
    bool on_ = false;
    QString name_;
    int index_ = 0;
};

class MovieOptionsTab : public OptionsTab {
    Q_OBJECT
public:
    explicit MovieOptionsTab(QWidget* parent = nullptr);
    // Writes the global movie settings changed on this page; one left as the page found it is
    // not written, so an edit of the same setting on the "&Display" page, applied before this
    // page, stands.  Then every plot page gets the recording switch, next frame number and
    // name of its row.
    void apply() override;
    QString title() const override { return QStringLiteral("&Movie"); }
    QString description() const override { return QStringLiteral("Movie file generation options"); }
    QString activeIcon() const override { return QString::fromLatin1(icons::kMovie); }
    QString normalIcon() const override { return QString::fromLatin1(icons::kMovie); }

private:
    int interval_ = 1;
    int extensionIndex_ = 0;
    int sizeX_ = 1, sizeY_ = 1;
    QString prefix_;
    // The values the page was built with.
    int shownInterval_ = 1, shownExtensionIndex_ = 0, shownSizeX_ = 1, shownSizeY_ = 1;
    QString shownPrefix_;
    QVector<MovieData*> records_;  // children of the tab
};

} // namespace didodave
