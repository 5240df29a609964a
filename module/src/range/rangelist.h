#pragma once
// Lists of ranges: a container of ranges that reads range phrases and keeps the ranges they
// name; the named list is the one of the running system, and travels with the model state.

#include "container/flexcontainer.h"
#include "pelmar005_64/irangelist.h"
#include "range/range.h"

#include <QList>

namespace kavoro {
extern template class FlexContainer<kavoro3d::Range>;
extern template class Container<kavoro3d::Range>;
} // namespace kavoro

#include <memory>
#include <vector>

namespace kavoro3d {

class Parse;

class RangeList : public kavoro::Container<Range>, public IRangeList {
public:
    static constexpr kavoro::TType type_ = 1283546006;

    RangeList();
    // Deletes the ranges still pending a restore with the others.
    ~RangeList() override;

    kavoro::TType getType() const override { return type_; }
    using kavoro::Container<Range>::convertToType;
    const void* convertToType(kavoro::TType type) const override;
    QString getName() const override { return QStringLiteral("RangeList"); }
    // The record "RangeList" around the container's own.
    void archive(kavoro::IArchive& archive) override;

    const Range* getFirst() const override;
    Range* findRangeWithName(const QString& name) override;
    const Range* findRangeWithName(const QString& name) const override;
    Range* createRange(const IRange* from) override;
    void parse(IRange* range, const kavoro::IParse& parse, const QString& commandKeywords,
               kavoro::IParse::IMark* mark) override;
    kavoro::IContainer* getIContainer() override { return this; }
    const kavoro::IContainer* getIContainer() const override { return this; }
    QStringList getAllNames() const override;
    Range* add(const IRange& range) override;
    using kavoro::Container<Range>::add;

    // Finds "range" among the tokens from the mark on, reads the phrase and cuts it out of the
    // line; false when there is none.  Unless allowTrailing, the phrase must end the line.
    bool findAndParse(Range* range, Parse& parse, const QString& commandKeywords, kavoro::IParse::IMark* mark,
                      bool allowTrailing);
    // The ranges with the model state (record "RangeList"): restoring merges into the list,
    // where a present range of a stored name wins over the stored one and the others join at
    // the end in their stored order.
    void modelArchive(kavoro::IArchive& archive);

    // While a scope of this kind lives, the named ranges that the phrases of a command line
    // define wait outside the list: they join it once the line has been read whole
    // (keepLineNames), and go with the scope when the line is refused, so that a refused line
    // defines no named range.  Scopes nest.
    class LineScope {
    public:
        explicit LineScope(RangeList* list);
        ~LineScope();
        LineScope(const LineScope&) = delete;
        LineScope& operator=(const LineScope&) = delete;

    private:
        RangeList* list_;
        std::size_t from_ = 0;
    };
    // The named ranges that wait join the list, in the order their phrases came.
    void keepLineNames();

private:
    // Files the named range: a present range of its name takes its elements, else it joins.
    void keepNamed(Range* range);
    // Refuses, naming them, stored ranges that would close a loop of named references with
    // each other or with the ranges of the list: a loop sends every range test that follows
    // it round without end.  Runs before any stored range joins, so that nothing has changed.
    void refuseReferenceLoops();

    QList<Range*> pending_; // owned until inserted
    // How many of the pending ranges, from the first, the name look-ups answer from while
    // refuseReferenceLoops runs; none at any other time.
    qsizetype visiblePending_ = 0;
    int lineScopes_ = 0;
    std::vector<std::unique_ptr<Range>> lineNames_; // waiting for their line to be read whole
};

// The list of named ranges of the running system.
class RangeListNamed : public RangeList {
public:
    // Becomes instance().
    RangeListNamed();
    ~RangeListNamed() override;
    static RangeListNamed* instance() { return global_; }

protected:
    void added(Range* range) override;
    void removed(Range* range) override;

private:
    static RangeListNamed* global_;
};

} // namespace kavoro3d
