#include "datafile/datawriter.h"

namespace voduzavavedur {

DataWriter::~DataWriter() = default;

DbWriter::DbWriter(Data* root) : openNodes_{root} {}

DbWriter::~DbWriter() = default;

bool DbWriter::startElement(const QString& name, KW::Type type, const QVector<attr_t>& attributes) {
    Data* node = nullptr;
    if (!started_) {
        // The document element is the root itself; what the caller put there stays.
        node = openNodes_.front();
        node->name = name;
        node->type = type;
        started_ = true;
    } else {
        node = openNodes_.back()->addChild(name, type, QString());
    }
    node->line = pendingLine_;
    pendingLine_ = 0;
    // Attributes are added before any child element can be, which keeps them leading.
    for (const attr_t& a : attributes) node->addChild(KW::type(a.type), KW::kAttribute, a.value);
    openNodes_.push_back(node);
    return true;
}

bool DbWriter::closeElement(const QString& text) {
    // The first entry is the root as the constructor placed it, below the document element
    // that was pushed on it: it stays, so that an unbalanced close cannot overwrite the root.
    if (openNodes_.size() <= 1) return false;
    openNodes_.back()->value = DataString(text);
    openNodes_.pop_back();
    return true;
}

void DbReader::read(const Data* node) {
    if (node == nullptr) return;
    QVector<DataWriter::attr_t> attributes;
    int first = 0;
    // Only the leading run counts as attributes; a later attribute child is replayed as an
    // element, as it stands.
    while (first < node->children.size() && node->children[first].type == KW::kAttribute) {
        const Data& a = node->children[first];
        attributes.append({KW::type(a.name), a.value.text()});
        ++first;
    }
    writer_.location(node->line);
    writer_.startElement(node->name, node->type, attributes);
    for (int i = first; i < node->children.size(); ++i) read(&node->children[i]);
    writer_.closeElement(node->value.text());
}

} // namespace voduzavavedur
