/*
 * Reads, reports and checks the six stop criteria of a solve. One keyword string fixes their
 * order: positionOf() turns a keyword into a position from 1, and the two switches and
 * outsideBounds() rely on the same order, so a change to the keywords has to be made in all of
 * them together. Limits registered through addLimit() live in a separate registry that these paths
 * do not consult.
 */
#include "cycling/solvelimit.h"

#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/iparse.h"

#include <limits>

namespace kavoro3d {

namespace {
const QString keywords = QStringLiteral("cycle,age,unbalanced,aratio,mratio,lratio");
}

void SolveLimit::archive(kavoro::IArchive& archive) {
    archive.version(version_, "SolveLimit");
    archive & name_;
    // The archive has no QVariant item of its own: the values go on its data stream.
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        archive.getDataStream() << value_ << defaultValue_;
    } else if (archive.isRestore()) {
        kavoro::checkRestore(archive);
        archive.getDataStream() >> value_ >> defaultValue_;
    }
}

SolveLimitMap::SolveLimitMap() : registry_(new Registry) {}

// The copy needs a registry of its own because the assignment leaves that pointer alone; with a
// shared one, both destructors would delete it.
SolveLimitMap::SolveLimitMap(const SolveLimitMap& other) : registry_(new Registry) { *this = other; }

SolveLimitMap& SolveLimitMap::operator=(const SolveLimitMap& other) {
    cycle_ = other.cycle_;
    age_ = other.age_;
    unbalanced_ = other.unbalanced_;
    averageRatio_ = other.averageRatio_;
    maximumRatio_ = other.maximumRatio_;
    localRatio_ = other.localRatio_;
    return *this;
}

SolveLimitMap::~SolveLimitMap() {
    qDeleteAll(registry_->limits);
    delete registry_;
}

QString SolveLimitMap::getKeywords() const { return keywords; }

unsigned SolveLimitMap::positionOf(const QString& keyword) {
    const QStringList parts = keywords.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // An unknown text gives -1 from indexOf and so position 0, which falls to the default of both
    // switches; aratio at index 3 becomes 4.
    return unsigned(parts.indexOf(keyword) + 1);
}

void SolveLimitMap::setLimit(const kavoro::IParse& parse, const QString& keyword) {
    // With a keyword given, only its value is read from the parser; otherwise pairs are read until
    // a token matches no keyword.
    if (!keyword.isEmpty()) {
        setLimit(positionOf(keyword), parse);
        return;
    }
    unsigned position = 0;
    while (parse.isKeyword(keywords, &position, nullptr) == kavoro::IParse::Ok) setLimit(position, parse);
}

// setLimit() casts cycleMax_ to int, which keeps its value only while this holds.
static_assert(SolveLimitMap::cycleMax_ == quint64(std::numeric_limits<int>::max()));
static_assert(SolveLimitMap::measureMax_ == std::numeric_limits<double>::max());

void SolveLimitMap::setLimit(unsigned index, const kavoro::IParse& parse) {
    constexpr double dmax = measureMax_;
    switch (index) {
    case 1: cycle_ = quint64(parse.toInt(nullptr, 1, int(cycleMax_))); break;
    case 2: age_ = parse.toDouble(nullptr, 0.0, dmax); break;
    case 3: unbalanced_ = parse.toDouble(nullptr, 0.0, dmax); break;
    case 4: averageRatio_ = parse.toDouble(nullptr, 0.0, dmax); break;
    case 5: maximumRatio_ = parse.toDouble(nullptr, 0.0, dmax); break;
    case 6: localRatio_ = parse.toDouble(nullptr, 0.0, dmax); break;
    default: break;
    }
}

QVariant SolveLimitMap::getLimit(const QString& keyword) const { return getLimit(positionOf(keyword)); }

QVariant SolveLimitMap::getLimit(unsigned index) const {
    switch (index) {
    case 1: return QVariant::fromValue<qulonglong>(cycle_);
    case 2: return age_;
    case 3: return unbalanced_;
    case 4: return averageRatio_;
    case 5: return maximumRatio_;
    case 6: return localRatio_;
    default: return QVariant();
    }
}

QString SolveLimitMap::outsideBounds() const {
    const QStringList names = keywords.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (cycle_ > cycleMax_) return QStringLiteral("%1 (%2)").arg(names[0], QString::number(cycle_));
    const double measures[] = {age_, unbalanced_, averageRatio_, maximumRatio_, localRatio_};
    for (int i = 0; i < 5; ++i)
        if (!(measures[i] >= 0.0 && measures[i] <= measureMax_))
            return QStringLiteral("%1 (%2)").arg(names[i + 1], QString::number(measures[i], 'g', 17));
    return {};
}

void SolveLimitMap::addLimit(SolveLimit* limit) {
    // A duplicate name leaves the map unchanged and the limit with the caller.
    if (registry_->indexOfName.contains(limit->name())) return;
    registry_->limits.insert(registry_->nextIndex, limit);
    registry_->indexOfName.insert(limit->name(), registry_->nextIndex);
    ++registry_->nextIndex;
}

} // namespace kavoro3d
