/*
 * Widens a plane frame to three dimensions and archives compact axes as bare doubles, so the order
 * of the components is the stored layout.
 */
#include "core/compactaxes.h"

#include "pelmar005_64/iarchive.h"

namespace kavoro {

// For e1 = (0, 1) the second axis becomes (-1, 0, 0).
Axes3D CompactAxes2D::getAxes3D() const {
    return Axes3D(DVect(e1_.x(), e1_.y(), 0.0), DVect(-e1_.y(), e1_.x(), 0.0), DVect(0.0, 0.0, 1.0));
}

void CompactAxes2D::archive(IArchive& archive) { archive & e1_.x() & e1_.y(); }

void CompactAxes3D::archive(IArchive& archive) {
    archive & e1_.x() & e1_.y() & e1_.z() & e2_.x() & e2_.y() & e2_.z();
}

IArchive& operator&(IArchive& archive, CompactAxes2D& axes) {
    axes.archive(archive);
    return archive;
}

IArchive& operator&(IArchive& archive, CompactAxes3D& axes) {
    axes.archive(archive);
    return archive;
}

} // namespace kavoro
