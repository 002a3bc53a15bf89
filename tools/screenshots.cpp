// Renders the application's windows into PNG files, for the docs: screenshots DIR.
// Run through scripts/screenshots.sh (a settings folder and fonts of its own). The same tree
// renders the same pictures: the clock is the tool's (see pictureClock), the caret does not blink
// and each window is the active one, its focus settled, when it is taken.

#include "chart/LB_KV_VDL.h"
#include "chart/Wnd_Character_Chart.h"
#include "core/Pref_Pattwick.h"
#include "dialogs/Wnd_Preferences.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/Wnd_Main.h"
#include "platform/Clock.h"
#include "platform/MenuDispatch.h"
#include "widgets/AKCore.h"
#include "widgets/Btn_Platform_Pushbutton.h"
#include "widgets/ColorPicker_HVN.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>

namespace
{

// The time the pictures see. On the GUI thread it stands still except while an animation runs,
// when it moves with the kit's frames (so a slice of sliced work never ends early); on a search's
// thread it moves a fixed step at every reading, so the search time shown is the same on every run.
double gGuiMicroseconds = 0;
constexpr double kSearchMicrosecondsPerReading = 2.5;

double pictureClock()
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return gGuiMicroseconds;
    thread_local double searchMicroseconds = 0; // a new thread for every search
    return searchMicroseconds += kSearchMicrosecondsPerReading;
}

// Runs the event loop until the condition holds (at most `ms`, ten seconds by default).
bool settle(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (done())
            return true;
    }
    return false;
}

// The search has ended and its list, colours and replaced text are complete.
bool finished(Wnd_Main *window)
{
    return window->Dispatch() == Wnd_Main::DispatchMode::Idle && !window->tmrPopulateListBox->isActive() &&
           !window->tmrUpdateSourceHighlighting->isActive() &&
           !window->tmrUpdateReplacedHighlighting->isActive() && !window->tmrBuildReplacedText->isActive();
}

// Runs the searches the window has asked for, once its animations have ended (a mode switch
// asks for its search at its end), and waits for their results. The window's own dispatch
// period is a timer of the real clock: left to it, how many searches ran before a picture (and
// so their average time in the status line) would depend on the load.
bool searchNow(Wnd_Main *window)
{
    return settle([] { return AKCore::TaskQueue().empty(); }) && settle([window] {
               if (window->Dispatch() != Wnd_Main::DispatchMode::Idle)
                   window->tmrDispatch_Action();
               return finished(window);
           });
}

// Makes the window the active one, as a person working in it sees it: its focus field with its
// caret (which does not blink) and the focus frame. Activation comes from the platform, a pass
// of the event loop or more later, so a picture taken before it would depend on the load.
bool activate(QWidget *window)
{
    window->activateWindow();
    return settle([window] { return QApplication::activeWindow() == window; });
}

bool save(QWidget *window, const QDir &dir, const QString &name)
{
    // Controls that move (the Options button after a change of layout) have come to rest: their
    // frames follow a real timer, so a picture taken meanwhile differs from run to run.
    if (!settle([] { return AKCore::TaskQueue().empty(); }))
        std::fprintf(stderr, "an animation did not end before %s\n", qPrintable(name));
    if (!activate(window))
        std::fprintf(stderr, "%s did not become the active window\n", qPrintable(name));
    QApplication::processEvents();
    const QString path = dir.filePath(name);
    // On a real display (Xvfb) the picture comes from the screen, as a person would see it;
    // offscreen the widget draws itself.
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->screen()) {
        settle([] { return false; }, 300); // the display server has drawn what it was sent
        picture = window->screen()->grabWindow(window->winId());
    } else {
        picture = window->grab();
    }
    const bool ok = picture.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

void typeSample(Wnd_Main *window)
{
    window->fldSearch->SetText(QStringLiteral("(\\w+)@(\\w+)\\.com"));
    window->fldSource->SetText(QStringLiteral("Write to anna@example.com or bob@example.com,\r"
                                              "not to carol@example.org.\r"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pattwick"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshots DIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));

    Pref_Pattwick prefs;
    Pref_Pattwick::SetCurrent(&prefs);
    QObject appLevel;
    MenuDispatch::SetAppLevel(&appLevel);
    bool ok = true;

    Clock::SetSource(pictureClock);
    QTimer animationTime;
    QObject::connect(&animationTime, &QTimer::timeout, [] {
        if (!AKCore::TaskQueue().empty())
            gGuiMicroseconds += 10000;
    });
    animationTime.start(10);
    QApplication::setCursorFlashTime(0);

    // A new document window: the search layout.
    Wnd_Main *window = Wnd_Main::NewDocumentWindow();
    window->tmrDispatch->setInterval(std::chrono::hours(24)); // the searches run by searchNow
    settle([&] { return window->isVisible(); });
    activate(window);
    ok &= save(window, dir, QStringLiteral("main-window.png"));

    // A pattern and a source: the search runs and the status line reports it.
    typeSample(window);
    searchNow(window);
    ok &= save(window, dir, QStringLiteral("main-window-search.png"));

    // The first match opened into its groups, the second group chosen in the list: the source
    // selects that group.
    window->lbMatchList->SetExpanded(0, true);
    window->lbMatchList->setFocus();
    window->fldSearch->setFocus(); // the list follows into the source while the pattern has the focus
    window->lbMatchList->SetListIndex(2);
    settle([&] { return window->lbMatchList->ListCount() == 4; });
    ok &= save(window, dir, QStringLiteral("main-window-matches.png"));

    // The replace layout with its replaced text.
    window->fldReplace->SetText(QStringLiteral("$2: $1"));
    window->btnMode(1)->Action();
    searchNow(window);
    ok &= save(window, dir, QStringLiteral("main-window-replace.png"));

    // Larger: the relayout gives the change of size to the areas the splitters say.
    window->SetClientSize(QSize(900, 800));
    settle([&] { return window->ClientSize() == QSize(900, 800); });
    searchNow(window);
    ok &= save(window, dir, QStringLiteral("main-window-replace-large.png"));

    // And back to the search layout at that size.
    window->btnMode(0)->Action();
    searchNow(window);
    ok &= save(window, dir, QStringLiteral("main-window-search-large.png"));

    // The character chart beside the document window: "41" typed into Hex selects A.
    Wnd_Character_Chart *chart = Wnd_Character_Chart::ShowChart();
    settle([&] { return chart->isVisible(); });
    activate(chart);
    chart->fldFindHex->setFocus();
    chart->fldFindHex->setText(QStringLiteral("41"));
    settle([&] { return chart->lbChart->ListIndexVDL() == 65; });
    ok &= save(chart, dir, QStringLiteral("character-chart.png"));

    // The surrogates have no character: their rows are red.
    chart->fldFindHex->setText(QStringLiteral("D7FC"));
    settle([&] { return chart->lbChart->ListIndexVDL() == 0xD7FC; });
    ok &= save(chart, dir, QStringLiteral("character-chart-surrogates.png"));
    chart->close();
    activate(window);

    // The preferences' Appearance page while its Defaults button marks what it changed.
    {
        Wnd_Preferences preferences;
        preferences.show();
        // Active, and the focus where the window puts it after opening (a timer of its own), so
        // the page switch moves it on to the same field every time.
        settle([&] {
            return QApplication::activeWindow() == &preferences && !preferences.tmrAfterOpen->isActive();
        });
        preferences.TabPanel1->setCurrentIndex(1);
        preferences.fldPatternFontSize->setText(QStringLiteral("16"));
        preferences.fldTextFontSize->setText(QStringLiteral("9"));
        preferences.cvsMatchTextColor1->SetValue(QColor(200, 0, 0));
        preferences.cvsMatchTextColor2->SetValue(QColor(0, 140, 0));
        preferences.btnDefaultsAppearance->click();
        // The marks go after 3 s of the real clock: a loaded machine may take longer to the picture.
        preferences.tmrUnhighlightControls->stop();
        ok &= save(&preferences, dir, QStringLiteral("preferences-appearance-defaults.png"));
        preferences.close();
    }

    window->SetIsDirty(false);
    window->close();
    Pref_Pattwick::SetCurrent(nullptr);
    Clock::SetSource({});
    return ok ? 0 : 1;
}
