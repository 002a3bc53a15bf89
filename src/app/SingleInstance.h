#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One program per user and display: a later start hands the documents it was given to the program
// already running and ends, as a desktop hands a double-clicked file to a running application
// elsewhere (one given no documents asks it to come forward). The programs meet at a local socket
// in the user's runtime folder, reachable by the user only, named after the display and the home
// folder (so a test program's starts, each with a home of its own, meet only each other). What
// arrives is only ever taken as paths of documents to open.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // A message larger than this is refused (a few thousand paths).
    static constexpr qsizetype kMaxMessageBytes = 1 << 20;
    // How long a start waits for the running program to take its documents, and how long the
    // running program waits for a message that has begun.
    static constexpr int kAnswerWait = 5000; // ms

    // Receives the documents of a later start (absolute paths; none: come forward).
    using Receiver = std::function<void(const QStringList &files)>;

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Where the programs of this user, display and home meet; "" without a runtime folder.
    static QString ServerPath();

    enum class Start {
        HandedOver, // the running program took the documents: this start ends
        Listening,  // none was running (or one killed left its socket): this one takes later starts
        Alone,      // neither (no runtime folder, a program that did not answer, too many files)
    };
    // The files are absolute paths. Runs under a lock beside the socket, so that of two starts at
    // once the second meets the first.
    Start HandOverOrListen(const QStringList &files, Receiver receiver);

    // The message a start sends: a header line, then each path in UTF-8 ended by a NUL, and an
    // empty entry to end it.
    static QByteArray Message(const QStringList &files);
    enum class Parse { Incomplete, Complete, Refused };
    // Complete gives the paths in files. Refused: not this message, too large, a path that is
    // empty, relative or not UTF-8, or bytes after the end.
    static Parse ParseMessage(const QByteArray &bytes, QStringList &files);

private:
    enum class Sent { Taken, NoServer, NoAnswer };
    static Sent send(const QString &path, const QByteArray &message);
    bool listen(const QString &path);
    void receive(QLocalSocket *socket);

    std::unique_ptr<QLocalServer> mServer;
    Receiver mReceiver;
};
