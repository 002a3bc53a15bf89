#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pattwick"));
    QApplication::setApplicationVersion(QStringLiteral(PATTWICK_VERSION));

    // Until the application shell exists, start-up shows a placeholder window.
    QLabel placeholder(QStringLiteral("Pattwick %1\n\nThe document window is not built yet.")
                           .arg(QStringLiteral(PATTWICK_VERSION)));
    placeholder.setAlignment(Qt::AlignCenter);
    placeholder.setWindowTitle(QStringLiteral("Pattwick"));
    placeholder.resize(480, 240);
    placeholder.show();
    return app.exec();
}
