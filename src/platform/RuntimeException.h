#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string>
#include <vector>

// The project's exception: a message, an error number and the call stack where it was made.
// Components raise it (or a subclass) where they fail; the application's handler receives what
// no one catches.
class RuntimeException : public std::exception
{
public:
    RuntimeException();
    explicit RuntimeException(const QString &message, int errorNumber = 0);
    ~RuntimeException() override = default;

    QString Message() const { return mMessage; }
    void SetMessage(const QString &message);
    int ErrorNumber() const { return mErrorNumber; }
    void SetErrorNumber(int number) { mErrorNumber = number; }

    // The call stack at construction, innermost frame first, one text per frame (the binary, the
    // function where its name is known, the address). Empty where none could be taken.
    QStringList Stack() const;

    // The class name as the unexpected-error box shows it.
    virtual QString ClassName() const { return QStringLiteral("RuntimeException"); }
    const char *what() const noexcept override { return mUtf8.c_str(); }

private:
    QString mMessage;
    int mErrorNumber = 0;
    std::string mUtf8;
    void captureStack();

    std::vector<void *> mFrames; // return addresses only; named when Stack() is asked
};

#define PATTWICK_EXCEPTION(Name)                                                                   \
    class Name : public RuntimeException                                                           \
    {                                                                                              \
    public:                                                                                        \
        using RuntimeException::RuntimeException;                                                  \
        QString ClassName() const override { return QStringLiteral(#Name); }                       \
    };

PATTWICK_EXCEPTION(NilObjectException)
PATTWICK_EXCEPTION(OutOfBoundsException)
PATTWICK_EXCEPTION(IOException)
PATTWICK_EXCEPTION(XMLException)
PATTWICK_EXCEPTION(UnsupportedOperationException)
PATTWICK_EXCEPTION(TypeMismatchException)
PATTWICK_EXCEPTION(RegExSearchPatternException)

#undef PATTWICK_EXCEPTION
