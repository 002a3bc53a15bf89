#include "app/App.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "platform/UnhandledException.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <memory>

int main(int argc, char *argv[])
{
    App app(argc, argv);
    std::unique_ptr<QMainWindow> window;
    // What fails before the event loop runs is reported like anything later; the program then
    // still starts, with whatever was built.
    UnhandledException::Guard([&] {
        app.OpenSettings();
        MenuDispatch::SetAppLevel(&app);

        // Until the document window exists, start-up shows its fields on a plain window: the
        // search pattern colours itself, the replace pattern marks its references, all three edit
        // and undo.
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle(QStringLiteral("Pattwick"));
        window->setMenuBar(MainMenuBar::Instance().CreateMenuBar(window.get()));
        auto *central = new QWidget(window.get());
        auto *layout = new QVBoxLayout(central);
        layout->addWidget(new QLabel(QStringLiteral("Search pattern"), central));
        layout->addWidget(new EF_RegEx_Search_Pattern(central), 1);
        layout->addWidget(new QLabel(QStringLiteral("Replace pattern"), central));
        layout->addWidget(new EF_RegEx_Replace_Pattern(central), 1);
        layout->addWidget(new QLabel(QStringLiteral("Source text (matching is not wired up yet)"), central));
        layout->addWidget(new EF_Searchable(central), 3);
        window->setCentralWidget(central);
        window->resize(720, 560);
        window->show();
    });
    if (!window || !window->isVisible())
        return 1;
    const int code = app.exec();
    window.reset();
    app.CloseSettings();
    return code;
}
