#pragma once
// Element events between the producers of a dataset's elements (the XML reader, the tree
// replayer) and their consumers (the tree builder, the XML text writer).  Producers send
// startElement and closeElement in properly nested pairs, as elements open and close in a
// document.

#include "datafile/data.h"
#include "datafile/kw.h"

#include <QString>
#include <QVector>

#include <vector>

namespace voduzavavedur {

class DataWriter {
public:
    // One attribute of a starting element.
    struct attr_t {
        KW::Type type = KW::kUnknown;
        QString value;
    };

    virtual ~DataWriter();

    // The line of the element that starts next, for consumers that keep it; 0 when unknown.
    virtual void location(int line) {}
    // Starts an element (its attributes in document order); true when it is now the open element.
    virtual bool startElement(const QString& name, KW::Type type, const QVector<attr_t>& attributes) = 0;
    // Closes the element started last, giving its text (its character data, not its name).
    virtual bool closeElement(const QString& text) = 0;
    // The text of the last failure, empty when there was none.
    virtual const QString& errstr() const = 0;
};

// Builds a tree under a root node that the caller owns: the first element is placed on the
// root itself, every later one becomes a child of the element open at its start.
class DbWriter : public DataWriter {
public:
    // root is borrowed and must outlive the writer.
    explicit DbWriter(Data* root);
    ~DbWriter() override;

    void location(int line) override { pendingLine_ = line; }
    bool startElement(const QString& name, KW::Type type, const QVector<attr_t>& attributes) override;
    // Gives the open element its text and closes it.  Without an open element it does nothing
    // and answers false.  A start after the document element has closed adds a child to the
    // root.
    bool closeElement(const QString& text) override;
    const QString& errstr() const override { return errorText_; }

private:
    bool started_ = false;
    QString errorText_;
    // The root, then the open nodes, innermost last; they point into the caller's tree.  A
    // node's children change only while it is the innermost one, so the pointers below it stay
    // valid.
    std::vector<Data*> openNodes_;
    int pendingLine_ = 0;
};

// Replays a tree into a writer, depth first, as the events that would have built it.
class DbReader {
public:
    // writer is borrowed.
    explicit DbReader(DataWriter& writer) : writer_(writer) {}

    // Sends the node and its subtree; the leading attribute children become the attributes of
    // the node's start.  The writer's answers are not looked at.
    void read(const Data* node);

private:
    DataWriter& writer_;
};

} // namespace voduzavavedur
