#include "store/table.h"

#include "container/thingid.h"
#include "core/noticemanager.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/textstream.h"
#include "pelmar005_64/tolerance.h"

#include <QDataStream>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavoro3d {

using kavoro::Vector2;

Table::Table(quint64 id) : kavoro::ThingID(id) { points_.reserve(10); }

Table::~Table() {
    if (notice_ != noNotice && NoticeManager::exists()) {
        NoticeManager::instance().tag(notice_);
        NoticeManager::instance().release(notice_);
    }
}

const void* Table::convertToType(kavoro::TType type) const {
    if (type == kavoro::IThing::typeId || type == kavoro::Thing::typeId || type == kavoro::ThingID::typeId ||
        type == type_)
        return this;
    if (type == kavoro::ITable::typeId) return static_cast<const kavoro::ITable*>(this);
    return nullptr;
}

void Table::changed() {
    if (notice_ != noNotice) NoticeManager::instance().tag(notice_);
}

void Table::grow(double value) { magnitude_ = std::max(magnitude_, std::fabs(value)); }

void Table::setName(const QString& name) {
    name_ = name;
    changed();
}

Vector2<double> Table::get(int index) const {
    if (index < 0 || index >= points_.size()) return Vector2<double>(0.0, 0.0);
    return points_[index];
}

int Table::search(double x) const {
    int expected = 0;
    while (!lookupLock_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
    const int n = int(points_.size());
    const Vector2<double>* p = points_.constData();
    int i = std::min(cursor_, n - 1);
    if (i < 0) i = -1;
    while (i < n - 1 && x >= p[i + 1].x()) ++i;
    while (i >= 0 && p[i].x() > x) --i;
    cursor_ = i;
    lookupLock_.exchange(0, std::memory_order_release);
    return i;
}

double Table::getValue(const double& x) const {
    const int n = int(points_.size());
    if (n == 0) return 0.0;
    const int i = search(x);
    if (i < 0) return points_[0].y();
    if (i >= n - 1) return points_[n - 1].y();
    const Vector2<double>& a = points_[i];
    const Vector2<double>& b = points_[i + 1];
    const double d = b.x() - a.x();
    const double t = d == 0.0 ? 0.5 : (x - a.x()) / d;
    return a.y() + t * (b.y() - a.y());
}

double Table::getSlope(const double& x) const {
    const int n = int(points_.size());
    if (n == 0) return 0.0;
    const int i = search(x);
    if (i < 0 || i >= n - 1) return 0.0;
    const double d = points_[i + 1].x() - points_[i].x();
    if (d == 0.0) return std::numeric_limits<double>::max();
    return (points_[i + 1].y() - points_[i].y()) / d;
}

void Table::insert(const Vector2<double>& p) {
    const int n = int(points_.size());
    if (n == 0) {
        points_.append(p);
    } else {
        const int i = search(p.x());
        if (i >= 0 && kavoro::checktol(points_[i].x(), p.x(), magnitude_, 1.0))
            points_[i] = p;
        else if (i + 1 < n && kavoro::checktol(points_[i + 1].x(), p.x(), magnitude_, 1.0))
            points_[i + 1] = p;
        else
            points_.insert(i + 1, p);
    }
    grow(p.x());
    grow(p.y());
    changed();
}

Vector2<double>* Table::slot(int index) {
    if (index < 0) return nullptr;
    if (index >= points_.size()) points_.resize(index + 1, Vector2<double>(0.0, 0.0));
    return &points_[index];
}

void Table::put(int index, const Vector2<double>& p) {
    if (Vector2<double>* at = slot(index)) {
        *at = p;
        grow(p.x());
        grow(p.y());
        changed();
    }
}

void Table::putx(int index, const double& x) {
    if (Vector2<double>* at = slot(index)) {
        at->x() = x;
        grow(x);
        changed();
    }
}

void Table::puty(int index, const double& y) {
    if (Vector2<double>* at = slot(index)) {
        at->y() = y;
        grow(y);
        changed();
    }
}

void Table::add(const Vector2<double>& p) {
    points_.append(p);
    grow(p.x());
    grow(p.y());
    changed();
}

void Table::sort() {
    std::sort(points_.begin(), points_.end(),
              [](const Vector2<double>& a, const Vector2<double>& b) { return a.x() < b.x(); });
    changed();
}

void Table::clear() {
    points_.clear();
    magnitude_ = 0.0;
    cursor_ = 0;
    changed();
}

kavoro::Rectangle<double> Table::getTableExtent() const {
    kavoro::Rectangle<double> extent;
    for (const Vector2<double>& p : points_) extent.expandToInclude(p);
    return extent;
}

const Table* Table::getNextTable() const { return getLinkNext(); }

const kavoro::ITable* Table::getNext() const {
    const Table* next = getNextTable();
    return next ? static_cast<const kavoro::ITable*>(next) : nullptr;
}

unsigned Table::getNotice() const {
    if (notice_ == noNotice) notice_ = NoticeManager::instance().reserve(QStringLiteral("table %1").arg(getID()));
    return notice_;
}

void Table::archive(kavoro::IArchive& archive) {
    archive.version(1, "Table");
    kavoro::archiveThingID(archive, *this);
    archive & name_;
    qint32 n = qint32(points_.size());
    archive & n;
    if (archive.isRestore()) {
        // Each point takes two doubles: a count the record cannot hold is refused before
        // anything is sized by it.
        if (n < 0) throw kavoro::Exception(QStringLiteral("Table %1 has a negative number of points."), getID());
        kavoro::checkCount(archive, quint64(n), 16);
        points_.clear();
        points_.reserve(n);
    }
    for (qint32 i = 0; i < n; ++i) {
        if (archive.isRestore()) points_.append(Vector2<double>(0.0, 0.0));
        archive & points_[i].x() & points_[i].y();
    }
    archive & magnitude_;
    if (archive.isRestore()) {
        cursor_ = 0;
        changed();
    }
}

void Table::print(kavoro::TextStream& s) const {
    s.setFieldWidth(0);
    const QString title = kavoro::build(QStringLiteral("Table %1\\%2"), getID(), name_);
    kavoro::TextStream::Pagination page(s, title);
    {
        kavoro::TextStream::Header header(s);
        s << title << Qt::endl;
        s << " Entry         X               Y" << Qt::endl;
        s << " -----  --------------- ---------------" << Qt::endl;
    }
    s.setFieldAlignment(QTextStream::AlignRight);
    for (int k = 0; k < points_.size(); ++k) {
        s.setFieldWidth(6);
        s << k + 1;
        s.setFieldWidth(0);
        s << " ";
        const int width = s.fieldWidth();
        const int precision = s.realNumberPrecision();
        const QTextStream::RealNumberNotation notation = s.realNumberNotation();
        s.setRealNumberPrecision(8);
        s.setRealNumberNotation(QTextStream::ScientificNotation);
        // A 33-column point: two 15-column numbers inside "(", "," and ")".
        s << "(";
        s.setFieldWidth(15);
        s << points_[k].x();
        s.setFieldWidth(0);
        s << ",";
        s.setFieldWidth(15);
        s << points_[k].y();
        s.setFieldWidth(0);
        s << ")";
        s.setFieldWidth(width);
        s.setRealNumberPrecision(precision);
        s.setRealNumberNotation(notation);
        s << Qt::endl;
    }
}

void Table::read(QTextStream& stream) {
    QDataStream in(stream.device());
    setName(kavoro::readLine(in, 0));
    const auto refused = [] { return kavoro::Exception(QStringLiteral("Format error reading file.")); };
    unsigned count = 0;
    double dx = 0.0;
    if (!kavoro::isUInt(kavoro::readWord(in, 0), &count)) throw refused();
    if (!kavoro::isDouble(kavoro::readWord(in, 0), &dx)) throw refused();
    for (unsigned i = 0; i < count; ++i) {
        double x = double(i) * dx;
        double y = 0.0;
        if (dx == 0.0 && !kavoro::isDouble(kavoro::readWord(in, 0), &x)) throw refused();
        // A step so large that its multiples overflow gives no abscissa a file can hold.
        if (!std::isfinite(x)) throw refused();
        if (!kavoro::isDouble(kavoro::readWord(in, 0), &y)) throw refused();
        add(Vector2<double>(x, y));
    }
    changed();
}

void Table::write(QTextStream& s) const {
    // The reader takes the file's bytes as Latin-1: the name is written so.
    s.setEncoding(QStringConverter::Latin1);
    s << name_ << Qt::endl;
    s << points_.size() << " 0.0" << Qt::endl;
    s.setFieldAlignment(QTextStream::AlignRight);
    const auto number = [&s](double value) {
        const int width = s.fieldWidth();
        const int precision = s.realNumberPrecision();
        const QTextStream::RealNumberNotation notation = s.realNumberNotation();
        s.setFieldWidth(15);
        s.setRealNumberNotation(QTextStream::ScientificNotation);
        s.setRealNumberPrecision(8);
        s << value;
        s.setFieldWidth(width);
        s.setRealNumberPrecision(precision);
        s.setRealNumberNotation(notation);
    };
    for (const Vector2<double>& p : points_) {
        number(p.x());
        s << " ";
        number(p.y());
        s << Qt::endl;
    }
}

} // namespace kavoro3d
