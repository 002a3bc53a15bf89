#pragma once

#include <QString>
#include <exception>
#include <string>

// The project's exception: a message and an error number. Components raise it (or a subclass)
// where they fail; the application's handler receives what no one catches.
class RuntimeException : public std::exception
{
public:
    RuntimeException() = default;
    explicit RuntimeException(const QString &message, int errorNumber = 0);
    ~RuntimeException() override = default;

    QString Message() const { return mMessage; }
    void SetMessage(const QString &message);
    int ErrorNumber() const { return mErrorNumber; }
    void SetErrorNumber(int number) { mErrorNumber = number; }

    // The class name as the unexpected-error box shows it.
    virtual QString ClassName() const { return QStringLiteral("RuntimeException"); }
    const char *what() const noexcept override { return mUtf8.c_str(); }

private:
    QString mMessage;
    int mErrorNumber = 0;
    std::string mUtf8;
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
