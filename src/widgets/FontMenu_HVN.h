#pragma once

#include "widgets/ControlOpening.h"

#include <QComboBox>
#include <QString>

// A pop-up menu of the installed font families, sorted; its value is the selected name.
class FontMenu_HVN : public QComboBox
{
    Q_OBJECT

public:
    explicit FontMenu_HVN(QWidget *parent = nullptr);

    // True when an installed font family has this name (letter case ignored); "" matches none.
    static bool FontAvailable(const QString &name);

    // The selected name, "" when no row is selected.
    QString Value() const;
    // Selects the first row of that name (letter case ignored), or of its family for Qt's name of
    // it with a foundry ("C059 [urw]"); an unknown name changes nothing.
    void SetValue(const QString &name);

signals:
    // The rows exist by then, so a handler may already set Value.
    void Open();

protected:
    bool event(QEvent *event) override;

private:
    void Event_Open();

    ControlOpening mOpening;
};
