#include "dialogs/Wnd_PasteSpecial.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace
{
QPointer<Wnd_PasteSpecial> gShared;
}

Wnd_PasteSpecial::Wnd_PasteSpecial()
{
    setObjectName(QStringLiteral("Wnd_PasteSpecial"));
    setWindowTitle(QStringLiteral("Paste Special"));
    fldText = new QPlainTextEdit(this);
    fldText->setObjectName(QStringLiteral("fldText"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fldText);
    layout->addWidget(buttons);
}

Wnd_PasteSpecial *Wnd_PasteSpecial::Shared()
{
    return gShared;
}

bool Wnd_PasteSpecial::ShowModal(QString &text, QWidget *parent)
{
    if (!gShared)
        gShared = new Wnd_PasteSpecial();
    Wnd_PasteSpecial *dialog = gShared;
    // A parent makes it a sheet of that window; without one it stands on its own.
    dialog->setParent(parent, dialog->windowFlags() | Qt::Dialog);
    dialog->fldText->setPlainText(QGuiApplication::clipboard()->text());
    dialog->fldText->selectAll();
    dialog->fldText->setFocus();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    dialog->hide();
    text = accepted ? dialog->fldText->toPlainText() : QString();
    return accepted;
}
