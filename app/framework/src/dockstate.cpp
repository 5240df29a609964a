// Bounded reading and structural checks of a dock arrangement.
//
// The arrangement is QMainWindow's own format on a big-endian data stream: a version marker
// (0xff) and the caller's version as 32-bit integers, then sections until the end, each
// opened by a one-byte marker:
//   0xfd dock areas: area count; per area its index (0-3), its size and its item tree; then
//        the central widget's size and the owners of the four corners;
//   0xf9 a floating group of tabbed dock windows: its geometry and its item tree;
//   0xfc, 0xfe tool-bar lines: line count; per line its area and its tool bars.
// An item tree is a sequence (0xfc) or a tab group (0xfa and the current tab's index), its
// orientation and its items: a dock window (0xfb, name, flags, four integers) or a nested
// tree (0xfc, four integers, the tree).
#include "framework/src/dockstate.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace didodave {

namespace {

constexpr unsigned char kVersionMarker = 0xff;
constexpr unsigned char kDockAreasMarker = 0xfd;
constexpr unsigned char kFloatingTabsMarker = 0xf9;
constexpr unsigned char kToolBarsMarker = 0xfe;
constexpr unsigned char kToolBarsMarkerEx = 0xfc;
constexpr unsigned char kSequenceMarker = 0xfc;
constexpr unsigned char kTabMarker = 0xfa;
constexpr unsigned char kWidgetMarker = 0xfb;

constexpr int kAreaCount = 4;
// No screen arrangement reaches this many pixels; larger values only make the layout work long.
constexpr qint32 kMaxPixels = 100000;
constexpr int kMaxDepth = 16;
constexpr qint32 kMaxItems = 1024;
constexpr quint32 kMaxNameBytes = 2048;
constexpr unsigned char kDockFlagsMask = 0x03;     // visible, floating
constexpr unsigned char kDockFloating = 0x02;
constexpr unsigned char kToolBarFlagsMask = 0x03;  // shown, vertical

// Walks the bytes; every read checks what is left and the first failure keeps its reason.
class Walker {
public:
    explicit Walker(const QByteArray& bytes) : data_(bytes) {}

    bool failed() const { return !reason_.isEmpty(); }
    const QString& reason() const { return reason_; }
    bool atEnd() const { return at_ == data_.size(); }
    qsizetype left() const { return data_.size() - at_; }

    bool fail(const QString& text) {
        if (reason_.isEmpty()) reason_ = QStringLiteral("%1, at byte %2").arg(text).arg(at_);
        return false;
    }

    bool byte(unsigned char& value, const char* what) {
        if (left() < 1) return fail(QStringLiteral("it ends before its %1").arg(QLatin1String(what)));
        value = static_cast<unsigned char>(data_[at_++]);
        return true;
    }

    bool int32(qint32& value, const char* what) {
        if (left() < 4) return fail(QStringLiteral("it ends before its %1").arg(QLatin1String(what)));
        value = qFromBigEndian<qint32>(data_.constData() + at_);
        at_ += 4;
        return true;
    }

    bool int32In(qint32& value, qint32 low, qint32 high, const char* what) {
        if (!int32(value, what)) return false;
        if (value < low || value > high)
            return fail(QStringLiteral("its %1 is %2, outside %3 to %4")
                            .arg(QLatin1String(what))
                            .arg(value)
                            .arg(low)
                            .arg(high));
        return true;
    }

    bool skip(qsizetype bytes, const char* what) {
        if (left() < bytes) return fail(QStringLiteral("it ends before its %1").arg(QLatin1String(what)));
        at_ += bytes;
        return true;
    }

    // A QString: a byte count (0xffffffff for a null string) and UTF-16 code units.
    bool name(const char* what) {
        qint32 raw = 0;
        if (!int32(raw, what)) return false;
        const quint32 bytes = static_cast<quint32>(raw);
        if (bytes == 0xffffffffu) return true;
        if (bytes % 2 != 0 || bytes > kMaxNameBytes)
            return fail(QStringLiteral("its %1 has an impossible length of %2 bytes").arg(QLatin1String(what)).arg(bytes));
        return skip(bytes, what);
    }

    // A count of elements of at least minBytes each, which must fit in what is left.
    bool count(qint32& value, qint32 high, qsizetype minBytes, const char* what) {
        if (!int32In(value, 0, high, what)) return false;
        if (value * minBytes > left())
            return fail(QStringLiteral("its %1 of %2 does not fit in the %3 bytes left")
                            .arg(QLatin1String(what))
                            .arg(value)
                            .arg(left()));
        return true;
    }

private:
    const QByteArray& data_;
    qsizetype at_ = 0;
    QString reason_;
};

// The smallest encodings, used to bound counts by the bytes that are left.
constexpr qsizetype kMinTreeItemBytes = 1 + 4 + 1 + 16;  // a dock window with an empty name
constexpr qsizetype kMinAreaBytes = 4 + 8 + 1 + 1 + 4;    // index, size, empty sequence
constexpr qsizetype kMinToolBarBytes = 4 + 1 + 4 + 8;     // empty name, flags, position, geometry
constexpr qsizetype kMinLineBytes = 8;

bool size(Walker& w, const char* what) {
    qint32 width = 0, height = 0;
    return w.int32In(width, -1, kMaxPixels, what) && w.int32In(height, -1, kMaxPixels, what);
}

bool tree(Walker& w, int depth) {
    if (depth > kMaxDepth) return w.fail(QStringLiteral("its dock windows nest too deep"));
    unsigned char kind = 0;
    if (!w.byte(kind, "item tree")) return false;
    qint32 current = -1;
    if (kind == kTabMarker) {
        if (!w.int32(current, "current tab")) return false;
    } else if (kind != kSequenceMarker) {
        return w.fail(QStringLiteral("an item tree begins with the unknown marker 0x%1").arg(kind, 2, 16, QLatin1Char('0')));
    }
    unsigned char orientation = 0;
    if (!w.byte(orientation, "orientation")) return false;
    if (orientation != Qt::Horizontal && orientation != Qt::Vertical)
        return w.fail(QStringLiteral("its orientation %1 is neither horizontal nor vertical").arg(orientation));
    qint32 items = 0;
    if (!w.count(items, kMaxItems, kMinTreeItemBytes, "item count")) return false;
    if (kind == kTabMarker && (current < -1 || current >= items))
        return w.fail(QStringLiteral("its current tab %1 is not one of its %2 tabs").arg(current).arg(items));
    for (qint32 i = 0; i < items; ++i) {
        unsigned char marker = 0;
        if (!w.byte(marker, "item")) return false;
        qint32 value = 0;
        if (marker == kWidgetMarker) {
            unsigned char flags = 0;
            if (!w.name("dock window name") || !w.byte(flags, "dock window flags")) return false;
            if ((flags & ~kDockFlagsMask) != 0)
                return w.fail(QStringLiteral("a dock window has the unknown flags 0x%1").arg(flags, 2, 16, QLatin1Char('0')));
            if ((flags & kDockFloating) != 0) {
                if (!w.int32In(value, -kMaxPixels, kMaxPixels, "floating position") ||
                    !w.int32In(value, -kMaxPixels, kMaxPixels, "floating position") ||
                    !w.int32In(value, 0, kMaxPixels, "floating size") || !w.int32In(value, 0, kMaxPixels, "floating size"))
                    return false;
            } else if (!w.int32In(value, -1, kMaxPixels, "dock position") ||
                       !w.int32In(value, -1, kMaxPixels, "dock size") || !w.skip(8, "size limits")) {
                return false;
            }
        } else if (marker == kSequenceMarker) {
            if (!w.int32In(value, -1, kMaxPixels, "group position") || !w.int32In(value, -1, kMaxPixels, "group size") ||
                !w.skip(8, "size limits") || !tree(w, depth + 1))
                return false;
        } else {
            return w.fail(QStringLiteral("an item begins with the unknown marker 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
        }
    }
    return true;
}

bool dockAreas(Walker& w) {
    qint32 areas = 0;
    if (!w.count(areas, kAreaCount, kMinAreaBytes, "dock area count")) return false;
    bool seen[kAreaCount] = {};
    for (qint32 a = 0; a < areas; ++a) {
        qint32 index = 0;
        if (!w.int32In(index, 0, kAreaCount - 1, "dock area")) return false;
        if (seen[index]) return w.fail(QStringLiteral("the dock area %1 comes twice").arg(index));
        seen[index] = true;
        if (!size(w, "dock area size") || !tree(w, 0)) return false;
    }
    if (!size(w, "central widget size")) return false;
    for (int c = 0; c < 4; ++c) {
        qint32 owner = 0;
        if (!w.int32(owner, "corner")) return false;
        if (owner != Qt::LeftDockWidgetArea && owner != Qt::RightDockWidgetArea && owner != Qt::TopDockWidgetArea &&
            owner != Qt::BottomDockWidgetArea)
            return w.fail(QStringLiteral("a corner belongs to the unknown area %1").arg(owner));
    }
    return true;
}

bool floatingTabs(Walker& w) {
    qint32 value = 0;
    for (int c = 0; c < 4; ++c)
        if (!w.int32In(value, -kMaxPixels, kMaxPixels, "floating group geometry")) return false;
    return tree(w, 0);
}

bool toolBars(Walker& w, bool withPreferredSize) {
    qint32 lines = 0;
    if (!w.count(lines, kMaxItems, kMinLineBytes, "tool bar line count")) return false;
    for (qint32 l = 0; l < lines; ++l) {
        qint32 area = 0, bars = 0;
        if (!w.int32In(area, 0, kAreaCount - 1, "tool bar area") ||
            !w.count(bars, kMaxItems, kMinToolBarBytes, "tool bar count"))
            return false;
        for (qint32 b = 0; b < bars; ++b) {
            unsigned char flags = 0;
            qint32 value = 0;
            if (!w.name("tool bar name") || !w.byte(flags, "tool bar flags")) return false;
            if ((flags & ~kToolBarFlagsMask) != 0)
                return w.fail(QStringLiteral("a tool bar has the unknown flags 0x%1").arg(flags, 2, 16, QLatin1Char('0')));
            if (!w.int32In(value, -kMaxPixels, kMaxPixels, "tool bar position")) return false;
            if (withPreferredSize && !w.int32In(value, -1, kMaxPixels, "tool bar size")) return false;
            if (!w.skip(8, "tool bar geometry")) return false;
        }
    }
    return true;
}

} // namespace

QString readDockState(QDataStream& stream, QByteArray& state) {
    state.clear();
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok) return QStringLiteral("the file ends before the dock arrangement");
    if (length == 0xffffffffu) return QString();  // a null array
    if (length > kMaxDockStateBytes) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return QStringLiteral("the dock arrangement claims %1 bytes, more than the %2 it may have")
            .arg(length)
            .arg(kMaxDockStateBytes);
    }
    state.resize(static_cast<qsizetype>(length));
    if (stream.readRawData(state.data(), static_cast<int>(length)) != static_cast<int>(length)) {
        state.clear();
        stream.setStatus(QDataStream::ReadPastEnd);
        return QStringLiteral("the file ends inside the dock arrangement");
    }
    return QString();
}

QString checkDockState(const QByteArray& state) {
    if (state.isEmpty()) return QStringLiteral("the dock arrangement is empty");
    Walker w(state);
    qint32 marker = 0, version = 0;
    if (!w.int32(marker, "version marker") || !w.int32(version, "version"))
        return QStringLiteral("the dock arrangement is damaged (%1)").arg(w.reason());
    if (marker != kVersionMarker) return QStringLiteral("the dock arrangement does not begin with its marker");
    while (!w.atEnd()) {
        unsigned char section = 0;
        w.byte(section, "section");
        bool ok = false;
        switch (section) {
        case kDockAreasMarker: ok = dockAreas(w); break;
        case kFloatingTabsMarker: ok = floatingTabs(w); break;
        case kToolBarsMarker: ok = toolBars(w, false); break;
        case kToolBarsMarkerEx: ok = toolBars(w, true); break;
        default:
            ok = w.fail(QStringLiteral("a section begins with the unknown marker 0x%1")
                            .arg(section, 2, 16, QLatin1Char('0')));
        }
        if (!ok) return QStringLiteral("the dock arrangement is damaged (%1)").arg(w.reason());
    }
    return QString();
}

} // namespace didodave
