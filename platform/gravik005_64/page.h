#pragma once
// What a page shown in a dock window offers the main window's page and edit commands: for
// each command a query whether it is allowed now and the command itself.  A page allows
// nothing unless it says so.

#include <QKeySequence>
#include <QString>

class QMenu;
class QToolBar;

namespace didodave {

class IPage {
public:
    virtual ~IPage();

    // The page's title; a trailing "*" marks unsaved changes.
    virtual QString pageTitle() const = 0;
    // The name the window's page commands show in their menu texts ("Save <name>").
    virtual QString menuName() const { return pageTitle(); }

    virtual bool canSavePage() const { return false; }
    virtual void savePage() {}
    virtual bool canSavePageAs() const { return false; }
    virtual void savePageAs() {}
    virtual bool canRenamePage() const { return false; }
    virtual void renamePage() {}
    virtual bool canClosePage() const { return false; }
    virtual void closePage() {}
    virtual bool canPrintPage() const { return false; }
    virtual void printPage() {}
    virtual bool canExportPage() const { return false; }
    virtual void exportPage() {}
    virtual bool canExecute() const { return false; }
    virtual void execute() {}
    virtual bool canCut() const { return false; }
    virtual void cut() {}
    virtual bool canCopy() const { return false; }
    virtual void copy() {}
    virtual bool canPaste() const { return false; }
    virtual void paste() {}
    virtual bool canSelectAll() const { return false; }
    virtual void selectAll() {}

    // Adds the page's own actions to the module tool bar, and its export formats to menu.
    virtual void fillToolBar(QToolBar* toolBar) {}
    virtual void fillExportMenu(QMenu* menu) {}
    // The key that brings the page's dock forward and makes it the active one, anywhere in the
    // program; none when empty.
    virtual QKeySequence getShortcut() const { return QKeySequence(); }
    // Whether the page's dock becomes the active one when the page takes the focus.
    virtual bool activateOnFocus() const { return true; }
    // Called when the page's dock became the active one.
    virtual void pageActivated() {}
};

} // namespace didodave
