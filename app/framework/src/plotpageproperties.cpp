/*
 * Holds the display settings of a plot page and the global settings for printing and movie output,
 * and carries them between memory, a versioned binary stream, QSettings and command text. Setters
 * bring values into range, return early when nothing changes, and otherwise assign the field
 * before they emit signals. Copying, loading and the last step of restoring run through those
 * setters, so listeners hear of each real difference. Restoring fills a scratch object first and
 * copies it over only when the whole block has been read. Each class also keeps a static pointer
 * to its one registered instance, which the constructor sets and the destructor clears.
 */
#include "plotpageproperties.h"

#include "plendor005_64/saveblock.h"
#include "plendor005_64/settingscheck.h"
#include "plendor005_64/streamcheck.h"

#include "ostrel005_64/exception.h"

#include <QImageWriter>
#include <QSettings>

#include <algorithm>
#include <limits>

namespace didodave {

// Null until an instance registers itself. A later registration replaces an earlier one, and
// destroying the replaced object leaves the pointer alone, because the destructors compare it with
// this first.
PlotPageProperties* PlotPageProperties::global_ = nullptr;
GlobalPlotPageProperties* GlobalPlotPageProperties::global_ = nullptr;

namespace {

// Both titles start switched off but already carry a text, so turning one on without setting a
// text shows this placeholder.
PageTitle defaultTitle(const QString& text) {
    PageTitle t;
    t.look.on = false;
    t.look.family = QStringLiteral("DejaVu Sans");
    t.look.size = 22;
    t.look.style = 0;
    t.look.color = Qt::black;
    t.text = text;
    return t;
}

// Maps any int into 0 to 9999: negative numbers become 0, and larger ones wrap, so -5 gives 0,
// 9999 stays, 10000 gives 0 and 10003 gives 3.
int normalisedIndex(int index) { return std::max(0, index) % 10000; }

// The look goes first and the text second; restoreTitle reads in the same order, so the two must
// change together.
void saveTitle(QDataStream& stream, const PageTitle& t) {
    t.look.save(stream);
    stream << t.text;
}

PageTitle restoreTitle(QDataStream& stream) {
    PageTitle t;
    t.look.restore(stream);
    t.text = readCheckedString(stream, QStringLiteral("PlotPageProperties"));
    return t;
}

// The slash makes the text a subkey in QSettings, such as "job title/text". The title's present
// text goes in as the fallback, so the caller passes a title that already holds the current
// values.
void loadTitle(QSettings& settings, const QString& key, PageTitle& t) {
    t.look.load(settings, key);
    t.text = storedText(settings, key + QStringLiteral("/text"), t.text, kTitleLength);
}

void storeTitle(QSettings& settings, const QString& key, const PageTitle& t) {
    t.look.store(settings, key);
    settings.setValue(key + QStringLiteral("/text"), t.text);
}

// Yields four separate list entries. An untouched job title gives: off, text "Job Title", size 22,
// color #000000. Font family and style are not part of the command text.
QStringList titleWords(const PageTitle& t) {
    return {t.look.on ? QStringLiteral("on") : QStringLiteral("off"), QStringLiteral("text \"%1\"").arg(t.text),
            QStringLiteral("size %1").arg(t.look.size), QStringLiteral("color %1").arg(t.look.color.name())};
}

} // namespace

// The legend is a QObject child of this page and is deleted with it. Only an instance built with
// isDefault registers as the global one.
PlotPageProperties::PlotPageProperties(QObject* parent, bool isDefault)
    : QObject(parent), isDefault_(isDefault), legend_(new Legend(this, isDefault)),
      jobTitle_(defaultTitle(QStringLiteral("Job Title"))), viewTitle_(defaultTitle(QStringLiteral("View Title"))) {
    if (isDefault_) global_ = this;
    // Forwards legend edits, so a listener on the page's changed signal need not connect to the
    // legend as well.
    connect(legend_, &Legend::changed, this, &PlotPageProperties::changed);
}

PlotPageProperties::~PlotPageProperties() {
    if (global_ == this) global_ = nullptr;
}

// An empty title switches the line off but keeps the last text. After "Run 7" and then an empty
// string, the text is still "Run 7" with the switch off, ready to be turned on again.
void PlotPageProperties::setJobTitle(const QString& title) {
    PageTitle t = jobTitle_;
    if (!title.isEmpty()) t.text = title;
    t.look.on = !title.isEmpty();
    setJobTitleLine(t);
}

void PlotPageProperties::setJobTitleLine(const PageTitle& title) {
    if (title == jobTitle_) return;
    // The string from jobTitle() is taken before the assignment and compared afterwards. An edit
    // that leaves that string as it was, such as a new font size, emits changed but not
    // jobTitleChanged.
    const QString before = jobTitle();
    jobTitle_ = title;
    if (jobTitle() != before) emit jobTitleChanged(jobTitle());
    emit changed();
}

void PlotPageProperties::setViewTitleLine(const PageTitle& title) {
    if (title == viewTitle_) return;
    viewTitle_ = title;
    emit changed();
}

// The early return on an equal value keeps two-way connections, such as a check box tied to this
// setter, from signalling back and forth. The other switches follow the same pattern.
void PlotPageProperties::setMovieActive(bool on) {
    if (on == movieActive_) return;
    movieActive_ = on;
    emit movieActiveChanged(on);
    emit changed();
}

void PlotPageProperties::setNextMovieIndex(int index) {
    // Wrapping comes before the comparison, so counting on from 9999 goes to 0, and asking for
    // 10003 when the index is 3 emits nothing.
    index = normalisedIndex(index);
    if (index == nextMovieIndex_) return;
    nextMovieIndex_ = index;
    // The general changed signal is not emitted here, so code that follows the frame number must
    // connect to nextMovieIndexChanged.
    emit nextMovieIndexChanged(index);
}

void PlotPageProperties::setTarget(bool on) {
    if (on == target_) return;
    target_ = on;
    emit targetChanged(on);
    emit changed();
}

void PlotPageProperties::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    emit activeChanged(on);
    emit changed();
}

void PlotPageProperties::setAutoUpdate(bool on) {
    if (on == autoUpdate_) return;
    autoUpdate_ = on;
    emit autoUpdateChanged(on);
    emit changed();
}

void PlotPageProperties::setSketch(bool on) {
    if (on == sketch_) return;
    sketch_ = on;
    emit sketchChanged(on);
    emit changed();
}

void PlotPageProperties::setOutline(const LegendLine& line) {
    LegendLine l = line;
    // The clamp works on a local copy before the comparison: a request for width 50 becomes 20,
    // and if the outline already has width 20 and is otherwise equal, no signal goes out.
    l.width = std::clamp(l.width, 1, 20);
    if (l == outline_) return;
    outline_ = l;
    emit outlineChanged();
    emit changed();
}

// Goes through the setters, so one call can emit changed several times, and a slot that runs
// midway sees some fields new and others still old. The parent and the isDefault_ role stay as
// they are.
void PlotPageProperties::copy(const PlotPageProperties& other) {
    setJobTitleLine(other.jobTitle_);
    setViewTitleLine(other.viewTitle_);
    legend_->copy(*other.legend_);
    setMovieActive(other.movieActive_);
    setNextMovieIndex(other.nextMovieIndex_);
    setTarget(other.target_);
    setActive(other.active_);
    setAutoUpdate(other.autoUpdate_);
    setSketch(other.sketch_);
    setOutline(other.outline_);
}

// The order written here is the format that restore reads back. The 3 is the version restore
// branches on, so a new field needs a higher number here and a matching branch there. The qint32
// and quint32 casts fix the size of each number in the stream.
void PlotPageProperties::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("PlotPageProperties"), 3);
    legend_->save(stream);
    stream << movieActive_ << qint32(nextMovieIndex_);
    saveTitle(stream, jobTitle_);
    saveTitle(stream, viewTitle_);
    stream << target_;
    stream << active_ << autoUpdate_ << sketch_;
    stream << outline_.on << quint32(outline_.color.rgba()) << qint32(outline_.width);
}

void PlotPageProperties::restore(QDataStream& stream) {
    // Everything is read into a scratch object first, so damage changes nothing here.
    PlotPageProperties read;
    // Starting from the present values means that fields an older version does not contain keep
    // their current setting. A version 1 block, for instance, leaves legend, view title and
    // outline untouched.
    read.copy(*this);
    {
        RestoreBlock block(stream, QStringLiteral("PlotPageProperties"), 3);
        bool movie = false;
        qint32 index = 0;
        if (block.version() < 2) {
            // The first form: the job title text, the movie switch and the frame number.
            const QString title = readCheckedString(stream, QStringLiteral("PlotPageProperties"));
            stream >> movie >> index;
            checkStream(stream, QStringLiteral("PlotPageProperties"));
            // Version 1 has no separate on switch for the title; setJobTitle derives it, so an
            // empty string restores as switched off.
            read.setJobTitle(title);
        } else {
            read.legend_->restore(stream);
            stream >> movie >> index;
            checkStream(stream, QStringLiteral("PlotPageProperties"));
            // Fields of the scratch object are assigned directly, without signals or clamping.
            // Listeners of this object are served by the setters in the final copy.
            read.jobTitle_ = restoreTitle(stream);
            read.viewTitle_ = restoreTitle(stream);
            bool target = true;
            stream >> target;
            checkStream(stream, QStringLiteral("PlotPageProperties"));
            read.target_ = target;
        }
        if (block.version() >= 3) {
            bool active = true, update = true, sketch = true, on = false;
            quint32 rgba = 0;
            qint32 width = 1;
            stream >> active >> update >> sketch >> on >> rgba >> width;
            checkStream(stream, QStringLiteral("PlotPageProperties"));
            // A width outside 1 to 20 is refused here, whereas setOutline would quietly clamp it.
            // The exception leaves before the final copy, so this object keeps its old state.
            if (width < 1 || width > 20)
                throw kavoro::Exception(QStringLiteral("PlotPageProperties: outline width %1 is out of range."), width);
            read.active_ = active;
            read.autoUpdate_ = update;
            read.sketch_ = sketch;
            // QColor::fromRgba keeps the alpha part, which constructing a QColor straight from the
            // number would drop.
            read.outline_ = LegendLine{on, QColor::fromRgba(rgba), int(width)};
        }
        // This test has to come before normalisedIndex, which would turn a negative number into 0
        // and hide the damage. Values above 9999 are accepted and wrapped, so 12345 becomes 2345.
        if (index < 0)
            throw kavoro::Exception(QStringLiteral("PlotPageProperties: movie index %1 is negative."), index);
        read.movieActive_ = movie;
        read.nextMovieIndex_ = normalisedIndex(index);
    }
    // Runs after the inner scope has closed the block. Any exception thrown above skips it.
    copy(read);
}

// Switches missing from the settings take the fixed defaults given here, not their present values,
// while the titles are loaded on top of what they hold now.
void PlotPageProperties::load() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    legend_->loadSettings(settings);
    // Local copies are filled and then passed to the setters, so that a loaded title is compared
    // with the old one and signalled like any other edit.
    PageTitle job = jobTitle_, view = viewTitle_;
    loadTitle(settings, QStringLiteral("job title"), job);
    loadTitle(settings, QStringLiteral("view title"), view);
    setJobTitleLine(job);
    setViewTitleLine(view);
    setMovieActive(settings.value(QStringLiteral("movie"), false).toBool());
    setNextMovieIndex(storedInteger(settings, QStringLiteral("next movie index"), 1, 0, 9999));
    setTarget(settings.value(QStringLiteral("target"), true).toBool());
    setActive(settings.value(QStringLiteral("active"), true).toBool());
    setAutoUpdate(settings.value(QStringLiteral("update"), true).toBool());
    setSketch(settings.value(QStringLiteral("sketch"), true).toBool());
    LegendLine line;
    line.on = settings.value(QStringLiteral("outline/on"), false).toBool();
    const QColor color(settings.value(QStringLiteral("outline/color"), QStringLiteral("#000000")).toString());
    // Text that QColor cannot parse gives an invalid colour, which is replaced by black.
    line.color = color.isValid() ? color : QColor(Qt::black);
    line.width = storedInteger(settings, QStringLiteral("outline/width"), 1, 1, 20);
    setOutline(line);
}

// Keys and group must match those in load. GlobalPlotPageProperties writes to the same "PlotPage"
// group, so a new key must not be used by both classes.
void PlotPageProperties::store() const {
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    legend_->saveSettings(settings);
    storeTitle(settings, QStringLiteral("job title"), jobTitle_);
    storeTitle(settings, QStringLiteral("view title"), viewTitle_);
    settings.setValue(QStringLiteral("movie"), movieActive_);
    settings.setValue(QStringLiteral("next movie index"), nextMovieIndex_);
    settings.setValue(QStringLiteral("target"), target_);
    settings.setValue(QStringLiteral("active"), active_);
    settings.setValue(QStringLiteral("update"), autoUpdate_);
    settings.setValue(QStringLiteral("sketch"), sketch_);
    settings.setValue(QStringLiteral("outline/on"), outline_.on);
    // HexArgb writes the alpha part too, as in #80ff0000; the default form of name() would lose
    // it.
    settings.setValue(QStringLiteral("outline/color"), outline_.color.name(QColor::HexArgb));
    settings.setValue(QStringLiteral("outline/width"), outline_.width);
}

// Entries mix shapes: some hold keyword and value in one string, such as "update on", while others
// are a keyword followed by its words as further entries. Consumers depend on this order and
// splitting.
QStringList PlotPageProperties::commandSwitches() const {
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    QStringList list;
    list << QStringLiteral("update ") + onOff(autoUpdate_);
    list << QStringLiteral("outline") << Legend::linePhrase(outline_);
    list << QStringLiteral("legend") << legend_->commandText();
    list << QStringLiteral("movieactive") << (movieActive_ ? QStringLiteral("on") : QStringLiteral("off"));
    list << QStringLiteral("index %1").arg(nextMovieIndex_);
    list << QStringLiteral("jobtitle") << titleWords(jobTitle_);
    list << QStringLiteral("viewtitle") << titleWords(viewTitle_);
    list << QStringLiteral("sketch ") + onOff(sketch_);
    list << QStringLiteral("active ") + onOff(active_);
    return list;
}

// ---- the global page properties ----

GlobalPlotPageProperties::GlobalPlotPageProperties(QObject* parent, bool isCopy)
    : GlobalDisplayProperties(parent, isCopy) {
    // Copies stay unregistered. The scratch object in restore relies on this: if it registered, it
    // would take over global_ and its destructor would then reset the pointer to null.
    if (!isCopy) global_ = this;
}

GlobalPlotPageProperties::~GlobalPlotPageProperties() {
    if (global_ == this) global_ = nullptr;
}

// Lower-casing can make entries coincide, hence the duplicate check. Order and content come from
// the image plugins Qt finds at run time, so an index into this list is not stable between
// installations; store writes the extension text instead.
QStringList GlobalPlotPageProperties::movieFormats() {
    QStringList formats;
    for (const QByteArray& f : QImageWriter::supportedImageFormats()) {
        const QString name = QString::fromLatin1(f).toLower();
        if (!formats.contains(name)) formats << name;
    }
    // Keeps the list from ever being empty, which movieFileExtensionAt needs for its call to
    // first().
    if (formats.isEmpty()) formats << QStringLiteral("png");
    return formats;
}

// Ignores case, so "PNG" and "png" give the same index. An extension that Qt cannot write gives
// -1.
int GlobalPlotPageProperties::movieFileExtensionIndexOf(const QString& extension) {
    return int(movieFormats().indexOf(extension.toLower()));
}

int GlobalPlotPageProperties::movieFileExtensionIndex() const { return movieFileExtensionIndexOf(movieFileExtension_); }

// Any index out of range, including the -1 for an unknown extension, yields the first format.
QString GlobalPlotPageProperties::movieFileExtensionAt(int index) {
    const QStringList formats = movieFormats();
    return index >= 0 && index < formats.size() ? formats.at(index) : formats.first();
}

// The lower limit is 1, so 0 or a negative width is stored as 1.
void GlobalPlotPageProperties::setPrintImageX(int width) {
    width = std::max(1, width);
    if (width == printImage_.width()) return;
    printImage_.setWidth(width);
    emit printImageXChanged(width);
    emit changed();
}

void GlobalPlotPageProperties::setPrintImageY(int height) {
    height = std::max(1, height);
    if (height == printImage_.height()) return;
    printImage_.setHeight(height);
    emit printImageYChanged(height);
    emit changed();
}

// Both sides are assigned before any signal, so slots see the complete new size, and changed is
// emitted once. The two side signals are emitted together even if just one side differs.
void GlobalPlotPageProperties::setPrintImage(const QSize& size) {
    const QSize s(std::max(1, size.width()), std::max(1, size.height()));
    if (s == printImage_) return;
    printImage_ = s;
    emit printImageXChanged(s.width());
    emit printImageYChanged(s.height());
    emit changed();
}

void GlobalPlotPageProperties::setDXFWarning(bool on) {
    if (on == dxfWarning_) return;
    dxfWarning_ = on;
    emit dxfWarningChanged(on);
    emit changed();
}

void GlobalPlotPageProperties::setMovieInterval(int cycles) {
    // The cycle handler divides by it, so it never falls below 1.
    cycles = std::max(1, cycles);
    if (cycles == movieInterval_) return;
    movieInterval_ = cycles;
    emit movieIntervalChanged(cycles);
    emit changed();
}

// The text is kept as given and not checked against movieFormats, so the index signal can carry
// -1.
void GlobalPlotPageProperties::setMovieFileExtension(const QString& extension) {
    if (extension == movieFileExtension_) return;
    movieFileExtension_ = extension;
    emit movieFileExtensionChanged(extension);
    emit movieFileExtensionIndexChanged(movieFileExtensionIndexOf(extension));
    emit changed();
}

void GlobalPlotPageProperties::setMovieFileExtensionIndex(int index) { setMovieFileExtension(movieFileExtensionAt(index)); }

// Unlike the print size, 0 is allowed here; only negative values are raised, to 0.
void GlobalPlotPageProperties::setMovieImageSizeX(int width) {
    width = std::max(0, width);
    if (width == movieImageSize_.width()) return;
    movieImageSize_.setWidth(width);
    emit movieImageSizeXChanged(width);
    emit changed();
}

void GlobalPlotPageProperties::setMovieImageSizeY(int height) {
    height = std::max(0, height);
    if (height == movieImageSize_.height()) return;
    movieImageSize_.setHeight(height);
    emit movieImageSizeYChanged(height);
    emit changed();
}

// Sets one side after the other, so changed can be emitted twice, and a slot called for the width
// still sees the old height.
void GlobalPlotPageProperties::setMovieImageSize(const QSize& size) {
    setMovieImageSizeX(size.width());
    setMovieImageSizeY(size.height());
}

void GlobalPlotPageProperties::setMovieFilePrefix(const QString& prefix) {
    if (prefix == movieFilePrefix_) return;
    movieFilePrefix_ = prefix;
    emit movieFilePrefixChanged(prefix);
    emit changed();
}

void GlobalPlotPageProperties::copy(const GlobalDisplayProperties& base) {
    GlobalDisplayProperties::copy(base);
    const auto* o = qobject_cast<const GlobalPlotPageProperties*>(&base);
    // When the argument is some other kind of GlobalDisplayProperties, only the shared part
    // handled by the base class is copied.
    if (o == nullptr) return;
    const GlobalPlotPageProperties& other = *o;
    setPrintImage(other.printImage_);
    setMovieInterval(other.movieInterval_);
    setMovieFileExtension(other.movieFileExtension_);
    setMovieImageSize(other.movieImageSize_);
    setMovieFilePrefix(other.movieFilePrefix_);
    setDXFWarning(other.dxfWarning_);
}

void GlobalPlotPageProperties::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("GlobalPlotPageProperties"), 3);
    // The base class part comes first inside the block; restore expects it there from version 3
    // on.
    GlobalDisplayProperties::save(stream);
    stream << qint32(printImage_.width()) << qint32(printImage_.height()) << qint32(movieInterval_)
           << movieFileExtension_ << qint32(movieImageSize_.width()) << qint32(movieImageSize_.height())
           << movieFilePrefix_ << dxfWarning_;
}

void GlobalPlotPageProperties::restore(QDataStream& stream) {
    const QString what = QStringLiteral("GlobalPlotPageProperties");
    // Passing true marks the scratch object as a copy, which keeps it away from global_.
    GlobalPlotPageProperties read(nullptr, true);
    read.copy(*this);
    {
        RestoreBlock block(stream, what, 3);
        if (block.version() < 2) {
            // Version 1 holds only a print width, the warning switch, the interval and the prefix.
            // The print height, extension and movie size therefore keep their present values.
            qint32 width = 0, interval = 0;
            bool dxf = true;
            stream >> width >> dxf >> interval;
            checkStream(stream, what);
            read.setPrintImageX(width);
            read.setDXFWarning(dxf);
            read.setMovieInterval(interval);
            read.setMovieFilePrefix(readCheckedString(stream, what));
        } else {
            // Version 3 starts with the shared display switches; version 2 has none.
            if (block.version() >= 3) read.GlobalDisplayProperties::restore(stream);
            qint32 pw = 0, ph = 0, interval = 0, mw = 0, mh = 0;
            bool dxf = true;
            stream >> pw >> ph >> interval;
            checkStream(stream, what);
            const QString extension = readCheckedString(stream, what);
            stream >> mw >> mh;
            checkStream(stream, what);
            const QString prefix = readCheckedString(stream, what);
            stream >> dxf;
            checkStream(stream, what);
            // The setters raise numbers that are too small instead of refusing them: a print width
            // of 0 becomes 1, and a movie width of -3 becomes 0.
            read.setPrintImageX(pw);
            read.setPrintImageY(ph);
            read.setMovieInterval(interval);
            read.setMovieFileExtension(extension);
            read.setMovieImageSize(QSize(mw, mh));
            read.setMovieFilePrefix(prefix);
            read.setDXFWarning(dxf);
        }
    }
    copy(read);
}

// Present values serve as fallbacks, so a key that is missing leaves its setting unchanged. This
// differs from PlotPageProperties::load, which resets its switches to fixed defaults.
void GlobalPlotPageProperties::load() {
    GlobalDisplayProperties::load();
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    const QSize print = storedSize(settings, QStringLiteral("print size"), printImage_, 20, std::numeric_limits<int>::max());
    setPrintImage(print);
    setMovieInterval(storedInteger(settings, QStringLiteral("movie interval"), movieInterval_, 1, 999999));
    setMovieFileExtension(settings.value(QStringLiteral("movie file extension"), movieFileExtension_).toString());
    setMovieImageSize(storedSize(settings, QStringLiteral("movie image size"), movieImageSize_, 1,
                                 std::numeric_limits<int>::max()));
    setMovieFilePrefix(settings.value(QStringLiteral("movie file prefix"), movieFilePrefix_).toString());
    setDXFWarning(settings.value(QStringLiteral("dxf warning"), dxfWarning_).toBool());
}

void GlobalPlotPageProperties::store() const {
    GlobalDisplayProperties::store();
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlotPage"));
    settings.setValue(QStringLiteral("print size"), printImage_);
    settings.setValue(QStringLiteral("movie interval"), movieInterval_);
    settings.setValue(QStringLiteral("movie file extension"), movieFileExtension_);
    settings.setValue(QStringLiteral("movie image size"), movieImageSize_);
    settings.setValue(QStringLiteral("movie file prefix"), movieFilePrefix_);
    settings.setValue(QStringLiteral("dxf warning"), dxfWarning_);
}

// Each setting is one complete string, for example "printsize (800,600)" for a print image of 800
// by 600. The DXF warning is not part of the command text.
QStringList GlobalPlotPageProperties::commandSwitches() const {
    return {QStringLiteral("printsize (%1,%2)").arg(printImage_.width()).arg(printImage_.height()),
            QStringLiteral("movieinterval %1").arg(movieInterval_),
            QStringLiteral("movieextension %1").arg(movieFileExtension_),
            QStringLiteral("moviesize (%1,%2)").arg(movieImageSize_.width()).arg(movieImageSize_.height()),
            QStringLiteral("movieprefix \"%1\"").arg(movieFilePrefix_)};
}

} // namespace didodave
