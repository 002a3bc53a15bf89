#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// The paste-special dialog: offers the clipboard's text for editing before it is pasted. One
// shared instance, made on first use and hidden between uses.
class Wnd_PasteSpecial : public QDialog
{
    Q_OBJECT
public:
    // Shows the dialog modally over parent (or on its own). On OK, text receives the dialog's
    // text and the result is true; otherwise text is emptied and the result is false.
    static bool ShowModal(QString &text, QWidget *parent);
    // The shared instance, once shown; nullptr before.
    static Wnd_PasteSpecial *Shared();

    QPlainTextEdit *fldText = nullptr;

private:
    Wnd_PasteSpecial();
};
