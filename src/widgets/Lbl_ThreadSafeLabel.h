#pragma once

#include "widgets/ControlOpening.h"

#include <QColor>
#include <QLabel>
#include <QMutex>

// A label whose text, text colour and repaint may be requested from any thread. Requests are
// recorded under a lock and applied together on the GUI thread one event-loop turn later; of
// several requests of one kind in between only the last shows. The label must outlive the
// threads that make requests.
class Lbl_ThreadSafeLabel : public QLabel
{
    Q_OBJECT

public:
    explicit Lbl_ThreadSafeLabel(QWidget *parent = nullptr);
    ~Lbl_ThreadSafeLabel() override;

    void TextThreadSafe(const QString &text);
    void TextColorThreadSafe(const QColor &color);
    void RefreshThreadSafe(bool eraseBackground);

    // The label's own text colour (the palette's window-text colour).
    QColor TextColor() const;
    void SetTextColor(const QColor &color);

signals:
    void Open();
    void Close();

protected:
    bool event(QEvent *event) override;

private:
    void armLocked();
    void pDoTimerAction();

    QMutex zCS;
    bool zDoRefresh = false;
    bool zEraseBackground = false;
    bool zSetColor = false;
    bool zSetText = false;
    QString zText;
    QColor zTextColor = QColor(0, 0, 0);
    bool mActionPending = false;
    bool mClosed = false;
    ControlOpening mOpening;
};
