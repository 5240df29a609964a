#pragma once
// The options dialog: one modal dialog that gathers the option pages of the program in a tool
// box (one titled page open at a time).  The dialog makes the general, console, scripting,
// listing and e-mail pages itself; modules add theirs (the start-up page, the display and movie
// pages of the plot module) through the one OptionsDialogHook while the dialog is built.  Each
// page edits private copies of its values; OK and Apply hand them over, Cancel drops them.

#include <QDialog>
#include "iconresources.h"
#include <QList>
#include <QString>
#include <QWidget>

class QToolBox;

namespace didodave {

class OptionsTab : public QWidget {
public:
    explicit OptionsTab(QWidget* parent = nullptr) : QWidget(parent) {}
    ~OptionsTab() override;

    // Hands the page's values over to what they set.
    virtual void apply() {}
    // The dialog was left without applying.
    virtual void cancel() {}
    // The item text (with "&" before its mnemonic) and the item's tool tip.
    virtual QString title() const = 0;
    virtual QString description() const = 0;
    // Resource paths of the icon's "on" and "off" pixmaps.
    virtual QString activeIcon() const { return QString::fromLatin1(icons::kOptionsGenericActive); }
    virtual QString normalIcon() const { return QString::fromLatin1(icons::kOptionsGenericNormal); }
};

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);
    ~OptionsDialog() override;

    // Appends a page; the dialog owns it from then on.
    void addTab(OptionsTab* tab);
    const QList<OptionsTab*>& tabs() const { return tabs_; }
    QToolBox* toolBox() const { return toolBox_; }
    // The page with that item text, or null.
    OptionsTab* tab(const QString& title) const;

public slots:
    void accept() override;
    void reject() override;
    void apply();

private:
    QToolBox* toolBox_;
    QList<OptionsTab*> tabs_;  // owned by the tool box
};

class OptionsDialogHook : public QObject {
    Q_OBJECT
public:
    explicit OptionsDialogHook(QObject* parent = nullptr);
    ~OptionsDialogHook() override;

    static OptionsDialogHook* global_;

public slots:
    void getOptionsDialogTabs(OptionsDialog* dialog) { emit optionsDialog(dialog); }

signals:
    // Emitted once while each dialog is built: receivers add their pages.
    void optionsDialog(OptionsDialog* dialog);
};

} // namespace didodave
