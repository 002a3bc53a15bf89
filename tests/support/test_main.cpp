#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Widget tests run headless; each test program has its own home (set by CTest).
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QDir().mkpath(QDir::homePath());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pattwick"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
