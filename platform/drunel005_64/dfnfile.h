#pragma once
// Readers of discrete-fracture files.  A reader is made on a file that the caller has opened
// for reading (and keeps owning); readFile reads the whole file and keeps what it found: the
// names of the per-fracture properties, the fractures as polygons in file order, and for each
// fracture its property values in the order of the names.  Failures come back as a text that
// names the file and, where there is one, the line; a reader never throws on file content.

#include "ostrel005_64/vect.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QFile;

namespace kavoro {
class Poll;
}

namespace dfn {

// One fracture: its polygon, corners in file order, and the fracture set it belongs to.
struct Fracture {
    std::vector<kavoro::DVect> vertices;
    int set = 0;
};

class DFNFile {
public:
    // Keeps the file (not owned; it must stay open while readFile runs).  Throws
    // kavoro::Exception when file is null.
    explicit DFNFile(QFile* file);
    DFNFile(const DFNFile&) = delete;
    DFNFile& operator=(const DFNFile&) = delete;
    virtual ~DFNFile();

    // Reads the file from its current position to the end of its fracture section.
    //  counter       advanced by one for every fracture read (may be null), so a caller on
    //                another thread or a timer can show progress;
    //  maxFractures  the number of fractures to keep, 0 for all of them;
    //  poll          asked once per fracture (may be null); when it answers false the read
    //                stops with an error text;
    //  shift         added to every vertex;
    //  fileName      names the file in messages;
    //  limit         the largest magnitude a coordinate may have (after the shift); a larger
    //                or not finite coordinate is refused;
    //  withValues    read each fracture's property values (false leaves the rows empty);
    //  allowShort    accept a fracture section that ends before the number of fractures
    //                the header announces (false refuses such a file);
    //  setNumber     keep only the fractures of this set, 0 for every set.
    // Returns an empty text on success, else the reason; after a failure the results are
    // empty.
    virtual QString readFile(unsigned int* counter, unsigned int maxFractures, kavoro::Poll* poll,
                             const kavoro::DVect& shift, const QString& fileName, const double& limit,
                             bool withValues, bool allowShort, int setNumber) = 0;

    // The names of the per-fracture properties, one per property column.
    const QStringList& propertyNames() const { return propertyNames_; }
    // The fractures in file order.
    const std::vector<Fracture>& fractures() const { return fractures_; }
    // Per fracture (same index), its values in the order of propertyNames(): a double where
    // the file holds a number, else the text as written.
    const std::vector<std::vector<QVariant>>& propertyValues() const { return propertyValues_; }
    // The number of fractures the file's header announced.
    unsigned int announcedFractures() const { return announced_; }

protected:
    void clearResults();

    QFile* file_;  // not owned
    QStringList propertyNames_;
    std::vector<Fracture> fractures_;
    std::vector<std::vector<QVariant>> propertyValues_;
    unsigned int announced_ = 0;
};

// A reader of FRACMAN fracture files (".fab" text files):
//   header lines, among them one "No_Fractures = <count>";
//   "BEGIN PROPERTIES", one line per property (its name, in double quotes where the line
//   holds more), "END PROPERTIES";
//   any lines up to "BEGIN FRACTURE";
//   per fracture a line "<id> <vertex count> <set> <value>..." with one value per property,
//   then one line "<index> <x> <y> <z>" per vertex, then one line that closes the fracture
//   (its normal), which is not used;
//   "END FRACTURE".
// Tokens are separated by white space, commas or semicolons; keywords are whole tokens and
// their case does not matter.
class DFNFileFracman : public DFNFile {
public:
    explicit DFNFileFracman(QFile* file);
    ~DFNFileFracman() override;

    QString readFile(unsigned int* counter, unsigned int maxFractures, kavoro::Poll* poll, const kavoro::DVect& shift,
                     const QString& fileName, const double& limit, bool withValues, bool allowShort,
                     int setNumber) override;
};

} // namespace dfn
