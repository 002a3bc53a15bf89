#include "platform/RuntimeException.h"

RuntimeException::RuntimeException(const QString &message, int errorNumber)
    : mErrorNumber(errorNumber)
{
    SetMessage(message);
}

void RuntimeException::SetMessage(const QString &message)
{
    mMessage = message;
    mUtf8 = message.toStdString();
}
