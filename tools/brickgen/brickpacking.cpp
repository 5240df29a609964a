// Dense random packing of slightly polydisperse spheres in a periodic cube.
//
// Recipe:
//  1. Radii: sphere n gets the shape factor 1 + (ratio - 1) * (n + u) / N with u uniform in
//     [0, 1), so the radii are spread evenly over the whole ratio; all radii are one common
//     scale times their shape factor.
//  2. Centres: uniform random in the cube.
//  3. Jamming search: the spheres are made soft, with the energy sum over overlapping pairs of
//     (1 - d / (ri + rj))^2 / 2, and the energy is minimised by FIRE (damped dynamics that
//     turns the velocity towards the force and restarts when it points uphill), first at a
//     solid fraction of 0.65, above jamming.  The common scale is then lowered or raised by a
//     change of 0.004 in solid fraction that halves at every change of direction, each time
//     minimising again from the previous state, until the relaxed packing is barely jammed:
//     the sum of squared overlaps per sphere lies between 1e-8 and 1e-6 (overlaps of about
//     1e-4 to 1e-3 of a radius sum).  The solid fraction where that happens, near 0.64, is an
//     outcome of the search, not a target.
//  4. Hard spheres: the radii are shrunk by the largest remaining overlap, so no pair
//     overlaps and every soft contact is left within about 1e-3 of touching.
//  5. Loose spheres (rattlers: held by no contact, a few per cent in any jammed packing) are
//     moved towards their nearest centre, sliding along spheres met on the way, until they
//     touch it; when the sphere is wedged, its nearest neighbour is moved towards it instead.
//  6. A sphere whose nearest centre still lies more than kGapTolerance beyond touching (a
//     sphere jammed by larger neighbours next to a smaller one that is jammed by others) is
//     tied to that neighbour by an attractive spring, the soft packing is minimised again and
//     the shrinking and the moving of loose spheres are repeated.  The contact guarantee of brickpacking.h then holds, or the
//     generation fails with a message that asks for another seed.
// Neighbour pairs of the minimisation come from a periodic cell list with a skin of 0.3 mean
// diameters, rebuilt when a sphere has moved by half the skin; the final passes compare all
// pairs.  Everything runs serially in a fixed order with its own random generator, so a seed
// gives the same bytes on every run of the same build (the arithmetic is plain IEEE double,
// without fused or reordered operations at the project's optimisation flags).

#include "brickpacking.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace voduzavavedur::brickgen {

using kavoro::DVect;

namespace {

// xoshiro256** seeded through splitmix64: a fixed, portable sequence for a seed (the
// standard library's distributions are not pinned down bit for bit).
class Generator {
public:
    explicit Generator(std::uint64_t seed) {
        for (std::uint64_t& word : s_) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    // Uniform in [0, 1) with 53 random bits.
    double uniform() { return double(next() >> 11) * 0x1.0p-53; }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    std::uint64_t s_[4];
};

// For centres kept inside the cube, so that a difference lies within one side.
DVect minimumImage(DVect d, double side) {
    const double half = 0.5 * side;
    for (int a = 0; a < 3; ++a) {
        if (d[a] >= half) d[a] -= side;
        else if (d[a] < -half) d[a] += side;
    }
    return d;
}

double wrapped(double coordinate, double side) { return coordinate - side * std::floor(coordinate / side + 0.5); }

// Pairs of spheres closer than their radius sum plus a skin, from a periodic cell list.
class PairList {
public:
    void build(const std::vector<DVect>& x, const std::vector<double>& r, double side, double skin) {
        const int n = int(x.size());
        const double rMax = *std::max_element(r.begin(), r.end());
        reference_ = x;
        side_ = side;
        pairs_.clear();
        auto consider = [&](int i, int j) {
            const double reach = r[i] + r[j] + skin;
            if (minimumImage(x[i] - x[j], side).mag2() < reach * reach) pairs_.emplace_back(i, j);
        };
        const int cellsPerSide = int(std::floor(side / (2.0 * rMax + skin)));
        // With fewer than three cells per side a cell would meet one neighbour twice.
        if (cellsPerSide < 3) {
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j) consider(i, j);
            return;
        }
        const int m = cellsPerSide;
        auto cellAlong = [&](double c) { return std::clamp(int(std::floor((wrapped(c, side) / side + 0.5) * m)), 0, m - 1); };
        head_.assign(std::size_t(m) * m * m, -1);
        next_.assign(std::size_t(n), -1);
        cell_.resize(static_cast<std::size_t>(n));
        for (int i = n - 1; i >= 0; --i) {
            const int c = cellAlong(x[i].x()) + m * (cellAlong(x[i].y()) + m * cellAlong(x[i].z()));
            cell_[i] = c;
            next_[i] = head_[c];
            head_[c] = i;
        }
        for (int i = 0; i < n; ++i) {
            const int ci = cell_[i] % m, cj = (cell_[i] / m) % m, ck = cell_[i] / (m * m);
            for (int dk = -1; dk <= 1; ++dk)
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) {
                        const int c = (ci + di + m) % m + m * ((cj + dj + m) % m + m * ((ck + dk + m) % m));
                        for (int j = head_[c]; j >= 0; j = next_[j])
                            if (j > i) consider(i, j);
                    }
        }
    }
    // True when some sphere has moved far enough for a pair outside the list to touch.
    bool stale(const std::vector<DVect>& x, double skin) const {
        const double limit = 0.25 * skin * skin;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (minimumImage(x[i] - reference_[i], side_).mag2() > limit) return true;
        return false;
    }
    const std::vector<std::pair<int, int>>& pairs() const { return pairs_; }

private:
    std::vector<std::pair<int, int>> pairs_;
    std::vector<DVect> reference_;
    double side_ = 0.0;
    std::vector<int> head_, next_, cell_;
};

struct Relaxed {
    double meanSquaredOverlap = 0.0;  // sum over pairs of overlap^2 / radius sum^2, per sphere
};

// Soft-sphere packing state during the jamming search.
class SoftPacking {
public:
    SoftPacking(std::vector<DVect> centres, std::vector<double> shapes, double side)
        : x_(std::move(centres)), shape_(std::move(shapes)), side_(side), r_(shape_.size()), f_(x_.size()), v_(x_.size()) {
        for (double s : shape_) shapeCubes_ += s * s * s;
    }

    // Sets the common radius scale for the given solid fraction.
    void setSolidFraction(double fraction) {
        const double scale = std::cbrt(fraction * side_ * side_ * side_ / (4.0 / 3.0 * std::numbers::pi * shapeCubes_));
        for (std::size_t i = 0; i < r_.size(); ++i) r_[i] = scale * shape_[i];
        double sum = 0.0;
        for (double r : r_) sum += 2.0 * r;
        meanDiameter_ = sum / double(r_.size());
    }

    // Minimises the overlap energy by FIRE until the largest net force is negligible, the
    // packing has come apart, or the iteration budget is spent.
    Relaxed relax() {
        const double skin = 0.3 * meanDiameter_;
        const double dtMax = 0.25 * meanDiameter_;
        double dt = 0.025 * meanDiameter_;
        double alpha = kAlphaStart;
        int sinceUphill = 0;
        std::fill(v_.begin(), v_.end(), DVect());
        pairs_.build(x_, r_, side_, skin);
        Relaxed result;
        for (int it = 0; it < kMaxIterations; ++it) {
            if (pairs_.stale(x_, skin)) pairs_.build(x_, r_, side_, skin);
            const double energy = forces();
            double maxForce2 = 0.0;
            for (const DVect& f : f_) maxForce2 = std::max(maxForce2, f.mag2());
            result.meanSquaredOverlap = 2.0 * energy / double(x_.size());
            // Forces are overlap fractions over a radius sum; times the diameter they
            // compare with the overlaps themselves.
            if (std::sqrt(maxForce2) * meanDiameter_ < kForceTolerance || result.meanSquaredOverlap < kApartTolerance)
                break;
            double power = 0.0, vNorm2 = 0.0, fNorm2 = 0.0;
            for (std::size_t i = 0; i < x_.size(); ++i) {
                power += f_[i].dot(v_[i]);
                vNorm2 += v_[i].mag2();
                fNorm2 += f_[i].mag2();
            }
            if (power > 0.0) {
                const double mix = alpha * std::sqrt(vNorm2 / fNorm2);
                for (std::size_t i = 0; i < x_.size(); ++i) v_[i] = v_[i] * (1.0 - alpha) + f_[i] * mix;
                if (++sinceUphill > kDelay) {
                    dt = std::min(dt * 1.1, dtMax);
                    alpha *= 0.99;
                }
            } else {
                std::fill(v_.begin(), v_.end(), DVect());
                dt *= 0.5;
                alpha = kAlphaStart;
                sinceUphill = 0;
            }
            const double half = 0.5 * side_;
            for (std::size_t i = 0; i < x_.size(); ++i) {
                v_[i] += f_[i] * dt;
                x_[i] += v_[i] * dt;
                for (int a = 0; a < 3; ++a) {
                    if (x_[i][a] >= half) x_[i][a] -= side_;
                    else if (x_[i][a] < -half) x_[i][a] += side_;
                }
            }
        }
        return result;
    }

    // Ties spheres i and j together: from now on they attract when apart.
    void addBond(int i, int j) { bonds_.emplace_back(i, j); }

    const std::vector<DVect>& centres() const { return x_; }
    const std::vector<double>& radii() const { return r_; }

private:
    static constexpr double kAlphaStart = 0.1;
    static constexpr int kDelay = 5;
    static constexpr int kMaxIterations = 400000;
    static constexpr double kForceTolerance = 1e-9;
    static constexpr double kApartTolerance = 1e-24;

    // Net overlap forces (gradient of the energy) into f_; returns the energy.
    double forces() {
        std::fill(f_.begin(), f_.end(), DVect());
        double energy = 0.0;
        for (const auto& [i, j] : pairs_.pairs()) {
            const DVect d = minimumImage(x_[i] - x_[j], side_);
            const double sigma = r_[i] + r_[j];
            const double dist2 = d.mag2();
            if (dist2 >= sigma * sigma || dist2 == 0.0) continue;
            const double dist = std::sqrt(dist2);
            const double overlap = 1.0 - dist / sigma;
            energy += 0.5 * overlap * overlap;
            const DVect push = d * (overlap / (sigma * dist));
            f_[i] += push;
            f_[j] -= push;
        }
        for (const auto& [i, j] : bonds_) {
            const DVect d = minimumImage(x_[i] - x_[j], side_);
            const double sigma = r_[i] + r_[j];
            const double dist = d.mag();
            if (dist <= sigma) continue;
            const double stretch = dist / sigma - 1.0;
            energy += 0.5 * stretch * stretch;
            const DVect pull = d * (stretch / (sigma * dist));
            f_[i] -= pull;
            f_[j] += pull;
        }
        return energy;
    }

    std::vector<DVect> x_;
    std::vector<double> shape_;
    double side_;
    std::vector<double> r_;
    std::vector<DVect> f_;
    std::vector<DVect> v_;
    double shapeCubes_ = 0.0;
    double meanDiameter_ = 0.0;
    PairList pairs_;
    std::vector<std::pair<int, int>> bonds_;  // pairs held together by attraction
};

// Nearest centre of sphere i: its index and the distance over the radius sum.
std::pair<int, double> nearestCentre(const std::vector<Sphere>& s, int i, double side) {
    int best = -1;
    double bestD2 = 0.0;
    for (int j = 0; j < int(s.size()); ++j) {
        if (j == i) continue;
        const double d2 = minimumImage(s[j].centre - s[i].centre, side).mag2();
        if (best < 0 || d2 < bestD2) {
            best = j;
            bestD2 = d2;
        }
    }
    return {best, std::sqrt(bestD2) / (s[i].radius + s[best].radius)};
}

// Moves sphere i towards the centre of sphere target until the two touch.  A sphere met on
// the way is slid along: the direction is projected onto the plane tangent to one blocking
// sphere, or onto the line tangent to two; against three the sphere is wedged and stays.
void moveIntoContact(std::vector<Sphere>& s, int i, int target, double side) {
    const int n = int(s.size());
    for (int move = 0; move < 64; ++move) {
        const DVect toTarget = minimumImage(s[target].centre - s[i].centre, side);
        const double sigmaTarget = s[i].radius + s[target].radius;
        if (toTarget.mag() - sigmaTarget <= 1e-9 * sigmaTarget) return;
        const DVect wanted = toTarget.unit();
        DVect u = wanted;
        int blocking[2] = {-1, -1};
        int blocked = 0;
        for (int pass = 0; pass < 3; ++pass) {
            int found = -1;
            DVect normal;
            for (int k = 0; k < n; ++k) {
                if (k == i || k == target || k == blocking[0] || k == blocking[1]) continue;
                const DVect c = minimumImage(s[k].centre - s[i].centre, side);
                const double sigma = s[i].radius + s[k].radius;
                if (c.mag() - sigma > 1e-9 * sigma || u.dot(c) <= 0.0) continue;
                found = k;
                normal = c.unit();
                break;
            }
            if (found < 0) break;
            if (blocked == 2) return;  // wedged between three spheres
            blocking[blocked++] = found;
            if (blocked == 1) {
                u = u - normal * u.dot(normal);
            } else {
                const DVect first = minimumImage(s[blocking[0]].centre - s[i].centre, side).unit();
                u = first.cross(normal);
                if (u.dot(wanted) < 0.0) u = -u;
            }
            if (u.mag() < 1e-12) return;
            u = u.unit();
        }
        // Go no further than the point of the path closest to the target.
        double travel = u.dot(toTarget);
        if (travel <= 0.0) return;
        for (int k = 0; k < n; ++k) {
            if (k == i || k == blocking[0] || k == blocking[1]) continue;
            const DVect c = minimumImage(s[k].centre - s[i].centre, side);
            const double sigma = s[i].radius + s[k].radius;
            const double along = u.dot(c);
            const double discriminant = along * along - (c.mag2() - sigma * sigma);
            if (along <= 0.0 || discriminant < 0.0) continue;
            travel = std::min(travel, along - std::sqrt(discriminant));
        }
        // Stop a hair short so that rounding never leaves an overlap.
        travel = std::max(0.0, travel - 1e-12 * sigmaTarget);
        DVect moved = s[i].centre + u * travel;
        for (int a = 0; a < 3; ++a) moved[a] = wrapped(moved[a], side);
        s[i].centre = moved;
    }
}

// The hard-sphere packing of a relaxed soft one: centres wrapped into the cube, radii shrunk
// by the largest overlap left by the soft contacts, and loose spheres moved into contact.
std::vector<Sphere> settled(const SoftPacking& soft, double side, int& moved) {
    const int n = int(soft.centres().size());
    std::vector<Sphere> spheres(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const DVect& c = soft.centres()[i];
        spheres[i].centre = DVect(wrapped(c.x(), side), wrapped(c.y(), side), wrapped(c.z(), side));
        spheres[i].radius = soft.radii()[i];
    }
    double smallestRatio = 1.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const double d = minimumImage(spheres[j].centre - spheres[i].centre, side).mag();
            smallestRatio = std::min(smallestRatio, d / (spheres[i].radius + spheres[j].radius));
        }
    for (Sphere& s : spheres) s.radius *= smallestRatio * (1.0 - 1e-13);

    // Moving one loose sphere can loosen another whose nearest centre it was: repeat until
    // nothing moves any more.
    for (int round = 0; round < 20; ++round) {
        bool anyMoved = false;
        for (int i = 0; i < n; ++i) {
            const auto [j, ratio] = nearestCentre(spheres, i, side);
            if (ratio <= 1.0 + kGapTolerance) continue;
            // A sphere wedged by its contacts may still be reached by its nearest neighbour.
            const DVect before = spheres[i].centre, beforeNeighbour = spheres[j].centre;
            moveIntoContact(spheres, i, j, side);
            if (nearestCentre(spheres, i, side).second > 1.0 + kGapTolerance) moveIntoContact(spheres, j, i, side);
            if (spheres[i].centre != before || spheres[j].centre != beforeNeighbour) {
                anyMoved = true;
                ++moved;
            }
        }
        if (!anyMoved) break;
    }
    return spheres;
}

} // namespace

std::vector<Sphere> generatePacking(const PackingOptions& options, PackingReport* report) {
    const int n = options.count;
    const double side = options.side;
    if (n < 16 || n > 1000000 || !(side > 0.0) || !(options.radiusRatio >= 1.0) || options.radiusRatio > 2.0)
        throw kavoro::Exception("Cannot pack %1 spheres with a radius ratio of %2 in a cube of side %3", n,
                                options.radiusRatio, side);
    Generator random(options.seed);
    std::vector<double> shapes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) shapes[i] = 1.0 + (options.radiusRatio - 1.0) * (double(i) + random.uniform()) / n;
    std::vector<DVect> centres(static_cast<std::size_t>(n));
    for (DVect& c : centres) {
        const double x = random.uniform(), y = random.uniform(), z = random.uniform();
        c = DVect(x - 0.5, y - 0.5, z - 0.5) * side;
    }

    SoftPacking soft(std::move(centres), std::move(shapes), side);
    constexpr double kLowOverlap = 1e-8, kHighOverlap = 1e-6;
    double fraction = 0.65, delta = 4e-3;
    int lastDirection = 0, minimisations = 0;
    for (;;) {
        soft.setSolidFraction(fraction);
        const Relaxed relaxed = soft.relax();
        ++minimisations;
        const double m = relaxed.meanSquaredOverlap;
        if (m >= kLowOverlap && m <= kHighOverlap) break;
        const int direction = m > kHighOverlap ? -1 : 1;
        if (lastDirection != 0 && direction != lastDirection) delta *= 0.5;
        lastDirection = direction;
        fraction += direction * delta;
        if (delta < 1e-10 || minimisations > 200)
            throw kavoro::Exception("The jamming search did not settle (solid fraction %1)", fraction);
    }

    // Spheres that stay apart from their nearest neighbour after the loose ones were moved
    // are tied to it by an attractive spring and the packing is relaxed again, which shifts
    // the surrounding spheres just enough for the two to meet.
    int moved = 0;
    std::vector<Sphere> spheres;
    for (int attempt = 0;; ++attempt) {
        spheres = settled(soft, side, moved);
        std::vector<std::pair<int, int>> apart;
        for (int i = 0; i < n; ++i) {
            const auto [j, ratio] = nearestCentre(spheres, i, side);
            if (ratio > 1.0 + kGapTolerance) apart.emplace_back(i, j);
        }
        if (apart.empty()) break;
        if (attempt == 8)
            throw kavoro::Exception("Sphere %1 stays apart from its nearest neighbour; try another seed", apart.front().first);
        for (const auto& [i, j] : apart) soft.addBond(i, j);
        soft.relax();
        ++minimisations;
    }

    if (report) {
        PackingReport r;
        r.minimisations = minimisations;
        r.movedLoose = moved;
        r.minRadius = r.maxRadius = spheres[0].radius;
        double volume = 0.0, ratioSum = 0.0;
        r.minNearestRatio = r.maxNearestRatio = nearestCentre(spheres, 0, side).second;
        for (int i = 0; i < n; ++i) {
            const double radius = spheres[i].radius;
            r.minRadius = std::min(r.minRadius, radius);
            r.maxRadius = std::max(r.maxRadius, radius);
            volume += 4.0 / 3.0 * std::numbers::pi * radius * radius * radius;
            const double ratio = nearestCentre(spheres, i, side).second;
            r.minNearestRatio = std::min(r.minNearestRatio, ratio);
            r.maxNearestRatio = std::max(r.maxNearestRatio, ratio);
            ratioSum += ratio;
        }
        r.meanNearestRatio = ratioSum / n;
        r.solidFraction = volume / (side * side * side);
        *report = r;
    }
    return spheres;
}

Pbrick makeBrick(const std::vector<Sphere>& spheres, double side) {
    const double half = 0.5 * side;
    std::vector<PbrickRecord> records;
    records.reserve(spheres.size() * 2);
    auto signBits = [](const DVect& c) {
        std::int32_t bits = 0;
        for (int a = 0; a < 3; ++a)
            if (c[a] > 0.0) bits |= Pbrick::positiveBit(a);
        return bits;
    };
    auto record = [](std::int32_t flags, const DVect& c, double radius) {
        PbrickRecord r;
        r.flags = flags;
        r.unusedWord = Pbrick::kRecordFillerWord;
        r.x = c.x();
        r.y = c.y();
        r.z = c.z();
        r.radius = radius;
        r.unusedValue = Pbrick::kRecordFillerValue;
        return r;
    };
    for (const Sphere& s : spheres) {
        std::int32_t crossing = 0;
        for (int a = 0; a < 3; ++a)
            if (std::min(s.centre[a] + half, half - s.centre[a]) < s.radius) crossing |= Pbrick::axisBit(a);
        if (crossing == 0) {
            records.push_back(record(0, s.centre, s.radius));
            continue;
        }
        records.push_back(record(Pbrick::kCrossesFace | crossing | signBits(s.centre), s.centre, s.radius));
        // One image for every non-empty subset of the crossed axes, shifted to the far side.
        for (std::int32_t subset = Pbrick::axisBit(0); subset <= Pbrick::kAxisBits; subset += Pbrick::axisBit(0)) {
            if ((subset & ~crossing) != 0) continue;
            DVect image = s.centre;
            for (int a = 0; a < 3; ++a)
                if (subset & Pbrick::axisBit(a)) image[a] += s.centre[a] > 0.0 ? -side : side;
            records.push_back(record(subset | signBits(image), image, s.radius));
        }
    }
    Pbrick brick;
    brick.assign(DVect(-half), DVect(half), std::move(records));
    return brick;
}

} // namespace voduzavavedur::brickgen
