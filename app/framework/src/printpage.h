#pragma once
// A listing page: one long command listing moved out of the console, shown in a listing view
// (header above body) inside a dock of the main window, where the user reads, exports or closes
// it.  The class also keeps the listing look (font, text colour, background) shared by all
// listing pages, in settings group "Terminal".

#include "gravik005_64/page.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QList>

class QAction;

namespace didodave {

class PrintOutput;

class PrintPage : public QFrame, public IPage {
    Q_OBJECT
public:
    explicit PrintPage(const QString& title);
    ~PrintPage() override;

    // The open listing pages in creation order.
    static const QList<PrintPage*>& pages() { return pages_; }

    static QFont listFont();
    static QColor listColor();
    static QColor listBackground();
    static void setListFont(const QFont& font);
    static void setListColor(const QColor& color);
    static void setListBackground(const QColor& color);

    PrintOutput* view() const { return view_; }
    QAction* saveListingAction() const { return saveAction_; }
    const QString& title() const { return title_; }

    // Asks for a file and writes the listing to it; a failed write is reported in a warning.
    void exportListing();

    // ---- page commands ----
    QString pageTitle() const override { return QStringLiteral("List ") + title_; }
    QString getTabName() const { return title_; }
    QString getPageType() const { return QStringLiteral("Listing"); }
    bool canSavePageAs() const override { return true; }
    void savePageAs() override { exportListing(); }
    bool canClosePage() const override { return true; }
    // Deletes the page (with the dock that holds it).
    void closePage() override;
    void fillToolBar(QToolBar* toolBar) override;
    void pageActivated() override { setActive(true); }

public slots:
    void setActive(bool b = true);
    void setHeader(const QString& s);
    void output(const QString& s);
    void synchronize();
    void getList() {}

private slots:
    void exportContents() { exportListing(); }

private:
    static void loadListSettings();
    static void saveListSettings();

    QString title_;
    PrintOutput* view_ = nullptr;  // Qt child
    QAction* saveAction_;          // Qt child

    static QList<PrintPage*> pages_;
};

} // namespace didodave
