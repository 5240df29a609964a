#include "plotpageproperties.h"

#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"

#include "ostrel005_64/exception.h"

#include <QSettings>

namespace didodave {

PlotPageProperties* PlotPageProperties::global_ = nullptr;
GlobalPlotPageProperties* GlobalPlotPageProperties::global_ = nullptr;

PlotPageProperties::PlotPageProperties(QObject* parent, bool isDefault) : QObject(parent), isDefault_(isDefault) {
    if (isDefault_) global_ = this;
}

PlotPageProperties::~PlotPageProperties() {
    if (global_ == this) global_ = nullptr;
}

void PlotPageProperties::setJobTitle(const QString& title) {
    if (title == jobTitle_) return;
    jobTitle_ = title;
    emit jobTitleChanged(title);
    emit changed();
}

void PlotPageProperties::setMovieActive(bool on) {
    if (on == movieActive_) return;
    movieActive_ = on;
    emit movieActiveChanged(on);
    emit changed();
}

void PlotPageProperties::setNextMovieIndex(int index) {
    index = qBound(0, index, 9999);
    if (index == nextMovieIndex_) return;
    nextMovieIndex_ = index;
    emit changed();
}

void PlotPageProperties::copy(const PlotPageProperties& other) {
    setJobTitle(other.jobTitle_);
    setMovieActive(other.movieActive_);
    setNextMovieIndex(other.nextMovieIndex_);
}

void PlotPageProperties::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("PlotPageProperties"), 1);
    stream << jobTitle_ << movieActive_ << qint32(nextMovieIndex_);
}

void PlotPageProperties::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("PlotPageProperties"), 1);
    const QString title = readCheckedString(stream, QStringLiteral("PlotPageProperties"));
    bool movie = false;
    qint32 index = 0;
    stream >> movie >> index;
    checkStream(stream, QStringLiteral("PlotPageProperties"));
    if (index < 0 || index > 9999)
        throw kavoro::Exception(QStringLiteral("PlotPageProperties: movie index %1 lies outside 0 to 9999."), index);
    setJobTitle(title);
    setMovieActive(movie);
    setNextMovieIndex(index);
}

void PlotPageProperties::load() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    setJobTitle(settings.value(QStringLiteral("job title"), jobTitle_).toString());
    setMovieActive(settings.value(QStringLiteral("movie"), movieActive_).toBool());
}

void PlotPageProperties::store() const {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    settings.setValue(QStringLiteral("job title"), jobTitle_);
    settings.setValue(QStringLiteral("movie"), movieActive_);
}

GlobalPlotPageProperties::GlobalPlotPageProperties(QObject* parent) : QObject(parent) { global_ = this; }

GlobalPlotPageProperties::~GlobalPlotPageProperties() {
    if (global_ == this) global_ = nullptr;
}

void GlobalPlotPageProperties::setPrintImageX(int width) {
    width = qMax(1, width);
    if (width == printImageX_) return;
    printImageX_ = width;
    emit changed();
}

void GlobalPlotPageProperties::setDXFWarning(bool on) {
    if (on == dxfWarning_) return;
    dxfWarning_ = on;
    emit changed();
}

void GlobalPlotPageProperties::setMovieInterval(int cycles) {
    cycles = qMax(1, cycles);
    if (cycles == movieInterval_) return;
    movieInterval_ = cycles;
    emit changed();
}

void GlobalPlotPageProperties::setMovieFilePrefix(const QString& prefix) {
    if (prefix == movieFilePrefix_) return;
    movieFilePrefix_ = prefix;
    emit changed();
}

void GlobalPlotPageProperties::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("GlobalPlotPageProperties"), 1);
    stream << qint32(printImageX_) << dxfWarning_ << qint32(movieInterval_) << movieFilePrefix_;
}

void GlobalPlotPageProperties::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("GlobalPlotPageProperties"), 1);
    qint32 width = 0, interval = 0;
    bool dxf = true;
    stream >> width >> dxf >> interval;
    checkStream(stream, QStringLiteral("GlobalPlotPageProperties"));
    const QString prefix = readCheckedString(stream, QStringLiteral("GlobalPlotPageProperties"));
    setPrintImageX(width);
    setDXFWarning(dxf);
    setMovieInterval(interval);
    setMovieFilePrefix(prefix);
}

void GlobalPlotPageProperties::load() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    setPrintImageX(settings.value(QStringLiteral("print width"), printImageX_).toInt());
    setDXFWarning(settings.value(QStringLiteral("dxf warning"), dxfWarning_).toBool());
    setMovieInterval(settings.value(QStringLiteral("movie interval"), movieInterval_).toInt());
    setMovieFilePrefix(settings.value(QStringLiteral("movie prefix"), movieFilePrefix_).toString());
}

void GlobalPlotPageProperties::store() const {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    settings.setValue(QStringLiteral("print width"), printImageX_);
    settings.setValue(QStringLiteral("dxf warning"), dxfWarning_);
    settings.setValue(QStringLiteral("movie interval"), movieInterval_);
    settings.setValue(QStringLiteral("movie prefix"), movieFilePrefix_);
}

} // namespace didodave
