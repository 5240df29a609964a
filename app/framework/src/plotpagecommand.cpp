// The plot page's naming and renaming, Save As, its share of the plot command (view, page
// properties and name keywords, with their help), the global page keywords, and the page
// written as plot command lines.
#include "plotpage.h"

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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

namespace didodave {

namespace {

QString number(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

QString vectorText(const kavoro::DVect& v) {
    return QStringLiteral("(%1,%2,%3)").arg(number(v.x()), number(v.y()), number(v.z()));
}

// Two integers, as "(a,b)" or as two tokens.
QSize readSize(Parse& parser, int minimum) {
    const QString token = parser.getToken();
    if (token.startsWith(QLatin1Char('(')) && token.endsWith(QLatin1Char(')'))) {
        const QStringList parts = token.mid(1, token.size() - 2).split(QLatin1Char(','));
        bool okW = false, okH = false;
        const int w = parts.value(0).trimmed().toInt(&okW);
        const int h = parts.value(1).trimmed().toInt(&okH);
        if (parts.size() != 2 || !okW || !okH) parser.checkError(2);
        if (w < minimum || h < minimum) parser.checkError(3);
        parser.increment();
        return QSize(w, h);
    }
    const int w = parser.toInt(minimum);
    const int h = parser.toInt(minimum);
    return QSize(w, h);
}

// The file name completed with the extension of the chosen filter "Name (*.ext ...)".
QString addExtension(const QString& name, const QString& filter) {
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    const int star = int(filter.indexOf(QStringLiteral("*.")));
    if (star < 0) return name;
    QString ext;
    for (int i = star + 2; i < filter.size() && (filter[i].isLetterOrNumber() || filter[i] == QLatin1Char('_')); ++i)
        ext += filter[i];
    return ext.isEmpty() ? name : name + QLatin1Char('.') + ext;
}

const char* const kProjectionWords[] = {"parallel", "model", "firstperson"};

// The view keywords: "center (x,y,z)", "radius r", "rotation (x,y,z)" (degrees about x, y, z),
// "reset", "eye (x,y,z)", "distance d", "magnification m", "projection parallel|model|firstperson"
// and "clip front back" (percent of the distance, 0 for none).  True when one was read.
bool modifyView(Display& display, Parse& parser) {
    unsigned index = 0;
    if (parser.isKeyword(QStringLiteral("center centre,radius,rotation,reset,eye,distance,magnification,projection,clip"),
                         &index) != 0)
        return false;
    View& view = display.getView();
    const double tiny = std::numeric_limits<double>::min();
    switch (index) {
    case 1: view.setCentre(parser.toDVect3()); break;
    case 2: view.setRadius(parser.toDouble(tiny)); break;
    case 3: {
        const kavoro::DVect e = parser.toDVect3();
        view.setRotation(QQuaternion::fromEulerAngles(float(e.x()), float(e.y()), float(e.z())));
        break;
    }
    case 4: display.resetView(); return true;
    case 5: {
        const kavoro::DVect e = parser.toDVect3();
        // The eye cannot be the point it looks at.
        if (view.viewMode() != View::FirstPerson && e == view.centre())
            throw kavoro::Exception(QStringLiteral("The eye %1 is the view's center; it must lie apart from it."),
                                    vectorText(e));
        view.setEye(e);
        break;
    }
    case 6: view.setDistance(parser.toDouble(tiny)); break;
    case 7: view.setMagnification(parser.toDouble(tiny)); break;
    case 8: view.setViewMode(int(parser.toKeyword(QStringLiteral("parallel,model,firstperson"))) - 1); break;
    default: {
        const double front = parser.toDouble(-1e10, 1e10);
        const double back = parser.toDouble(-1e10, 1e10);
        view.setMinClipPlaneDistance(front);
        view.setMaxClipPlaneDistance(back);
        break;
    }
    }
    emit display.contentsChanged();
    display.update();
    return true;
}

// The view as keywords that give it back whatever the page's mode was: the eye follows from
// the centre, rotation and distance, and the projection comes last.
QStringList viewSwitches(const View& view) {
    const QVector3D e = view.rotation().toEulerAngles();
    return {QStringLiteral("center ") + vectorText(view.centre()), QStringLiteral("radius ") + number(view.radius()),
            QStringLiteral("rotation ") + vectorText(kavoro::DVect(e.x(), e.y(), e.z())),
            QStringLiteral("distance ") + number(view.distance()),
            QStringLiteral("magnification ") + number(view.magnification()),
            QStringLiteral("clip %1 %2").arg(number(view.minClipPlaneDistance()), number(view.maxClipPlaneDistance())),
            QStringLiteral("projection ") + QString::fromLatin1(kProjectionWords[view.viewMode()])};
}

} // namespace

QString PlotPage::plotFileExtension() { return GuiInterface::fileExtension(QStringLiteral("plt")); }

QString PlotPage::plotFilePatterns() {
    const QString own = plotFileExtension();
    return own == QLatin1String("plt") ? QStringLiteral("*.plt") : QStringLiteral("*.%1 *.plt").arg(own);
}

QPair<QString, QString> PlotPage::plotFileDialogTexts(const QString& verb) {
    const QString program = KavoroApplication::currentProgramName();
    return {QStringLiteral("Choose a %1 plot file to ").arg(program) + verb,
            QStringLiteral("%1 Plot Files (%2)").arg(program, plotFilePatterns())};
}

// ---- names ----

bool PlotPage::isValidShortName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

bool PlotPage::rename(const QString& fullPathName) {
    if (base_) return false;
    const QFileInfo target(fullPathName);
    const QString newPath = target.absoluteFilePath();
    if (newPath == fileName_) return true;
    // Another file, or a link (even a dangling one), is never replaced.
    if (target.exists() || target.isSymLink()) return false;
    if (QFileInfo::exists(fileName_) || QFileInfo(fileName_).isSymLink()) {
        if (!QFile::rename(fileName_, newPath)) return false;
    }
    setFileName(newPath);
    return true;
}

void PlotPage::changeShortName(const QString& name) {
    if (base_ || name == shortName() || !isValidShortName(name)) return;
    const QFileInfo file(fileName_);
    const QString path = !shortName().isEmpty()
                             ? file.absolutePath() + QLatin1Char('/') + name + QLatin1Char('.') + file.suffix()
                             : QDir::currentPath() + QLatin1Char('/') + name + QLatin1Char('.') + plotFileExtension();
    rename(path);
}

void PlotPage::renameInteractive() {
    if (base_) return;
    const auto texts = plotFileDialogTexts(QStringLiteral("rename"));
    const QString filter = texts.second + QStringLiteral(";;Any File (*)");
    QString answer = DialogService::instance().saveFileName(this, texts.first, fileName_, filter);
    if (answer.isEmpty()) return;
    answer = addExtension(answer, texts.second);
    const QFileInfo info(answer);
    if (info.exists() || info.isSymLink()) {
        message(QStringLiteral("That file already exists!"), false);
        return;
    }
    if (rename(answer)) save();
}

void PlotPage::saveAs() {
    if (base_) return;
    const auto texts = plotFileDialogTexts(QStringLiteral("save"));
    const QString filter = texts.second + QStringLiteral(";;Any File (*)");
    QString answer = DialogService::instance().saveFileName(this, texts.first, QDir::currentPath(), filter);
    if (answer.isEmpty()) return;
    answer = QFileInfo(addExtension(answer, texts.second)).absoluteFilePath();
    // Another open page's file is not taken over.
    for (PlotPage* page : registry())
        if (page != this && !page->isBase() && page->fileName().compare(answer, Qt::CaseInsensitive) == 0) {
            message(QStringLiteral("The plot file %1 is currently open.").arg(answer), true);
            return;
        }
    emit aboutToClose(fileName_, QStringLiteral("Plot"));
    writePlotFile(answer);
}

// ---- the page's keywords ----

bool PlotPage::processCommand(Parse& parser) {
    if (!parser.isToken() || parser.isHelp()) return false;
    if (modifyView(*this, parser)) return true;
    // The page's background: a colour name or #rrggbb.
    if (parser.isKeyword(QStringLiteral("background")) == 0) {
        if (!parser.isToken()) parser.checkError(1);
        const QColor color(Parse::unquote(parser.getToken()));
        if (!color.isValid()) parser.checkError(2);
        parser.increment();
        setBackground(color);
        update();
        return true;
    }
    if (properties_.modify(parser)) return true;
    if (base_) return false;
    if (parser.isKeyword(QStringLiteral("name")) != 0) return false;
    const QString name = parser.toString();
    if (!isValidShortName(name)) throw kavoro::Exception(QStringLiteral("Invalid plot name %1."), name);
    changeShortName(name);
    return true;
}

QStringList PlotPage::commandHelp() const {
    // The view, the page's properties with its legend, the settings every page shares, the cut
    // planes with the words of each kind, and the clip boxes, then the phrase that joins them.
    QStringList lines = helpLines(QStringLiteral(":/doc/cmd_displayview.txt"));
    lines << properties_.getHelp();
    if (GlobalPlotPageProperties::global_ != nullptr) lines << GlobalPlotPageProperties::global_->getHelp();
    lines << helpLines(QStringLiteral(":/doc/cmd_cutplanelist.txt"));
    // The words of each cut kind.
    for (const char* kind : {"simple", "wedge", "octant"})
        lines << helpLines(QStringLiteral(":/doc/cmd_cutplaneobject%1.txt").arg(QLatin1String(kind)));
    lines << helpLines(QStringLiteral(":/doc/cmd_clipboxlist.txt"));
    lines << helpLines(QStringLiteral(":/doc/cmd_display.txt"));
    return lines;
}

QStringList PlotPageProperties::readableSwitches() const {
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return {QStringLiteral("update ") + onOff(autoUpdate_),
            QStringLiteral("outline ") + Legend::linePhrase(outline_).join(QLatin1Char(' ')),
            QStringLiteral("legend ") + legend_->commandText().join(QLatin1Char(' ')),
            QStringLiteral("movieactive ") + onOff(movieActive_),
            QStringLiteral("index %1").arg(nextMovieIndex_),
            QStringLiteral("jobtitle ") + Legend::textPhrase(jobTitle_.look).join(QLatin1Char(' ')),
            QStringLiteral("viewtitle ") + Legend::textPhrase(viewTitle_.look).join(QLatin1Char(' ')),
            QStringLiteral("sketch ") + onOff(sketch_),
            QStringLiteral("active ") + onOff(active_)};
}

bool PlotPageProperties::modify(Parse& parser) {
    unsigned index = 0;
    if (parser.isKeyword(QStringLiteral("u^pdate,o^utline,l^egend,moviea^ctive,in^dex,jo^btitle,vi^ewtitle,ske^tch,ac^tive"),
                         &index) != 0)
        return false;
    switch (index) {
    case 1: setAutoUpdate(parser.toBool()); break;
    case 2: {
        // The line phrase, each word applied as it is read.
        bool any = false;
        for (;; any = true) {
            LegendLine line = outline_;
            if (!Legend::readLineWord(line, parser)) break;
            setOutline(line);
        }
        if (!any) parser.checkError(parser.isToken() ? 2 : 1);
        break;
    }
    case 3:
        if (!legend_->modify(parser)) parser.checkError(2);
        break;
    case 4: setMovieActive(parser.toBool()); break;
    // Any frame number; it is kept modulo 10000.
    case 5: setNextMovieIndex(parser.toInt(0)); break;
    case 8: setSketch(parser.toBool()); break;
    case 9: setActive(parser.toBool()); break;
    default: {
        // The title's look phrase, each word applied as it is read.
        const bool job = index == 6;
        bool any = false;
        for (;; any = true) {
            PageTitle title = job ? jobTitle_ : viewTitle_;
            if (!Legend::readTextWord(title.look, parser)) break;
            if (job) setJobTitleLine(title);
            else setViewTitleLine(title);
        }
        if (!any) parser.checkError(parser.isToken() ? 2 : 1);
        break;
    }
    }
    return true;
}

QStringList PlotPageProperties::getHelp() const {
    return helpLines(QStringLiteral(":/doc/cmd_displayproperties.txt")) + legend_->getHelp();
}

QStringList GlobalPlotPageProperties::getHelp() const {
    return helpLines(QStringLiteral(":/doc/cmd_displaypropertiesglobal.txt"));
}

bool GlobalPlotPageProperties::modify(Parse& parser) {
    unsigned index = 0;
    if (parser.isKeyword(QStringLiteral("printsize,movieinterval,movieextension,moviesize,movieprefix"), &index) != 0)
        return false;
    switch (index) {
    case 1: {
        const QSize size = readSize(parser, 1);
        setPrintImageX(size.width());
        setPrintImageY(size.height());
        break;
    }
    case 2: setMovieInterval(parser.toInt(1)); break;
    case 3: {
        const QString extension = parser.toString().toLower();
        if (!movieFormats().contains(extension))
            throw kavoro::Exception(QStringLiteral("Unknown movie image format %1."), extension);
        setMovieFileExtension(extension);
        break;
    }
    case 4: setMovieImageSize(readSize(parser, 16)); break;
    default: {
        const QString prefix = parser.toString();
        if (!prefix.isEmpty() && !PlotPage::isValidShortName(prefix))
            throw kavoro::Exception(QStringLiteral("Invalid movie file prefix %1."), prefix);
        setMovieFilePrefix(prefix);
        break;
    }
    }
    return true;
}

// ---- command file ----

QStringList PlotPage::commandLines() const {
    const QString head = QStringLiteral("plot");
    const auto line = [&head](const QString& word, const QStringList& switches) {
        return switches.isEmpty() ? head + word : head + word + QLatin1Char(' ') + switches.join(QLatin1Char(' '));
    };
    QStringList lines;
    lines << line(QStringLiteral(" create"), {}) << line(QStringLiteral(" clear"), {});
    for (const CutPlaneObject* plane : cutPlanes()) {
        QStringList switches{QStringLiteral("add"), commandKeyword(plane->getName())};
        switches << QStringLiteral("origin ") + vectorText(plane->getOrigin());
        for (int i = 0; i < plane->planeCount(); ++i)
            switches << QStringLiteral("normal %1 ").arg(i + 1) + vectorText(plane->getNormalUser(i));
        switches << entitySwitches(*plane);
        switches << QStringLiteral("caption ") + (plane->getCaption() ? QStringLiteral("on") : QStringLiteral("off"));
        switches << QStringLiteral("normalcaption ") +
                        Legend::textPhrase(plane->getNormalCaption()).join(QLatin1Char(' '));
        switches << QStringLiteral("dipcaption ") + Legend::textPhrase(plane->getDipCaption()).join(QLatin1Char(' '));
        lines << line(QStringLiteral(" cut"), switches);
    }
    for (const ClipBox* box : clipBoxes()) {
        QStringList switches{QStringLiteral("add")};
        switches << entitySwitches(*box);
        lines << line(QStringLiteral(" clip"), switches);
    }
    for (const PlotItem* item : plotItems())
        if (item != nullptr) lines << line(QStringLiteral(" add"), {plotItemFullCommand(*item)});
    const QColor back = background();
    const QString backSwitch =
        QStringLiteral("background ") + back.name(back.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb);
    lines << line(QStringLiteral(" set"), viewSwitches(getView()) + QStringList{backSwitch} +
                                              properties_.readableSwitches());
    return lines;
}

bool PlotPage::writeCommandFile(const QString& fileName) const {
    if (QFileInfo(fileName).isSymLink()) return false;
    kavoro::FolderSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    {
        QTextStream out(&file.device());
        for (const QString& l : commandLines()) out << l << Qt::endl;
    }
    return file.commit();
}

void PlotPage::exportCommandsToFile() {
    // The folder of the first export of the run, every time.
    static const QString directory = QDir::currentPath();
    // The command files of the engine's prefix first; without an engine that is "dat" itself.
    const QString own = GuiInterface::fileExtension(QStringLiteral("dat"));
    const QString patterns = own == QLatin1String("dat") ? QStringLiteral("*.dat *.skb *.txt *.dvr")
                                                         : QStringLiteral("*.%1 *.dat *.skb *.txt *.dvr").arg(own);
    const QString file = DialogService::instance().saveFileName(this, QStringLiteral("Export data file"), directory,
                                                                QStringLiteral("Data Files (%1)").arg(patterns));
    if (file.isEmpty()) return;
    if (!writeCommandFile(file)) message(QStringLiteral("Unable to open file %1.").arg(file), false);
}

} // namespace didodave
