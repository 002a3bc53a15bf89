#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

// Window base whose help tags (tool tips) can be switched off as a whole and back on without
// losing them: while off, each control's tag waits in the window's own store.
//
// Open runs once, at the window's first show, after its controls have opened; Close runs when
// a close is accepted. A subclass that may refuse to close overrides closeEvent, ignores the
// event to refuse, and otherwise calls the base.
class Wnd_HelpTagDisabler : public QWidget
{
    Q_OBJECT

public:
    explicit Wnd_HelpTagDisabler(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~Wnd_HelpTagDisabler() override;

    bool HelpTagsEnabled() const { return zHelpTagsEnabled; }
    // Writing the current value does nothing.
    void SetHelpTagsEnabled(bool enabled);

    // Sets a control's tag in a way that respects the current state: while tags are off it goes
    // to the store and the control shows none.
    void SetHelpTagOf(QWidget *control, const QString &text);
    // The tag the control has, or will have when tags are on again.
    QString HelpTagOf(QWidget *control) const;

    // Forgets the control's kept tag and closes the control (it is deleted).
    void CloseControl(QObject *control);

    // Whether the store exists (only while tags are off and something is kept).
    bool HasHelpTagStore() const { return zHelpTagsDict.has_value(); }

protected:
    // The window's Open and Close, for the class below.
    virtual void Event_Open() {}
    virtual void Event_Close() {}

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct KeptTag {
        QPointer<QWidget> control;
        QString tag;
    };

    void pAddControlHelpTag(QWidget *control);
    void pAddAllControlHelpTags();
    void pRestoreHelpTags();
    void storeTag(QWidget *control, const QString &text);
    qsizetype indexOfKept(const QWidget *control) const;

    std::optional<QList<KeptTag>> zHelpTagsDict;
    bool zHelpTagsEnabled = true;
    bool mOpened = false;
};
