#pragma once
// The display properties of plot pages.  PlotPageProperties belong to one page (a copy of the
// program-wide default): the job title drawn over the view, the movie switch and the next
// movie frame number.  GlobalPlotPageProperties hold for every page: the print width, the DXF
// warning, and the movie interval and file prefix.  Both are kept in the settings group
// "PlotPage" and in stream blocks of their own.

#include <QDataStream>
#include <QObject>
#include <QString>

namespace didodave {

class PlotPageProperties : public QObject {
    Q_OBJECT
public:
    // isDefault: these are the program-wide default (they become global_).
    explicit PlotPageProperties(QObject* parent = nullptr, bool isDefault = false);
    ~PlotPageProperties() override;

    static PlotPageProperties* global_;

    const QString& jobTitle() const { return jobTitle_; }
    bool movieActive() const { return movieActive_; }
    // The number of the next movie frame, 0 to 9999.
    int nextMovieIndex() const { return nextMovieIndex_; }

    void setJobTitle(const QString& title);
    void setMovieActive(bool on);
    // Kept within 0 to 9999 (the frame number has four digits).
    void setNextMovieIndex(int index);
    // One past the current frame, back to 0 after 9999.
    void advanceMovieIndex() { setNextMovieIndex(nextMovieIndex_ >= 9999 ? 0 : nextMovieIndex_ + 1); }

    void copy(const PlotPageProperties& other);
    void save(QDataStream& stream) const;
    // Throws kavoro::Exception on damage and then changes nothing.
    void restore(QDataStream& stream);
    // Settings group "PlotPage".
    void load();
    void store() const;

signals:
    void jobTitleChanged(const QString& title);
    void movieActiveChanged(bool on);
    void changed();

private:
    bool isDefault_;
    QString jobTitle_;
    bool movieActive_ = false;
    int nextMovieIndex_ = 0;
};

class GlobalPlotPageProperties : public QObject {
    Q_OBJECT
public:
    explicit GlobalPlotPageProperties(QObject* parent = nullptr);
    ~GlobalPlotPageProperties() override;

    static GlobalPlotPageProperties* global_;

    int printImageX() const { return printImageX_; }
    bool dxfWarning() const { return dxfWarning_; }
    // Cycles between movie frames, at least 1.
    int movieInterval() const { return movieInterval_; }
    const QString& movieFilePrefix() const { return movieFilePrefix_; }

    void setPrintImageX(int width);
    void setDXFWarning(bool on);
    void setMovieInterval(int cycles);
    void setMovieFilePrefix(const QString& prefix);

    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);
    void load();
    void store() const;

signals:
    void changed();

private:
    int printImageX_ = 1650;
    bool dxfWarning_ = true;
    int movieInterval_ = 100;
    QString movieFilePrefix_;
};

} // namespace didodave
