#pragma once

#include "platform/DialogSeams.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers every message box as a person does: the box runs its own event loop, whatever is queued
// meanwhile runs inside it, and only then its first button is clicked.
class AnsweredInTheBoxLoop
{
public:
    AnsweredInTheBoxLoop()
    {
        DialogSeams::SetMessageBoxResponder([this](QMessageBox &box) -> QAbstractButton * {
            shown << box.text() + QLatin1Char('\n') + box.informativeText();
            QTimer::singleShot(0, &box, [&box] { box.buttons().value(0)->click(); });
            boxUp = true;
            box.exec();
            boxUp = false;
            return box.clickedButton();
        });
    }
    ~AnsweredInTheBoxLoop() { DialogSeams::SetMessageBoxResponder({}); }
    AnsweredInTheBoxLoop(const AnsweredInTheBoxLoop &) = delete;
    AnsweredInTheBoxLoop &operator=(const AnsweredInTheBoxLoop &) = delete;

    QStringList shown;
    bool boxUp = false;
};
