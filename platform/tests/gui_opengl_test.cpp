// Proves that the GUI path of the build runs: a compatibility-profile OpenGL context on an
// off-screen surface draws with immediate-mode calls (as the plot items do) into a frame
// buffer object, and the image read back holds what was drawn.
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <gtest/gtest.h>

TEST(GuiOpenGl, FramebufferObjectHoldsImmediateModeDrawing) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);

    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    ASSERT_TRUE(surface.isValid());

    QOpenGLContext context;
    context.setFormat(format);
    ASSERT_TRUE(context.create()) << "no OpenGL context";
    ASSERT_TRUE(context.makeCurrent(&surface));

    QOpenGLFramebufferObject fbo(64, 32);
    ASSERT_TRUE(fbo.isValid());
    ASSERT_TRUE(fbo.bind());
    glViewport(0, 0, 64, 32);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A red quad over the left half of the view.
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glFinish();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const QImage image = fbo.toImage();
    fbo.release();
    context.doneCurrent();

    ASSERT_EQ(image.size(), QSize(64, 32));
    EXPECT_EQ(QColor(image.pixel(10, 16)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(54, 16)), QColor(Qt::blue));
    EXPECT_EQ(QColor(image.pixel(10, 2)), QColor(Qt::red));
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
