#pragma once

#include "net/Obj_Check_For_Update.h"

// The application's update checker: the two version-check addresses of the maker's web site.
class PattwickUpdaterChecker : public Obj_Check_For_Update
{
protected:
    void GetURL(QString &url, bool releaseOnly) override;
};
