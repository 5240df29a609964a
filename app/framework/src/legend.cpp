/*
 * Holds the look and place of the plot legend and draws it, with x, y, width and height in percent
 * of the window. The save stream, the commands and the mouse change it through the setters, which
 * hold the ranges and emit the signals, while loadSettings and copy assign the members directly
 * and emit nothing. A drawing pass starts with render, which writes the header and turns on the
 * flow into columns, and ends with renderTitles, which stops the flow and puts the customer titles
 * at the foot. contentSize has its full result only after both.
 */
#include "legend.h"

#include "helptext.h"

#include "controlpanel.h"
#include "kavoroapplication.h"
#include "plotpage.h"

#include "gravik005_64/entitycommand.h"
#include "gravik005_64/parse.h"

#include "plendor005_64/rendertarget.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/settingscheck.h"
#include "plendor005_64/streamcheck.h"
#include "plendor005_64/view.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace didodave {

namespace {

// A look role with its command word.
struct RoleWord {
    Legend::TextRole role;
    const char* word;
};
// Settings keys indexed by TextRole, so their order must follow the enumerators. loadSettings and
// saveSettings share them; a changed word would no longer find the values stored under the old
// one.
const char* const kTextKeys[Legend::TextRoleCount] = {"title", "caption", "heading", "copyright", "step",
                                                      "time", "customer", "view center", "view normal",
                                                      "view radius", "view eye", "view dip", "view projection"};
// The view lines in the order the legend shows and lists them, with their command words.
const RoleWord kViewWords[] = {{Legend::ViewCenter, "viewcenter"}, {Legend::ViewEye, "vieweye"},
                               {Legend::ViewDip, "viewdip"},       {Legend::ViewNormal, "viewnormal"},
                               {Legend::ViewRadius, "viewradius"}, {Legend::ViewProjection, "viewprojection"}};
// The command words of the other roles that have one, in listing order.
const RoleWord kRoleWords[] = {{Legend::Heading, "heading"}, {Legend::Copyright, "copyright"},
                               {Legend::StepText, "step"},   {Legend::Time, "time"},
                               {Legend::Customer, "custit"}};

// One list entry per word of the look, in the vocabulary Legend::readTextWord reads. The family
// goes through quoteText, since a name such as DejaVu Sans holds a space.
QStringList textWords(const LegendText& t) {
    return {t.on ? QStringLiteral("on") : QStringLiteral("off"), QStringLiteral("size %1").arg(t.size),
            QStringLiteral("family ") + quoteText(t.family), QStringLiteral("style %1").arg(t.style),
            QStringLiteral("color ") + Legend::colorWord(t.color)};
}

// The look phrase of a text line, the words textWords writes in any order.  Each word is
// applied as it is read.  False when the first token is none of them.
bool modifyText(Legend& legend, Legend::TextRole role, Parse& parser) {
    // Becomes true after the first pass, so the result tells whether at least one word was taken;
    // modify calls checkError on false.
    bool any = false;
    for (;; any = true) {
        LegendText t = legend.text(role);
        // The heading and the copyright line take their colour only.
        if (Legend::colourOnly(role)) {
            if (parser.isKeyword(QStringLiteral("color")) != 0) return any;
            t.color = Legend::readColor(parser);
        } else if (!Legend::readTextWord(t, parser)) {
            return any;
        }
        legend.setText(role, t);
    }
}

// The outline phrase: the line words in any order, each applied as it is read.
bool modifyLine(Legend& legend, Parse& parser) {
    // Same scheme as modifyText: fetch the outline, change one word, store it. A phrase of three
    // words can therefore emit changed() three times.
    bool any = false;
    for (;; any = true) {
        LegendLine line = legend.outline();
        if (!Legend::readLineWord(line, parser)) return any;
        legend.setOutline(line);
    }
}

QString headingText() {
    KavoroApplication* app = KavoroApplication::instance();
    return app != nullptr ? app->programTitle(false) : QCoreApplication::applicationName();
}

QString copyrightText() {
    QString owner = QCoreApplication::organizationName();
    if (owner.isEmpty()) owner = QCoreApplication::applicationName();
    return QStringLiteral("Copyright (c) %1").arg(owner);
}

// The fixed look of the heading or the copyright line, in the given colour.
LegendText fixedLook(Legend::TextRole role, const QColor& color) {
    // Only the colour is the caller's. The constructor, setText and loadSettings all come through
    // here, so a family, size or style given for these two lines has no effect.
    LegendText t;
    t.family = role == Legend::Heading ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans");
    t.size = role == Legend::Heading ? 94 : 40;
    t.style = role == Legend::Heading ? 3 : 0;
    t.color = color;
    return t;
}

} // namespace

Legend::Legend(QObject* parent, bool global) : QObject(parent), global_(global) {
    texts_[Title].family = QStringLiteral("DejaVu Serif");
    texts_[Title].size = 55;
    texts_[Title].style = 1;
    texts_[Heading] = fixedLook(Heading, Qt::black);
    texts_[Copyright] = fixedLook(Copyright, Qt::black);
    // The view lines start as centre, dip, radius and projection shown.
    texts_[ViewEye].on = false;
    texts_[ViewNormal].on = false;
}

Legend::~Legend() = default;

// ---- settings with their rules ----

void Legend::setShow(bool on) {
    // An equal value returns early here and in the setters below, so a slot that writes back the
    // value it received ends the chain instead of looping.
    if (on == show_) return;
    show_ = on;
    emit showChanged(on);
    emit changed();
}

void Legend::setPlacement(int placement) {
    if (placement == placement_) return;
    placement_ = placement;
    emit placementChanged(placement);
    emit changed();
}

// Holds the width to 25 to 50 and, for a floating legend, to four times the height: at height 10 a
// value of 50 becomes 40. If the right edge then passes 100, x gives way with its own signals:
// width 40 at x 70 reaches 110, so x becomes 60. Members are assigned before each emit, so a slot
// sees the new value.
void Legend::setWidth(int value) {
    for (;;) {
        if (placement_ == Floating) value = std::min(value, 4 * height_);
        value = std::clamp(value, 25, 50);
        if (value == width_) return;
        width_ = value;
        emit widthChanged(value);
        emit changed();
        if (x_ + width_ <= 100) return;
        const int n = std::clamp(100 - width_, 0, 95);
        if (n == x_) return;
        x_ = n;
        emit xChanged(n);
        emit changed();
        // x_ was just set so that the sum is 100. It can exceed 100 here only if a slot connected
        // to the signals changed x_ or width_, and then another round fits the width to the new
        // x_.
        if (x_ + width_ <= 100) return;
        value = 100 - x_;
    }
}

// The vertical twin of setWidth, with the range 8 to 100 and y giving way: height 60 at y 50
// reaches 110, so y becomes 40.
void Legend::setHeight(int value) {
    for (;;) {
        value = std::clamp(value, 8, 100);
        if (value == height_) return;
        height_ = value;
        emit heightChanged(value);
        emit changed();
        if (y_ + height_ <= 100) return;
        const int n = std::clamp(100 - height_, 0, 95);
        if (n == y_) return;
        y_ = n;
        emit yChanged(n);
        emit changed();
        if (y_ + height_ <= 100) return;
        value = 100 - y_;
    }
}

// Here the width gives way first: x 60 with width 50 narrows the legend to 40. setWidth does not
// go below 25, so x 80 with width 30 asks for 20, gets 25 and has x moved back to 75. A caller
// cannot assume that the value passed in is the one kept.
void Legend::setX(int value) {
    value = std::clamp(value, 0, 95);
    if (value == x_) return;
    x_ = value;
    emit xChanged(value);
    emit changed();
    if (x_ + width_ > 100) setWidth(100 - x_);
}

// Works as setX does, with the height giving way: y 70 with height 50 lowers the height to 30.
// From height 50, y 95 asks for 5, gets 8 and ends at 92.
void Legend::setY(int value) {
    value = std::clamp(value, 0, 95);
    if (value == y_) return;
    y_ = value;
    emit yChanged(value);
    emit changed();
    if (y_ + height_ > 100) setHeight(100 - y_);
}

void Legend::setViewInfo(bool on) {
    if (on == viewInfo_) return;
    viewInfo_ = on;
    emit viewInfoChanged(on);
    emit changed();
}

void Legend::setText(TextRole role, const LegendText& text) {
    const LegendText look = colourOnly(role) ? fixedLook(role, text.color) : text;
    if (texts_[role] == look) return;
    texts_[role] = look;
    emit changed();
}

void Legend::setOutline(const LegendLine& line) {
    if (outline_ == line) return;
    outline_ = line;
    emit changed();
}

// Takes over the settings only. No signal goes out, so the caller has to see to a redraw, and the
// measurements of the last render and the state of a drag stay this object's own.
void Legend::copy(const Legend& other) {
    show_ = other.show_;
    placement_ = other.placement_;
    x_ = other.x_;
    y_ = other.y_;
    width_ = other.width_;
    height_ = other.height_;
    viewInfo_ = other.viewInfo_;
    outline_ = other.outline_;
    for (int r = 0; r < TextRoleCount; ++r) texts_[r] = other.texts_[r];
}

// ---- settings store and stream ----

void Legend::loadSettings(QSettings& settings) {
    // The present members serve as defaults, so a key absent from the store leaves its value as it
    // is. The members are assigned directly, without signals.
    settings.beginGroup(QStringLiteral("Legend"));
    show_ = settings.value(QStringLiteral("show"), show_).toBool();
    // Held to the ranges of the display page's fields and of the legend's own rules.
    placement_ = storedInteger(settings, QStringLiteral("placement"), placement_, Left, Floating);
    // Width and height are stored as one QSize but held to their ranges separately: 60 x 50
    // becomes 50 x 50. A pair that had to be changed is passed to noteHeldSetting with both the
    // stored and the used numbers.
    const QSize size = settings.value(QStringLiteral("size"), QSize(width_, height_)).toSize();
    width_ = std::clamp(size.width(), 25, 50);
    height_ = std::clamp(size.height(), 8, 100);
    if (QSize(width_, height_) != size)
        noteHeldSetting(settings, QStringLiteral("size"),
                        QStringLiteral("%1 x %2 is outside 25 to 50 wide and 8 to 100 high; %3 x %4 is used.")
                            .arg(size.width()).arg(size.height()).arg(width_).arg(height_));
    const QPoint position = settings.value(QStringLiteral("position"), QPoint(x_, y_)).toPoint();
    x_ = std::clamp(position.x(), 0, 95);
    y_ = std::clamp(position.y(), 0, 95);
    if (QPoint(x_, y_) != position)
        noteHeldSetting(settings, QStringLiteral("position"),
                        QStringLiteral("%1, %2 is outside 0 to 95 on a side; %3, %4 is used.")
                            .arg(position.x()).arg(position.y()).arg(x_).arg(y_));
    settings.beginGroup(QStringLiteral("outline"));
    outline_.on = settings.value(QStringLiteral("on"), outline_.on).toBool();
    // A text that QColor cannot read gives an invalid colour, and the present one is kept.
    const QColor c(settings.value(QStringLiteral("color"), outline_.color.name()).toString());
    if (c.isValid()) outline_.color = c;
    outline_.width = storedInteger(settings, QStringLiteral("width"), outline_.width, 1, 20);
    settings.endGroup();
    for (int r = 0; r < TextRoleCount; ++r) {
        texts_[r].load(settings, QString::fromLatin1(kTextKeys[r]));
        if (colourOnly(TextRole(r))) texts_[r] = fixedLook(TextRole(r), texts_[r].color);
    }
    viewInfo_ = settings.value(QStringLiteral("view info"), viewInfo_).toBool();
    settings.endGroup();
}

// Group names and keys must match those loadSettings reads. Each beginGroup needs its endGroup, or
// whatever is written next would land inside the legend's group.
void Legend::saveSettings(QSettings& settings) const {
    settings.beginGroup(QStringLiteral("Legend"));
    settings.setValue(QStringLiteral("show"), show_);
    settings.setValue(QStringLiteral("placement"), placement_);
    settings.setValue(QStringLiteral("size"), QSize(width_, height_));
    settings.setValue(QStringLiteral("position"), QPoint(x_, y_));
    settings.beginGroup(QStringLiteral("outline"));
    settings.setValue(QStringLiteral("on"), outline_.on);
    settings.setValue(QStringLiteral("color"), outline_.color.name());
    settings.setValue(QStringLiteral("width"), outline_.width);
    settings.endGroup();
    for (int r = 0; r < TextRoleCount; ++r) texts_[r].store(settings, QString::fromLatin1(kTextKeys[r]));
    settings.setValue(QStringLiteral("view info"), viewInfo_);
    settings.endGroup();
}

// The order and the fixed integer types make up the format, and restore reads in the same
// sequence. The looks before ViewEye go ahead of viewInfo_ and the others after it, so that
// restore can leave out this tail for a block below version 2. Moving an enumerator across ViewEye
// would change the layout.
void Legend::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("Legend"), 2);
    stream << show_ << qint32(placement_) << qint32(width_) << qint32(height_) << qint32(x_) << qint32(y_);
    stream << outline_.on << quint32(outline_.color.rgba()) << qint32(outline_.width);
    for (int r = 0; r < ViewEye; ++r) texts_[r].save(stream);
    stream << viewInfo_;
    for (int r = ViewEye; r < TextRoleCount; ++r) texts_[r].save(stream);
}

void Legend::restore(QDataStream& stream) {
    bool show = true, viewInfo = false;
    qint32 placement = 0, width = 0, height = 0, x = 0, y = 0;
    LegendLine outline;
    LegendText texts[TextRoleCount];
    // Starts from the present looks, so a version 1 block, from which nothing is read for ViewEye
    // and the roles after it, leaves those as they are.
    for (int r = 0; r < TextRoleCount; ++r) texts[r] = texts_[r];
    {
        // The whole block is read into locals and goes out of scope before the first setter runs,
        // so no slot is called while the stream stands in the middle of the legend's data.
        RestoreBlock block(stream, QStringLiteral("Legend"), 2);
        quint32 rgba = 0;
        qint32 lineWidth = 0;
        stream >> show >> placement >> width >> height >> x >> y >> outline.on >> rgba >> lineWidth;
        checkStream(stream, QStringLiteral("Legend"));
        outline.color = QColor::fromRgba(rgba);
        outline.width = std::clamp(int(lineWidth), 1, 20);
        for (int r = 0; r < ViewEye; ++r) texts[r].restore(stream);
        stream >> viewInfo;
        checkStream(stream, QStringLiteral("Legend"));
        if (block.version() >= 2)
            for (int r = ViewEye; r < TextRoleCount; ++r) texts[r].restore(stream);
    }
    // Applied in the stored order through the setters' rules, each with its signals.
    setShow(show);
    setPlacement(placement);
    setWidth(width);
    setHeight(height);
    setX(x);
    setY(y);
    setOutline(outline);
    for (int r = 0; r < TextRoleCount; ++r) setText(TextRole(r), texts[r]);
    setViewInfo(viewInfo);
}

QStringList Legend::commandText() const {
    QStringList list;
    // The legend's own on or off has to come first: after a word such as step or outline, modify
    // would take it as part of that phrase.
    list << (show_ ? QStringLiteral("on") : QStringLiteral("off")) << QStringLiteral("placement");
    if (placement_ == Left) list << QStringLiteral("left");
    else if (placement_ == Right) list << QStringLiteral("right");
    else if (placement_ == Floating) list << QStringLiteral("float");
    list << QStringLiteral("size %1 %2").arg(width_).arg(height_) << QStringLiteral("position %1 %2").arg(x_).arg(y_);
    list << QStringLiteral("outline") << linePhrase(outline_);
    for (const RoleWord& w : kRoleWords)
        list << QString::fromLatin1(w.word)
             << (colourOnly(w.role) ? QStringList{QStringLiteral("color ") + colorWord(texts_[w.role].color)}
                                    : textWords(texts_[w.role]));
    list << QStringLiteral("viewinfo") << (viewInfo_ ? QStringLiteral("on") : QStringLiteral("off"));
    for (const RoleWord& w : kViewWords) list << QString::fromLatin1(w.word) << textWords(texts_[w.role]);
    return list;
}

// Reads options in any order until a token fits none, applying each at once through the setters,
// so nothing here takes back what came before a bad word. The result is false if the very first
// token does not fit. isBool and isKeyword return 0 on a match, and index is the word's place in
// the list, counted from 1.
bool Legend::modify(Parse& parser) {
    // The text lines the keywords from "heading" on hand their look phrase to, in list order
    // ("viewinfo", a switch of its own, holds no line).
    static const TextRole kRoles[] = {Heading, StepText, Time, Customer, Copyright, TextRoleCount,
                                      ViewCenter, ViewEye, ViewDip, ViewNormal, ViewRadius, ViewProjection};
    bool result = false;
    for (;; result = true) {
        bool on = false;
        if (parser.isBool(&on) == 0) {
            setShow(on);
            continue;
        }
        // The keyword list, the case numbers and kRoles depend on one another's order: vieweye is
        // word 12, so index - 5 gives kRoles[7], ViewEye. viewinfo is word 10 with a case of its
        // own; its entry in kRoles only keeps the later words in step.
        unsigned index = 0;
        if (parser.isKeyword(QStringLiteral("placement     ,size      ,position,outline   ,heading   ,step          ,"
                                             "time      ,custit  ,copyright ,viewinfo  ,viewcenter    ,vieweye   ,"
                                             "viewdip ,viewnormal,viewradius,viewprojection"),
                             &index) != 0)
            return result;
        switch (index) {
        // The word's place less 1 is the placement value, so Left, Right and Floating must be
        // numbered from 0 in the order of these words.
        case 1: setPlacement(int(parser.toKeyword(QStringLiteral("left,right,floating"))) - 1); break;
        case 2:
            setWidth(parser.toInt(25, 50));
            setHeight(parser.toInt(8, 100));
            break;
        case 3:
            // The parser admits up to 100 but the setters stop at 95, so a position of 97 is first
            // taken as 95, and then width and x are fitted to each other as setX describes.
            setX(parser.toInt(0, 100));
            setY(parser.toInt(0, 100));
            break;
        case 4:
            if (!modifyLine(*this, parser)) parser.checkError(2);
            break;
        case 10: setViewInfo(parser.toBool()); break;
        default:
            // A line keyword needs at least one look word behind it. An on or off after step
            // belongs to the step line; after a heading's color it ends the phrase, as the heading
            // takes no other word, and the next pass reads it as the legend's own switch.
            if (!modifyText(*this, kRoles[index - 5], parser)) parser.checkError(2);
            break;
        }
    }
}

// Takes at most one word with its value; on false t is unchanged. The order of the keywords fixes
// the index values tested here, with color, the fourth, left to the final else.
bool Legend::readTextWord(LegendText& t, Parse& parser) {
    bool on = false;
    unsigned index = 0;
    if (parser.isBool(&on) == 0) t.on = on;
    else if (parser.isKeyword(QStringLiteral("size,family,style,color"), &index) != 0) return false;
    else if (index == 1) t.size = parser.toInt(1, 1000);
    else if (index == 2) t.family = parser.toString();
    else if (index == 3) t.style = parser.toInt(0, 3);
    else t.color = Legend::readColor(parser);
    return true;
}

QStringList Legend::textPhrase(const LegendText& look) { return textWords(look); }

// The width range of 1 to 20 is also the one loadSettings and restore hold the outline to, so the
// three have to change together.
bool Legend::readLineWord(LegendLine& line, Parse& parser) {
    bool on = false;
    unsigned index = 0;
    if (parser.isBool(&on) == 0) line.on = on;
    else if (parser.isKeyword(QStringLiteral("color,width"), &index) != 0) return false;
    else if (index == 1) line.color = Legend::readColor(parser);
    else line.width = parser.toInt(1, 20);
    return true;
}

// The on, color and width words are left to the LegendLine overload, through a copy that is
// written back only on a match; the style alone is read here. Its value is the word's place in
// AttLine::styleWords() less 1, so that list must follow the order of the Style enumerators.
// linePhrase relies on the same order when it indexes the list.
bool Legend::readLineWord(AttLine& line, Parse& parser) {
    LegendLine plain{line.on, line.color, line.width};
    if (readLineWord(plain, parser)) {
        line.on = plain.on;
        line.color = plain.color;
        line.width = plain.width;
        return true;
    }
    if (parser.isKeyword(QStringLiteral("st^yle")) != 0) return false;
    line.style = AttLine::Style(int(parser.toKeyword(AttLine::styleWords().join(QLatin1Char(',')))) - 1);
    return true;
}

QStringList Legend::linePhrase(const AttLine& line) {
    return linePhrase(LegendLine{line.on, line.color, line.width})
           << QStringLiteral("style ") + AttLine::styleWords().value(int(line.style));
}

// The token is passed over by increment only after both checks. Quotes are taken off first, and
// QColor then reads names such as red as well as the forms colorWord writes.
QColor Legend::readColor(Parse& parser) {
    if (!parser.isToken()) parser.checkError(1);
    const QColor c(Parse::unquote(parser.getToken()));
    if (!c.isValid()) parser.checkError(2);
    parser.increment();
    return c;
}

// An opaque colour gives six digits, a translucent one eight with the alpha first: opaque red is
// #ff0000, red at alpha 128 is #80ff0000.
QString Legend::colorWord(const QColor& c) { return c.name(c.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb); }

QStringList Legend::linePhrase(const LegendLine& line) {
    return {line.on ? QStringLiteral("on") : QStringLiteral("off"), QStringLiteral("color ") + Legend::colorWord(line.color),
            QStringLiteral("width %1").arg(line.width)};
}

// The help on line and text words is added because modify takes those phrases after its own
// keywords.
QStringList Legend::getHelp() const {
    return helpLines(QStringLiteral(":/doc/cmd_legend.txt")) + helpLines(QStringLiteral(":/doc/cmd_line.txt")) +
           helpLines(QStringLiteral(":/doc/cmd_text.txt"));
}

// ---- drawing ----

int Legend::spacing(int pointSize) const {
    // Scales a size to the smaller side of the reference and cuts off the fraction: 30 at a
    // reference of 800 by 600 gives 30 * 600 / 1000 = 18.
    const float product = float(pointSize) * float(std::min(reference_.width(), reference_.height()));
    return int(double(product) / 1000.0);
}

QPointF Legend::getEntryPosition(int level) const {
    return QPointF(columnStart(column_) + indent_ * level + (outline_.on ? outline_.width : 0), cursorY_);
}

// Sums the columns to the left of c. Each takes the reference width or, if its widest entry in the
// last render needed more, that width plus one indentation: with a reference of 200, an
// indentation of 10 and a measured 230, column 1 starts at 240. A column not measured yet counts
// with the reference width, so a wide one gets its room at the next render.
int Legend::columnStart(int c) const {
    int x = 0;
    for (int k = 0; k < c; ++k) {
        const int measured = k < int(measuredRights_.size()) ? measuredRights_[std::size_t(k)] : 0;
        x += std::max(reference_.width(), measured + indent_);
    }
    return x;
}

// Records the width from the start of the current column, so that columnStart can sum the columns
// in the next render. columnRights_ needs an entry for column_ beforehand: render makes the first,
// nextColumn the others.
void Legend::noteRight(qreal right) {
    LegendBase::noteRight(right);
    int& widest = columnRights_[std::size_t(column_)];
    widest = std::max(widest, int(std::ceil(right)) - columnStart(column_));
}

// Wraps both customer titles word by word: a word joins the line while it fits, and one too wide
// for a line of its own is cut with an ellipsis. Each title starts a new line, runs of spaces
// count as one, and an empty title gives no line. footerRoom and renderTitles both call this, so
// the space kept free and the lines drawn agree.
QStringList Legend::customerLines() const {
    QStringList lines;
    if (!texts_[Customer].on) return lines;
    const QFontMetrics m(entryFont(texts_[Customer]));
    // An entry of the first level starts an indentation in from the frame and keeps one to
    // its right.
    const int frame = outline_.on ? outline_.width : 0;
    // A reference of 300 with a 2 pixel frame leaves 300 - 30 - 4 = 266. The lower bound of four
    // average characters keeps a very narrow legend from cutting words down to nothing.
    const int room = std::max(4 * m.averageCharWidth(), reference_.width() - 2 * (reference_.width() / 20) - 2 * frame);
    for (const QString* title : {&customerTitle1_, &customerTitle2_}) {
        QString line;
        for (const QString& word : title->split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString fitted = m.horizontalAdvance(word) > room ? m.elidedText(word, Qt::ElideRight, room) : word;
            const QString longer = line.isEmpty() ? fitted : line + QLatin1Char(' ') + fitted;
            if (!line.isEmpty() && m.horizontalAdvance(longer) > room) {
                lines << line;
                line = fitted;
            } else {
                line = longer;
            }
        }
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

// Counts one line more than the titles have, which leaves room for the separator above them: two
// lines at a spacing of 20 take 60. renderTitles works with the same sum.
int Legend::footerRoom() const {
    const qsizetype lines = customerLines().size();
    return lines == 0 ? 0 : int(lines + 1) * QFontMetrics(entryFont(texts_[Customer])).lineSpacing();
}

void Legend::nextColumn() {
    // cursorY_ is about to go back to the top, so the deepest point reached so far is kept for
    // renderTitles, which has to start below all columns.
    lowestY_ = std::max(lowestY_, cursorY_);
    ++column_;
    if (int(columnRights_.size()) <= column_) columnRights_.push_back(0);
    cursorY_ = columnTop_;
}

void Legend::beginEntry(int height) {
    // A column holds at least one entry, however tall.
    if (flowing_ && cursorY_ > columnTop_ && cursorY_ + height > columnFoot_) nextColumn();
}

// Measured in caption lines: at a spacing of 20, three lines need 60 pixels above columnFoot_, or
// the next column begins. A column that is still empty is kept, as a new one would offer no more
// room.
void Legend::keepLinesTogether(int lines) {
    if (!flowing_) return;
    const int line = QFontMetrics(entryFont(texts_[Caption])).lineSpacing();
    if (cursorY_ > columnTop_ && cursorY_ + lines * line > columnFoot_) nextColumn();
}

// Adds up the differences in red, green and blue, each from 0 to 1. Yellow on white differs by
// 1.0, less than 1.4, and becomes black; black on white differs by 3.0 and stays. The change goes
// through setText and so emits changed() in the middle of a render. On the same background it does
// not repeat: the new colour passes the test, or it is the same look again, which setText ignores.
void Legend::keepVisible(QPainter& painter, TextRole role) {
    // A line in the colour of the background would vanish: it takes white or black instead,
    // and keeps that colour.
    const QColor bg = painter.background().color();
    const QColor fg = texts_[role].color;
    const double d = std::abs(fg.redF() - bg.redF()) + std::abs(fg.greenF() - bg.greenF()) +
                     std::abs(fg.blueF() - bg.blueF());
    if (d < 1.4) {
        LegendText t = texts_[role];
        t.color = bg.value() <= 127 ? QColor(Qt::white) : QColor(Qt::black);
        setText(role, t);
    }
    painter.setPen(texts_[role].color);
}

// Useful only after a full pass: the widths are collected while render and the entries draw, and
// contentBottom_ is set in renderTitles. The centred lines need just the frame on both sides,
// without an indentation.
QSize Legend::contentSize() const {
    // The widest entry keeps a gap of one indentation from the frame's right line.
    const int frame = outline_.on ? outline_.width : 0;
    const int right = int(std::ceil(entriesRight())) + indent_ + frame;
    return QSize(std::max(right, centredWidth_ + 2 * frame), contentBottom_);
}

namespace {

// The title lines stay readable in a narrow legend, as its entries do: the program's name a
// little higher than an entry, the copyright line as high.  The legend is laid out in the page's
// own pixels, which a screen at double scale draws twice as large.
constexpr int kHeadingMinimumPixels = LegendText::kEntryMinimumPixels + 2;

// The font made smaller where the text would be wider than room (pixels).
QFont fittedTo(QFont font, const QString& text, int room) {
    // Only shrinks: 40 pixels for a text 500 wide in a room of 400 become 40 * 400 / 500 = 32. The
    // division rounds down, towards the narrower font. A font without a pixel size reports -1 and
    // comes back unchanged.
    const int wide = QFontMetrics(font).horizontalAdvance(text);
    if (room > 0 && wide > room && font.pixelSize() > 1) font.setPixelSize(std::max(1, font.pixelSize() * room / wide));
    return font;
}

} // namespace

void Legend::renderHeadingAndCopyright(QPainter& painter) {
    // Fonts follow the reference width; the lines are centred in the legend's actual width.  A
    // shown legend grows to hold them; without it they keep to the quarter of the page they have.
    const int w = extent_.width(), reference = reference_.width();
    const auto fontOf = [&](TextRole role, int referenceWidth, int least, const QString& text) {
        const QFont f = texts_[role].font(referenceWidth, least);
        return show_ ? f : fittedTo(f, text, w);
    };
    keepVisible(painter, Heading);
    {
        const QString text = headingText();
        const QFont font = fontOf(Heading, reference - 50, kHeadingMinimumPixels, text);
        const QFontMetrics m(font);
        centredWidth_ = std::max(centredWidth_, m.horizontalAdvance(text));
        // The tallest glyph of the heading and the frame's top line both stay clear of each other.
        const int top = std::max(m.ascent(), -m.boundingRect(text).top());
        // cursorY_ becomes the baseline, which drawText expects; after the text it moves on by the
        // descent to the lower edge of the line.
        cursorY_ += top + m.leading() + (show_ && outline_.on ? outline_.width : 0);
        painter.setFont(font);
        // A text wider than the legend starts at its left edge, so that the beginning stays in
        // sight: a width of 200 and a text of 260 would otherwise give -30.
        painter.drawText(std::max(0, w / 2 - m.horizontalAdvance(text) / 2), cursorY_, text);
        cursorY_ += m.descent();
    }
    keepVisible(painter, Copyright);
    {
        const QString text = copyrightText();
        const QFont font = fontOf(Copyright, reference, LegendText::kEntryMinimumPixels, text);
        const QFontMetrics m(font);
        painter.setFont(font);
        cursorY_ += m.ascent() + m.leading();
        centredWidth_ = std::max(centredWidth_, m.horizontalAdvance(text));
        painter.drawText(std::max(0, w / 2 - m.horizontalAdvance(text) / 2), cursorY_, text);
        cursorY_ += m.height() / 2;
    }
}

// Expects extent_ and reference_ to be set for this pass. With the legend shown, the painter stays
// shifted to the box and clipped to it on return, so that entries added afterwards are placed
// within the legend.
void Legend::render(QPainter& painter, const View* view) {
    resetEntriesRight();
    centredWidth_ = 0;
    contentBottom_ = 0;
    // The column widths the last render measured place this render's columns.
    measuredRights_ = columnRights_;
    // The first column has its entry from the start, as noteRight writes to columnRights_[column_]
    // without a check.
    columnRights_.assign(1, 0);
    column_ = 0;
    flowing_ = false;
    if (!show_) {
        // Only the heading and copyright, in the left quarter of the area, unclipped.
        extent_.x2 = extent_.x1 + extent_.width() / 4 - 1;
        // Fonts and indentation follow the narrowed width. extent_ itself was cut in place, so it
        // has to be set afresh before the next render, which would otherwise take a quarter of the
        // quarter.
        reference_.setWidth(extent_.width());
        indent_ = extent_.width() / 20;
        cursorY_ = 0;
        const QRect r = extent_.toPainter(painter.window().height());
        painter.save();
        painter.translate(r.left(), r.top());
        renderHeadingAndCopyright(painter);
        painter.restore();
        return;
    }
    // extent_ counts y upwards from the bottom of the window, the painter downwards; toPainter
    // turns it over with the window's height.
    box_ = extent_.toPainter(painter.window().height());
    // A box over the view is filled, so the plot does not show through its text.
    if (placement_ == Floating) painter.fillRect(box_, painter.background());
    if (outline_.on) {
        // The frame, without the side that lies on the window's edge.
        painter.setPen(QPen(outline_.color, outline_.width));
        painter.setBrush(Qt::NoBrush);
        // Half the pen width inwards keeps the whole stroke inside the box: a 4 pixel line runs 2
        // pixels in from the edge.
        const double h = outline_.width / 2.0;
        const QRectF f = QRectF(box_).adjusted(h, h, -h, -h);
        if (placement_ != Left) painter.drawLine(f.topLeft(), f.bottomLeft());
        if (placement_ != Right) painter.drawLine(f.topRight(), f.bottomRight());
        painter.drawLine(f.topLeft(), f.topRight());
        painter.drawLine(f.bottomLeft(), f.bottomRight());
    }
    indent_ = reference_.width() / 20;
    cursorY_ = 0;
    painter.translate(box_.left(), box_.top());
    painter.setClipRect(QRect(0, 0, box_.width(), box_.height()), Qt::ReplaceClip);
    renderHeadingAndCopyright(painter);
    // A stepCount_ with all bits set stands for no step number, and the line is left out.
    if (texts_[StepText].on && stepCount_ != ~quint64(0)) {
        setAttText(texts_[StepText]);
        add(painter, QStringLiteral("Step %1").arg(stepCount_), 1, true);
    }
    if (texts_[Time].on) {
        setAttText(texts_[Time]);
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale locale = QLocale::system();
        add(painter, locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(now.time(), QLocale::ShortFormat),
            1, true);
    }
    // The gap under the header follows the size of the time line if that is on, else of the step
    // line, else of the captions.
    int p = texts_[Caption].pointSize();
    if (texts_[StepText].on) p = texts_[StepText].pointSize();
    if (texts_[Time].on) p = texts_[Time].pointSize();
    addSeparator(painter, spacing(p));
    if (viewInfo_) renderViewInfo(painter, view);
    // The captions follow in columns: a side column has the page's height, a floating box
    // the window's, less the frame and the customer titles at the foot.
    const int room = placement_ == Floating ? painter.window().height() : extent_.height();
    columnTop_ = cursorY_;
    // With a height of 600, two title lines at a spacing of 20 and a 2 pixel frame, the columns
    // end at 600 - 60 - 2 = 538.
    columnFoot_ = room - footerRoom() - (outline_.on ? outline_.width : 0);
    lowestY_ = cursorY_;
    // Set last, so that the header stays in one piece: beginEntry, keepLinesTogether and
    // addSeparator change columns only while this is on.
    flowing_ = true;
}

// Writes the view lines that are switched on and then a separator spaced by the last of them.
// Without a view only the separator is drawn, spaced by the caption size.
void Legend::renderViewInfo(QPainter& painter, const View* view) {
    int p = texts_[Caption].pointSize();
    if (view != nullptr) {
        const auto triple = [](const kavoro::DVect& v, char format, int precision) {
            return QStringLiteral("(%1,%2,%3)")
                .arg(v.x(), -1, format, precision)
                .arg(v.y(), -1, format, precision)
                .arg(v.z(), -1, format, precision);
        };
        // Tenths of a degree, as the view pane shows them, without a sign on a zero.
        const kavoro::DVect angles = ControlSetView::dipDirectionRoll(view->rotation());
        // An angle of -0.04 rounds to -0.0, and adding 0.0 turns that into 0.0, so no minus sign
        // is printed.
        const auto tenth = [](double a) { return std::round(a * 10.0) / 10.0 + 0.0; };
        QString projection;
        if (view->viewMode() == View::Parallel) projection = QStringLiteral("Orthographic");
        else if (view->viewMode() == View::Model) projection = QStringLiteral("Perspective");
        projection += QStringLiteral(" Projection");
        // The order must be that of kViewWords, since the loop below pairs the two by index; a
        // line in another place would take the look and the switch of a different role.
        const QString lines[] = {
            QStringLiteral("Center: %1").arg(triple(view->centre(), 'g', 3)),
            QStringLiteral("Eye: %1").arg(triple(view->eye(), 'g', 3)),
            QStringLiteral("Dip/DD/Roll: %1")
                .arg(triple(kavoro::DVect(tenth(angles.x()), tenth(angles.y()), tenth(angles.z())), 'f', 1)),
            // The direction from the model towards the viewer.
            QStringLiteral("Normal: %1").arg(triple(view->normal(), 'f', 2)),
            QStringLiteral("Radius: %1").arg(view->radius(), 0, 'g', 3, QLatin1Char(' ')),
            projection,
        };
        for (int i = 0; i < int(std::size(kViewWords)); ++i) {
            const TextRole role = kViewWords[i].role;
            if (!texts_[role].on) continue;
            setAttText(texts_[role]);
            add(painter, lines[i], 1, true);
            p = texts_[role].pointSize();
        }
    }
    addSeparator(painter, spacing(p));
}

// Uses up s pixels of height, half above the line and the rest below, 3 and 4 for an s of 7. The
// line's thickness scales with the smaller side of the window and is at least 1: an outline width
// of 5 at 800 pixels gives 4.
void Legend::addSeparator(QPainter& painter, int s) {
    // A separator at the foot of a column is not drawn: the next column starts afresh.
    if (flowing_ && cursorY_ > columnTop_ && cursorY_ + s > columnFoot_) {
        nextColumn();
        return;
    }
    cursorY_ += s / 2;
    const int scale = std::min(painter.window().width(), painter.window().height());
    painter.setPen(QPen(outline_.color, std::max(1, outline_.width * scale / 1000)));
    const int left = columnStart(column_);
    // While there is a single column the line runs across the whole legend; once a second one
    // exists, a line spans the reference width from the start of its own column.
    const int right = column_ == 0 && columnRights_.size() == 1 ? extent_.width() : left + reference_.width();
    painter.drawLine(left + indent_, cursorY_, right - indent_, cursorY_);
    cursorY_ += s - s / 2;
}

void Legend::renderTitles(QPainter& painter) {
    if (!show_) return;
    // The titles go at the foot of the first column, below the lowest line of every column.
    if (flowing_) {
        // The flow is turned off before anything is written, so that the separator and the titles
        // stay in the first column instead of opening a new one.
        lowestY_ = std::max(lowestY_, cursorY_);
        cursorY_ = lowestY_;
        column_ = 0;
        flowing_ = false;
    }
    // The frame's bottom line lies below the last line.
    contentBottom_ = cursorY_ + (outline_.on ? outline_.width : 0);
    // Wrapped to the legend's width: a long title makes the foot taller, never the legend wider.
    const QStringList titles = customerLines();
    if (titles.isEmpty()) return;
    // The titles' own metrics, those add() writes them with, so the last one fits the foot.
    const QFontMetrics m(entryFont(texts_[Customer]));
    // Set even if the titles do not fit below, so that contentSize reports the height that would
    // hold them.
    contentBottom_ = cursorY_ + int(titles.size() + 1) * m.lineSpacing();
    const int target = extent_.height() - int(titles.size() + 1) * m.lineSpacing();
    // At a height of 600, two lines with a spacing of 20 put the foot at 540. If the entries
    // already reach further down, the titles are left out rather than written over them.
    if (cursorY_ > target) return;
    advance(target - cursorY_);
    addSeparator(painter, m.height() / 2);
    for (const QString& t : titles) {
        setAttText(texts_[Customer]);
        add(painter, t, 1, true);
    }
    painter.translate(-box_.left(), -box_.top());
    painter.setClipping(false);
}

// ---- mouse interaction ----

int Legend::modeFromPosition(const QPoint& pointer, const QSize& window) {
    if (!show_) return None;
    const QPoint p(pointer.x(), window.height() - pointer.y());
    // How far from an edge the pointer may be to take hold of it: 4 pixels, or twice the outline
    // if that is more, so 6 for an outline of 3.
    const int t = std::max(4, 2 * outline_.width);
    const PageRect& e = extent_;
    if (p.x() < e.x1 - t || p.x() > e.x2 + t || p.y() < e.y1 - t || p.y() > e.y2 + t) return None;
    const bool nearLeft = std::abs(p.x() - e.x1) <= t, nearRight = std::abs(p.x() - e.x2) <= t;
    const bool nearBottom = std::abs(p.y() - e.y1) <= t, nearTop = std::abs(p.y() - e.y2) <= t;
    const bool inside = p.x() > e.x1 && p.x() < e.x2 && p.y() > e.y1 && p.y() < e.y2;
    const bool floating = placement_ == Floating;
    int mode = None;
    // Corners are tested before sides, as a point near a corner is near two sides as well. A
    // docked legend can be resized only at the side that faces the plot; the rest of its inside
    // gives Move.
    if (floating && nearBottom && nearLeft) mode = BottomLeft;
    else if (floating && nearBottom && nearRight) mode = BottomRight;
    else if (floating && nearLeft && nearTop) mode = TopLeft;
    else if (floating && nearRight && nearTop) mode = TopRight;
    else if (floating && nearBottom) mode = SideBottom;
    else if (floating && nearTop) mode = SideTop;
    else if (placement_ != Left && nearLeft) mode = SideLeft;
    else if (placement_ != Right && nearRight) mode = SideRight;
    else if (inside) mode = Move;
    // Relies on the numbering of the modes: the sides and corners must lie from SideLeft upwards
    // and Move below them.
    if (mode >= SideLeft) setInteractiveMessage(QStringLiteral("Left Drag: resize"));
    else if (mode == Move) setInteractiveMessage(QStringLiteral("Left Drag: move"));
    return mode;
}

// Stores the state that interactiveMove measures from and interactiveAbort goes back to.
void Legend::interactiveStart(int mode, Qt::MouseButton button, const QPoint& start, const QSize& window) {
    if (button != Qt::LeftButton) {
        setMode(None);
        return;
    }
    if (!show_) return;
    setMode(mode);
    startPlacement_ = placement_;
    startX_ = x_;
    startY_ = y_;
    startWidth_ = width_;
    startHeight_ = height_;
    anchor_ = QPoint(x_, y_);
    const int h = std::max(1, window.height());
    const int sy = (h - start.y()) * 100 / h;
    // A docked legend's x_ and y_ are not where it is shown, so a drag measured from them would
    // make it jump. The anchor puts it at its side, centred on the pointer's height. In a window
    // 600 high with the pointer at 150 and a legend height of 50, sy is 75, and 75 - 25 = 50 lets
    // it span 50 to 100.
    if (placement_ == Left) anchor_ = QPoint(0, std::min(std::max(sy - height_ / 2, 0), 100 - height_));
    else if (placement_ == Right) anchor_ = QPoint(100 - width_, sy - height_ / 2);
}

// offset is the whole way since the drag began, not the step since the last call. Each call works
// from the start values, so the rounding to whole percent does not add up. 120 pixels in a window
// 800 wide make 15; y changes its sign, as the legend counts upwards.
void Legend::interactiveMove(const QPoint& offset, const QSize& window) {
    if (!show_) return;
    const int w = std::max(1, window.width()), h = std::max(1, window.height());
    const int dx = offset.x() * 100 / w;
    const int dy = -offset.y() * 100 / h;
    const auto right = [&] { setWidth(startWidth_ + std::min(dx, 100 - startX_ - startWidth_)); };
    // Moves the left edge while the right one stays: what the width gains is taken off x. At x 40,
    // width 30 and height 50 a dx of -10 gives d = -10, so width 40 and x 30, with the right edge
    // still at 70. The limits stop the growth at width 50 or at x 0.
    const auto left = [&] {
        const int d = std::max(std::max(std::min(dx, startWidth_ - 5), startWidth_ - 50), -startX_);
        setWidth(startWidth_ - d);
        setX(startX_ + d);
    };
    const auto top = [&] { setHeight(startHeight_ + std::min(dy, 100 - startY_ - startHeight_)); };
    // As left, with the top edge staying: y 20, height 30 and a dy of -5 give height 35 and y 15,
    // so the top remains at 50.
    const auto bottom = [&] {
        const int d = std::max(std::max(std::min(dy, startHeight_ - 5), -startY_), startHeight_ - 100);
        setHeight(startHeight_ - d);
        setY(startY_ + d);
    };
    switch (getMode()) {
    case Move: {
        // Past the left or right edge the legend docks there: x 60 with width 30, moved by 15,
        // reaches 105 and docks right. The anchor does not change during the drag, so moving back
        // floats it again.
        const int nx = anchor_.x() + dx;
        if (nx < 0) setPlacement(Left);
        else if (nx + width_ > 100) setPlacement(Right);
        else {
            setPlacement(Floating);
            const int ny = std::max(std::min(anchor_.y() + dy, 100 - height_), 0);
            setX(nx);
            setY(ny);
        }
        break;
    }
    case SideRight: right(); break;
    case SideLeft: left(); break;
    case SideTop: top(); break;
    case SideBottom: bottom(); break;
    // In the corner modes the height goes first, because setWidth limits a floating legend by the
    // height then in force.
    case TopLeft: top(); left(); break;
    case TopRight: top(); right(); break;
    case BottomLeft: bottom(); left(); break;
    case BottomRight: bottom(); right(); break;
    default: break;
    }
}

void Legend::interactiveFinish() {
    // A move that ends docked at a side keeps the floating position from before the drag.
    if (show_ && getMode() == Move && placement_ != Floating) {
        setX(startX_);
        setY(startY_);
    }
    setMode(None);
}

// A stored width is at least 25, so a negative startWidth_ means that no drag has left a state to
// go back to. The values return through the setters, so listeners hear of it.
void Legend::interactiveAbort() {
    if (show_ && startWidth_ >= 0) {
        setPlacement(startPlacement_);
        setWidth(startWidth_);
        setHeight(startHeight_);
        setX(startX_);
        setY(startY_);
    }
    setMode(None);
}

// Draws in window coordinates, so the painter must not carry the shift to the box that render
// applies for the entries.
void Legend::interactiveRender(QPainter& painter, const QSize& window) const {
    if (!show_) return;
    const double ow = outline_.width;
    double a = 1.5, b = 1.5;
    if (placement_ == Left) b = ow + 0.5;
    if (placement_ == Right) a = ow + 1.5;
    const double xf = extent_.x1 + 1 - a, xt = extent_.x2 + b, yf = extent_.y1 - 0.5, yt = extent_.y2 + 1.5;
    const auto toPainter = [&](double x, double y) { return QPointF(x, window.height() - y); };
    painter.save();
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(toPainter(xf, yt), toPainter(xt, yf)));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // Places of the handles as shares of the frame's width and height, with y from the bottom:
    // {0.5, 1} is the middle of the top side.
    static const double fractions[8][2] = {{0, 1}, {0.5, 1}, {1, 1}, {0, 0.5}, {1, 0.5}, {0, 0}, {0.5, 0}, {1, 0}};
    for (const auto& f : fractions) {
        const QPointF c = toPainter(xf + (xt - xf) * f[0], yf + (yt - yf) * f[1]);
        painter.drawRect(QRectF(c.x() - 3, c.y() - 3, 6, 6));
    }
    painter.restore();
}

int Legend::getModeFromPosition(RenderTarget* target, const QPoint& point) {
    return modeFromPosition(point, target->getWindowSize());
}

void Legend::interactiveStart(RenderTarget* target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button != Qt::LeftButton) {
        setMode(None);
        return;
    }
    if (!show_) return;
    // The base class gets the start of the drag first, so that the position and mode read on the
    // next line belong to this drag.
    InteractiveTarget::interactiveStart(target, button, modifiers);
    interactiveStart(getMode(), button, getStartPosWin(), target->getWindowSize());
}

void Legend::interactiveMove(RenderTarget* target) { interactiveMove(getOffsetWin(), target->getWindowSize()); }

void Legend::interactiveFinish(RenderTarget*) { interactiveFinish(); }

void Legend::interactiveAbort(RenderTarget*) { interactiveAbort(); }

} // namespace didodave
