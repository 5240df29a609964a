#include "ostrel005_64/avect.h"
#include "ostrel005_64/dmatrix.h"

#include <gtest/gtest.h>

using kavoro::DMatrix;
using kavoro::DVect;

using Matrix3 = DMatrix<3, 3>;

TEST(DMatrix, ProductsTransposeAndIdentity) {
    // A quarter turn about z takes x to y and y to -x.
    Matrix3 turn;
    turn(0, 1) = -1.0;
    turn(1, 0) = 1.0;
    turn(2, 2) = 1.0;
    EXPECT_EQ(turn * DVect(1, 0, 0), DVect(0, 1, 0));
    EXPECT_EQ(turn * DVect(0, 1, 0), DVect(-1, 0, 0));
    EXPECT_EQ(turn * DVect(2, 3, 4), DVect(-3, 2, 4));
    // The transpose of a rotation is its inverse.
    EXPECT_TRUE(turn.transpose() * turn == Matrix3::identity());
    EXPECT_TRUE(turn * turn * turn * turn == Matrix3::identity());
    EXPECT_EQ(Matrix3::identity() * DVect(5, 6, 7), DVect(5, 6, 7));

    DMatrix<2, 3> a;
    a(0, 0) = 1; a(0, 1) = 2; a(0, 2) = 3;
    a(1, 0) = 4; a(1, 1) = 5; a(1, 2) = 6;
    const DMatrix<2, 2> aat = a * a.transpose();
    EXPECT_EQ(aat(0, 0), 14.0);
    EXPECT_EQ(aat(0, 1), 32.0);
    EXPECT_EQ(aat(1, 0), 32.0);
    EXPECT_EQ(aat(1, 1), 77.0);
    EXPECT_EQ((Matrix3()(1, 2)), 0.0);

    const kavoro::DAVect moment(1, 2, 3);
    EXPECT_EQ(turn * moment, DVect(-2, 1, 3));
}
