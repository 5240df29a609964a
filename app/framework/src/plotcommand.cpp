// The plot command: page creation, selection, copying, renaming and destruction, plot items,
// cut planes and clip boxes by keyword, page and global display settings, and the page's
// files (command file, bitmap, PostScript, SVG, DXF, print).  File names from the command are
// used only as files to write, whole and never through a symbolic link.
#include "plotmodule.h"
#include "cutplaneobjects.h"
#include "guiinterface.h"
#include "helptext.h"

#include "kavoroapplication.h"

#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/entitycommand.h"
#include "gravik005_64/parse.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/foldersavefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTextStream>

#include <limits>
#include <memory>

namespace didodave {

namespace {

// Commas separate the keywords and a blank joins two words for the same one, as in "hardcopy
// print". isKeyword reports the position counted from 1, which plotCommand casts to MainKeyword,
// so a keyword added here needs its enumerator at the same place.
const QString kMainKeywords = QStringLiteral(
    "copy  , create    , current, destroy, export  ,rename, show      , set    , add    , subtract,modify, "
    "clear     , reset  , load   , hardcopy print,bitmap, postscript, dxf    , svg    , -whatsthis, cut   , clip");

// The parent of the command's message boxes: the application's centre widget, when there is one.
QWidget* commandMessageParent() {
    auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    return app != nullptr ? app->getCenterWidget() : nullptr;
}

// The values are the positions in kMainKeywords. "hardcopy" and "print" share one position and so
// both give Print, which is 15.
enum MainKeyword {
    Copy = 1, Create, Current, Destroy, Export, Rename, Show, Set, Add, Subtract, Modify, Clear, Reset, Load,
    Print, Bitmap, Postscript, Dxf, Svg, WhatsThis, Cut, Clip
};

// Inches in a millimetre, since the paper size and margins of the PostScript form are kept in
// inches.
constexpr double kMillimetre = 0.0393700787;
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr double kDoubleMax = std::numeric_limits<double>::max();

QString defaultFileName(const PlotPage& page, const QString& extension) {
    return KavoroApplication::currentProgramName() + QLatin1Char('_') + page.shortName() + QLatin1Char('.') + extension;
}

// Tells a view's number from its name. A sign or a point makes the text a name, so "-3" and "1.5"
// are not numbers here. A row of digits may still be too large for 32 bits, which is why the
// callers test the conversion as well.
bool isDecimal(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (!c.isDigit()) return false;
    return true;
}

// A file the command may write: not a symbolic link.
// A link, or a file its user keeps read-only, is never replaced by a page's file.
void checkWritable(const QString& fileName) {
    // Both refusals give the message of a file that cannot be opened. The callers run this just
    // before writing, once the final name, given or default, is known.
    if (QFileInfo(fileName).isSymLink() || !kavoro::FolderSaveFile::writeRefusal(fileName).isEmpty())
        throw kavoro::Exception(QStringLiteral("Unable to open file %1."), fileName);
}

// The look phrase of a cut's caption line, each word applied as it is read.
void modifyCaptionLook(CutPlaneObject& plane, bool normal, Parse& parser) {
    // The look is fetched from the plane again for each word, so that a word builds on the ones
    // before it. Words applied before a bad one stay applied. With no word read at all, the error
    // is 2 when some other token stands there and 1 when the command has ended.
    bool any = false;
    for (;; any = true) {
        LegendText look = normal ? plane.getNormalCaption() : plane.getDipCaption();
        if (!Legend::readTextWord(look, parser)) break;
        if (normal) plane.setNormalCaption(look);
        else plane.setDipCaption(look);
    }
    if (!any) parser.checkError(parser.isToken() ? 2 : 1);
}

// Whether a plane number comes before the value at the parser's token: for a vector, a whole
// number followed by "(x,y,z)", "x,y,z" or three numbers; for a number, a whole number followed
// by another number.
bool planeNumberFollows(const Parse& parser, bool vector) {
    // Looks ahead without moving the parser. "normal 1 0 0" has too few numbers after the 1, so
    // the 1 is the first component; in "normal 1 0 0 1" it is the plane number. For an angle, "dip
    // 1 45" has a plane number and "dip 45" has none. QStringList::value gives an empty string
    // past the end, so a short command simply fails the tests.
    const QStringList& t = parser.tokens();
    const int at = parser.position();
    const auto isNumber = [&t](int k) {
        bool ok = false;
        t.value(k).toDouble(&ok);
        return ok;
    };
    bool whole = false;
    t.value(at).toInt(&whole);
    if (!whole) return false;
    if (!vector) return isNumber(at + 1);
    const QString next = t.value(at + 1);
    return next.contains(QLatin1Char(',')) || (isNumber(at + 1) && isNumber(at + 2) && isNumber(at + 3));
}

// "origin v", "normal i v", "dip i d", "ddir i d" (for a cut of one plane the plane number may
// be left out), the numbered words of a cut of several planes ("normal1 v", "dip1 d", "dd1 d",
// "normal2 v", ...), the plane's attribute switches, and its legend caption: "caption on|off",
// "normalcaption look", "dipcaption look".
bool modifyCutPlane(CutPlaneObject& plane, Parse& parser) {
    // Handles one phrase for each call: true means that something was read and the caller should
    // ask again, false that the next word belongs to none of the forms here. The attribute
    // switches are tried first and so win over a plane word of the same spelling.
    if (modifyEntity(plane, parser)) return true;
    unsigned index = 0;
    int i = 0;
    // The caption words come after the plane's own, so that those keep their short forms.
    if (parser.isKeyword(QStringLiteral("origin,normal,dip,ddir dipdirection"), &index) == 0) {
        if (index == 1) {
            plane.setOrigin(parser.toDVect3());
            return true;
        }
        // A cut of several planes must be given the number. For a single plane it is read when
        // planeNumberFollows finds one, otherwise i stays 0, the first plane. The command counts
        // planes from 1, the object from 0.
        if (plane.planeCount() > 1 || planeNumberFollows(parser, index == 2)) i = parser.toInt(1, plane.planeCount()) - 1;
    } else {
        QStringList numbered;
        for (int k = 1; k <= plane.planeCount() && plane.planeCount() > 1; ++k)
            numbered << QStringLiteral("normal%1^,dip%1^,dd%1^").arg(k);
        unsigned word = 0;
        if (!numbered.isEmpty() && parser.isKeyword(numbered.join(QLatin1Char(',')), &word) == 0) {
            // Each plane adds three words, so "dd2" is word 6: i = 5 / 3 = 1, the second plane,
            // and index = 2 + 5 % 3 = 4, the same dip direction case that "ddir" reaches. The
            // order of the three words in the pattern must therefore stay normal, dip, direction.
            i = int(word - 1) / 3;
            index = 2 + (word - 1) % 3;
        } else {
            if (parser.isKeyword(QStringLiteral("caption,normalcaption,dipcaption"), &index) != 0) return false;
            if (index == 1) plane.setCaption(parser.toBool());
            else modifyCaptionLook(plane, index == 2, parser);
            return true;
        }
    }
    // The kinds announce a change as their fields do, so that an open attribute pane (and a
    // wedge's angle) follows the command.
    auto* kind = qobject_cast<CutPlaneKind*>(&plane);
    // qobject_cast gives null for a plane that is not a CutPlaneKind, and the plain setters serve
    // that case.
    if (index == 2) {
        const kavoro::DVect n = parser.toDVect3();
        // A zero vector has no direction and would leave the plane undefined, so it is refused
        // before anything is changed.
        if (n.mag2() == 0.0) throw kavoro::Exception(QStringLiteral("A cut plane's normal cannot be zero."));
        if (kind != nullptr) kind->changeNormal(i, n);
        else plane.setNormal(i, n);
    } else if (index == 3) {
        // Any finite angle: a turn more or less gives the same plane.
        const double d = parser.toDouble(-kDoubleMax, kDoubleMax);
        if (kind != nullptr) kind->changeDip(i, d);
        else plane.setDip(i, d);
    } else {
        const double d = parser.toDouble(-kDoubleMax, kDoubleMax);
        if (kind != nullptr) kind->changeDipDirection(i, d);
        else plane.setDipDirection(i, d);
    }
    return true;
}

// The cut-plane keywords of a page: "add kind switches", "modify n switches", "delete n".
bool modifyCutPlanes(PlotPage& page, Parse& parser) {
    unsigned index = 0;
    // False means that no keyword matched, or for "add" that no kinds are registered; plotCommand
    // turns it into an error.
    if (parser.isKeyword(QStringLiteral("add,modify,delete"), &index) != 0) return false;
    if (index == 1) {
        const CutPlaneRegistry* registry = CutPlaneRegistry::global_;
        if (registry == nullptr || registry->size() == 0) return false;
        QStringList kinds;
        // The keywords are listed in registry order, so the answer less one is the index of the
        // prototype to clone.
        for (int k = 0; k < registry->size(); ++k) kinds << commandKeyword(registry->get(k)->getName());
        const unsigned kind = parser.toKeyword(kinds.join(QLatin1Char(',')));
        // The new plane belongs to this pointer until the page takes it, so an exception in its
        // switches destroys it and adds nothing to the page. "modify" works on the page's own
        // plane instead, where the words before an error stay in force.
        std::unique_ptr<CutPlaneObject> plane(registry->get(int(kind) - 1)->clone(nullptr));
        // A new cut starts at the model's centre; with an empty extent it keeps the prototype's
        // origin. The origin is set before the switches are read, so that an "origin" in the
        // command wins.
        const kavoro::Cube<double> extent = page.modelExtent();
        if (!extent.isEmpty()) plane->setOrigin(extent.centre());
        while (modifyCutPlane(*plane, parser)) {}
        page.addCutPlane(plane.release());
        return true;
    }
    // Planes are numbered from 1 in the order of the page's list.
    const int n = parser.toInt(1, int(page.cutPlanes().size()));
    CutPlaneObject* plane = page.cutPlanes().at(n - 1);
    if (index == 3) page.removeCutPlane(plane);
    else
        while (modifyCutPlane(*plane, parser)) {}
    return true;
}

// The clip-box keywords of a page: "add switches", "modify n switches", "delete n".
bool modifyClipBoxes(PlotPage& page, Parse& parser) {
    unsigned index = 0;
    if (parser.isKeyword(QStringLiteral("add,modify,delete"), &index) != 0) return false;
    if (index == 1) {
        // Held here until its switches are read, as a new cut plane is. It is placed from the
        // page's view first, so that the switches change that placement and are not overwritten by
        // it.
        auto box = std::make_unique<ClipBox>();
        box->initialize(page.getView());
        while (modifyEntity(*box, parser)) {}
        page.addClipBox(box.release());
        return true;
    }
    const int n = parser.toInt(1, int(page.clipBoxes().size()));
    ClipBox* box = page.clipBoxes().at(n - 1);
    if (index == 3) page.removeClipBox(box);
    else
        while (modifyEntity(*box, parser)) {}
    return true;
}

} // namespace

// Returns null without an error when the word "view" is absent, so the callers can treat it as
// optional. Once the word is there, a page that is not found is either created or reported by an
// exception.
PlotPage* PlotModule::parseViewSpec(Parse& parser, bool allowCreate) {
    if (parser.isKeyword(QStringLiteral("vi^ew")) != 0) return nullptr;
    parser.addHelp(QStringLiteral("View"));
    if (!parser.isToken()) parser.checkError(1);
    const QString text = parser.getToken();
    PlotPage* page = nullptr;
    // Text made of digits is looked up by number, anything else by name.
    if (isDecimal(text)) {
        bool ok = false;
        const quint32 n = text.toUInt(&ok);
        // Zero is refused because createPlotPage is given 0 where a page is made without a chosen
        // number. A value above 4294967295 fails the conversion and ends in the same error.
        if (!ok || n == 0) parser.checkError(2);
        page = findPlotPageById(n);
        if (page == nullptr) {
            if (!allowCreate) throw kavoro::Exception(QStringLiteral("Failed to find view %1."), n);
            page = createPlotPage(n, QString(), false);
        }
    } else {
        const QString name = Parse::unquote(text);
        page = findPlotPageByName(name);
        if (page == nullptr) {
            if (!allowCreate) throw kavoro::Exception(QStringLiteral("Failed to find view %1."), name);
            if (!PlotPage::isValidShortName(name) || name.isEmpty())
                throw kavoro::Exception(QStringLiteral("Invalid plot name %1."), name);
            // A name that already has a suffix is used as the file name as it stands; otherwise
            // the plot extension is added.
            const QString file = QFileInfo(name).suffix().isEmpty() ? name + QLatin1Char('.') + PlotPage::plotFileExtension()
                                                                    : name;
            page = createPlotPage(0, file, false);
        }
    }
    // The name is stepped over after the page is settled; getToken above leaves the parser on it,
    // so an error is still raised at that word.
    parser.increment();
    return page;
}

// For forms in which the view cannot be left out. A command that ends here gets the parser's error
// 1, one that goes on with some other word gets the message below.
PlotPage* PlotModule::requireViewSpec(Parse& parser) {
    PlotPage* page = parseViewSpec(parser, false);
    if (page != nullptr) return page;
    if (!parser.isToken()) parser.checkError(1);
    throw kavoro::Exception(QStringLiteral("View specification (View xxx) required."));
}

// An unknown view raises an exception and does not fall back to the current page. The result may
// still be null when no page is current, so callers test it.
PlotPage* PlotModule::targetPage(Parse& parser) {
    PlotPage* page = parseViewSpec(parser, false);
    return page != nullptr ? page : currentPlotPage();
}

void PlotModule::addItemsFromParse(PlotPage* page, Parse& parser) {
    // At least one item is required; the loop below then takes as many as the command names.
    std::unique_ptr<PlotItem> item(createPlotItemFromParse(parser, nullptr));
    if (!item) parser.checkError(parser.isToken() ? 2 : 1);
    // The first items of an empty page bring the model into view.
    const bool first = page->plotItems().isEmpty();
    while (item) {
        while (modifyPlotItem(*item, parser)) {}
        // A request for help ends the command here, before the unfinished item reaches the page.
        // Items added in earlier rounds stay.
        if (parser.isHelp()) parser.checkError(2);
        page->addPlotItem(item.release());
        item.reset(createPlotItemFromParse(parser, nullptr));
    }
    if (first) page->fitViewToModel();
}

void PlotModule::plotItemForm(Parse& parser) {
    // Either a plot item or a cross-section (a plane through the view's centre across the view).
    const auto next = [&parser](std::unique_ptr<PlotItem>& item, std::unique_ptr<CutPlaneObject>& cross) {
        // Resetting item first matters: it is null whenever a cross-section was found, and the
        // loop below tells the two cases apart by that.
        item.reset(createPlotItemFromParse(parser, nullptr));
        if (item) return true;
        const CutPlaneRegistry* registry = CutPlaneRegistry::global_;
        if (registry != nullptr && registry->size() > 0 && parser.isKeyword(QStringLiteral("xsection")) == 0) {
            // A cross-section is a clone of the first registered cut-plane kind.
            cross.reset(registry->get(0)->clone(nullptr));
            return true;
        }
        return false;
    };
    std::unique_ptr<PlotItem> item;
    std::unique_ptr<CutPlaneObject> cross;
    // The first word is tested before the Base page is cleared, so a mistyped command leaves its
    // contents alone. An error in a later item comes after the clearing and leaves the items added
    // so far.
    if (!next(item, cross)) parser.checkError(2);
    PlotPage* base = basePage();
    if (base == nullptr) return;
    base->clear();
    do {
        if (item) {
            while (modifyPlotItem(*item, parser)) {}
            if (parser.isHelp()) parser.checkError(2);
            base->addPlotItem(item.release());
        } else {
            const View& view = base->getView();
            // The conjugate undoes the view's rotation, turning the viewing axis into a model
            // direction. With no rotation the normal is (0, 0, -1); together with the origin at
            // the view's centre this lays the cut flat across the picture.
            const QVector3D d = view.rotation().conjugated().rotatedVector(QVector3D(0.0f, 0.0f, -1.0f));
            cross->setOrigin(view.centre());
            cross->setNormal(0, kavoro::DVect(d.x(), d.y(), d.z()));
            if (parser.isHelp()) parser.checkError(2);
            base->addCutPlane(cross.release());
        }
    } while (next(item, cross));
    // The Base page starts over with these items: it shows them whole.
    base->fitViewToModel();
    // Runs after the page has been rebuilt, so a stray word at the end is reported but the new
    // items remain.
    if (parser.isToken()) parser.checkError(2);
}

// Writes the list of plot item types into the working directory. A linked or unopenable file ends
// it without a message, and without a registry the list holds just the date.
void PlotModule::writeWhatsThis() {
    const QString name = QStringLiteral("whatsthis.txt");
    if (QFileInfo(name).isSymLink()) return;
    kavoro::FolderSaveFile file(QFileInfo(name).absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    {
        // The stream lives in a block of its own so that its destructor flushes the text before
        // the file is committed.
        QTextStream out(&file.device());
        const QDateTime now = QDateTime::currentDateTime();
        out << "Today is: " << now.date().toString(Qt::TextDate) << ' ' << now.time().toString(Qt::TextDate)
            << '\n';
        if (const PlotItemRegistry* registry = PlotItemRegistry::global_)
            for (const QString& type : registry->typeNames()) {
                const PlotItem* prototype = registry->find(type);
                out << commandKeyword(prototype->keyword()) << ": " << prototype->displayName() << " ("
                    << prototype->treeNames().join(QStringLiteral("; ")) << ")\n";
            }
        out << '\n';
    }
    file.commit();
}

// The page takes the box over and the caller gets a plain pointer to it, or null when no page is
// current.
ClipBox* PlotModule::addClipBox() {
    PlotPage* page = currentPlotPage();
    if (page == nullptr) return nullptr;
    auto* box = new ClipBox;
    box->initialize(page->getView());
    page->addClipBox(box);
    return box;
}

void PlotModule::plotCommand(Parse& parser) {
    // Help asked for directly after the command word is answered by throwing the text, so nothing
    // below runs.
    if (parser.isHelp()) {
        // The current page's keywords, then the command's own forms.
        QStringList lines;
        if (PlotPage* page = currentPlotPage()) lines << page->commandHelp();
        lines << helpLines(QStringLiteral(":/doc/cmd_plot_gui.txt"));
        throw HelpRequest(lines.join(QLatin1Char('\n')));
    }
    unsigned key = 0;
    // Without one of the main keywords the command is read as a list of items for the Base page.
    if (parser.isKeyword(kMainKeywords, &key) != 0) {
        if (parser.isHelp()) parser.checkError(2);
        plotItemForm(parser);
        return;
    }
    // Relies on the positions of kMainKeywords again; simplified removes the padding blanks from
    // the help title.
    parser.addHelp(kMainKeywords.split(QLatin1Char(',')).at(int(key) - 1).simplified());
    switch (MainKeyword(key)) {
    case Copy: {
        PlotPage* source = requireViewSpec(parser);
        // The source must exist, while a named destination is created when it is missing.
        PlotPage* destination = parseViewSpec(parser, true);
        // Stays 3, both, when no word follows. The flags passed below are settings and items:
        // "settings" gives true and false, "items" false and true, "both" true and true.
        unsigned which = 3;
        parser.isKeyword(QStringLiteral("settings,items,both"), &which);
        if (destination == nullptr) destination = createPlotPage(0, newPlotFileName(), false);
        if (destination == nullptr) return;
        destination->copyFrom(*source, which != 2, which != 1);
        return;
    }
    case Create: {
        unsigned number = 0;
        QString name;
        if (parser.isKeyword(QStringLiteral("vi^ew")) == 0) {
            parser.addHelp(QStringLiteral("View"));
            // What cannot be read as a number is taken as the name, so at most one of the two is
            // set.
            if (parser.isUInt(&number) != 0) name = parser.toString();
        }
        // A page that already exists is emptied, its view reset and the page made active; no
        // second page of that name or number is made. With neither given the result is null and a
        // new page follows.
        PlotPage* page = !name.isEmpty() ? findPlotPageByName(name) : number != 0 ? findPlotPageById(number) : nullptr;
        if (page != nullptr) {
            page->clear();
            page->resetView(true);
            page->setActive();
            return;
        }
        if (!name.isEmpty() && !PlotPage::isValidShortName(name))
            throw kavoro::Exception(QStringLiteral("Invalid plot name %1."), name);
        const QString file =
            name.isEmpty() ? newPlotFileName() : name + QLatin1Char('.') + PlotPage::plotFileExtension();
        page = createPlotPage(number, file, false);
        if (page != nullptr) page->setActive();
        return;
    }
    case Current:
        if (PlotPage* page = targetPage(parser)) page->setActive();
        return;
    case Destroy:
        // The Base page is passed over without a message.
        if (PlotPage* page = targetPage(parser); page != nullptr && !page->isBase()) destroyPlotPage(page);
        return;
    case Export: {
        PlotPage* page = targetPage(parser);
        // The file name is read before the page is tested, so a bad name is reported even when
        // there is no page to export.
        const QString file = parser.toFilename(GuiInterface::fileExtension(QStringLiteral("dat")));
        if (page == nullptr) return;
        if (!page->writeCommandFile(file)) throw kavoro::Exception(QStringLiteral("Unable to open file %1."), file);
        return;
    }
    case Rename: {
        PlotPage* page = targetPage(parser);
        if (page == nullptr) return;
        if (page->isBase()) throw kavoro::Exception(QStringLiteral("Cannot rename Base view."));
        const QString text = parser.toString();
        // Digits change the page's number and leave its name; other text changes the name.
        if (isDecimal(text)) {
            bool ok = false;
            const quint32 n = text.toUInt(&ok);
            if (!ok || n == 0) throw kavoro::Exception(QStringLiteral("Bad plot ID %1."), text);
            // Must come before the uniqueness test, which would find this very page and refuse it.
            if (n == page->number()) return;
            if (findPlotPageById(n) != nullptr) throw kavoro::Exception(QStringLiteral("Plot IDs must be unique."));
            page->setNumber(n);
            return;
        }
        if (text.isEmpty() || !PlotPage::isValidShortName(text))
            throw kavoro::Exception(QStringLiteral("Invalid plot name %1."), text);
        page->changeShortName(text);
        // changeShortName reports nothing here, so the name is compared afterwards; if it did not
        // change, the message can still show the old one.
        if (page->shortName() != text)
            throw kavoro::Exception(QStringLiteral("Cannot rename view %1 to %2: that file exists."), page->shortName(),
                                    text);
        return;
    }
    case Show: return;
    case Set: {
        // The global settings take their words first and the page gets what follows, so a page
        // word cannot be followed by a global one in the same command.
        while (globalProperties_->modify(parser)) {}
        // A short form of "view" also opens the page's "viewtitle": it selects a view only when a
        // view's number or an open view's name follows.
        const QString word = parser.getToken().toLower();
        const QString next = parser.tokens().value(parser.position() + 1);
        // In "set view 2" the next word is a number and selects a view. In "set view on", with no
        // open view called "on", the word is the title setting and goes to the current page
        // unread.
        const bool viewTitle = word.size() >= 2 && QStringLiteral("viewtitle").startsWith(word) && !isDecimal(next) &&
                               findPlotPageByName(Parse::unquote(next)) == nullptr;
        if (PlotPage* page = viewTitle ? currentPlotPage() : targetPage(parser))
            while (page->processCommand(parser)) {}
        return;
    }
    case Add: {
        if (PlotPage* page = targetPage(parser)) addItemsFromParse(page, parser);
        return;
    }
    case Subtract: {
        // Takes no view specification: the number counts from 1 in the current page's items.
        PlotPage* page = currentPlotPage();
        if (page == nullptr) return;
        const int n = parser.toInt(1, int(page->plotItems().size()));
        page->removePlotItem(page->plotItems().at(n - 1));
        return;
    }
    case Modify: {
        PlotPage* page = targetPage(parser);
        if (page == nullptr) return;
        const int n = parser.toInt(1, int(page->plotItems().size()));
        PlotItem* item = page->plotItems().at(n - 1);
        // The item's keyword has to be read past before its switches. A throwaway item is made
        // from it to compare the types, so that switches of one type are not applied to another;
        // the changes then go to the page's own item.
        std::unique_ptr<PlotItem> made(createPlotItemFromParse(parser, nullptr));
        if (!made) parser.checkError(parser.isToken() ? 2 : 1);
        if (made->typeName() != item->typeName()) throw kavoro::Exception(QStringLiteral("Mismatched PlotItem type."));
        made.reset();
        while (modifyPlotItem(*item, parser)) {}
        return;
    }
    case Clear:
        if (PlotPage* page = targetPage(parser)) page->clear();
        return;
    case Reset:
        if (PlotPage* page = targetPage(parser)) page->resetView(true);
        return;
    case Load: {
        PlotItemRegistry* registry = PlotItemRegistry::global_;
        if (registry == nullptr) return;
        if (parser.isKeyword(QStringLiteral("automatic")) == 0) {
            QString folder = QStringLiteral("plugins/plotitems");
            // An optional folder replaces the default one.
            parser.isString(&folder);
            // Only the failures are worth telling; the loaded items show in the item menus.
            QString warnings;
            for (const QString& m : registry->loadAllPlotItems(folder))
                if (m.startsWith(QLatin1Char('W'))) warnings += m.mid(1) + QLatin1Char('\n');
            if (!warnings.isEmpty()) warning(commandMessageParent(), Application::getDialogTitle(), warnings);
            return;
        }
        const QString name = parser.toString();
        unsigned number = 0;
        parser.isUInt(&number);
        if (const QString error = registry->loadPlotItem(name, number); !error.isEmpty())
            throw kavoro::Exception(QStringLiteral("%1"), error);
        return;
    }
    case Print: {
        PlotPage* page = targetPage(parser);
        if (page == nullptr) return;
        // The interactive form returns before any file name is made or tested.
        if (parser.isInteractive()) {
            page->executePrint(true);
            return;
        }
        // A script's print goes to a PDF file beside the working directory's other outputs.
        const QString file = defaultFileName(*page, QStringLiteral("pdf"));
        checkWritable(file);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        page->printImage(printer, page->printSize());
        return;
    }
    case Bitmap:
    case Svg: {
        PlotPage* page = targetPage(parser);
        const bool svg = key == Svg;
        const QString extension = svg ? QStringLiteral("svg") : QStringLiteral("png");
        QSize size = svg ? globalProperties_->printImage() : QSize(1024, 768);
        QString file;
        unsigned option = 0;
        // The two options may come in either order and repeat, the last one winning. They are read
        // before the page is tested, so a wrong option is reported first.
        while (parser.isKeyword(QStringLiteral("filename,size"), &option) == 0) {
            if (option == 1) {
                file = parser.toFilename(extension);
            } else {
                // Width and height are read in separate statements because C++ does not fix the
                // order in which constructor arguments in parentheses are evaluated.
                const int w = parser.toInt(16, kIntMax);
                const int h = parser.toInt(16, kIntMax);
                size = QSize(w, h);
            }
        }
        if (page == nullptr) return;
        if (file.isEmpty()) file = defaultFileName(*page, extension);
        checkWritable(file);
        const bool written = svg ? page->writeSVG(size, file) : page->writeImage(size, file);
        if (!written) throw kavoro::Exception(QStringLiteral("Unable to open file %1."), file);
        return;
    }
    case Postscript: {
        PlotPage* page = targetPage(parser);
        QSize size = globalProperties_ != nullptr ? globalProperties_->printImage() : QSize(1659, 1239);
        QString file;
        bool landscape = false;
        QSizeF paper(11.0, 8.5);
        double margins[4] = {0.25, 0.25, 0.25, 0.25};
        unsigned option = 0;
        // The unit follows the numbers it applies to, so it is read after them; without one they
        // are inches. "paper 210 297 millimeters" gives about 8.27 by 11.69.
        const auto unitFactor = [&parser]() {
            unsigned unit = 0;
            if (parser.isKeyword(QStringLiteral("inches,millimeters"), &unit) == 0 && unit == 2) return kMillimetre;
            return 1.0;
        };
        while (parser.isKeyword(QStringLiteral("filename,size,landscape,paper,margin,manual"), &option) == 0) {
            switch (option) {
            case 1: file = parser.toFilename(QStringLiteral("ps")); break;
            case 2: {
                const int w = parser.toInt(16, kIntMax);
                const int h = parser.toInt(16, kIntMax);
                size = QSize(w, h);
                break;
            }
            case 3: landscape = true; break;
            case 4: {
                const double w = parser.toDouble(0.0, kDoubleMax);
                const double h = parser.toDouble(0.0, kDoubleMax);
                const double f = unitFactor();
                paper = QSizeF(w * f, h * f);
                break;
            }
            case 5: {
                // Collected apart from margins because the unit is known only after the fourth
                // number.
                double m[4];
                for (double& v : m) v = parser.toDouble(0.0, kDoubleMax);
                const double f = unitFactor();
                for (int i = 0; i < 4; ++i) margins[i] = m[i] * f;
                break;
            }
            default:
                // "manual" resets paper, margins and orientation together. It overrides those
                // given before it, while options after it still change them.
                paper = QSizeF(11.0, 7.8);
                for (double& v : margins) v = 0.0;
                landscape = false;
                break;
            }
        }
        if (page == nullptr) return;
        if (file.isEmpty()) file = defaultFileName(*page, QStringLiteral("ps"));
        checkWritable(file);
        // The margins are passed on in the order in which the command gave them.
        if (!page->writePostscript(size, file, landscape, paper, margins[0], margins[1], margins[2], margins[3]))
            throw kavoro::Exception(QStringLiteral("Unable to open file %1."), file);
        return;
    }
    case Dxf: {
        PlotPage* page = targetPage(parser);
        QString file;
        // The keyword may be left out; the page's default name is then used.
        if (parser.isKeyword(QStringLiteral("filename")) == 0) file = parser.toFilename(QStringLiteral("dxf"));
        if (page == nullptr) return;
        if (file.isEmpty()) file = defaultFileName(*page, QStringLiteral("dxf"));
        checkWritable(file);
        page->writeDXF(file, parser.isInteractive());
        return;
    }
    case WhatsThis: writeWhatsThis(); return;
    case Cut: {
        PlotPage* page = targetPage(parser);
        if (page == nullptr) return;
        if (!modifyCutPlanes(*page, parser)) parser.checkError(2);
        // A word left over is an error even though the change before it has already been made.
        parser.checkEnd();
        return;
    }
    case Clip: {
        PlotPage* page = targetPage(parser);
        if (page == nullptr) return;
        if (!modifyClipBoxes(*page, parser)) parser.checkError(2);
        parser.checkEnd();
        return;
    }
    }
}

} // namespace didodave
