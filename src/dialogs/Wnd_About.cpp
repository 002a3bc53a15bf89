/*
 * Keeps at most one modeless About window and draws the icon it shows. ShowAbout gets the window
 * from ImplicitInstance, which makes one when gInstance is null, and brings it to the front. The
 * constructor lays out the labels, fills in the versions and ties File > Close to the window; that
 * command and Escape both end in close(), which also deletes the window. The icon is drawn once at
 * 128 x 128, and the event filter on Canvas1 paints it at half that size.
 */
#include "dialogs/Wnd_About.h"

#include "dialogs/M_DialogControls.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "platform/RegExMBS.h"
#include "platform/WindowRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

namespace
{
// Becomes null by itself when the window is deleted, so the next request makes a new one.
QPointer<Wnd_About> gInstance;

// A magnifying glass over a star-dot, on a blue tile.
QImage drawApplicationImage()
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient tile(0, 0, 0, 128);
    tile.setColorAt(0, QColor(74, 144, 226));
    tile.setColorAt(1, QColor(24, 62, 128));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(4, 4, 120, 120), 24, 24);
    p.fillPath(rounded, tile);

    QPen rim(Qt::white, 9, Qt::SolidLine, Qt::RoundCap);
    p.setPen(rim);
    // The handle starts just outside the ring: at 45 degrees the ring, radius 32 around (54, 54),
    // passes near (76.6, 76.6), and the 9 wide pen closes the gap to (78, 78).
    p.drawLine(QPointF(78, 78), QPointF(106, 106));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(54, 54), 32, 32);

    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(Qt::white);
    // The square spans 22 to 86 both ways, so the text is centred on the ring's centre at 54.
    p.drawText(QRectF(22, 22, 64, 64), Qt::AlignCenter, QStringLiteral(".*"));
    return image;
}
} // namespace

Wnd_About::Wnd_About()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Wnd_About"));
    // Closing deletes the window, so it must be made with new, as ImplicitInstance does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(436, 190);

    Canvas1 = new QWidget(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(20, 14, 64, 64);
    // The canvas is a plain QWidget; its painting is done from this window's eventFilter.
    Canvas1->installEventFilter(this);
    stxtAppName = M_DialogControls::MakeLabel(this, QStringLiteral("stxtAppName"), QStringLiteral("Pattwick"),
                                              QRect(111, 14, 100, 20), QStringLiteral("System"), false);
    stxtVersion = M_DialogControls::MakeLabel(this, QStringLiteral("stxtVersion"), QStringLiteral("Untitled"),
                                              QRect(111, 30, 289, 20), QStringLiteral("SmallSystem"), false);
    stxtLegal = M_DialogControls::MakeLabel(
        this, QStringLiteral("stxtLegal"),
        QStringLiteral("Copyright \u00A9 the Pattwick developers. All rights reserved. This program comes "
                       "as it is, without any claim that it is fit for any particular purpose."),
        QRect(111, 122, 289, 68), QStringLiteral("SmallSystem"), true);
    stxtInfo =
        M_DialogControls::MakeLabel(this, QStringLiteral("stxtInfo"),
                                    QStringLiteral("A workbench for developing and testing PCRE patterns."),
                                    QRect(111, 68, 289, 42), QStringLiteral("System"), true);
    lblPCREVersion =
        M_DialogControls::MakeLabel(this, QStringLiteral("lblPCREVersion"), QStringLiteral("Untitled"),
                                    QRect(111, 46, 289, 20), QStringLiteral("SmallSystem"), false);

    // The labels' openings: the texts are read once, when the window is made.
    stxtVersion->setText(QCoreApplication::applicationVersion());
    lblPCREVersion->setText(QStringLiteral("Using PCRE Version: ") + RegExMBS::Version());

    MenuDispatch::AddMenuHandler(this, QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    // File > Close is built disabled; without an enabler of the window its Ctrl+W never reaches
    // the handler.
    MenuDispatch::AddEnabler(this, [] {
        if (QAction *close = MainMenuBar::Instance().Lookup(QStringLiteral("FileClose")))
            close->setEnabled(true);
    });

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Centred in the part of the screen that panels leave free; without a screen the placing
        // is left to the window system.
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

Wnd_About *Wnd_About::ImplicitInstance()
{
    if (!gInstance)
        gInstance = new Wnd_About();
    return gInstance;
}

Wnd_About *Wnd_About::ShowAbout()
{
    Wnd_About *about = ImplicitInstance();
    // A minimized About comes back as well.
    WindowRegistry::BringToFront(about);
    return about;
}

QImage Wnd_About::ApplicationImage()
{
    // Made at the first call, which needs a QGuiApplication because text is drawn; later calls
    // return copies that share the pixels.
    static const QImage image = drawApplicationImage();
    return image;
}

bool Wnd_About::_FileClose_Action()
{
    close();
    return true;
}

// Nothing in the window takes the focus, so its keys arrive here.
void Wnd_About::keyPressEvent(QKeyEvent *e)
{
    // The keypad flag is ignored, but Escape with Shift, Ctrl or Alt goes on to the base class.
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & ~Qt::KeypadModifier)) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Wnd_About::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Canvas1 && e->type() == QEvent::Paint)
        Canvas1_Paint();
    // The paint event still goes on to the canvas, whose own paint handler draws nothing, so the
    // picture stays.
    return QWidget::eventFilter(watched, e);
}

// The whole picture on every paint, halved into the 64 x 64 canvas.
void Wnd_About::Canvas1_Paint()
{
    QPainter p(Canvas1);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, 64, 64), ApplicationImage(), QRect(0, 0, 128, 128));
}
