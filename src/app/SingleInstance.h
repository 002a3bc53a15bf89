#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One program per user and display: a later start hands the documents it was given to the program
// already running and ends, as a desktop hands a double-clicked file to a running application
// elsewhere (one given no documents asks it to come forward). The programs meet at a local socket
// in the user's runtime folder, reachable by the user only, named after the display and the home
// folder (so a test program's starts, each with a home of its own, meet only each other). What
// arrives is only ever taken as paths of documents to open.
//
// A hand-over counts once both sides know it was taken: the running program takes the documents
// only if its "taken" reaches a start still waiting for it, and a start that gives up waiting
// first shuts its side so that no later "taken" can reach it (then it opens them itself). So a
// document opens in exactly one program, also when the running one is stopped or stalls.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // A message larger than this is refused (a few thousand paths).
    static constexpr qsizetype kMaxMessageBytes = 1 << 20;
    // How long a start waits for the running program's answer (again after each "wait"), and how
    // long the running program waits for a message that has begun.
    static constexpr int kAnswerWait = 5000; // ms
    // How often a running program that cannot answer yet says it is still there.
    static constexpr int kStillThereEvery = 1000; // ms

    // Receives the documents of a later start (absolute paths; none: come forward), at once, in
    // the step that took them: it only queues them (an opening may ask in a loop of its own).
    using Receiver = std::function<void(const QStringList &files)>;
    // What the running program does with a later start's documents now.
    enum class Answer {
        Take,   // takes them
        Wait,   // cannot say yet (it is quitting, or not open yet): the start waits and is asked again
        Refuse, // it is ending: it stops listening, and the start goes on on its own
    };
    using Readiness = std::function<Answer()>;

    explicit SingleInstance(QObject *parent = nullptr);
    // Closes.
    ~SingleInstance() override;

    // Where the programs of this user, display and home meet; "" without a runtime folder. Where
    // something that cannot be replaced safely (a folder) has that name, a name beside it.
    static QString ServerPath();
    // The same for a platform and a display of its own (DISPLAY, WAYLAND_DISPLAY).
    static QString ServerPathFor(const QString &platform, const QByteArray &display);
    // The part of the key that names the display, as clients of the platform reach it: X's
    // ":0", ":0.0" and "unix:0" are one display (the screen is only the default one).
    static QByteArray DisplayKey(const QString &platform, const QByteArray &display);

    enum class Start {
        HandedOver, // the running program took the documents: this start ends
        Listening,  // none was running (or one killed left its socket): this one takes later starts
        Alone,      // neither (no runtime folder, a program that did not answer, too many files)
    };
    // The files are absolute paths. The running program is looked for under a lock beside the
    // socket, so that of two starts at once the second meets the first. Without readiness every
    // hand-over is taken.
    Start HandOverOrListen(const QStringList &files, Receiver receiver, Readiness readiness = {});
    // Stops listening (the socket goes first), then tells the starts still waiting that this
    // program is ending, so they go on on their own. Repeated calls do nothing more.
    void Close();
    // Hand-overs received and waiting for the readiness to say Take.
    int Waiting() const { return int(mHeld.size()); }

    // The message a start sends: a header line, then each path in UTF-8 ended by a NUL, and an
    // empty entry to end it. The answers are lines: "taken", "wait" (asked again; sent every
    // kStillThereEvery) and "closing".
    static QByteArray Message(const QStringList &files);
    enum class Parse { Incomplete, Complete, Refused };
    // Complete gives the paths in files. Refused: not this message, too large, a path that is
    // empty, relative or not UTF-8, or bytes after the end.
    static Parse ParseMessage(const QByteArray &bytes, QStringList &files);

private:
    struct Held {
        QPointer<QLocalSocket> socket;
        QStringList files;
        QElapsedTimer said; // since the last "wait"
    };

    bool listen(const QString &path);
    void receive(QLocalSocket *socket);
    void pAnswerHeld();

    std::unique_ptr<QLocalServer> mServer;
    Receiver mReceiver;
    Readiness mReadiness;
    QList<Held> mHeld;
    QTimer *mHoldTimer = nullptr;
};
