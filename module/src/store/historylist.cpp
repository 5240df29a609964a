#include "store/historylist.h"

#include "command/command.h"
#include "core/kernelbase.h"
#include "core/noticemanager.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/textstream.h"
#include "store/listcolumns.h"

#include <QDir>

namespace kavoro {
template class FlexContainer<kavoro3d::History>;
}

namespace kavoro3d {

HistoryList* HistoryList::global_ = nullptr;

namespace {
constexpr double dmax = std::numeric_limits<double>::max();
// A record holds its 4-byte count, its 8-byte step and one flag byte per entry.
constexpr qint64 recordHead = 12;
} // namespace

HistoryList::HistoryList() {
    notice_ = NoticeManager::instance().reserve(QStringLiteral("historylist"));
    const QString name = QDir::tempPath() + QStringLiteral("/kavoro_hist");
    file_.setFileTemplate(name);
    file_.setErrorName(name);
    stream_.setDevice(&file_);
    global_ = this;
}

HistoryList::~HistoryList() {
    global_ = nullptr;
    if (NoticeManager::exists()) NoticeManager::instance().release(notice_);
    stream_.setDevice(nullptr);
    qDeleteAll(registered_);
    registered_.clear();
}

bool HistoryList::restoring() { return didodave::KernelBase::exists() && didodave::KernelBase::instance().isRestoring(); }

void HistoryList::registerHistory(History* prototype) {
    registered_.append(prototype);
    Command::addDoc(QStringLiteral("History ") + prototype->getName(), prototype->getHelp());
}

const kavoro::IHistory* HistoryList::getRegistered(unsigned i) const {
    return i < unsigned(registered_.size()) ? registered_[int(i)] : nullptr;
}

History* HistoryList::createFromType(const unsigned& type) const {
    for (const History* prototype : registered_)
        if (prototype->getType() == type) return prototype->create(0);
    throw kavoro::Exception(QStringLiteral("History type %1 not found."), type);
}

History* HistoryList::parse(Parse& parse, quint64 id) const {
    for (const History* prototype : registered_)
        if (History* history = prototype->parseHistory(parse, id)) return history;
    return nullptr;
}

void HistoryList::addHistory(History* history) {
    private_insert(nullptr, history);
    added(history);
    history->initialize(int(size()) - 1, endPosition_);
    NoticeManager::instance().tag(notice_);
}

const kavoro::IHistory* HistoryList::getFirst() const { return first(); }

const kavoro::IHistory* HistoryList::lookupWithID(quint64 id) const {
    if (restoring()) return nullptr;
    return findWithID(id);
}

void HistoryList::clear() {
    if (!empty()) NoticeManager::instance().tag(notice_);
    FlexContainer<History>::clear();
    closeStore();
}

void HistoryList::closeStore() {
    if (records_ != 0) NoticeManager::instance().tag(notice_);
    file_.close();
    endPosition_ = 0;
    records_ = 0;
}

void HistoryList::purge() { closeStore(); }

void HistoryList::openStore() {
    if (file_.isOpen()) return;
    file_.open(QIODevice::ReadWrite);
    file_.setErrorName(file_.fileName());
    // No store outlives the process, however it ends.
    unlinkOpenTemporaryFile(file_);
}

void HistoryList::storeAll(quint64 step) {
    if (empty()) return;
    for (History& h : *this)
        if (h.isValid() && h.isActive()) h.getValue(step, endPosition_);
    openStore();
    file_.seek(endPosition_);
    stream_.resetStatus();
    stream_ << qint32(size()) << qint64(step);
    for (const History& h : *this) {
        const bool present = h.isValid() && h.isActive();
        stream_ << present;
        if (present) stream_ << h.getLastValue();
    }
    if (stream_.status() != QDataStream::Ok)
        throw kavoro::FileException(QStringLiteral("Error writing to %1."), file_.getErrorName());
    endPosition_ = file_.pos();
    ++records_;
    NoticeManager::instance().tag(notice_);
}

qint64 HistoryList::getData(qint64 position, QVector<double>* values, QVector<bool>* valid, quint64* step) const {
    if (restoring() || empty() || !file_.isOpen() || position < 0 || position >= endPosition_) return 0;
    file_.seek(position);
    stream_.resetStatus();
    qint32 n = 0;
    stream_ >> n;
    // Every entry takes at least its flag byte: a count the rest of the store cannot hold is
    // no record.
    if (n < 0 || position + recordHead + qint64(n) > endPosition_) return 0;
    if (values) values->resize(n);
    if (valid) valid->resize(n);
    qint64 stored = 0;
    stream_ >> stored;
    if (step) *step = quint64(stored);
    for (qint32 i = 0; i < n; ++i) {
        bool flag = false;
        double v = 0.0;
        stream_ >> flag;
        if (flag) stream_ >> v;
        if (values) (*values)[i] = v;
        if (valid) (*valid)[i] = flag;
    }
    return file_.pos();
}

void HistoryList::archive(kavoro::IArchive& archive) {
    archive.version(0, "HistoryList");
    FlexContainer<History>::archive(archive);
    archive & nstep_;
    quint32 records = records_;
    archive & records;
    if (archive.isRestore()) records_ = records;
    if (records_ == 0) {
        file_.close();
        return;
    }
    if (archive.isRemap()) return;
    QDataStream& ds = archive.getDataStream();
    if (archive.isRestore()) {
        // Each record takes at least its count and its step.
        kavoro::checkCount(archive, records_, recordHead);
        file_.close();
        openStore();
    }
    file_.seek(0);
    stream_.resetStatus();
    QDataStream& from = archive.isSave() ? stream_ : ds;
    QDataStream& to = archive.isSave() ? ds : stream_;
    for (quint32 r = 0; r < records_; ++r) {
        if (archive.isSave()) kavoro::checkSave(archive);
        else kavoro::checkRestore(archive);
        qint32 n = 0;
        qint64 step = 0;
        from >> n >> step;
        if (archive.isRestore()) {
            if (n < 0) throw kavoro::Exception(QStringLiteral("History record %1 has a negative count."), r + 1);
            kavoro::checkCount(archive, quint64(n), 1);
        }
        to << n << step;
        for (qint32 i = 0; i < n; ++i) {
            bool flag = false;
            from >> flag;
            to << flag;
            if (flag) {
                double v = 0.0;
                from >> v;
                to << v;
            }
        }
        if (archive.isRestore()) kavoro::checkRestore(archive);
    }
    if (stream_.status() != QDataStream::Ok)
        throw kavoro::FileException(archive.isSave() ? QStringLiteral("Error reading from %1.")
                                                      : QStringLiteral("Error writing to %1."),
                                    file_.getErrorName());
    if (archive.isRestore()) endPosition_ = file_.pos();
}

namespace {

using listcolumns::left;
using listcolumns::plain;
using listcolumns::right;

} // namespace

void HistoryList::print(kavoro::TextStream& s) const {
    kavoro::TextStream::Pagination page(s, QStringLiteral("Histories"));
    {
        kavoro::TextStream::Header header(s);
        s << "  ID  Name                           Position" << Qt::endl;
        s << " ---- ------------------------------ ------------------------------------------" << Qt::endl;
    }
    s.setRealNumberNotation(QTextStream::ScientificNotation);
    s.setRealNumberPrecision(5);
    for (const History& h : *this) {
        right(s, 5);
        s << h.getID();
        plain(s);
        s << " ";
        left(s, 30);
        s << h.getName().left(30);
        plain(s);
        s << " ";
        if (h.hasPosition()) {
            const kavoro::Vector3<double> p = h.getPosition();
            s << "(";
            right(s, 12);
            s << p.x();
            plain(s);
            s << ",";
            right(s, 12);
            s << p.y();
            plain(s);
            s << ",";
            right(s, 12);
            s << p.z();
            plain(s);
            s << ")";
        }
        s << Qt::endl;
    }
}

void HistoryList::printRange(kavoro::TextStream& s) const {
    kavoro::TextStream::Pagination page(s, QStringLiteral("Histories"));
    s << "List of histories ..." << Qt::endl;
    {
        kavoro::TextStream::Header header(s);
        s << "  ID  Name                          MinStep MaxStep   Min Value     Max Value" << Qt::endl;
        s << " ---- ----------------------------- ------- ------- ------------- -------------" << Qt::endl;
    }
    s.setRealNumberNotation(QTextStream::ScientificNotation);
    s.setRealNumberPrecision(6);
    for (const History& h : *this) {
        right(s, 5);
        s << h.getID();
        plain(s);
        s << " ";
        left(s, 29);
        s << h.getName().left(29);
        plain(s);
        s << " ";
        const kavoro::Vector2<quint64> steps = h.getStepRange();
        const kavoro::Vector2<double> values = h.getValueRange();
        right(s, 7);
        if (steps.x() == History::noMinStep) s << "";
        else s << steps.x();
        plain(s);
        s << " ";
        right(s, 7);
        if (steps.y() == 0) s << "";
        else s << steps.y();
        plain(s);
        s << " ";
        right(s, 13);
        if (values.x() == dmax) s << "";
        else s << values.x();
        plain(s);
        s << " ";
        right(s, 13);
        if (values.y() == -dmax) s << "";
        else s << values.y();
        plain(s);
        s << Qt::endl;
    }
}

void HistoryList::printLabel(kavoro::TextStream& s) const {
    kavoro::TextStream::Pagination page(s, QStringLiteral("Histories"));
    {
        kavoro::TextStream::Header header(s);
        s << "  ID  Name                          Label" << Qt::endl;
        s << " ---- ----------------------------- -------------------------------------------" << Qt::endl;
    }
    for (const History& h : *this) {
        right(s, 5);
        s << h.getID();
        plain(s);
        s << " ";
        left(s, 29);
        s << h.getName().left(29);
        plain(s);
        s << " ";
        left(s, 23);
        s << h.getLabel().left(23);
        plain(s);
        s << Qt::endl;
    }
}

} // namespace kavoro3d
