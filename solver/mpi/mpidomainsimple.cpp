#include "mpi/mpidomainsimple.h"
#include "driver/global.h"

#include "mpi/domaincommghost.h"
#include "mpi/mpicheck.h"

#include "facade/modelfactory.h"
#include "ostrel005_64/exception.h"

#include <QDebug>
#include <QStringList>

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace didodave {

namespace {

// Below this a box extent counts as zero.
constexpr double kTinyLength = 2.220446049250313e-15;

QString number(double value) { return QString::number(value, 'g', 6); }

// " :error:  <call> failed: <MPI's own text for code>".
QString mpiFailure(const char* call, int code) {
    char text[MPI_MAX_ERROR_STRING + 1] = {};
    int length = 0;
    if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) length = 0;
    length = std::clamp(length, 0, int(MPI_MAX_ERROR_STRING));
    return QStringLiteral(" :error:  %1 failed (code %2): %3")
        .arg(QLatin1String(call))
        .arg(code)
        .arg(QString::fromLatin1(text, length));
}

// MPI may be called only between its initialisation and its end.
bool mpiRunning() {
    int initialised = 0;
    int finalised = 0;
    if (MPI_Initialized(&initialised) != MPI_SUCCESS || !initialised) return false;
    if (MPI_Finalized(&finalised) != MPI_SUCCESS || finalised) return false;
    return true;
}

kavoro::DVect lowerCorner(double lx, double ly, double lz) { return {-lx, -ly / 2.0, -lz}; }
kavoro::DVect upperCorner(double ly) { return {0.0, ly / 2.0, 0.0}; }

} // namespace

MPIDomainSimple::MPIDomainSimple(double lx, double ly, double lz) {
    const QList<Factorization> candidates = setUpAutomatic(askMpiForPlace(), lx, ly, lz);
    agreeOnValidity();
    reportAutomatic(candidates);
}

MPIDomainSimple::MPIDomainSimple(int nx, int ny, int nz, double lx, double ly, double lz) {
    initDecomposition(nx, ny, nz, lowerCorner(lx, ly, lz), upperCorner(ly), askMpiForPlace());
    agreeOnValidity();
    reportExplicit();
}

MPIDomainSimple::MPIDomainSimple(const ProcessPlace& place, double lx, double ly, double lz) {
    reportAutomatic(setUpAutomatic(PlaceQuery{place, QString()}, lx, ly, lz));
}

MPIDomainSimple::MPIDomainSimple(const ProcessPlace& place, int nx, int ny, int nz, double lx, double ly,
                                 double lz) {
    initDecomposition(nx, ny, nz, lowerCorner(lx, ly, lz), upperCorner(ly), PlaceQuery{place, QString()});
    reportExplicit();
}

MPIDomainSimple::~MPIDomainSimple() = default;

void MPIDomainSimple::registerWithFacade() {
    using voduzavavedur::IMPIDomain;
    using voduzavavedur::ModelFactory;
    ModelFactory::createAutoDomain = [](double length, double width, double height) -> IMPIDomain* {
        return new MPIDomainSimple(length, width, height);
    };
    ModelFactory::createDomain = [](int nx, int ny, int nz, double length, double width,
                                    double height) -> IMPIDomain* {
        return new MPIDomainSimple(nx, ny, nz, length, width, height);
    };
    DomainCommGhost::registerWithFacade();
}

QString MPIDomainSimple::getTypeName() const { return QStringLiteral("SimpleRectangularDomain"); }

void MPIDomainSimple::listFactorizations(int n, QList<Factorization>& list) {
    list.clear();
    for (int u = 1; u <= n; ++u) {
        if (n % u != 0) continue;
        const int m = n / u;
        for (int v = 1; v <= m; ++v) {
            if (m % v == 0) list.append(Factorization{u, v, m / v});
        }
    }
}

int MPIDomainSimple::selectFactorization(const QList<Factorization>& list, double lx, double ly, double lz) {
    const double A = lx * ly;
    const double B = lx * lz;
    const double C = ly * lz;
    // Half the surface of one rank box, which is what the ghost exchange has to carry; the
    // start value lies above every candidate's cost.
    double best = 2.0 * (A + B + C);
    int bestIndex = -1;
    for (int i = 0; i < list.size(); ++i) {
        const double u = list[i][0];
        const double v = list[i][1];
        const double w = list[i][2];
        const double cost = A / u / v + B / u / w + C / v / w;
        if (cost < best) {
            best = cost;
            bestIndex = i;
        }
    }
    return bestIndex;
}

void MPIDomainSimple::indicesOf(int rank, int& ix, int& iy, int& iz) const {
    iz = rank / (nx_ * ny_);
    iy = (rank - iz * nx_ * ny_) / nx_;
    ix = rank - nx_ * (iy + ny_ * iz);
}

MPIDomainSimple::PlaceQuery MPIDomainSimple::askMpiForPlace() {
    PlaceQuery query;
    if (!mpiRunning()) {
        query.failure = QStringLiteral(" :error:  MPI is not running");
        return query;
    }
    int code = MPI_Comm_size(MPI_COMM_WORLD, &query.place.size);
    if (code != MPI_SUCCESS) {
        query.failure = mpiFailure("MPI_Comm_size", code);
        return query;
    }
    code = MPI_Comm_rank(MPI_COMM_WORLD, &query.place.rank);
    if (code != MPI_SUCCESS) {
        query.failure = mpiFailure("MPI_Comm_rank", code);
        return query;
    }
    // The processes that can share memory with this one run on its host.  Every rank takes
    // part in the split, so a failure here leaves the count at 1 rather than failing the
    // decomposition: the count only steers how the force slots are written.
    MPI_Comm host = MPI_COMM_NULL;
    if (MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, query.place.rank, MPI_INFO_NULL, &host) ==
        MPI_SUCCESS) {
        int count = 1;
        if (host != MPI_COMM_NULL && MPI_Comm_size(host, &count) == MPI_SUCCESS && count >= 1)
            query.place.hostProcesses = count;
        if (host != MPI_COMM_NULL) MPI_Comm_free(&host);
    }
    return query;
}

QList<MPIDomainSimple::Factorization> MPIDomainSimple::setUpAutomatic(const PlaceQuery& query, double lx,
                                                                      double ly, double lz) {
    Factorization chosen{1, 1, 1};
    QList<Factorization> candidates;
    if (query.failure.isEmpty() && query.place.size >= 2) {
        listFactorizations(query.place.size, candidates);
        const int index = selectFactorization(candidates, lx, ly, lz);
        if (index >= 0) chosen = candidates[index];
    }
    initDecomposition(chosen[0], chosen[1], chosen[2], lowerCorner(lx, ly, lz), upperCorner(ly), query);
    automatic_ = true;
    return candidates;
}

void MPIDomainSimple::reportAutomatic(const QList<Factorization>& candidates) const {
    if (!valid_ || rank_ != 0) return;
    qDebug() << " auto-domain decomposition has  been set (nx X ny X nz): ( " << nx_ << " X " << ny_ << " X " << nz_
             << " ) on Rank=" << rank_;
    qDebug() << " other possible factorizations:";
    for (const Factorization& f : candidates) qDebug() << "( " << f[0] << " X " << f[1] << " X " << f[2] << " )";
}

void MPIDomainSimple::reportExplicit() const {
    if (!valid_ || rank_ != 0) return;
    qDebug() << " Decomposition has  been set (nx X ny X nz): ( " << nx_ << " X " << ny_ << " X " << nz_
             << " ) on Rank=" << rank_;
}

void MPIDomainSimple::fail(const QString& text) {
    valid_ = false;
    errorText_ = getTypeName() + text;
}

void MPIDomainSimple::initDecomposition(int nx, int ny, int nz, const kavoro::DVect& boxBegin,
                                        const kavoro::DVect& boxEnd, const PlaceQuery& query) {
    valid_ = false;
    automatic_ = false;
    errorText_.clear();
    for (std::vector<double>& f : faces_) f.clear();
    nx_ = nx;
    ny_ = ny;
    nz_ = nz;
    boxBegin_ = boxBegin;
    boxEnd_ = boxEnd;
    ix_ = iy_ = iz_ = 0;
    N_ = kIdCells;
    for (qint64* count : {&ownNodes_, &ownFJoints_, &localFJoints_, &localSprings_, &localNodes_, &realSprings_,
                          &realNodes_, &realFJoints_, &realPipes_, &localPipes_, &ownNodesSB_, &localSpringsSB_,
                          &localNodesSB_, &realSpringsSB_, &realNodesSB_})
        *count = 0;
    for (IdMaps<qint64>* maps : {&nodeIds_, &springIds_, &fjointIds_, &pipeIds_, &nodeSBIds_}) maps->clear();
    springSBIds_.clear();

    // Written as !(x >= tiny) so that a NaN extent fails as well.
    const double diagonal = (boxEnd - boxBegin).mag();
    if (!(diagonal >= kTinyLength)) return fail(" :error:  (boxbegin - boxend).mag() = " + number(diagonal));
    xmin_ = boxBegin.x();
    ymin_ = boxBegin.y();
    zmin_ = boxBegin.z();
    xmax_ = boxEnd.x();
    ymax_ = boxEnd.y();
    zmax_ = boxEnd.z();
    if (!(xmax_ - xmin_ >= kTinyLength))
        return fail(" :error:  box size along X too small sizeX = " + number(xmax_ - xmin_));
    if (!(ymax_ - ymin_ >= kTinyLength))
        return fail(" :error:  box size along Y too small sizeY = " + number(ymax_ - ymin_));
    if (!(zmax_ - zmin_ >= kTinyLength))
        return fail(" :error:  box size along Z too small sizeZ = " + number(zmax_ - zmin_));

    if (!query.failure.isEmpty()) return fail(query.failure);
    const int size = query.place.size;
    const int rank = query.place.rank;
    if (size <= 1) return fail(" :error:  mpiSize < 1");
    // Three counts of 32 bits can overflow even 64: a product that does not fit is no process count.
    std::int64_t boxes = 0;
    if (__builtin_mul_overflow(std::int64_t(nx) * ny, std::int64_t(nz), &boxes) || boxes != size)
        return fail(" :error:  nx*ny*nz!=mpiSize");
    // Two negative counts can multiply to the process count, and a rank given from outside
    // can lie beyond it; either would place boxes outside the global box.
    if (nx < 1 || ny < 1 || nz < 1) return fail(" :error:  nx, ny and nz must be at least 1");
    if (rank < 0 || rank >= size) return fail(" :error:  rank outside 0 .. mpiSize-1");

    rank_ = rank;
    size_ = size;
    hostProcesses_ = std::clamp(query.place.hostProcesses, 1, size);
    layEqualBoxes();
    cx_ = (xmax_ - xmin_) / N_;
    cy_ = (ymax_ - ymin_) / N_;
    cz_ = (zmax_ - zmin_) / N_;
    valid_ = true;
}

void MPIDomainSimple::layEqualBoxes() {
    // Equal boxes; the last face is the global bound itself.
    const double lower[3] = {xmin_, ymin_, zmin_};
    const double upper[3] = {xmax_, ymax_, zmax_};
    const int counts[3] = {nx_, ny_, nz_};
    double* steps[3] = {&dx_, &dy_, &dz_};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double step = (upper[axis] - lower[axis]) / counts[axis];
        *steps[axis] = step;
        std::vector<double>& f = faces_[axis];
        f.assign(std::size_t(counts[axis]) + 1, 0.0);
        for (int i = 0; i < counts[axis]; ++i) f[std::size_t(i)] = lower[axis] + i * step;
        f.back() = upper[axis];
    }
    narrowest_ = std::min(dx_, std::min(dy_, dz_));
    iz_ = rank_ / (nx_ * ny_);
    iy_ = (rank_ % (nx_ * ny_)) / nx_;
    ix_ = rank_ - nx_ * iy_ - nx_ * ny_ * iz_;
    measureNeighbourhood();
}

void MPIDomainSimple::setReach(double reach) {
    // Written so that a NaN reach counts as none.
    reach_ = reach > 0.0 ? reach : 0.0;
    if (valid_) measureNeighbourhood();
}

void MPIDomainSimple::measureNeighbourhood() {
    const int counts[3] = {nx_, ny_, nz_};
    const int own[3] = {ix_, iy_, iz_};
    for (int axis = 0; axis < 3; ++axis) {
        const int n = counts[axis];
        const int i = own[axis];
        // Box j below box i comes within the reach when its upper face f[j + 1] lies no
        // further than the reach below f[i]; box j above when f[j] lies no further than the
        // reach above f[i + 1] (closed, as the margin tests are).
        int first = std::max(i - 1, 0);
        int last = std::min(i + 1, n - 1);
        while (first > 0 && face(axis, i) - face(axis, first) <= reach_) --first;
        while (last < n - 1 && face(axis, last + 1) - face(axis, i + 1) <= reach_) ++last;
        neighbourhood_[static_cast<std::size_t>(axis)] = {first, last};
    }
}

void MPIDomainSimple::chooseCountsBySprings(const std::vector<SpringSpan>& springs, double minWidth) {
    const double lower[3] = {xmin_, ymin_, zmin_};
    const double upper[3] = {xmax_, ymax_, zmax_};
    double low[3], high[3];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        low[axis] = upper[axis];
        high[axis] = lower[axis];
    }
    for (const SpringSpan& s : springs) {
        bool inside = true;
        for (std::size_t axis = 0; axis < 3 && inside; ++axis) {
            const double middle = 0.5 * (s.end1[axis] + s.end2[axis]);
            inside = middle >= lower[axis] && middle <= upper[axis];
        }
        if (!inside) continue;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], std::min(s.end1[axis], s.end2[axis]));
            high[axis] = std::max(high[axis], std::max(s.end1[axis], s.end2[axis]));
        }
    }
    double extent[3];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        extent[axis] = std::min(high[axis], upper[axis]) - std::max(low[axis], lower[axis]);
        // Springs in a plane (or none within the box) give no volume to cut: the counts stay.
        if (!(extent[axis] >= kTinyLength)) return;
    }
    QList<Factorization> candidates;
    listFactorizations(size_, candidates);
    const int index = selectFactorization(candidates, extent[0], extent[1], extent[2]);
    if (index < 0) return;
    const Factorization& chosen = candidates[index];
    if (chosen[0] == nx_ && chosen[1] == ny_ && chosen[2] == nz_) return;
    // Equal boxes of the global box for counts chosen by a part of it would leave processes
    // idle: only counts whose faces can follow the springs along every axis they cut are taken.
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (chosen[axis] >= 2 && !slabsFit(chosen[axis], minWidth, upper[axis] - lower[axis])) return;
    nx_ = chosen[0];
    ny_ = chosen[1];
    nz_ = chosen[2];
    layEqualBoxes();
    if (rank_ == 0)
        qDebug() << " auto-domain decomposition follows the springs (nx X ny X nz): ( " << nx_ << " X " << ny_
                 << " X " << nz_ << " ) on Rank=" << rank_;
}

void MPIDomainSimple::agreeOnValidity() {
    // Without MPI there is nobody to agree with; the set-up has already failed then.
    if (!mpiRunning()) return;
    const int mine = valid_ ? 1 : 0;
    int everyone = 0;
    const int code = MPI_Allreduce(&mine, &everyone, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (code != MPI_SUCCESS) return fail(mpiFailure("MPI_Allreduce", code));
    if (valid_ && everyone == 0) fail(" :error:  the decomposition failed on another rank");
}

int MPIDomainSimple::boxIndexAlong(int axis, double v) const {
    const std::vector<double>& f = faces_[static_cast<std::size_t>(axis)];
    if (!(v >= f.front() && v <= f.back())) return -1;
    // A point on a face between two boxes belongs to the upper box, one on the upper face of
    // the global box to the last box.
    const auto inner = std::upper_bound(f.begin() + 1, f.end() - 1, v);
    return static_cast<int>(inner - (f.begin() + 1));
}

void MPIDomainSimple::measureSlabs() {
    double* widest[3] = {&dx_, &dy_, &dz_};
    narrowest_ = std::numeric_limits<double>::infinity();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::vector<double>& f = faces_[axis];
        *widest[axis] = 0.0;
        for (std::size_t i = 0; i + 1 < f.size(); ++i) {
            *widest[axis] = std::max(*widest[axis], f[i + 1] - f[i]);
            narrowest_ = std::min(narrowest_, f[i + 1] - f[i]);
        }
    }
}

void MPIDomainSimple::balanceFaces(const std::vector<SpringSpan>& springs, double minWidth) {
    if (!valid_ || !automatic_ || springs.empty()) return;
    chooseCountsBySprings(springs, minWidth);
    const int counts[3] = {nx_, ny_, nz_};
    std::array<std::vector<double>, 3> placed = faces_;
    // Per spring along the axis: the low and the high end, each sorted.
    std::vector<double> lows, highs;
    lows.reserve(springs.size());
    highs.reserve(springs.size());
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const int n = counts[axis];
        if (n < 2) continue;
        std::vector<double>& f = placed[axis];
        const double lo = f.front();
        const double hi = f.back();
        // Too narrow a box for the slabs: the equal faces stay.
        if (!slabsFit(n, minWidth, hi - lo)) continue;
        lows.clear();
        highs.clear();
        for (const SpringSpan& s : springs) {
            const double a = s.end1[axis];
            const double b = s.end2[axis];
            const double middle = 0.5 * (a + b);
            if (!(middle >= lo && middle <= hi)) continue;
            lows.push_back(std::min(a, b));
            highs.push_back(std::max(a, b));
        }
        if (lows.size() < 2) continue;
        std::sort(lows.begin(), lows.end());
        std::sort(highs.begin(), highs.end());
        const std::size_t total = lows.size();
        // Springs whose low end lies below x, and those whose high end does; their difference
        // is the number of springs across a face at x.
        const auto lowsBelow = [&](double x) {
            return static_cast<std::size_t>(std::lower_bound(lows.begin(), lows.end(), x) - lows.begin());
        };
        const auto highsBelow = [&](double x) {
            return static_cast<std::size_t>(std::lower_bound(highs.begin(), highs.end(), x) - highs.begin());
        };
        const auto faceCost = [&](double x) { return kFaceSpringCost * double(lowsBelow(x) - highsBelow(x)); };
        // The faces that give every slab but the last a cost of `share`, each face halfway
        // between the low ends on either side of it so that a lattice plane does not sit on a
        // face; returns what the last slab costs.  A slab from face a on holds the springs
        // whose low end lies below its upper face less those that end below a, and costs that
        // and the cost of its inner faces.  The upper face follows from the cost of the lower
        // one and the springs across the upper face where the slab's springs alone would put
        // it, once more where that cost puts it, and so on: the springs across a face change
        // little with its place.
        const auto place = [&](std::size_t share, std::vector<double>& out) {
            double a = lo;
            double lowerCost = 0.0;
            for (int i = 1; i < n; ++i) {
                const std::size_t below = highsBelow(a);
                const auto faceAfter = [&](double cost) {
                    const auto springsLeft = static_cast<std::size_t>(std::max(1.0, double(share) - cost));
                    const std::size_t m = std::clamp<std::size_t>(below + springsLeft, 1, total - 1);
                    return std::max(a, 0.5 * (lows[m - 1] + lows[m]));
                };
                double b = faceAfter(lowerCost);
                for (int pass = 0; pass < 3; ++pass) b = faceAfter(lowerCost + faceCost(b));
                a = b;
                lowerCost = faceCost(a);
                out[std::size_t(i)] = a;
            }
            return double(total - highsBelow(a)) + lowerCost;
        };
        // The smallest share the last slab does not exceed: the costliest slab is then as cheap
        // as the springs allow.  No slab costs more than every spring across two faces.
        std::size_t low = 1;
        std::size_t high = total + static_cast<std::size_t>(std::ceil(2.0 * kFaceSpringCost * double(total)));
        while (low < high) {
            const std::size_t share = low + (high - low) / 2;
            if (place(share, f) <= double(share))
                high = share;
            else
                low = share + 1;
        }
        place(low, f);
        for (int i = 1; i < n; ++i) f[std::size_t(i)] = std::max(f[std::size_t(i)], f[std::size_t(i - 1)] + minWidth);
        for (int i = n - 1; i >= 1; --i)
            f[std::size_t(i)] = std::min(f[std::size_t(i)], f[std::size_t(i + 1)] - minWidth);
    }
    faces_ = std::move(placed);
    measureSlabs();
    measureNeighbourhood();
    if (rank_ != 0) return;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (counts[axis] < 2) continue;
        QStringList values;
        for (double v : faces_[axis]) values << number(v);
        qDebug().noquote() << QStringLiteral(" faces along %1 placed by the springs and their exchange: %2")
                                  .arg(QLatin1Char("xyz"[axis]))
                                  .arg(values.join(QLatin1Char(' ')));
    }
}

int MPIDomainSimple::getRankOfPoint(const kavoro::DVect& p) const {
    if (!valid_) return -1;
    const int ci = boxIndexAlong(0, p.x());
    const int cj = boxIndexAlong(1, p.y());
    const int ck = boxIndexAlong(2, p.z());
    if (ci < 0 || cj < 0 || ck < 0) return -1;
    return rankOf(ci, cj, ck);
}

void MPIDomainSimple::getNeighborRanks(RankList& ranks) const {
    ranks.clear();
    if (!valid_) return;
    const auto& [x, y, z] = neighbourhood_;
    for (int i = x.first; i <= x.second; ++i) {
        for (int j = y.first; j <= y.second; ++j) {
            for (int k = z.first; k <= z.second; ++k) {
                if (i == ix_ && j == iy_ && k == iz_) continue;
                ranks.push_back(rankOf(i, j, k));
            }
        }
    }
}

bool MPIDomainSimple::isNeighbour(int r) const {
    if (!valid_ || r < 0 || r >= size_ || r == rank_) return false;
    int i = 0, j = 0, k = 0;
    indicesOf(r, i, j, k);
    const auto& [x, y, z] = neighbourhood_;
    return i >= x.first && i <= x.second && j >= y.first && j <= y.second && k >= z.first && k <= z.second;
}

double MPIDomainSimple::getMinBoxEdge() const { return valid_ ? narrowest_ : 0.0; }

kavoro::Cube<double> MPIDomainSimple::getRankBox(int rank) const {
    if (!valid_) return kavoro::Cube<double>();
    const int layer = nx_ * ny_;
    const int i = (rank % layer) % nx_;
    const int j = (rank % layer) / nx_;
    const int k = rank / layer;
    return {face(0, i), face(0, i + 1), face(1, j), face(1, j + 1), face(2, k), face(2, k + 1)};
}

std::int64_t MPIDomainSimple::generateGlobalIDBasedOnPos(const kavoro::DVect& p) const {
    if (!valid_) return -1;
    // Written so that a NaN coordinate fails.
    if (!(p.x() >= xmin_ && p.x() <= xmax_)) return -1;
    if (!(p.y() >= ymin_ && p.y() <= ymax_)) return -1;
    if (!(p.z() >= zmin_ && p.z() <= zmax_)) return -1;
    // A point on an upper face joins the last cell: cell N would share its id with cell 0 of
    // the next row or layer.
    const std::int64_t last = N_ - 1;
    const std::int64_t i = std::min<std::int64_t>(static_cast<std::int64_t>((p.x() - xmin_) / cx_), last);
    const std::int64_t j = std::min<std::int64_t>(static_cast<std::int64_t>((p.y() - ymin_) / cy_), last);
    const std::int64_t k = std::min<std::int64_t>(static_cast<std::int64_t>((p.z() - zmin_) / cz_), last);
    const std::int64_t n = N_;
    return i + n * (j + n * k);
}

kavoro::Cube<double> MPIDomainSimple::getExtendedBox(const double* margin) const {
    if (!valid_) return kavoro::Cube<double>();
    // Without a margin the running model's ghost margin applies (none without a model).
    const voduzavavedur::Global* global = voduzavavedur::Global::instance;
    const double m = margin ? std::fabs(*margin) : global != nullptr ? global->getGhostWidth() : 0.0;
    return {face(0, ix_) - m, face(0, ix_ + 1) + m, face(1, iy_) - m,
            face(1, iy_ + 1) + m, face(2, iz_) - m, face(2, iz_ + 1) + m};
}

bool MPIDomainSimple::withinMargin(const kavoro::DVect& p, double margin) const {
    return p.x() >= face(0, ix_) - margin && p.x() <= face(0, ix_ + 1) + margin && p.y() >= face(1, iy_) - margin &&
           p.y() <= face(1, iy_ + 1) + margin && p.z() >= face(2, iz_) - margin && p.z() <= face(2, iz_ + 1) + margin;
}

int MPIDomainSimple::isIn(const kavoro::DVect& p, const double* pEpsilon) const {
    if (!valid_) return 0;
    if (!pEpsilon) return getRankOfPoint(p) == rank_ ? 1 : 0;
    return withinMargin(p, std::fabs(*pEpsilon)) ? 1 : 0;
}

int MPIDomainSimple::classifyPoint(const kavoro::DVect& p, RankList* ranks, const double* pEpsilon) const {
    return classifyOwnedPoint(getRankOfPoint(p), p, ranks, pEpsilon);
}

int MPIDomainSimple::classifyOwnedPoint(int owner, const kavoro::DVect& p, RankList* ranks,
                                        const double* pEpsilon) const {
    if (ranks) ranks->clear();
    if (!valid_) return 0;
    if (owner == rank_) return 1;
    if (ranks && isNeighbour(owner)) ranks->push_back(owner);
    return pEpsilon && withinMargin(p, std::fabs(*pEpsilon)) ? 3 : 0;
}

int MPIDomainSimple::classifyPair(const kavoro::DVect& p1, const kavoro::DVect& p2, RankList* ranks,
                                  const double* pEpsilon) const {
    return classifyOwnedPair(getRankOfPoint(p1), getRankOfPoint(p2), p1, p2, ranks, pEpsilon);
}

int MPIDomainSimple::classifyOwnedPair(int r1, int r2, const kavoro::DVect& p1, const kavoro::DVect& p2,
                                       RankList* ranks, const double* pEpsilon) const {
    if (ranks) ranks->clear();
    if (!valid_) return 0;
    if (r1 == rank_ && r2 == rank_) return 1;
    if (r1 == rank_ || r2 == rank_) {
        if (ranks) ranks->push_back(r1 == rank_ ? r2 : r1);
        return 2;
    }
    if (!pEpsilon) return 0;
    const double margin = std::fabs(*pEpsilon);
    return withinMargin(p1, margin) && withinMargin(p2, margin) ? 3 : 0;
}

int MPIDomainSimple::classifySegment(const kavoro::DVect& p1, const kavoro::DVect& p2, RankList* ranks,
                                     const double* pEpsilon) const {
    if (ranks) ranks->clear();
    if (!valid_) return 0;
    if (getRankOfPoint(p1) == rank_ && getRankOfPoint(p2) == rank_) return 1;
    RankList hits;
    if (segmentIntersection(p1, p2, hits)) {
        if (ranks)
            for (int r : hits) ranks->push_back(r);
        return 2;
    }
    if (!pEpsilon) return 0;
    const double margin = std::fabs(*pEpsilon);
    return withinMargin(p1, margin) && withinMargin(p2, margin) ? 3 : 0;
}

bool MPIDomainSimple::segmentIntersection(const kavoro::DVect& p1, const kavoro::DVect& p2, RankList& hits) const {
    hits.clear();
    if (!valid_) return false;
    // Only segments whose ends lie within one box size of this rank's box, or within the
    // reach where the boxes are narrower than the springs, can matter here.
    const kavoro::Cube<double> own = getRankBox(rank_);
    const double rx = std::max(dx_, reach_), ry = std::max(dy_, reach_), rz = std::max(dz_, reach_);
    const kavoro::Cube<double> reach(own.x1() - rx, own.x2() + rx, own.y1() - ry, own.y2() + ry, own.z1() - rz,
                                     own.z2() + rz);
    if (!reach.contains(p1) || !reach.contains(p2)) return false;
    const int a1 = getRankOfPoint(p1);
    const int a2 = getRankOfPoint(p2);
    if (a1 == rank_ && a2 == rank_) return true;
    if (a1 != rank_ && a2 != rank_) {
        if (!segmentTouchesRank(p1, p2, rank_)) return false;
        hits.push_back(a1);
        hits.push_back(a2);
        return true;
    }
    RankList neighbours;
    getNeighborRanks(neighbours);
    for (int n : neighbours) {
        if (segmentTouchesRank(p1, p2, n)) hits.push_back(n);
    }
    if (hits.size() > 3) throw DecompositionError(QStringLiteral("ambiguous intersection case 1"));
    if (hits.empty()) throw DecompositionError(QStringLiteral("ambiguous intersection case 3"));
    const auto has = [&hits](int r) { return std::find(hits.begin(), hits.end(), r) != hits.end(); };
    if (a1 == rank_ && !has(a2)) throw DecompositionError(QStringLiteral("ambiguous intersection case 4"));
    if (a2 == rank_ && !has(a1)) throw DecompositionError(QStringLiteral("ambiguous intersection case 5"));
    return true;
}

bool MPIDomainSimple::segmentTouchesRank(const kavoro::DVect& p1, const kavoro::DVect& p2, int r) const {
    if (!valid_) return false;
    const kavoro::DVect mid = (p1 + p2) / 2.0;
    if (r == getRankOfPoint(p1) || r == getRankOfPoint(p2) || r == getRankOfPoint(mid)) return true;
    const kavoro::Cube<double> box = getRankBox(r);
    const kavoro::DVect d = p2 - p1;
    const double w = d.dot(d);
    if (!(w > 0.0)) return false;
    for (int corner = 0; corner < 8; ++corner) {
        const kavoro::DVect c(corner & 1 ? box.x2() : box.x1(), corner & 2 ? box.y2() : box.y1(),
                              corner & 4 ? box.z2() : box.z1());
        const double t = (c - p1).dot(d) / w;
        if (t > 0.0 && t < 1.0 && getRankOfPoint(p1 + d * t) == r) return true;
    }
    return false;
}

} // namespace didodave
