#pragma once

#include "platform/RegExMBS.h"

#include <memory>

// The workbench's configured engine: UTF-8, multiline, case-insensitive and any-CRLF line ends
// by default; refuses patterns with more groups than its offset vector reports; reports errors
// in its own words; and translates the workbench's replacement notation ($&, $`, $', $n, \n,
// \xHH, \cX, octal and group escapes) for the current match.
class RegExMBS_HVN : public RegExMBS
{
public:
    // The callers use 300: whole match plus 99 groups.
    explicit RegExMBS_HVN(int vectorSize = 300);
    ~RegExMBS_HVN() override;

    // The base's compilation, then the group-limit check: False when the pattern defines more
    // than zMaxGroupIndex groups (the compiled pattern stays; Lasterror() reads -99999).
    bool Compile(const QString &pattern) override;
    bool CompileMemory(const QByteArray &pattern, int byteOffset = 0) override;

    // The base's code, or -99999 after a refusal for too many groups.
    int Lasterror() const override;
    // The base's message, or the group-limit message after such a refusal.
    QString ErrorMessage() const override;
    // The error in readable words: the message when there is one, else the fixed text of the
    // PCRE match error code, "Unknown error" for codes without one; empty without an error.
    QString ErrorMessageInterpreted() const;

    // Positive-sense views of CompileOptionCaseLess and CompileOptionUngreedy.
    bool CompileOptionCaseSensitive() const { return !CompileOptionCaseLess(); }
    void SetCompileOptionCaseSensitive(bool on) { SetCompileOptionCaseLess(!on); }
    bool CompileOptionGreedy() const { return !CompileOptionUngreedy(); }
    void SetCompileOptionGreedy(bool on) { SetCompileOptionUngreedy(!on); }

    // Line-end type (0 to 4) deciding what \n in a replacement template gives: CR for 2, else LF.
    // Values outside 0 to 4 store 0.
    int ReplaceLineEndType() const { return zReplaceLineEndType; }
    void SetReplaceLineEndType(int type);

    int MaxGroupIndex() const { return zMaxGroupIndex; }

    // The workbench template translated for the current match into unambiguous pieces; empty
    // without a current match. The text before and after the match are pieces of their own, so
    // one translation serves every match with the same number of substrings: it is kept until
    // the next translation and made again only when template, count or line-end type change.
    const ReplacementTemplate &pParseReplacePattern(const QString &replaceTemplate);
    const ReplacementTemplate &TemplatePieces(const QString &replaceTemplate) override;
    // The replacement text of the current match for a workbench template.
    QString ReplaceSelection(const QString &replaceTemplate) override;
    void AppendReplacement(const QString &replaceTemplate, QByteArray &out) override;
    // The subject with the current match replaced by the template's text.
    QString Replace(const QString &replaceTemplate) override;
    // Every match in target replaced, each with the template translated for its own match.
    // After an engine error (a limit, ...) answers target unchanged and Lasterror() holds the code.
    QString ReplaceAll(const QString &target, const QString &replaceTemplate) override;

    // A fresh object (vector size 300) with this object's compile and execute options and
    // replacement line-end type; no pattern and the engine's default limits.
    std::shared_ptr<RegExMBS_HVN> Clone() const;

    // True when pattern, compiled on the anchored auxiliary engine, matches text from its start.
    bool pValidateString(const QString &text, const QString &pattern);

private:
    bool pAfterCompile(bool compiled);
    void pInitRegEx();

    bool zErrorTooManySubgroups = false;
    int zMaxGroupIndex = 0;
    int zReplaceLineEndType = 0;
    std::unique_ptr<RegExMBS> zKV;
    QString mKVPattern; // pattern compiled in zKV, so repeated validations do not recompile

    // The last translation.
    QString mCachedTemplate;
    int mCachedCount = -1;
    int mCachedLineEndType = -1;
    ReplacementTemplate mCachedPieces;
};
