#include "dialogs/CC_DialogButtons.h"

#include "core/M_TextFieldUtils.h"
#include "widgets/Btn_Platform_Pushbutton.h"

#include <QKeyEvent>
#include <QPointer>

namespace
{
constexpr int kButtonHeight = 25;

Btn_Platform_Pushbutton *makeButton(QWidget *bar, const char *name, const QString &caption, int left)
{
    auto *button = new Btn_Platform_Pushbutton(caption, bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(M_TextFieldUtils::namedFont(QStringLiteral("System")));
    button->setGeometry(left, 0, 85, 32);
    return button;
}
} // namespace

CC_DialogButtons::CC_DialogButtons(QWidget *parent) : QWidget(parent)
{
    setGeometry(32, 32, 228, 33);
    setFocusPolicy(Qt::NoFocus);
    mAccept = makeButton(this, "btnAccept", QStringLiteral("OK"), 143);
    mAccept->setDefault(true);
    connect(mAccept, &QPushButton::clicked, this, [this] { pPress(mAccept); });
    connect(mAccept, &Btn_Platform_Pushbutton::Open, this, [this] { btnAccept_Open(mAccept); });
    mCancel = makeButton(this, "btnCancel", QStringLiteral("Cancel"), 46);
    connect(mCancel, &QPushButton::clicked, this, [this] { pPress(mCancel); });
    connect(mCancel, &Btn_Platform_Pushbutton::Open, this, [this] { btnAccept_Open(mCancel); });
}

CC_DialogButtons::Placement CC_DialogButtons::PlaceButtons(QSize bar, QSize accept, QSize cancel)
{
    Placement p;
    p.cancel.setX(bar.width() - cancel.width() - 5);
    p.accept.setX(p.cancel.x() - accept.width() - 15);
    p.cancel.setY(bar.height() - cancel.height() - 5);
    p.accept.setY(p.cancel.y());
    return p;
}

// Both buttons, designed 32 high, open at the dialogs' common height.
void CC_DialogButtons::btnAccept_Open(Btn_Platform_Pushbutton *button)
{
    button->resize(button->width(), kButtonHeight);
}

bool CC_DialogButtons::event(QEvent *e)
{
    const bool result = QWidget::event(e);
    if (mOpening.IsOpeningEvent(e))
        Event_Open();
    return result;
}

void CC_DialogButtons::Event_Open()
{
    // Qt polishes a container before its children; the buttons open first here, so the bar
    // places them at their opened height.
    mAccept->ensurePolished();
    mCancel->ensurePolished();
    const Placement p = PlaceButtons(size(), mAccept->size(), mCancel->size());
    mCancel->move(p.cancel);
    mAccept->move(p.accept);
    window()->installEventFilter(this);
    emit Open();
}

bool CC_DialogButtons::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != window())
        return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        // Keys the focused control left alone reach the window.
        const auto *key = static_cast<QKeyEvent *>(e);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier) {
            if (key->key() == Qt::Key_Escape) {
                mCancel->click();
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mAccept->isEnabled()) {
                mAccept->click();
                return true;
            }
        }
    } else if (e->type() == QEvent::Close && !mPressing && window()->isVisible()) {
        // The window manager's close: the dialog learns it as Cancel, then the close goes on.
        mCancel->click();
    }
    return QWidget::eventFilter(watched, e);
}

void CC_DialogButtons::pPress(QPushButton *button)
{
    // The owner may destroy its dialog, and with it this bar, while it handles the press.
    const QPointer<CC_DialogButtons> self(this);
    const bool outer = mPressing;
    mPressing = true;
    try {
        emit ButtonPressed(button);
    } catch (...) {
        if (self)
            mPressing = outer;
        throw;
    }
    if (self)
        mPressing = outer;
}
