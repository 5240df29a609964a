#include "rangelist.h"

#include "core/kernelbase.h"
#include "core/settings.h"
#include "parse/parse.h"
#include "range/rangeelementregistry.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

#include <limits>
#include <memory>

namespace kavoro {
template class FlexContainer<kavoro3d::Range>;
template class Container<kavoro3d::Range>;
} // namespace kavoro

namespace kavoro3d {

namespace {
bool restoring() { return didodave::KernelBase::exists() && didodave::KernelBase::instance().isRestoring(); }

// Deletes a parser mark on every way out of a scope.
struct MarkHolder {
    kavoro::IParse::IMark* mark;
    ~MarkHolder() {
        if (mark) mark->destroy();
    }
};
} // namespace

RangeList::RangeList() = default;
RangeList::~RangeList() { qDeleteAll(pending_); }

const void* RangeList::convertToType(kavoro::TType type) const {
    if (type == type_) return this;
    if (type == IRangeList::type_) return static_cast<const IRangeList*>(this);
    return Container<Range>::convertToType(type);
}

void RangeList::archive(kavoro::IArchive& archive) {
    archive.version(0, "RangeList");
    Container<Range>::archive(archive);
}

const Range* RangeList::getFirst() const {
    if (restoring() || empty()) return nullptr;
    return &*begin();
}

const Range* RangeList::findRangeWithName(const QString& name) const {
    const Qt::CaseSensitivity cs = didodave::Settings::getCaseOr(Qt::CaseSensitive);
    for (const Range& r : *this)
        if (QString::compare(r.getName(), name, cs) == 0) return &r;
    for (qsizetype i = 0; i < visiblePending_ && i < pending_.size(); ++i)
        if (QString::compare(pending_[i]->getName(), name, cs) == 0) return pending_[i];
    return nullptr;
}

Range* RangeList::findRangeWithName(const QString& name) {
    if (restoring()) return nullptr;
    return const_cast<Range*>(static_cast<const RangeList*>(this)->findRangeWithName(name));
}

Range* RangeList::createRange(const IRange* from) {
    if (restoring()) return nullptr;
    if (!from) return new Range(nullptr);
    return new Range(*static_cast<const Range*>(from));
}

QStringList RangeList::getAllNames() const {
    QStringList names;
    for (const Range& r : *this) names << r.getName();
    return names;
}

Range* RangeList::add(const IRange& from) {
    const Range& source = Range::behind(from);
    // Refused before anything is stored: a range that refers to its own name neither joins the
    // list nor empties the range of that name it would have replaced.
    if (source.recursionCheck())
        throw kavoro::Exception(QStringLiteral("Recursive use of named range %1."), source.getName());
    Range* kept = findRangeWithName(source.getName());
    if (!kept) {
        auto fresh = std::make_unique<Range>(nullptr);
        fresh->setName(source.getName());
        private_insert(nullptr, fresh.get());
        kept = fresh.release();
        added(kept);
    }
    *kept = source;
    return kept;
}

void RangeList::parse(IRange* target, const kavoro::IParse& parse, const QString& commandKeywords,
                      kavoro::IParse::IMark* mark) {
    Range* range = dynamic_cast<Range*>(target);
    if (!range) return;
    range->clear();
    bool named = false;
    const RangeElementRegistry* registry = RangeElementRegistry::instance();
    while (parse.isToken(mark)) {
        if (!commandKeywords.isEmpty() && parse.isKeyword(commandKeywords, nullptr, mark) == kavoro::IParse::Ok) {
            parse.decrement(mark);
            break;
        }
        unsigned which = 0;
        if (parse.isKeyword(QStringLiteral("name,not,any,union,extent"), &which, mark) == kavoro::IParse::Ok) {
            RangeElement* last = range->getElement(range->getNumberOfElements() - 1);
            switch (which) {
            case 1: {
                const QString name = parse.toString(mark, nullptr);
                if (range->recursionCheck(name))
                    throw kavoro::Exception(QStringLiteral("Recursive use of named range %1."), name);
                range->setName(name);
                if (!name.isEmpty()) named = true;
                break;
            }
            case 2:
                if (last) last->setNot(true);
                break;
            case 3:
                if (last) last->setAny(true);
                break;
            case 4:
                range->setUnion(true);
                break;
            default:
                if (!last) break;
                if (!last->isGeometric())
                    throw kavoro::Exception(QStringLiteral("Range element %1 is not a geometric range element. Keyword "
                                                           "'extent' is not valid for this type of element."),
                                            last->getName());
                last->setExtent(true);
                break;
            }
            continue;
        }
        RangeElement* element = registry ? registry->createByParse(parse, mark) : nullptr;
        if (!element) break;
        if (!element->validForList(RangeList::type_)) {
            const QString name = element->getName();
            delete element;
            throw kavoro::Exception(QStringLiteral("Range element %1 is not valid in the present context."), name);
        }
        range->addElement(element);
    }
    if (!named) return;
    if (lineScopes_ > 0 && Container<Range>::findWithName(range->getName(), Qt::CaseSensitive) != range) {
        auto copy = std::make_unique<Range>(nullptr);
        *copy = *range;
        copy->setName(range->getName());
        lineNames_.push_back(std::move(copy));
        return;
    }
    keepNamed(range);
}

void RangeList::keepNamed(Range* range) {
    Range* present = Container<Range>::findWithName(range->getName(), Qt::CaseSensitive);
    if (present && present != range)
        *present = *range;
    else if (!present)
        add(*range);
}

RangeList::LineScope::LineScope(RangeList* list) : list_(list) {
    if (!list_) return;
    ++list_->lineScopes_;
    from_ = list_->lineNames_.size();
}

RangeList::LineScope::~LineScope() {
    if (!list_) return;
    --list_->lineScopes_;
    if (list_->lineNames_.size() > from_)
        list_->lineNames_.erase(list_->lineNames_.begin() + std::ptrdiff_t(from_), list_->lineNames_.end());
}

void RangeList::keepLineNames() {
    std::vector<std::unique_ptr<Range>> names;
    names.swap(lineNames_);
    for (const auto& range : names) keepNamed(range.get());
}

bool RangeList::findAndParse(Range* range, Parse& parse, const QString& commandKeywords, kavoro::IParse::IMark* mark,
                             bool allowTrailing) {
    MarkHolder start{parse.createMark(0)};
    if (!parse.findKeyword(Range::getKeyword(), start.mark, mark)) return false;
    MarkHolder end{parse.createMarkCopy(start.mark)};
    parse.increment(end.mark);
    this->parse(range ? static_cast<IRange*>(range) : nullptr, parse, commandKeywords, end.mark);
    if (!allowTrailing && parse.isToken(end.mark)) parse.checkError(kavoro::IParse::BadConversion, end.mark);
    parse.stripTokens(start.mark, end.mark, mark);
    return true;
}

void RangeList::modelArchive(kavoro::IArchive& archive) {
    archive.version(0, "RangeList");
    QDataStream& stream = archive.getDataStream();
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        stream << static_cast<qint64>(getSize());
        for (Range& r : *this) r.archive(archive);
        return;
    }
    if (archive.isRestore()) {
        pending_.clear();
        kavoro::checkRestore(archive);
        qint64 count = 0;
        stream >> count;
        kavoro::checkRestore(archive);
        if (count < 0) throw kavoro::Exception(QStringLiteral("Negative range count %1."), count);
        // Each range's record holds at least its block header.
        kavoro::checkCount(archive, static_cast<quint64>(count), 8);
        try {
            for (qint64 i = 0; i < count; ++i) {
                auto stored = std::make_unique<Range>(nullptr);
                stored->archive(archive);
                // Refused here, so that joining the list in the remapping pass cannot fail.
                if (stored->ThingID::getID() == std::numeric_limits<quint64>::max())
                    throw kavoro::Exception(QStringLiteral("Object with ID %1 is out of range."),
                                            QVariant::fromValue(stored->ThingID::getID()));
                if (Range* present = Container<Range>::findWithName(stored->getName(), Qt::CaseSensitive)) {
                    archive.movePointer(stored.get(), present);
                    continue;
                }
                pending_.append(stored.release());
            }
        } catch (...) {
            qDeleteAll(pending_);
            pending_.clear();
            throw;
        }
        return;
    }
    try {
        refuseReferenceLoops();
    } catch (...) {
        qDeleteAll(pending_);
        pending_.clear();
        throw;
    }
    // The new ranges join in their stored order, so that a restored list saves as it was
    // stored; one whose id the present list holds already takes the next free id.
    while (!pending_.isEmpty()) {
        std::unique_ptr<Range> range(pending_.takeFirst());
        if (findWithID(range->ThingID::getID())) range->setID(0);
        try {
            private_insert(nullptr, range.get());
        } catch (...) {
            qDeleteAll(pending_);
            pending_.clear();
            throw;
        }
        Range* inserted = range.release();
        added(inserted);
    }
}

void RangeList::refuseReferenceLoops() {
    struct Hide {
        qsizetype& visible;
        ~Hide() { visible = 0; }
    } hide{visiblePending_};
    // The ranges are taken one by one as they would join, each against the list and the
    // stored ones before it.  Those hold no loop (the list's ranges were checked as they came,
    // the stored ones before it here), so a walk of references from the one taken either ends
    // or comes back to its name, which each element compares before it follows a name: every
    // check ends.  The one taken is not found by name meanwhile, so that no walk goes round it.
    for (qsizetype i = 0; i < pending_.size(); ++i) {
        visiblePending_ = i;
        const Range* taken = pending_[i];
        if (!taken->recursionCheck()) continue;
        // The loop: the ranges the one taken refers to that refer back to it.
        QStringList names;
        const auto inLoop = [&](const Range& other) {
            if (taken->recursionCheck(other.getName()) && other.recursionCheck(taken->getName()))
                names << other.getName();
        };
        for (const Range& r : *this) inLoop(r);
        for (qsizetype k = 0; k < i; ++k) inLoop(*pending_[k]);
        names << taken->getName();
        if (names.size() == 1)
            throw kavoro::Exception(QStringLiteral("Recursive use of named range %1."), taken->getName());
        const QString last = names.takeLast();
        throw kavoro::Exception(QStringLiteral("Named ranges %1 and %2 refer to each other: a range test would never "
                                               "end."),
                                names.join(QStringLiteral(", ")), last);
    }
}

RangeListNamed* RangeListNamed::global_ = nullptr;

RangeListNamed::RangeListNamed() { global_ = this; }

RangeListNamed::~RangeListNamed() {
    if (global_ == this) global_ = nullptr;
}

void RangeListNamed::added(Range* range) {
    RangeList::added(range);
    if (didodave::KernelBase::exists()) didodave::KernelBase::instance().modelChanged();
}

void RangeListNamed::removed(Range* range) {
    RangeList::removed(range);
    if (didodave::KernelBase::exists()) didodave::KernelBase::instance().modelChanged();
}

} // namespace kavoro3d
