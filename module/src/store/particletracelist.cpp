/*
 * Keeps the particle traces and writes their samples to a temporary file, one record per storeAll
 * call. A record holds a count, a step and one entry per trace in list order, so a trace's storage
 * index finds its entry. storeAll appends at endPosition_, and getData refuses any offset at or
 * past it. Both use one file and one stream, so they seek and reset the status first. archive
 * copies the same records, and the print methods list state, bounds and labels.
 */
#include "store/particletracelist.h"

#include "command/command.h"
#include "core/kernelbase.h"
#include "core/noticemanager.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/textstream.h"
#include "store/listcolumns.h"

#include <QDir>

#include <algorithm>

namespace kavoro {
template class FlexContainer<kavoro3d::ParticleTrace>;
}

namespace kavoro3d {

ParticleTraceList* ParticleTraceList::global_ = nullptr;

namespace {
// A record holds its 4-byte count, its 4-byte step and at least a flag byte per entry.
constexpr qint64 traceRecordHead = 8;
} // namespace

// Only the name template is set here; the file itself is opened by the first record or by a
// restore.
ParticleTraceList::ParticleTraceList() {
    notice_ = NoticeManager::instance().reserve(QStringLiteral("particletracelist"));
    const QString name = QDir::tempPath() + QStringLiteral("/kavoro_trace");
    file_.setFileTemplate(name);
    file_.setErrorName(name);
    stream_.setDevice(&file_);
    global_ = this;
}

ParticleTraceList::~ParticleTraceList() {
    global_ = nullptr;
    // The notice manager may already be gone when the list is destroyed, so it is asked for only
    // if it exists.
    if (NoticeManager::exists()) NoticeManager::instance().release(notice_);
    stream_.setDevice(nullptr);
    qDeleteAll(registered_);
    registered_.clear();
}

bool ParticleTraceList::restoring() {
    return didodave::KernelBase::exists() && didodave::KernelBase::instance().isRestoring();
}

// The list owns the prototype from here on and deletes it in the destructor.
void ParticleTraceList::registerParticleTrace(ParticleTrace* prototype) {
    registered_.append(prototype);
    Command::addDoc(QStringLiteral("Trace ") + prototype->getName(), prototype->getHelp());
}

const kavoro::IParticleTrace* ParticleTraceList::getRegistered(unsigned index) const {
    // The comparison is unsigned, so a negative index passed by a caller becomes a huge one and
    // also gives null.
    return index < unsigned(registered_.size()) ? registered_[int(index)] : nullptr;
}

ParticleTrace* ParticleTraceList::createFromType(const unsigned& type) const {
    for (const ParticleTrace* prototype : registered_)
        if (prototype->getType() == type) return prototype->create(0);
    throw kavoro::Exception(QStringLiteral("Particle Trace type %1 not found."), type);
}

// Prototypes are tried in registration order and the first that returns a trace wins, so the order
// matters if two accept the same command.
ParticleTrace* ParticleTraceList::parse(Parse& parse, quint64 value) const {
    for (const ParticleTrace* prototype : registered_)
        if (ParticleTrace* trace = prototype->parseTrace(parse, value)) return trace;
    return nullptr;
}

void ParticleTraceList::addParticleTrace(ParticleTrace* trace) {
    private_insert(nullptr, trace);
    added(trace);
    // The trace must already be inserted, because its index is the new size less one: the third
    // trace gets 2. Its first entry can only be in the next record, which begins at endPosition_.
    trace->initialize(qint64(size()) - 1, quint64(endPosition_));
    NoticeManager::instance().tag(notice_);
}

const kavoro::IParticleTrace* ParticleTraceList::lookupWithID(quint64 id) const {
    // While a restore runs the answer is null, even for a trace that is already in the list.
    if (restoring()) return nullptr;
    return findWithID(id);
}

void ParticleTraceList::clear() {
    // The test must come before the container is emptied, or the change would go unannounced when
    // no records exist.
    if (!empty()) NoticeManager::instance().tag(notice_);
    FlexContainer<ParticleTrace>::clear();
    closeStore();
}

// With endPosition_ at 0 getData refuses every offset, and the next record is written from the
// start of the file. The traces stay in the list.
void ParticleTraceList::closeStore() {
    if (records_ != 0) NoticeManager::instance().tag(notice_);
    file_.close();
    endPosition_ = 0;
    records_ = 0;
}

void ParticleTraceList::purge() { closeStore(); }

void ParticleTraceList::openStore() {
    if (file_.isOpen()) return;
    file_.open(QIODevice::ReadWrite);
    // The real file name is known only once the file is open; until then errors show the template.
    file_.setErrorName(file_.fileName());
    // No store outlives the process, however it ends.
    unlinkOpenTemporaryFile(file_);
}

void ParticleTraceList::storeAll(int step) {
    if (empty()) return;
    openStore();
    // getData moves the shared file position, so the end must be sought again before appending.
    file_.seek(endPosition_);
    stream_.resetStatus();
    stream_ << qint32(size()) << qint32(step);
    for (ParticleTrace& t : *this) {
        if (!t.isValid()) {
            // An invalid trace still takes its one-byte entry, which keeps the later traces at
            // their storage index. With one valid and one invalid trace a record takes 8 + 49 + 1
            // = 58 bytes, as a valid entry is a flag and six 8-byte doubles.
            stream_ << false;
            continue;
        }
        const auto [p, v] = t.getValue(quint32(step), endPosition_);
        stream_ << true << p.x() << p.y() << p.z() << v.x() << v.y() << v.z();
    }
    if (stream_.status() != QDataStream::Ok)
        throw kavoro::FileException(QStringLiteral("Error writing to %1."), file_.getErrorName());
    // Reached only after a good write: a failed record is not counted, and the next one is written
    // over it.
    endPosition_ = file_.pos();
    ++records_;
    NoticeManager::instance().tag(notice_);
}

qint64 ParticleTraceList::getData(qint64 offset, QVector<kavoro::Vector3<double>>* positions,
                                  QVector<kavoro::Vector3<double>>* velocities, QVector<bool>* valid,
                                  int* step) const {
    if (restoring() || empty() || !file_.isOpen() || offset < 0 || offset >= endPosition_) return 0;
    file_.seek(offset);
    stream_.resetStatus();
    qint32 n = 0;
    stream_ >> n;
    // Every entry takes at least its flag byte: a count the rest of the store cannot hold is
    // no record.
    if (n < 0 || offset + traceRecordHead + qint64(n) > endPosition_) return 0;
    // n is the number of traces when the record was written, so it can be smaller than the list is
    // now; a caller must compare a storage index with the size returned.
    if (positions) positions->resize(n);
    if (velocities) velocities->resize(n);
    if (valid) valid->resize(n);
    qint32 stored = 0;
    stream_ >> stored;
    if (step) *step = stored;
    for (qint32 i = 0; i < n; ++i) {
        bool flag = false;
        double x[6] = {0, 0, 0, 0, 0, 0};
        stream_ >> flag;
        if (flag)
            for (double& value : x) stream_ >> value;
        // An entry stored as invalid comes back as zeros, and only its flag tells it from a
        // particle at rest at the origin.
        if (positions) (*positions)[i] = kavoro::Vector3<double>(x[0], x[1], x[2]);
        if (velocities) (*velocities)[i] = kavoro::Vector3<double>(x[3], x[4], x[5]);
        if (valid) (*valid)[i] = flag;
    }
    // After the last record this equals endPosition_, which the next call answers with 0, so a
    // caller can follow the offsets until 0.
    return file_.pos();
}

void ParticleTraceList::archive(kavoro::IArchive& archive) {
    archive.version(0, "ParticleTraceList");
    FlexContainer<ParticleTrace>::archive(archive);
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
        kavoro::checkCount(archive, records_, traceRecordHead);
        // openStore returns at once for an open file, so the old store is closed first.
        file_.close();
        openStore();
    }
    file_.seek(0);
    stream_.resetStatus();
    // One loop serves both directions: a save reads the store and writes the archive, a restore
    // does the reverse.
    QDataStream& from = archive.isSave() ? stream_ : ds;
    QDataStream& to = archive.isSave() ? ds : stream_;
    for (quint32 r = 0; r < records_; ++r) {
        if (archive.isSave()) kavoro::checkSave(archive);
        else kavoro::checkRestore(archive);
        qint32 n = 0;
        qint32 step = 0;
        from >> n >> step;
        if (archive.isRestore()) {
            if (n < 0) throw kavoro::Exception(QStringLiteral("Trace record %1 has a negative count."), r + 1);
            kavoro::checkCount(archive, quint64(n), 1);
        }
        to << n << step;
        // Entries vary in length, so each flag must be read to know whether six doubles follow.
        for (qint32 i = 0; i < n; ++i) {
            bool flag = false;
            from >> flag;
            to << flag;
            if (!flag) continue;
            for (int k = 0; k < 6; ++k) {
                double v = 0.0;
                from >> v;
                to << v;
            }
        }
        if (archive.isRestore()) kavoro::checkRestore(archive);
    }
    // stream_ is the store's side in both directions, so a failure means reading during a save and
    // writing during a restore.
    if (stream_.status() != QDataStream::Ok)
        throw kavoro::FileException(archive.isSave() ? QStringLiteral("Error reading from %1.")
                                                      : QStringLiteral("Error writing to %1."),
                                    file_.getErrorName());
    // The position after the last copied record is where storeAll will append; a save leaves
    // endPosition_ as it was.
    if (archive.isRestore()) endPosition_ = file_.pos();
}

namespace {

using listcolumns::left;
using listcolumns::plain;
using listcolumns::right;

// "(" x "," y "," z ")" within the width: each component right-aligned in (width - 4) / 3.
void vector(kavoro::TextStream& s, const kavoro::Vector3<double>& v, int width) {
    // A width of 43 gives 39 / 3 = 13 for each component, and 3 * 13 + 4 = 43 in all. A width
    // below 4 gives 0, which means no padding.
    const int each = std::max(width - 4, 0) / 3;
    s.setFieldWidth(0);
    s << "(";
    right(s, each);
    s << v.x();
    // The field width stays set between writes, so without this the comma would be padded too.
    plain(s);
    s << ",";
    right(s, each);
    s << v.y();
    plain(s);
    s << ",";
    right(s, each);
    s << v.z();
    plain(s);
    s << ")";
}

void idAndName(kavoro::TextStream& s, const ParticleTrace& t, int nameWidth) {
    right(s, 5);
    s << t.getID();
    plain(s);
    s << " ";
    left(s, nameWidth);
    // A field width only pads and does not cut, so a long name is shortened first to keep the
    // columns in line.
    s << t.getName().left(nameWidth);
    plain(s);
    s << " ";
}

} // namespace

void ParticleTraceList::print(kavoro::TextStream& s) const {
    kavoro::TextStream::Pagination page(s, QStringLiteral("Particle Traces"));
    {
        // The header object lives only for this block, so it is finished before the first row is
        // written.
        kavoro::TextStream::Header header(s);
        s << "  ID  Name                           " << QStringLiteral("Position").leftJustified(44) << " "
          << QStringLiteral("Velocity").leftJustified(44) << Qt::endl;
        s << " ---- ------------------------------ " << QString(44, QLatin1Char('-')) << " "
          << QString(44, QLatin1Char('-')) << Qt::endl;
    }
    s.setRealNumberPrecision(4);
    s.setRealNumberNotation(QTextStream::ScientificNotation);
    for (const ParticleTrace& t : *this) {
        idAndName(s, t, 30);
        // The present values: the particle answers through its non-const face.
        ParticleTrace& now = const_cast<ParticleTrace&>(t);
        vector(s, now.getPosition(), 44);
        s << " ";
        vector(s, now.getVelocity(), 44);
        s << Qt::endl;
    }
}

void ParticleTraceList::printRange(kavoro::TextStream& s) const {
    kavoro::TextStream::Pagination page(s, QStringLiteral("Particle Traces"));
    {
        kavoro::TextStream::Header header(s);
        s << "  ID  Name                          MinStep MaxStep Min Pos                                   Max Pos"
             "                                   Max Velocity"
          << Qt::endl;
        s << " ---- ----------------------------- ------- ------- ----------------------------------------- "
             "----------------------------------------- ------------"
          << Qt::endl;
    }
    // Five decimals need at most 13 characters, as in -1.79769e+308, which is the width each
    // component gets here.
    s.setRealNumberPrecision(5);
    s.setRealNumberNotation(QTextStream::ScientificNotation);
    for (const ParticleTrace& t : *this) {
        idAndName(s, t, 29);
        const kavoro::Vector2<quint32> steps = t.getStepRange();
        right(s, 7);
        // noMinStep marks a trace that has not been sampled, so it is not shown as a step number.
        if (steps.x() == ParticleTrace::noMinStep) s << "";
        else s << steps.x();
        plain(s);
        s << " ";
        right(s, 7);
        if (steps.y() == 0) s << "";
        else s << steps.y();
        plain(s);
        s << " ";
        const kavoro::Cube<double> box = t.getTraceExtent();
        vector(s, kavoro::Vector3<double>(box.x1(), box.y1(), box.z1()), 43);
        s << " ";
        vector(s, kavoro::Vector3<double>(box.x2(), box.y2(), box.z2()), 43);
        s << " ";
        right(s, 12);
        s << t.getMaxVelocity();
        plain(s);
        s << Qt::endl;
    }
}

void ParticleTraceList::printLabel(kavoro::TextStream& s) const {
    kavoro::TextStream::Pagination page(s, QStringLiteral("Particle Traces"));
    {
        kavoro::TextStream::Header header(s);
        s << "  ID  Name                          Label" << Qt::endl;
        s << " ---- ----------------------------- -------------------------------------------" << Qt::endl;
    }
    for (const ParticleTrace& t : *this) {
        idAndName(s, t, 29);
        left(s, 23);
        // getLabel falls back to the name, so a trace without a label shows its name in this
        // column as well.
        s << t.getLabel().left(23);
        plain(s);
        s << Qt::endl;
    }
}

} // namespace kavoro3d
