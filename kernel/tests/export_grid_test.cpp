// The export grid: zoning between layer surfaces, the block file, reading it back into block
// centres, world coordinates through the model-to-world transform, and the refusals.
#include "kerneltesting.h"
#include "export/exportgrid.h"
#include "export/exportpaths.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <sys/stat.h>

namespace export_grid_test {

using kavoro::DCube;
using kavoro::DVect;
using namespace voduzavavedur;
using kerneltest::linesOf;

// The block centres of a grid file read through the kernel, which reads for model.
bool readCentres(ModelData& model, bool useGlobalCoordinates, const QString& path, double multiplier,
                 QVector<GridCentroid>& centres, QString& message, const bool* canceled = nullptr) {
    Kernel& k = kerneltest::kernel();
    ModelData* const before = const_cast<ModelData*>(k.modelData());
    k.setModelData(&model);
    const bool read = k.getExportGridCentroids(useGlobalCoordinates, path, multiplier, centres, canceled, message);
    k.setModelData(before);
    return read;
}

// What the kernel shows while a test runs: status texts with their values, and the progress
// maxima set, in order ("reset <n>").
class KernelStatus {
public:
    KernelStatus() {
        Kernel& k = kerneltest::kernel();
        status_ = QObject::connect(&k, &Kernel::updateStatus,
                                   [this](const QString& text, int value) { shown << text + " | " + QString::number(value); });
        reset_ = QObject::connect(&k, &Kernel::resetProgressBar,
                                  [this](int maximum) { shown << "reset " + QString::number(maximum); });
    }
    ~KernelStatus() {
        QObject::disconnect(status_);
        QObject::disconnect(reset_);
    }
    QStringList shown;

private:
    QMetaObject::Connection status_, reset_;
};

LayerSurface plane(double z) {
    LayerSurface s;
    s.isPlane = true;
    s.point = DVect(0, 0, z);
    return s;
}

TEST(ExportGrid, ZoningBetweenHorizontalPlanesGivesTheGridPoints) {
    ExportGridBuilder grid;
    const std::vector<LayerSurface> planes{plane(-30), plane(-20), plane(-10), plane(0)};
    EXPECT_TRUE(grid.build(planes, DVect(0, 0, -30), DVect(100, 50, 0), 10.0).isEmpty());
    EXPECT_EQ(grid.nx, 11);
    EXPECT_EQ(grid.ny, 6);
    EXPECT_EQ(grid.nz, 4);
    EXPECT_EQ(grid.point(0, 0, 0), DVect(0, 50, 0));
    EXPECT_EQ(grid.point(10, 5, 3), DVect(100, 0, -30));
    EXPECT_EQ(grid.point(3, 2, 1), DVect(30, 30, -10));

    // A layer thinner than half an edge still gets one block.
    EXPECT_TRUE(grid.build({plane(0), plane(-2), plane(-30)}, DVect(0, 0, -30), DVect(10, 10, 0), 10.0).isEmpty());
    EXPECT_EQ(grid.zonesPerLayer, (std::vector<int>{1, 3}));
    EXPECT_EQ(grid.nz, 5);
    EXPECT_DOUBLE_EQ(grid.point(0, 0, 1).z(), -2.0);
    EXPECT_NEAR(grid.point(0, 0, 2).z(), -2.0 - 28.0 / 3.0, 1e-12);
}

TEST(ExportGrid, TriangleElevationIncludesItsEdges) {
    const SurfaceTriangle t(DVect(0, 0, 0), DVect(10, 0, 0), DVect(0, 10, 10));
    const struct {
        double x, y;
        bool inside;
        double z;
    } cases[] = {{5, 0, true, 0}, {0, 5, true, 5}, {2, 2, true, 2}, {6, 6, false, -1}, {-1, 0, false, -1}};
    for (const auto& c : cases) {
        DVect p(c.x, c.y, -1);
        EXPECT_EQ(t.elevationAt(p), c.inside) << c.x << "," << c.y;
        EXPECT_NEAR(p.z(), c.z, 1e-12);
    }
}

TEST(ExportGrid, FileSnapsTheBoxWritesBlocksAndReadsBackTheirCentres) {
    QTemporaryDir dir;
    ModelData model;
    model.height = 100.0;
    const QString file = dir.filePath("grid.cor");
    DCube box(0, 95, 3, 50, -30, 0);
    bool ok = false;
    const QString status = createExportGridFile(model, file, false, box, 10.0, false, nullptr, {}, &ok);
    ASSERT_TRUE(ok) << status.toStdString();
    EXPECT_TRUE(status.endsWith("\nFinished creating grid file"));
    EXPECT_EQ(box.x2(), 100.0);
    EXPECT_EQ(box.y1(), 0.0);
    const QStringList lines = linesOf(file);
    ASSERT_EQ(lines.size(), 10 * 5 * 3 * 5);
    EXPECT_EQ(lines[0], "C GRID BLOCK: I = 1 , J = 1 , K = 1");
    EXPECT_EQ(lines[1], "0.000   50.000   0.000   10.000   50.000   0.000");
    EXPECT_EQ(lines[3], "0.000   50.000   -10.000   10.000   50.000   -10.000");
    EXPECT_EQ(lines[5], "C GRID BLOCK: I = 2 , J = 1 , K = 1");

    QVector<GridCentroid> centres;
    QString message;
    ASSERT_TRUE(readCentres(model, false, file, 1.0, centres, message)) << message.toStdString();
    ASSERT_EQ(centres.size(), 150);
    EXPECT_EQ(centres[0].first, DVect(5, 45, -5));
    EXPECT_EQ(centres[0].second, kavoro::Vector3<int>(1, 1, 1));
    EXPECT_EQ(centres[149].first, DVect(95, 5, -25));
}

TEST(ExportGrid, WorldCoordinatesGoThroughTheModelToWorldTransformAndBack) {
    QTemporaryDir dir;
    ModelData model;
    model.height = 100.0;
    model.referencePoint = DVect(1000, 2000, 0);
    DCube box(0, 20, 0, 10, -10, 0);
    bool ok = false;
    createExportGridFile(model, dir.filePath("shifted.cor"), true, box, 10.0, false, nullptr, {}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(linesOf(dir.filePath("shifted.cor")).value(1),
              "1000.000   2010.000   0.000   1010.000   2010.000   0.000");

    // Turned and shifted, then read back into the model frame: the centres of the plain grid.
    model.azimuth = 30.0;
    createExportGridFile(model, dir.filePath("turned.cor"), true, box, 10.0, false, nullptr, {}, &ok);
    ASSERT_TRUE(ok);
    createExportGridFile(model, dir.filePath("plain.cor"), false, box, 10.0, false, nullptr, {}, &ok);
    ASSERT_TRUE(ok);
    QVector<GridCentroid> turned, plain;
    QString message;
    ASSERT_TRUE(readCentres(model, true, dir.filePath("turned.cor"), 1.0, turned, message));
    ASSERT_TRUE(readCentres(model, false, dir.filePath("plain.cor"), 1.0, plain, message));
    ASSERT_EQ(turned.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR((turned[i].first - plain[i].first).mag(), 0.0, 2e-3) << i; // three decimals in the file
        EXPECT_EQ(turned[i].second, plain[i].second);
    }
}

// The elevations at which a grid file's blocks have corners, column by column (x, y).
std::map<std::pair<double, double>, std::set<double>> cornerElevations(const QString& file) {
    std::map<std::pair<double, double>, std::set<double>> columns;
    for (const QString& line : linesOf(file)) {
        const QStringList v = line.split(QStringLiteral("   "));
        if (v.size() != 6) continue;
        for (int c = 0; c < 2; ++c)
            columns[{v[3 * c].toDouble(), v[3 * c + 1].toDouble()}].insert(v[3 * c + 2].toDouble());
    }
    return columns;
}

// The corner elevations of a grid file divided by seams over x 0 to 40, y 0 to 20 and z from
// floor to 0 with an edge of 10, written to file; none when the file could not be made.
std::map<std::pair<double, double>, std::set<double>> seamDividedColumns(const ModelData& model, double floor,
                                                                        const QString& file) {
    DCube box(0, 40, 0, 20, floor, 0);
    bool ok = false;
    createExportGridFile(model, file, false, box, 10.0, true, nullptr, {}, &ok);
    EXPECT_TRUE(ok);
    return ok ? cornerElevations(file) : std::map<std::pair<double, double>, std::set<double>>{};
}

// True when the column's corners meet elevation z (the file keeps three decimals).
bool meets(const std::set<double>& corners, double z) {
    return std::any_of(corners.begin(), corners.end(), [z](double c) { return std::fabs(c - z) < 1.5e-3; });
}

// Divided by seams, the grid's layers follow a DXF seam's faces: each column of the grid has a
// block face where the seam's triangles lie above it, and the rest of the column is zoned with
// the edge above and below it.  Faces given in global coordinates are brought into the model's
// frame as the lattice brings them: moved by the reference point, then turned by the azimuth.
TEST(ExportGrid, LayersFollowTheFacesOfADxfSeam) {
    const struct {
        const char* name;
        bool global;
        DVect reference;
        double azimuth;  // degrees
    } cases[] = {{"model frame", false, DVect(), 0.0}, {"global coordinates", true, DVect(1000, 2000, 50), 30.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ModelData model;
        model.height = 100.0;
        model.referencePoint = c.reference;
        model.azimuth = c.azimuth;
        // A face dipping along the seam's own x (east when global), given by two large triangles.
        const DVect o = c.reference;
        const auto z = [&](double x) { return o.z() - 13.0 - 0.2 * (x - o.x()); };
        const auto corner = [&](double dx, double dy) { return DVect(o.x() + dx, o.y() + dy, z(o.x() + dx)); };
        auto* seam = new SeamDXF;
        seam->setUsesGlobalCoordinate(c.global);
        seam->surface.addFace(corner(-100, -100), corner(100, -100), corner(100, 100));
        seam->surface.addFace(corner(-100, -100), corner(100, 100), corner(-100, 100));
        seam->surface.addFace(o + DVect(5, 5, -1), o + DVect(5, 5, -1), o + DVect(6, 6, -2));  // no face: skipped
        model.seams.push_back(seam);
        // The elevation of the face above the model point (x, y).
        const double a = c.azimuth * M_PI / 180.0;
        const auto modelZ = [&](double x, double y) {
            const double east = c.global ? x * std::cos(a) + y * std::sin(a) + o.x() : x;
            return z(east) - (c.global ? o.z() : 0.0);
        };
        const auto columns = seamDividedColumns(model, -40.0, dir.filePath("dxf.cor"));
        ASSERT_EQ(columns.size(), 5u * 3u);
        for (const auto& [xy, corners] : columns) {
            SCOPED_TRACE(testing::Message() << "column " << xy.first << ", " << xy.second);
            EXPECT_TRUE(meets(corners, modelZ(xy.first, xy.second))) << "no block face on the seam";
            EXPECT_TRUE(meets(corners, 0.0));
            EXPECT_TRUE(meets(corners, -40.0));
        }
    }
}

// A planar seam given in global coordinates lies where the lattice puts it: its centre moved by
// the reference point, not turned, its dip direction turned by the azimuth.  Its lower face,
// near the grid's floor, bounds a layer in every column.
TEST(ExportGrid, ASeamInGlobalCoordinatesBoundsItsLayerWhereTheLatticeHasIt) {
    QTemporaryDir dir;
    ModelData model;
    model.height = 100.0;
    model.referencePoint = DVect(1000, 2000, 50);
    model.azimuth = 30.0;
    auto* seam = new Seam;
    seam->setSeamType(Seam::InfinitePlane);
    seam->setUsesGlobalCoordinate(true);
    seam->setOrigin(DVect(1010, 2005, 50 - 24));
    seam->setDip(20.0);
    seam->setDipDirection(90.0);
    seam->setThickness(2.0);
    model.seams.push_back(seam);
    // The lower face in the lattice's frame: through (10, 5, -24) - n, n the normal of dip 20
    // and dip direction 90 - 30.
    const double dip = 20.0 * M_PI / 180.0, dd = 60.0 * M_PI / 180.0;
    const DVect n(std::sin(dip) * std::sin(dd), std::sin(dip) * std::cos(dd), std::cos(dip));
    const DVect q = DVect(10, 5, -24) - n;
    const auto face = [&](double x, double y) { return (n.z() * q.z() - (x - q.x()) * n.x() - (y - q.y()) * n.y()) / n.z(); };
    const auto columns = seamDividedColumns(model, -30.0, dir.filePath("seam.cor"));
    ASSERT_EQ(columns.size(), 5u * 3u);
    for (const auto& [xy, corners] : columns) {
        SCOPED_TRACE(testing::Message() << "column " << xy.first << ", " << xy.second);
        EXPECT_TRUE(meets(corners, face(xy.first, xy.second))) << "no block face on the seam";
    }
}

// A box without extent, one at infinity or far out, or an edge that makes millions of blocks
// is refused at once, with no file written.
TEST(ExportGrid, ABoxWithoutExtentOrTooManyBlocksIsRefusedBeforeAnyFile) {
    QTemporaryDir dir;
    ModelData model;
    model.height = 3.0;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        DCube box;
        double edge;
        const char* message;
    } cases[] = {
        {"no extent items", DCube(), 0.5, "The grid's box ("},
        {"corners at minus infinity", DCube(-inf, -inf, -inf, -inf, -inf, -inf), 0.5, "The grid's box (-inf to -inf"},
        {"a lower corner at -1e20", DCube(-1e20, 3, 0, 3, -3, 0), 0.5,
         "The grid edge of 0.5 divides the grid's box into about 7.2e+21 grid blocks; at most 4.1943e+06 are possible."},
        {"above the surface", DCube(0, 3, 0, 3, 1, 2), 0.5, "The grid's box (0 to 3, 0 to 3, 1 to 2) is empty"},
        {"a 0.01 m edge on a 3 m box", DCube(0, 3, 0, 3, -3, 0), 0.01,
         "The grid edge of 0.01 divides the grid's box into about 2.7e+07 grid blocks; at most 4.1943e+06 are "
         "possible. Make the grid edge larger."},
        {"a 1e-9 m edge", DCube(0, 3, 0, 3, -3, 0), 1e-9, "The grid edge of 1e-09 divides the grid's box into about 2.7e+28"},
    };
    for (const auto& c : cases) {
        DCube box = c.box;
        bool ok = true;
        const QString status = createExportGridFile(model, dir.filePath("g.cor"), false, box, c.edge, false, nullptr, {}, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(status.startsWith(QString::fromUtf8(c.message))) << c.what << ": " << status.toStdString();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << c.what;
    }
    // A fine grid within the bound is still written.
    DCube box(0, 3, 0, 3, -3, 0);
    bool ok = false;
    createExportGridFile(model, dir.filePath("fine.cor"), false, box, 0.1, false, nullptr, {}, &ok);
    EXPECT_TRUE(ok);
}

TEST(ExportGrid, CancelledOrBadInputLeavesNoFile) {
    QTemporaryDir dir;
    ModelData model;
    model.height = 100.0;
    DCube box(0, 20, 0, 10, -10, 0);
    bool ok = true;
    const bool canceled = true;
    EXPECT_EQ(createExportGridFile(model, dir.filePath("c.cor"), false, box, 10.0, false, &canceled, {}, &ok),
              "THE PROCESS WAS CANCELED!");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(createExportGridFile(model, dir.filePath("e.cor"), false, box, 0.0, false, nullptr, {}, &ok)
                    .startsWith("Invalid grid edge"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // The writer stops before the second row of blocks.
    ExportGridBuilder grid;
    grid.build({plane(0), plane(-10)}, DVect(0, 0, -10), DVect(20, 20, 0), 10.0);
    QFile out(dir.filePath("w.cor"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
    EXPECT_EQ(grid.write(&out, [](bool* cancel, int written) { *cancel = written > 0; }), "Canceled by user");
    out.close();
    EXPECT_EQ(linesOf(dir.filePath("w.cor")).size(), 2 * 5);
}

TEST(ExportGrid, ReaderRefusesMissingShortAndMalformedFilesWithAClearError) {
    QTemporaryDir dir;
    ModelData model;
    const QString block = "C GRID BLOCK: I = 1 , J = 2 , K = 3\n";
    const QString vertices = "0 0 1 1 0 1\n0 1 1 1 1 1\n";
    QByteArray binary;
    for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>((i * 37) % 256));
    struct Case {
        const char* name;
        QByteArray bytes;  // written as the file; "-" for no file; "/" for a folder, "|" for a FIFO of that name
        QString message;   // the start of the message, after its file name is put in for %1
    };
    const Case cases[] = {
        {"missing file", "-", "\tUnable to read file '%1'. File does not exist."},
        {"a folder", "/", "\tUnable to open file '%1'. It is not a regular file."},
        // Without a writer, opening a FIFO would wait for ever.
        {"a FIFO", "|", "\tUnable to open file '%1'. It is not a regular file."},
        {"empty file", "", "\tUnable to read from file '%1'."},
        {"three bytes", "C G", "\tUnable to read from file '%1'."},
        {"five numbers", (block + "0 0 0 1 0 0\n0 1 0 1 1\n" + vertices).toUtf8(),
         "\tError reading file %1, line 3. Expecting 6 values to populate 2 vertices."},
        {"a word for a number", (block + "0 0 0 1 x 0\n0 1 0 1 1 0\n" + vertices).toUtf8(),
         "\tError reading file %1, line 2. Expecting 6 values"},
        {"not a finite number", (block + "0 0 0 1 0 0\n0 1 0 1 1 0\n0 0 1 inf 0 1\n0 1 1 1 1 1\n").toUtf8(),
         "\tError reading file %1, line 4. Expecting 6 values"},
        {"not a number", (block + "nan 0 0 1 0 0\n0 1 0 1 1 0\n" + vertices).toUtf8(),
         "\tError reading file %1, line 2. Expecting 6 values"},
        {"block cut short", (block + "0 0 0 1 0 0\n").toUtf8(), "\tError reading file %1, line 3. Expecting 6 values"},
        {"block line without its vertices", block.toUtf8(), "\tError reading file %1, line 2. Expecting 6 values"},
        {"no block", "header\nC GRID BLOCK I = 1\n",
         "\tReached end of file. Unable to find pattern 'GRID BLOCK' on file %1.\n\t2 lines read"},
        {"binary bytes", binary, "\tReached end of file. Unable to find pattern 'GRID BLOCK' on file %1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.bytes == "/") {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(c.name)));
        } else if (c.bytes == "|") {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (c.bytes != "-") {
            ASSERT_TRUE(kerneltest::writeFileBytes(path, c.bytes));
        }
        QVector<GridCentroid> centres;
        QString message;
        KernelStatus status;
        EXPECT_FALSE(readCentres(model, false, path, 1.0, centres, message));
        const QString expected = c.message.arg(path);
        EXPECT_TRUE(message.startsWith(expected)) << message.toStdString() << "\nexpected " << expected.toStdString();
        EXPECT_EQ(status.shown.value(0), "Processing 'export grid file " + path + "'. | 0");
        EXPECT_TRUE(status.shown.last().startsWith(message)) << status.shown.join("\n").toStdString();
        EXPECT_TRUE(centres.isEmpty());
    }

    // Any first word, commas and semicolons between the numbers, Windows line ends, and block
    // indices that are not numbers (read as 0).
    kerneltest::writeFileBytes(dir.filePath("ok.cor"),
                               "X GRID BLOCK: I = 1 , J = 2 , K = 3\r\n0,0,0;2,0,0\r\n0 2 0 2 2 0\r\n"
                               "0 0 -2 2 0 -2\r\n0 2 -2 2 2 -2\r\nC GRID BLOCK: I = a , J = 2 , K = 3\r\n"
                               "0 0 0 1 0 0\r\n0 1 0 1 1 0\r\n0 0 1 1 0 1\r\n0 1 1 1 1 1\r\n");
    QVector<GridCentroid> centres;
    QString message;
    ASSERT_TRUE(readCentres(model, false, dir.filePath("ok.cor"), 2.0, centres, message)) << message.toStdString();
    ASSERT_EQ(centres.size(), 2);
    EXPECT_EQ(centres[0].first, DVect(2, 2, -2));
    EXPECT_EQ(centres[0].second, kavoro::Vector3<int>(1, 2, 3));
    EXPECT_EQ(centres[1].first, DVect(1, 1, 1));
    EXPECT_EQ(centres[1].second, kavoro::Vector3<int>(0, 2, 3));
}

TEST(ExportGrid, ReaderCountsTheLinesFirstAndShowsEachStage) {
    QTemporaryDir dir;
    ModelData model;
    const QString path = dir.filePath("grid.cor");
    // 3 blocks of 5 lines and a last line without its line end: 16 lines.
    QByteArray text;
    for (int b = 1; b <= 3; ++b)
        text += "C GRID BLOCK: I = " + QByteArray::number(b) +
                " , J = 1 , K = 1\n0 0 0 1 0 0\n0 1 0 1 1 0\n0 0 -1 1 0 -1\n0 1 -1 1 1 -1\n";
    text += "trailer";
    ASSERT_TRUE(kerneltest::writeFileBytes(path, text));
    QVector<GridCentroid> centres;
    QString message;
    KernelStatus status;
    ASSERT_TRUE(readCentres(model, false, path, 1.0, centres, message)) << message.toStdString();
    EXPECT_EQ(centres.size(), 3);
    const QStringList expected{
        "Processing 'export grid file " + path + "'. | 0",
        "\tPlease wait, checking number of lines on grid file " + path + "... | 0",
        "reset 16",
        "\tStart reading grid file " + path + ". File has 16 lines | 0",
        " | 0",
        "Finished parsing grid file " + path + ". Read 16 lines. Created 3 zones\nFrom 0.000,0.000,-1.000 to "
        "1.000,1.000,0.000 | 100",
    };
    EXPECT_EQ(status.shown, expected) << status.shown.join("\n").toStdString();

    // A cancel seen by the count ends the reading before any block is read.
    status.shown.clear();
    centres.clear();
    const bool canceled = true;
    EXPECT_FALSE(readCentres(model, false, path, 1.0, centres, message, &canceled));
    EXPECT_EQ(message, "THE PROCESS WAS CANCELED BY USER!");
    EXPECT_TRUE(centres.isEmpty());
    EXPECT_EQ(status.shown.value(2), "THE PROCESS WAS CANCELED BY USER! | 0") << status.shown.join("\n").toStdString();
    EXPECT_FALSE(status.shown.join("\n").contains("reset"));
}

TEST(ExportGrid, LineCountCountsEveryLineAndStopsAtACancel) {
    QTemporaryDir dir;
    const Kernel& k = kerneltest::kernel();
    struct Case {
        const char* name;
        QByteArray bytes;
        quint64 lines;
    };
    QByteArray many;
    for (int i = 0; i < 25001; ++i) many += "line\n";
    const Case cases[] = {
        {"last line with its end", "a\nb\n", 2},
        {"last line without its end", "a\nb", 2},
        {"empty lines count", "\n\n\n", 3},
        {"windows line ends", "a\r\nb\r\n", 2},
        {"more than two progress steps", many, 25001},
        {"nothing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kerneltest::writeFileBytes(dir.filePath("lines"), c.bytes));
        QFile file(dir.filePath("lines"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(k.countLine(file, nullptr), c.lines);
        const bool notSet = false;
        ASSERT_TRUE(file.seek(0));
        EXPECT_EQ(k.countLine(file, &notSet), c.lines);
        const bool canceled = true;
        ASSERT_TRUE(file.seek(0));
        EXPECT_EQ(k.countLine(file, &canceled), 0u) << "the cancel is looked at before the first line";
    }
}

TEST(ResultFileNames, OnlyTheFileNameLosesItsXmlEnding) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Well_A.XML", "Well_A"},
        {"/tmp/run/Well_A.xml", "/tmp/run/Well_A"},
        {"/data/runs.xml/Well.xml", "/data/runs.xml/Well"},
        {"a.xml.Xml", "a"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(datasetBaseName(QString::fromLatin1(c.in)), c.out) << c.in;
}

TEST(ResultFileNames, NamesFromADataFileStayInsideTheChosenFolder) {
    QTemporaryDir dir, outside;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("away")));
    ASSERT_TRUE(QFile::link(dir.filePath("sub"), dir.filePath("near")));
    const struct {
        const char* name;
        bool accepted;
        const char* why;
    } cases[] = {
        {"out.csv", true, ""},
        {"sub/out.csv", true, ""},
        {"./sub/./out.csv", true, ""},
        {"near/out.csv", true, ""},
        {"../out.csv", false, "\"..\""},
        {"sub/../../out.csv", false, "\"..\""},
        {"/etc/out.csv", false, "absolute path"},
        {"away/out.csv", false, "link that points outside"},
        {"away", false, "link that points outside"},
        {"", false, "empty"},
    };
    for (const auto& c : cases) {
        QString reason;
        const QString path = pathInsideFolder(dir.path(), QString::fromLatin1(c.name), &reason);
        EXPECT_EQ(!path.isEmpty(), c.accepted) << c.name;
        if (c.accepted)
            EXPECT_TRUE(path.startsWith(QDir::cleanPath(dir.path()) + "/")) << c.name;
        else
            EXPECT_TRUE(reason.contains(QString::fromLatin1(c.why)) && reason.contains("chosen folder"))
                << c.name << ": " << reason.toStdString();
    }
}

}  // namespace export_grid_test
