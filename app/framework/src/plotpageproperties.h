#pragma once
// The display properties of plot pages.  PlotPageProperties belong to one page (a copy of the
// program-wide default): the legend, the job title and the view title drawn in a band over the
// view, the movie switch with the next movie frame number, the print-bounds guides, and the
// page's own switches: active (the page follows the model's cycles and writes movie frames),
// automatic update (the page shows each completed cycle), sketch (the page may draw the shared
// sketch while the view turns) and the outline drawn around the view.
// GlobalPlotPageProperties hold for every page: the print size, the DXF warning, and the movie
// interval, image format, image size and file prefix.  Both are kept in the settings group
// "PlotPage" and in stream blocks of their own.

#include "legend.h"

#include "gravik005_64/globaldisplayproperties.h"

#include <QDataStream>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace didodave {

class Parse;

// A title line over the view: its look (with its on switch) and its text.
struct PageTitle {
    LegendText look;
    QString text;
    bool operator==(const PageTitle& o) const { return look == o.look && text == o.text; }
};

class PlotPageProperties : public QObject {
    Q_OBJECT
public:
    // isDefault: these are the program-wide default (they become global_).
    explicit PlotPageProperties(QObject* parent = nullptr, bool isDefault = false);
    ~PlotPageProperties() override;

    static PlotPageProperties* global_;

    Legend* legend() const { return legend_; }
    const PageTitle& jobTitleLine() const { return jobTitle_; }
    const PageTitle& viewTitleLine() const { return viewTitle_; }
    // The job title's text when it is shown, else empty.
    QString jobTitle() const { return jobTitle_.look.on ? jobTitle_.text : QString(); }
    bool movieActive() const { return movieActive_; }
    // The number of the next movie frame, 0 to 9999.
    int nextMovieIndex() const { return nextMovieIndex_; }
    bool target() const { return target_; }
    bool active() const { return active_; }
    bool autoUpdate() const { return autoUpdate_; }
    bool sketch() const { return sketch_; }
    const LegendLine& outline() const { return outline_; }

    // The text, shown when not empty and hidden when empty.
    void setJobTitle(const QString& title);
    void setJobTitleLine(const PageTitle& title);
    void setViewTitleLine(const PageTitle& title);
    void setMovieActive(bool on);
    // Below 0 becomes 0, then the remainder modulo 10000 (the frame number has four digits).
    // Emits nextMovieIndexChanged but not changed(): frames are no edit of the page.
    void setNextMovieIndex(int index);
    void advanceMovieIndex() { setNextMovieIndex(nextMovieIndex_ + 1); }
    void setTarget(bool on);
    void setActive(bool on);
    void setAutoUpdate(bool on);
    void setSketch(bool on);
    void setOutline(const LegendLine& line);

    void copy(const PlotPageProperties& other);
    // Block "PlotPageProperties", version 3 (versions 1 and 2, without the page's switches and
    // outline, are read as well).
    void save(QDataStream& stream) const;
    // Throws kavoro::Exception on damage and then changes nothing.
    void restore(QDataStream& stream);
    // Settings group "PlotPage" with the legend's group inside.
    void load();
    void store() const;
    // The properties as command words.
    QStringList commandSwitches() const;
    // Rows in an attribute pane on parent: the job and view titles, the print guides, and the
    // movie switch with the next frame number; withLegend adds the row "Legend" (its show
    // switch) holding the legend's rows with those of its title and caption looks.
    void addControls(QWidget* parent, bool withLegend = false);
    // The switches modify reads back: "update", "outline" with its line phrase, "legend" with the
    // legend's listing, "movieactive", "index", the looks of the job and view titles, "sketch"
    // and "active".
    QStringList readableSwitches() const;
    // Reads one of the keywords update, outline (the line phrase), legend, movieactive, index,
    // jobtitle and viewtitle (the title looks, in the legend's text phrase), sketch and active at
    // the parser's token; false (nothing consumed) when none.
    bool modify(Parse& parser);
    // The help of those keywords followed by the legend's.
    QStringList getHelp() const;

signals:
    void jobTitleChanged(const QString& title);
    void movieActiveChanged(bool on);
    void nextMovieIndexChanged(int index);
    void targetChanged(bool on);
    void activeChanged(bool on);
    void autoUpdateChanged(bool on);
    void sketchChanged(bool on);
    void outlineChanged();
    void changed();

private:
    bool isDefault_;
    Legend* legend_;  // Qt child
    PageTitle jobTitle_;
    PageTitle viewTitle_;
    bool movieActive_ = false;
    int nextMovieIndex_ = 1;
    bool target_ = true;
    bool active_ = true;
    bool autoUpdate_ = true;
    bool sketch_ = true;
    LegendLine outline_{false, Qt::black, 1};
};

// The shared switches of GlobalDisplayProperties (picking, sketch mode) come first in every
// form: the stream block, the settings and the attribute rows.
class GlobalPlotPageProperties : public GlobalDisplayProperties {
    Q_OBJECT
public:
    // isCopy: an editing copy, which never becomes global_.
    explicit GlobalPlotPageProperties(QObject* parent = nullptr, bool isCopy = false);
    ~GlobalPlotPageProperties() override;

    static GlobalPlotPageProperties* global_;

    // The image formats movie frames may take, in lower case.
    static QStringList movieFormats();

    const QSize& printImage() const { return printImage_; }
    int printImageX() const { return printImage_.width(); }
    bool dxfWarning() const { return dxfWarning_; }
    // Cycles between movie frames, at least 1.
    int movieInterval() const { return movieInterval_; }
    const QString& movieFileExtension() const { return movieFileExtension_; }
    // The extension's position among movieFormats(), -1 when it is none of them.
    int movieFileExtensionIndex() const;
    const QSize& movieImageSize() const { return movieImageSize_; }
    const QString& movieFilePrefix() const { return movieFilePrefix_; }

    // The extension's position among movieFormats(), -1 when it is none of them.
    static int movieFileExtensionIndexOf(const QString& extension);
    // The format at that position, the first one for a position outside the list.
    static QString movieFileExtensionAt(int index);

public slots:
    // Each setter stores a new value, emits the field's own signal and then changed(); a value
    // equal to the stored one changes nothing and emits nothing.  Print sizes and the movie
    // interval are at least 1.
    void setPrintImageX(int width);
    void setPrintImageY(int height);
    // Both components; a change emits both size signals and one changed().
    void setPrintImage(const QSize& size);
    void setDXFWarning(bool on);
    void setMovieInterval(int cycles);
    // The extension as given (compared exactly); its signal is followed by the new position
    // among movieFormats() (-1 when it is none of them).
    void setMovieFileExtension(const QString& extension);
    void setMovieFileExtensionIndex(int index);
    // Components below 1 become 0.
    void setMovieImageSizeX(int width);
    void setMovieImageSizeY(int height);
    void setMovieImageSize(const QSize& size);
    void setMovieFilePrefix(const QString& prefix);

signals:
    void printImageXChanged(int width);
    void printImageYChanged(int height);
    void movieIntervalChanged(int cycles);
    void movieFileExtensionChanged(const QString& extension);
    void movieFileExtensionIndexChanged(int index);
    void movieImageSizeXChanged(int width);
    void movieImageSizeYChanged(int height);
    void movieFilePrefixChanged(const QString& prefix);
    void dxfWarningChanged(bool on);

public:
    // The shared switches, then (when other is global page properties too) the own settings.
    void copy(const GlobalDisplayProperties& other) override;

    // Block "GlobalPlotPageProperties", version 3, with the shared switches' block inside;
    // version 2 (without the switches) and version 1 are read as well.
    void save(QDataStream& stream) const override;
    void restore(QDataStream& stream) override;
    void load() override;
    void store() const override;
    QStringList commandSwitches() const;
    // Rows in an attribute pane on parent: the shared switches, the print size, the DXF warning
    // and the movie group (interval, image type, image size, file prefix).
    void addControls(QWidget* parent) override;
    // Reads one of the keywords of commandSwitches at the parser's token; false (nothing
    // consumed) when the token is none of them.
    bool modify(Parse& parser);
    // The help of the global keywords.
    QStringList getHelp() const;

private:
    QSize printImage_{1650, 1238};
    bool dxfWarning_ = true;
    int movieInterval_ = 1000;
    QString movieFileExtension_ = QStringLiteral("png");
    QSize movieImageSize_{1024, 768};
    QString movieFilePrefix_ = QStringLiteral("movie_");
};

} // namespace didodave
