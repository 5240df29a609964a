#pragma once
// The console page: the text view with the prompt line below it.  It shows the engine's output
// in the four text types, pages long output (a pause asks for a key), moves a listing longer
// than the line limit to a listing page in a dock beside it, reports command errors in the
// console and, when chosen, in a message box, and keeps its title in step with the saved model
// state and the data file being processed.  There is one console page at most.

#include "gravik005_64/page.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>

namespace didodave {

class PrintPage;
class Prompt;
class TextOutput;

class TerminalPage;

// Carries the bridge's model-changed notice to the page's modified mark.
class ModifiedRelay : public QObject {
    Q_OBJECT
public:
    explicit ModifiedRelay(TerminalPage* page);

public slots:
    void setModified(bool modified);

private:
    TerminalPage* page_;
};

class TerminalPage : public QFrame, public IPage {
    Q_OBJECT
public:
    explicit TerminalPage(QWidget* parent = nullptr);
    // Writes the error-dialog setting.
    ~TerminalPage() override;

    // The console page, or null.
    static TerminalPage* instance() { return instance_; }

    // Wires the page to the kernel bridge: bridge carries the engine's model-state and
    // input-item notices, textChannel the console text (output, pagination, prompt, busy state)
    // and takes the command lines, kernelCommunication the notices, errors and key requests;
    // stop is triggered by Escape at the prompt (may be null).
    void connectBridge(QObject* bridge, QObject* textChannel, QObject* kernelCommunication, QAction* stop);

    Prompt* prompt() const { return prompt_; }
    TextOutput* textView() const { return output_; }
    bool errorDialog() const { return errorDialog_; }
    bool moveLists() const { return moveLists_; }
    int lineLimit() const { return lineLimit_; }
    bool isModified() const { return modified_; }
    // Marks the page's title with a trailing "*" while the engine's model is unsaved.  Not a
    // slot of the page: the bridge reaches it through a relay (ModifiedRelay).
    void setModified(bool modified);
    // 0 off, 1 paging in the console, 2 holding a listing, 3 listing on a listing page.
    int paginationState() const { return state_; }
    // The listing page being fed, or null.
    PrintPage* listingPage() const { return listing_; }

    // ---- page commands ----
    QString pageTitle() const override { return title_; }
    QString getPageType() const { return QStringLiteral("Console"); }
    QString getMenuName() const { return QStringLiteral("Model State"); }
    QKeySequence getShortcut() const override;
    bool canSavePage() const override;
    void savePage() override;
    bool canSavePageAs() const override;
    void savePageAs() override;
    // The terminal module's New, Call, Save, Save As and Restore.
    void fillToolBar(QToolBar* toolBar) override;
    void pageActivated() override { setActive(true); }

signals:
    void myReturnPressed(const QString& qs);
    void escPressed();
    void visibleRows(int lines);
    void outputResponse();

public slots:
    void setActive(bool b = true);
    void setErrorDialog(bool b) { errorDialog_ = b; }
    void pagedOutput(const QString& qs);
    void textOutput(const QString& qs);
    void informationOutput(const QString& qs);
    void warningOutput(const QString& qs);
    void errorOutput(const QString& qs, int line, const QString& source, bool expected);

private slots:
    void paginationOn(const QString& name);
    void paginationOff();
    void header(bool on);
    void setMoveLists(bool b) { moveLists_ = b; }
    void setLineLimit(int i) { lineLimit_ = i; }
    void paginationPaused();
    void keyPressed(int key);
    void onProjectReset();
    void onModelReset();
    void onSaveModelState(const QString& fullPathName);
    void onRestoreModelState(const QString& fullPathName);
    void onPushInputItem(const char* type, const QString& name, bool start);
    void onPopInputItem(const char* type, const QString& name);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void updateTitle();
    void ensureListingPage();

    QPointer<QObject> kernelCommunication_; // the bridge's, not owned
    Prompt* prompt_;      // Qt child
    TextOutput* output_;  // Qt child
    bool moveLists_ = true;
    int lineLimit_ = 30;
    int state_ = 0;
    QPointer<PrintPage> listing_;
    bool headerMode_ = false;
    QString headerText_;
    QString heldText_;
    int heldNewlines_ = 0;
    QString listingTitle_;
    bool errorDialog_ = true;
    bool waitingForKey_ = false;
    QString stateFile_;
    QStringList inputStack_;
    QString title_;
    bool modified_ = false;

    static TerminalPage* instance_;
};

} // namespace didodave
