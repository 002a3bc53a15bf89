#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pattwick"));
    QApplication::setApplicationVersion(QStringLiteral(PATTWICK_VERSION));

    // Until the document window exists, start-up shows its fields on a plain window: the search
    // pattern colours itself, the replace pattern marks its references, all three edit and undo.
    QObject appLevel;
    MenuDispatch::SetAppLevel(&appLevel);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pattwick"));
    window.setMenuBar(MainMenuBar::Instance().CreateMenuBar(&window));
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(QStringLiteral("Search pattern"), central));
    layout->addWidget(new EF_RegEx_Search_Pattern(central), 1);
    layout->addWidget(new QLabel(QStringLiteral("Replace pattern"), central));
    layout->addWidget(new EF_RegEx_Replace_Pattern(central), 1);
    layout->addWidget(new QLabel(QStringLiteral("Source text (matching is not wired up yet)"), central));
    layout->addWidget(new EF_Searchable(central), 3);
    window.setCentralWidget(central);
    window.resize(720, 560);
    window.show();
    return app.exec();
}
