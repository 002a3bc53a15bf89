#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// What a document file holds of one document window: the three texts, the mode, the seven
// options, the line-end type, the window's title and geometry and the source file reference.
//
// The writer takes every value as it is (an unset optional is written as its default). The
// reader sets only what the file gives: an unset value leaves the window's own.
struct PattwickDocument {
    static constexpr int kOptionCount = 7;
    // The option names in index order, as the file stores them.
    static const std::array<QString, kOptionCount> &OptionNames();
    // The index of an option name (letter case ignored), or -1.
    static int OptionIndex(const QString &name);
    // A line-end type the options know (0 to 4); anything else is 0, "any line ending".
    static int ValidLineEndType(qint64 type);

    std::optional<QString> Search;
    std::optional<QString> Replace;
    std::optional<QString> Source;
    bool DoReplace = false;
    // By index: Case Sensitive, Dot Matches Newline, Greedy, Allow Empty Matches, String Begin
    // Is Line Begin, String End Is Line End, Treat Target As One Line.
    std::array<std::optional<bool>, kOptionCount> Options;
    std::optional<int> LineEndType;
    // Written, never applied.
    QString Title;
    // The client area: its position on the screen and its size (Qt's logical coordinates).
    std::optional<int> Left, Top, Width, Height;
    // The source file's save-info bytes; empty for none.
    QByteArray SourceSaveInfo;

    bool operator==(const PattwickDocument &) const = default;
};
