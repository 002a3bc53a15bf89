#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

// The modeless About window: the application's icon, name and version, the version of the
// PCRE library in use, a tag line and a legal notice. At most one exists: asking for it while
// one is open gives that one; a closed one is gone, and the next is made afresh.
class Wnd_About : public QWidget
{
    Q_OBJECT
public:
    // The open About window, or a new one.
    static Wnd_About *ImplicitInstance();
    // The About command: the one window, shown and brought to the front.
    static Wnd_About *ShowAbout();
    // The application's 128 x 128 image, drawn once and kept for the rest of the run.
    static QImage ApplicationImage();

    bool _FileClose_Action();

    QWidget *Canvas1 = nullptr;
    QLabel *stxtAppName = nullptr;
    QLabel *stxtVersion = nullptr;
    QLabel *stxtLegal = nullptr;
    QLabel *stxtInfo = nullptr;
    QLabel *lblPCREVersion = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    // Escape closes the window, as Cancel would a dialog.
    void keyPressEvent(QKeyEvent *e) override;

private:
    Wnd_About();
    void Canvas1_Paint();
};
